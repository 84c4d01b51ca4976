/*
 * Answers searches, listings and single-record lookups for memory, meetings and the Library from
 * the app's database. A call takes its own lease from open_db, runs its queries on it and hands
 * back records or an error value, with failed queries wrapped as database errors. Row limits pass
 * through sql_limit on their way to SQL. The searches also report whether matches remain past the
 * limit, while the listings read a page and its total inside one ReadTransaction.
 */
#include "knowledge/knowledge_operations.h"

#include <algorithm>
#include <optional>

#include "knowledge/knowledge_printers.h"
#include "db.h"
#include "knowledge_queries.h"
#include "lookups.h"

namespace orvane {

namespace {

// SQLite's LIMIT is signed; anything larger means "all of them".
std::int64_t sql_limit(std::uint64_t limit) { return static_cast<std::int64_t>(std::min<std::uint64_t>(limit, INT64_MAX)); }

// False for an empty query as well as for one made only of these ASCII blanks, so both searches
// refuse it before opening the database.
bool has_words(const std::string& query) { return query.find_first_not_of(" \t\n\r\f\v") != std::string::npos; }

// Runs `search` for one past the limit, to learn whether the limit cut the results (for a
// search whose order the extra row cannot change).
template <class Hit, class Search>
SearchResult<SearchHits<Hit>> limited_search(const KnowledgeSearchRequest& request, Search search) {
    if (!has_words(request.query)) return std::unexpected(NoSearchWords{});
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    // A limit of 10 asks for 11 rows. UINT64_MAX stays as it is, because adding one would wrap to
    // 0 and ask for no rows.
    const std::uint64_t asked = request.limit == UINT64_MAX ? request.limit : request.limit + 1;
    auto hits = search(*db, request.query, sql_limit(asked));
    if (!hits) return std::unexpected(LookupError::database(hits.error()));
    SearchHits<Hit> found{std::move(*hits), false};
    // With a limit of 10, an eleventh row sets the flag and is then dropped, so callers never
    // receive more than they asked for.
    found.more = found.hits.size() > request.limit;
    if (found.more) found.hits.resize(static_cast<std::size_t>(request.limit));
    return found;
}

std::string unknown_library_kind_message(const std::string& kind, const std::vector<std::string>& kinds) {
    std::string known;
    // The separator depends on whether anything is written yet, so two kinds a and b read "a", "b"
    // with no comma at either end.
    for (const auto& k : kinds) known += (known.empty() ? "\"" : ", \"") + k + "\"";
    return "no library items are of kind \"" + kind + "\" — the Library holds " + known;
}

}  // namespace

SearchResult<SearchHits<MemoryChunkHit>> search_memory_entries(const KnowledgeSearchRequest& request) {
    // Not one row more than the limit: the rerank orders only the rows the limit lets through,
    // and one more row would change which of them come first. Whether more matched is asked
    // apart.
    if (!has_words(request.query)) return std::unexpected(NoSearchWords{});
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    auto hits = search_memory(*db, request.query, sql_limit(request.limit));
    if (!hits) return std::unexpected(LookupError::database(hits.error()));
    SearchHits<MemoryChunkHit> found{std::move(*hits), false};
    // Fewer rows than the limit means nothing was cut, which saves the second query. A limit of 0
    // still gets here, since 0 rows is also a full page.
    if (found.hits.size() >= request.limit) {
        auto beyond = memory_matches_beyond(*db, request.query, sql_limit(request.limit));
        if (!beyond) return std::unexpected(LookupError::database(beyond.error()));
        found.more = *beyond;
    }
    return found;
}

SearchResult<SearchHits<LibrarySearchHit>> search_library_items(const KnowledgeSearchRequest& request) {
    return limited_search<LibrarySearchHit>(
        request, [](const Db& db, const std::string& q, std::int64_t n) { return search_library(db, q, n); });
}

LookupResult<ListPage<Meeting>> list_recorded_meetings(std::uint64_t limit, PageTotal total) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    // The page and its total read one commit, and take the file's lock once between them.
    std::optional<ReadTransaction> snapshot;
    // The optional lets the transaction outlive this block and cover both queries below. It is
    // declared after the lease, so it is destroyed first.
    if (total == PageTotal::Counted) {
        auto begun = ReadTransaction::begin(*db);
        if (!begun) return std::unexpected(LookupError::database(begun.error()));
        snapshot.emplace(std::move(*begun));
    }
    auto meetings = list_meetings(*db, sql_limit(limit));
    if (!meetings) return std::unexpected(LookupError::database(meetings.error()));
    ListPage<Meeting> page{std::move(*meetings), std::nullopt};
    // A short page is the whole list: 7 meetings under a limit of 20 leave the total unset.
    if (total == PageTotal::Counted && page.records.size() >= limit) {
        auto count = count_meetings(*db);
        if (!count) return std::unexpected(LookupError::database(count.error()));
        page.total = static_cast<std::uint64_t>(*count);
    }
    return page;
}

ActionResult<ListPage<LibraryItem>> list_library(const LibraryListRequest& request) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    // The kinds, the page and the count all read this one snapshot, so a write in between cannot
    // make them disagree.
    auto snapshot = ReadTransaction::begin(*db);
    if (!snapshot) return std::unexpected(LookupError::database(snapshot.error()));
    if (request.kind) {
        auto kinds = library_kinds(*db);
        if (!kinds) return std::unexpected(LookupError::database(kinds.error()));
        // With no kinds at all the check is passed over, and the caller gets an ordinary page
        // rather than a message that lists nothing.
        if (!kinds->empty() && std::find(kinds->begin(), kinds->end(), *request.kind) == kinds->end())
            return std::unexpected(ActionError::message(unknown_library_kind_message(*request.kind, *kinds)));
    }
    auto items = list_library_items(*db, sql_limit(request.limit), request.kind);
    if (!items) return std::unexpected(LookupError::database(items.error()));
    ListPage<LibraryItem> page{std::move(*items), std::nullopt};
    if (page.records.size() >= request.limit) {
        // Counts under the same kind filter as the page, so the total belongs to the listing that
        // was asked for.
        auto count = count_library_items(*db, request.kind);
        if (!count) return std::unexpected(LookupError::database(count.error()));
        page.total = static_cast<std::uint64_t>(*count);
    }
    return page;
}

LookupResult<Meeting> show_meeting(const MeetingRequest& request) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    // An exact id wins; otherwise a long enough prefix must match a single meeting, or the error
    // lists the candidates.
    auto found = resolve_meeting(*db, request.id);
    if (!found) return std::unexpected(found.error());
    return truncate_meeting(std::move(*found), request.full);
}

LookupResult<LibraryItem> find_library_item(const std::string& typed) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    return resolve_library_item(*db, typed);
}

}  // namespace orvane
