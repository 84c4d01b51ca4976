/*
 * Turns typed text into a quoted FTS5 match expression and puts memory hits in a new order by a
 * computed rank. A query is cut into byte ranges by word_pieces, then query_terms trims,
 * lower-cases and filters them, and build_fts_match_query quotes what is left. The same terms go
 * to rerank_memory_hits, where memory_rank adds path, term and recency boosts to the negated
 * search score. Terms must reach the ranking already ASCII-lower-cased, because term_boost
 * lower-cases only the text it searches. No function keeps state between calls.
 */
#include "fts_query.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include <date/date.h>
#include <utf8proc.h>

namespace orvane {

namespace {

// Sorted, so lookups can binary-search.
constexpr std::array<std::string_view, 136> kStopWords = {
    "about", "after", "again", "all", "also", "an", "and", "any", "are", "arent", "as", "at", "based",
    "be", "been", "before", "being", "both", "but", "by", "can", "cant", "could", "couldnt", "did",
    "didnt", "do", "does", "doesnt", "dont", "each", "else", "every", "for", "from", "further", "had",
    "has", "hasnt", "have", "havent", "he", "her", "here", "heres", "him", "his", "how", "id", "ie",
    "if", "ill", "im", "in", "into", "is", "isnt", "it", "its", "ive", "just", "less", "lets", "may",
    "me", "might", "mine", "more", "most", "must", "my", "never", "no", "not", "of", "on", "once",
    "only", "onto", "or", "our", "ours", "own", "please", "same", "shall", "she", "should", "shouldnt",
    "so", "some", "such", "sure", "than", "that", "thats", "the", "their", "them", "then", "there",
    "theres", "these", "they", "theyre", "this", "those", "to", "too", "very", "was", "wasnt", "we",
    "were", "werent", "what", "whats", "when", "where", "which", "while", "who", "whom", "why", "will",
    "with", "without", "wont", "would", "wouldnt", "yes", "you", "your", "youre", "yours", "youve",
};
// A binary search over an unsorted list would silently miss words, so a word added in the wrong
// place stops the build. Too few words for the stated array size fail as well: the unused slots
// are empty views, which sort before "youve".
static_assert(std::is_sorted(kStopWords.begin(), kStopWords.end()));

// Letters, digits and the combining marks that belong to letters (vowel signs of many scripts)
// keep a word together; everything else separates words.
bool is_word_code_point(utf8proc_int32_t cp) {
    // Unicode files "_" and "-" under punctuation, so they reach the default branch and are let
    // through there by value. That keeps "foo-bar" one piece.
    switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_MC:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO:
            return true;
        default:
            return cp == '_' || cp == '-';
    }
}

// Only the bytes A to Z change, so multi-byte UTF-8 characters stay intact, the length stays the
// same and the locale plays no part.
void ascii_lower_in_place(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    ascii_lower_in_place(out);
    return out;
}

std::size_t code_point_count(std::string_view s) {
    // Pieces are valid UTF-8 by construction, so counting non-continuation bytes counts characters.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Pieces of the query made of word characters, in order, as byte ranges of the query.
std::vector<std::string_view> word_pieces(std::string_view query) {
    // The pieces are views into the caller's buffer, not copies, so the query must outlive them.
    std::vector<std::string_view> pieces;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(query.data());
    std::size_t pos = 0;
    std::size_t start = std::string_view::npos;
    // Ends the open piece just before `end`, and does nothing when none is open, so runs of
    // separators add no empty pieces. In "foo, bar" the comma closes bytes 0 to 3, the space finds
    // nothing open, and the end of the text closes bytes 5 to 8.
    auto close_piece = [&](std::size_t end) {
        if (start != std::string_view::npos && end > start) pieces.push_back(query.substr(start, end - start));
        start = std::string_view::npos;
    };
    while (pos < query.size()) {
        utf8proc_int32_t cp = -1;
        utf8proc_ssize_t len = utf8proc_iterate(bytes + pos, static_cast<utf8proc_ssize_t>(query.size() - pos), &cp);
        if (len <= 0) {
            // A broken byte separates words and is skipped on its own.
            close_piece(pos);
            // Moving on by a single byte guarantees progress and lets decoding pick up again at
            // the next valid character.
            ++pos;
            continue;
        }
        if (is_word_code_point(cp)) {
            if (start == std::string_view::npos) start = pos;
        } else {
            close_piece(pos);
        }
        pos += static_cast<std::size_t>(len);
    }
    // A word that runs to the end of the query has no separator after it to close it.
    close_piece(pos);
    return pieces;
}

// "--foo_bar-" becomes "foo_bar": joiners inside stay. A piece made only of joiners becomes empty,
// and query_terms then drops it for its length.
std::string_view trim_joiners(std::string_view s) {
    const auto first = s.find_first_not_of("_-");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of("_-");
    return s.substr(first, last - first + 1);
}

// Seconds and nanoseconds are kept apart because a single 64-bit count of nanoseconds reaches only
// about 292 years either side of 1970, while four-digit years go far beyond that.
struct ModifiedInstant {
    std::int64_t seconds;  // since the Unix epoch
    std::int64_t nanos;    // 0..999'999'999 within that second
};

// Needs exactly `count` ASCII digits, with no sign or space. After a failure `out` may hold a
// partial number, so callers must not use it.
bool read_digits(std::string_view s, std::size_t from, std::size_t count, int& out) {
    if (from + count > s.size()) return false;
    out = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// "2026-07-13T10:00:00Z", "2026-07-13t10:00:00.5+02:00", ... An offset is required.
std::optional<ModifiedInstant> parse_modified_at(std::string_view s) {
    int year, month, day, hour, minute, second;
    // The length test has to run before the fixed positions are indexed. Twenty is the shortest
    // accepted form: 19 characters of date and time plus a "Z".
    if (!read_digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !read_digits(s, 5, 2, month) ||
        s[7] != '-' || !read_digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
        !read_digits(s, 11, 2, hour) || s[13] != ':' || !read_digits(s, 14, 2, minute) || s[16] != ':' ||
        !read_digits(s, 17, 2, second))
        return std::nullopt;
    const date::year_month_day ymd{date::year{year}, date::month{static_cast<unsigned>(month)},
                                   date::day{static_cast<unsigned>(day)}};
    // Dates such as 30 February are rejected here. Second 60 is let through for leap seconds and
    // counts as the first second of the next minute.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;

    std::size_t pos = 19;
    std::int64_t nanos = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        const std::size_t digits_from = pos;
        // The first digit after the point is worth 100,000,000 ns, so ".5" gives 500,000,000.
        // After nine digits the scale reaches 0, and further digits are accepted but add nothing.
        std::int64_t scale = 100'000'000;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            nanos += (s[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == digits_from) return std::nullopt;
    }

    std::int64_t offset_seconds = 0;
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        int off_hour, off_minute;
        if (!read_digits(s, pos + 1, 2, off_hour) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
            !read_digits(s, pos + 4, 2, off_minute) || off_hour > 23 || off_minute > 59)
            return std::nullopt;
        // The offset is subtracted at the end to reach UTC: "+02:00" gives 7200, so 10:00 becomes
        // 08:00. The sign must be read before `pos` moves past it.
        offset_seconds = (off_hour * 3600 + off_minute * 60) * (s[pos] == '-' ? -1 : 1);
        pos += 6;
    } else {
        return std::nullopt;
    }
    // Trailing text makes the whole timestamp invalid.
    if (pos != s.size()) return std::nullopt;

    // For "1970-01-02T01:00:00+02:00" this is one day, 86400, plus 3600 minus 7200, which is
    // 82800.
    const std::int64_t days = date::sys_days{ymd}.time_since_epoch().count();
    return ModifiedInstant{days * 86400 + hour * 3600 + minute * 60 + second - offset_seconds, nanos};
}

}  // namespace

bool is_stop_word(std::string_view word) { return std::binary_search(kStopWords.begin(), kStopWords.end(), word); }

// For "The Foo-Bar, foo-bar x" the result is just "foo-bar": "the" is a stop word, the second
// "foo-bar" is a repeat and "x" is too short. Lower-casing comes before the filters because the
// stop list and the repeat check compare exact bytes.
std::vector<std::string> query_terms(std::string_view query) {
    std::vector<std::string> terms;
    for (std::string_view piece : word_pieces(query)) {
        std::string term = ascii_lower(trim_joiners(piece));
        // Length is measured in characters, not bytes, so a lone "é" is dropped although it takes
        // two bytes.
        if (code_point_count(term) < 2 || is_stop_word(term)) continue;
        if (std::find(terms.begin(), terms.end(), term) != terms.end()) continue;
        terms.push_back(std::move(term));
        if (terms.size() == kMaxQueryTerms) break;
    }
    return terms;
}

std::string build_fts_match_query(const std::vector<std::string>& terms) {
    std::string out;
    for (const std::string& term : terms) {
        // Even an empty term would write two quotes, so `out` is empty only before the first term.
        if (!out.empty()) out += " OR ";
        out += '"';
        for (char c : term)
            if (c != '"') out += c;
        out += '"';
    }
    return out;
}

// The boosts add up, so "01_personal/preferences.md" gets 22. The folder counts only at the very
// start of the path, the other names anywhere in it, and "about-me" together with "profile" still
// gives 6 once.
double path_boost(std::string_view path) {
    const std::string p = ascii_lower(path);
    double boost = 0;
    if (p.starts_with("01_personal/")) boost += 10;
    if (p.find("preferences.md") != std::string::npos) boost += 12;
    if (p.find("conversation-memory.md") != std::string::npos) boost += 9;
    if (p.find("about-me") != std::string::npos || p.find("profile") != std::string::npos) boost += 6;
    return boost;
}

// A term counts once however often it occurs, and it may sit inside a longer word: "art" is found
// in "Start".
double term_boost(std::string_view text, const std::vector<std::string>& terms) {
    if (terms.empty()) return 0;
    const std::string t = ascii_lower(text);
    double boost = 0;
    for (const std::string& term : terms)
        if (t.find(term) != std::string::npos) boost += 1;
    return boost;
}

double recency_boost(std::string_view modified_at, std::chrono::system_clock::time_point now) {
    const auto instant = parse_modified_at(modified_at);
    if (!instant) return 0;
    const auto now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    std::int64_t now_seconds = now_ns / 1'000'000'000;
    std::int64_t now_nanos = now_ns % 1'000'000'000;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder. One
    // nanosecond before the epoch becomes second -1 with 999,999,999 ns, the same form that
    // parse_modified_at produces.
    if (now_nanos < 0) {
        now_nanos += 1'000'000'000;
        --now_seconds;
    }
    // Age in whole seconds, truncated toward zero.
    std::int64_t age = now_seconds - instant->seconds;
    const std::int64_t nanos = now_nanos - instant->nanos;
    // When the two parts differ in sign, the whole-second difference is one too far from zero.
    // From 90.7 to 100.2 the seconds differ by 10 and the nanoseconds are negative, so the age is
    // 9; with the two times swapped it is -9.
    if (age > 0 && nanos < 0) --age;
    if (age < 0 && nanos > 0) ++age;

    // The first matching band wins, so an age of exactly four days already gives 3. Negative ages,
    // from changes dated in the future, land in the first band.
    if (age < 345'600) return 6;    // 4 days
    if (age < 1'296'000) return 3;  // 15 days
    if (age < 3'974'400) return 1.5;  // 46 days
    return 0;
}

// SQLite's bm25 gives better matches lower numbers, hence the minus sign. A score of -2.5 with a
// path boost of 22, one term found in both heading and text, and a change yesterday gives 2.5 + 22
// + 2 + 6 = 32.5 for "workspace_markdown"; another source type adds 1.
double memory_rank(const MemoryChunkHit& hit, const std::vector<std::string>& terms,
                   std::chrono::system_clock::time_point now) {
    return path_boost(hit.source_path) - hit.score + term_boost(hit.heading.value_or(""), terms) +
           term_boost(hit.source_path, terms) + term_boost(hit.chunk_text, terms) + recency_boost(hit.modified_at, now) +
           (hit.source_type == "workspace_markdown" ? 0.0 : 1.0);
}

std::vector<MemoryChunkHit> rerank_memory_hits(std::vector<MemoryChunkHit> hits, const std::vector<std::string>& terms,
                                               std::chrono::system_clock::time_point now) {
    struct Ranked {
        double rank;
        std::size_t index;
    };
    // Ranks are worked out once per hit and only these small pairs are sorted. The hits must stay
    // in place until the sort is over, because the comparison reads their paths.
    std::vector<Ranked> order;
    order.reserve(hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) order.push_back({memory_rank(hits[i], terms, now), i});

    // A not-a-number rank ties with everything, which no std sort tolerates; a merge sort that
    // only moves by position stays well defined (and stable) whatever the comparison says.
    auto before = [&](const Ranked& a, const Ranked& b) {
        if (a.rank > b.rank) return true;
        if (b.rank > a.rank) return false;
        return hits[a.index].source_path < hits[b.index].source_path;
    };
    std::vector<Ranked> scratch(order.size());
    // Merges sorted runs of 1, 2, 4 and so on: five hits take three passes. Lists of none or one
    // skip the loop.
    for (std::size_t width = 1; width < order.size(); width *= 2) {
        for (std::size_t lo = 0; lo < order.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, order.size());
            const std::size_t hi = std::min(lo + 2 * width, order.size());
            // The right-hand entry goes first only when it is strictly before the left one, which
            // is what keeps ties in their incoming order.
            std::size_t left = lo, right = mid, out = lo;
            while (left < mid && right < hi) scratch[out++] = before(order[right], order[left]) ? order[right++] : order[left++];
            while (left < mid) scratch[out++] = order[left++];
            while (right < hi) scratch[out++] = order[right++];
        }
        order.swap(scratch);
    }

    std::vector<MemoryChunkHit> sorted;
    sorted.reserve(hits.size());
    // Each index occurs exactly once in `order`, so no hit is moved from twice.
    for (const Ranked& r : order) sorted.push_back(std::move(hits[r.index]));
    return sorted;
}

// The clock is read once per call, so all hits are aged against the same instant.
std::vector<MemoryChunkHit> rerank_memory_hits(std::vector<MemoryChunkHit> hits, const std::vector<std::string>& terms) {
    return rerank_memory_hits(std::move(hits), terms, std::chrono::system_clock::now());
}

}  // namespace orvane
