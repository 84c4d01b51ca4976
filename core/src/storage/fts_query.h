#pragma once
// The text side of the memory and Library searches: turning a typed query into safe FTS5 terms,
// and reordering memory hits so profile and preference notes, matching headings and paths, and
// recent changes come first. No database access here.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search_records.h"

namespace orvane {

// More terms than this only make the match expression longer, not the results better.
inline constexpr std::size_t kMaxQueryTerms = 48;

// True for the fixed list of lower-case English filler words that are never search terms.
bool is_stop_word(std::string_view word);

// The search terms of a query: pieces made of Unicode letters, digits, combining marks, "_" and
// "-", trimmed of "_" and "-", ASCII-lower-cased, at least two characters, no stop words, no
// repeats, at most kMaxQueryTerms in query order. Invalid UTF-8 bytes separate like punctuation.
std::vector<std::string> query_terms(std::string_view query);

// Each term with its double quotes removed, quoted, joined with " OR ": any term matches and
// nothing the user typed acts as an FTS5 operator. Empty for no terms.
std::string build_fts_match_query(const std::vector<std::string>& terms);

// Favours the user's own notes: 10 under "01_personal/", 12 for "preferences.md",
// 9 for "conversation-memory.md", 6 for "about-me" or "profile" (ASCII case ignored).
double path_boost(std::string_view path);

// 1 for every term found as a substring of the ASCII-lower-cased text.
double term_boost(std::string_view text, const std::vector<std::string>& terms);

// 6 when changed less than 4 days before `now` (or in the future), 3 under 15 days, 1.5 under
// 46 days, else 0; also 0 when `modified_at` is not an RFC 3339 date-time with offset.
double recency_boost(std::string_view modified_at, std::chrono::system_clock::time_point now);

// The value memory hits are ordered by, highest first; the bm25 score counts negated.
double memory_rank(const MemoryChunkHit& hit, const std::vector<std::string>& terms,
                   std::chrono::system_clock::time_point now);

// Stable sort by memory_rank, highest first; equal (or not-a-number) ranks by source path ascending.
std::vector<MemoryChunkHit> rerank_memory_hits(std::vector<MemoryChunkHit> hits, const std::vector<std::string>& terms,
                                               std::chrono::system_clock::time_point now);
// The same, measuring recency from the current time.
std::vector<MemoryChunkHit> rerank_memory_hits(std::vector<MemoryChunkHit> hits, const std::vector<std::string>& terms);

}  // namespace orvane
