// The search query builder: whatever the user types, the match expression it builds is one FTS5
// accepts (no syntax error), checked against an in-memory FTS5 table like the app's.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fts_query.h"
#include "fuzz_check.h"
#include "utf8.h"

namespace {

sqlite3* open_index() {
    sqlite3* db = nullptr;
    FUZZ_CHECK(sqlite3_open(":memory:", &db) == SQLITE_OK, "cannot open an in-memory database");
    const char* setup =
        "CREATE VIRTUAL TABLE docs USING fts5(title, body, tokenize = 'porter unicode61 remove_diacritics 2');"
        "INSERT INTO docs VALUES ('Morning notes', 'status report for the weekly review');"
        "INSERT INTO docs VALUES ('Überblick', 'naïve café – ünïcödé text and more');";
    // An SQLite built without FTS5 stops here, before any input is tried.
    FUZZ_CHECK(sqlite3_exec(db, setup, nullptr, nullptr, nullptr) == SQLITE_OK, "cannot create the FTS5 table");
    return db;
}

// Runs the expression as a real search and aborts if SQLite reports an error. The statement is
// prepared once, on the connection of the first call, and is never finalized, so every call must
// pass that same db.
void check_expression(sqlite3* db, const std::string& match) {
    static sqlite3_stmt* stmt = [db] {
        sqlite3_stmt* s = nullptr;
        FUZZ_CHECK(sqlite3_prepare_v2(db,
                                      "SELECT snippet(docs, 1, '[', ']', '…', 12), bm25(docs) FROM docs "
                                      "WHERE docs MATCH ?1 ORDER BY bm25(docs)",
                                      -1, &s, nullptr) == SQLITE_OK,
                   "cannot prepare the search");
        return s;
    }();
    // A stepped statement takes no new binding until it is reset; without this, the second input
    // would not be bound.
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, match.data(), static_cast<int>(match.size()), SQLITE_TRANSIENT);
    int rc;
    // FTS5 parses the bound expression while stepping, not at prepare, so a syntax error shows up
    // only here. Reading to the end also runs snippet and bm25 on each matching row.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "FTS5 refused %s: %s\n", match.c_str(), sqlite3_errmsg(db));
        FUZZ_CHECK(false, "built match expression raises an FTS5 error");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static sqlite3* db = open_index();
    const std::string_view query(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> terms = orvane::query_terms(query);
    FUZZ_CHECK(terms.size() <= orvane::kMaxQueryTerms, "more terms than the limit");
    for (const auto& term : terms) {
        // The size is in bytes, so a single two-byte letter such as é passes.
        FUZZ_CHECK(term.size() >= 2, "term shorter than two characters");
        FUZZ_CHECK(orvane::is_valid_utf8(term), "term is not valid UTF-8");
        FUZZ_CHECK(!orvane::is_stop_word(term), "stop word kept as a term");
    }
    const std::string match = orvane::build_fts_match_query(terms);
    // Checks both directions: no terms must give an empty expression, and one or more terms must
    // give a non-empty one.
    FUZZ_CHECK(match.empty() == terms.empty(), "empty expression for terms, or one for none");
    if (!match.empty()) check_expression(db, match);
    return 0;
}
