/*
 * Runs full-text queries against the FTS5 tables for memory chunks and Library items and turns the
 * rows into hit records. Both searches split the query into terms, build one MATCH expression from
 * them and bind it together with the limit. Memory rows then pass through a rerank that also takes
 * the current time, while Library rows keep their bm25 order. The Library search falls back to a
 * LIKE scan when there are no terms or the index query fails; the memory search returns the error
 * instead.
 */
#include "search.h"

#include "utf8.h"

#include <fmt/format.h>

#include "connectors.h"
#include "fts_query.h"
#include "knowledge_queries.h"

namespace orvane {

namespace {

// bm25 gives smaller numbers to better matches, so the plain ascending sort puts the best first.
// memory_hit_from_row reads these columns by position, so the two must change together.
constexpr const char* kMemorySearchSql =
    "SELECT f.memory_chunk_id, f.source_path, c.source_type, f.heading, f.chunk_text, bm25(memory_chunks_fts) AS score, c.modified_at\n"
    "         FROM memory_chunks_fts f\n"
    "         JOIN memory_chunks c ON c.id = f.memory_chunk_id\n"
    "         WHERE memory_chunks_fts MATCH ?1\n"
    "         ORDER BY score\n"
    "         LIMIT ?2";

constexpr const char* kLibrarySearchSql =
    "SELECT i.id, i.title, i.url, i.kind, i.captured_at,\n"
    "                snippet(library_items_fts, 2, '[', ']', '…', 12) AS snip,\n"
    "                bm25(library_items_fts) AS score\n"
    "         FROM library_items_fts f\n"
    "         JOIN library_items i ON i.id = f.library_item_id\n"
    "         WHERE library_items_fts MATCH ?1\n"
    "         ORDER BY score\n"
    "         LIMIT ?2";

// One pattern is tested against both columns. COALESCE is needed because the row reader takes
// column 5 as plain text, not as an optional.
constexpr const char* kLibraryLikeSql =
    "SELECT id, title, url, kind, captured_at, COALESCE(summary, '')\n"
    "         FROM library_items\n"
    "         WHERE (title LIKE ?1 ESCAPE '\\' OR summary LIKE ?1 ESCAPE '\\')\n"
    "         ORDER BY captured_at DESC\n"
    "         LIMIT ?2";

// The substring search shows this many characters of the summary.
constexpr std::size_t kLikeSnippetChars = 200;

MemoryChunkHit memory_hit_from_row(Row& row) {
    MemoryChunkHit h;
    h.memory_chunk_id = row.text(0);
    h.source_path = row.text(1);
    h.source_type = row.text(2);
    h.heading = row.opt_text(3);
    h.chunk_text = row.text(4);
    h.score = row.real(5);
    h.modified_at = row.text(6);
    return h;
}

LibrarySearchHit library_hit_from_row(Row& row) {
    LibrarySearchHit h;
    h.id = row.text(0);
    h.title = row.opt_text(1);
    h.url = row.opt_text(2);
    h.kind = row.text(3);
    h.captured_at = row.text(4);
    h.snippet = row.opt_text(5).value_or("");
    h.score = row.real(6);
    return h;
}

}  // namespace

ojson to_json(const LibrarySearchHit& h) {
    // Seven is the number of members library_hit_members writes; keep them in step.
    JsonRecord j(7);
    library_hit_members(j, h);
    return j.take();
}

DbResult<std::vector<MemoryChunkHit>> search_memory(const Db& db, std::string_view query, std::int64_t limit,
                                                    std::chrono::system_clock::time_point now) {
    const auto terms = query_terms(query);
    if (terms.empty()) return std::vector<MemoryChunkHit>{};
    auto rows = query_rows(db, kMemorySearchSql, memory_hit_from_row, build_fts_match_query(terms), limit);
    if (!rows) return std::unexpected(rows.error());
    // The SQL limit has already been applied, so this reorders the rows bm25 chose and cannot
    // bring in others.
    auto hits = rerank_memory_hits(std::move(*rows), terms, now);
    // SQLite reads a negative LIMIT as no limit, and the first test keeps that meaning here.
    if (limit >= 0 && hits.size() > static_cast<std::size_t>(limit)) hits.resize(static_cast<std::size_t>(limit));
    return hits;
}

DbResult<std::vector<MemoryChunkHit>> search_memory(const Db& db, std::string_view query, std::int64_t limit) {
    return search_memory(db, query, limit, std::chrono::system_clock::now());
}

DbResult<std::vector<LibrarySearchHit>> search_library(const Db& db, std::string_view query, std::int64_t limit) {
    const auto terms = query_terms(query);
    if (terms.empty()) return search_library_like(db, query, limit);
    auto rows = query_rows(db, kLibrarySearchSql, library_hit_from_row, build_fts_match_query(terms), limit);
    // An index that is missing, damaged or of another shape must not stop the search: the
    // substring search still finds what the user saved.
    if (!rows) return search_library_like(db, query, limit);
    return rows;
}

DbResult<std::vector<LibrarySearchHit>> search_library_like(const Db& db, std::string_view query, std::int64_t limit) {
    // The escape character must be the backslash named in the SQL's ESCAPE clause. A blank query
    // leaves "%%", which matches each item whose title or summary is not null, so the newest items
    // come back.
    const std::string pattern = fmt::format("%{}%", escape_like(trim(query)));
    return query_rows(
        db, kLibraryLikeSql,
        [](Row& row) {
            LibrarySearchHit h;
            h.id = row.text(0);
            h.title = row.opt_text(1);
            h.url = row.opt_text(2);
            h.kind = row.text(3);
            h.captured_at = row.text(4);
            std::string summary = row.text(5);
            // substr counts bytes, so the character limit is first turned into a byte length;
            // cutting at byte 200 could split a multi-byte character.
            h.snippet = summary.substr(0, byte_prefix(summary, kLikeSnippetChars));
            h.score = 0.0;
            return h;
        },
        pattern, limit);
}

}  // namespace orvane
