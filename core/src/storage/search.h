#pragma once
// Free-text search of the shared memory and of the Library over the app's FTS5 indexes.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db.h"
#include "models.h"
#include "search_records.h"

namespace orvane {

// One Library item found by a search. `score` is bm25 from the index (lower is better), or 0
// from the substring search.
struct LibrarySearchHit {
    std::string id;
    std::optional<std::string> title;
    std::optional<std::string> url;
    std::string kind;
    std::string captured_at;
    std::string snippet;  // matches marked with [ and ]; from the substring search, the summary's start
    double score = 0.0;
};

// The members of its JSON form, in order (see routine_members in models.h).
template <class Rec>
void library_hit_members(Rec& j, const LibrarySearchHit& h) {
    j.member("id", h.id);
    j.member("title", h.title);
    j.member("url", h.url);
    j.member("kind", h.kind);
    j.member("capturedAt", h.captured_at);
    j.member("snippet", h.snippet);
    j.member("score", h.score);
}

ojson to_json(const LibrarySearchHit& h);
inline void to_json(ojson& j, const LibrarySearchHit& h) { j = to_json(h); }

// The best `limit` memory chunks for the query's terms, reranked (profile and preference notes,
// matching headings, paths and text, recent changes first). A query without terms finds nothing
// and runs no SQL.
DbResult<std::vector<MemoryChunkHit>> search_memory(const Db& db, std::string_view query, std::int64_t limit);
// The same, measuring recency from `now`.
DbResult<std::vector<MemoryChunkHit>> search_memory(const Db& db, std::string_view query, std::int64_t limit,
                                                    std::chrono::system_clock::time_point now);

// Library items matching any of the query's terms, best first. Without terms, or when the index
// cannot be used at all, the substring search answers instead.
DbResult<std::vector<LibrarySearchHit>> search_library(const Db& db, std::string_view query, std::int64_t limit);
// Items whose title or summary contains the trimmed query (LIKE: ASCII case ignored), newest first.
DbResult<std::vector<LibrarySearchHit>> search_library_like(const Db& db, std::string_view query, std::int64_t limit);

}  // namespace orvane
