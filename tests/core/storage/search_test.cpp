/*
 * Tests ranked full-text search over memory chunks and library items, and the substring search
 * that library lookups fall back on. The fixture creates content tables and FTS5 indexes in an
 * in-memory database; its helpers write the content row first and then copy it into the index,
 * because nothing in the schema keeps the two in step. Tests tell the two library paths apart by
 * score: index hits carry a negative bm25 value, substring hits exactly 0. Memory searches on
 * populated tables get a fixed current time, so that results do not depend on the day they run.
 */
#include "search.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <date/date.h>
#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The UNINDEXED id is stored to lead back to memory_chunks but is not itself searchable. The
// tokenizer folds case and accents and reduces English words to their stems, so a query need not
// match the text letter for letter.
constexpr const char* kMemorySchema = R"(
CREATE TABLE memory_chunks (id TEXT PRIMARY KEY, source_path TEXT, source_type TEXT, heading TEXT,
  chunk_text TEXT, modified_at TEXT);
CREATE VIRTUAL TABLE memory_chunks_fts USING fts5(memory_chunk_id UNINDEXED, source_path, heading, chunk_text,
  tokenize = 'porter unicode61 remove_diacritics 2');
)";

// Key points and tags have no column here; the helper gives the index empty arrays for them.
constexpr const char* kLibrarySchema = R"(
CREATE TABLE library_items (id TEXT PRIMARY KEY, title TEXT, url TEXT, kind TEXT, captured_at TEXT, summary TEXT);
)";

// The snippet is cut from the third column, the summary.
constexpr const char* kLibraryIndex = R"(
CREATE VIRTUAL TABLE library_items_fts USING fts5(library_item_id UNINDEXED, title, summary, key_points, tags,
  tokenize = 'porter unicode61 remove_diacritics 2');
)";

// Noon UTC on 15 July 2026: sys_days gives midnight and the hours are added to it. kRecent is
// exactly one day earlier.
const auto kSearchNow = date::sys_days{date::year{2026} / 7 / 15} + std::chrono::hours{12};
constexpr const char* kRecent = "2026-07-14T12:00:00Z";

// Binds the arguments to ?1, ?2 and so on, so test text may contain quotes. The row callback
// exists only to satisfy query_rows, as the statements run here return no rows. A failure ends
// this helper and is recorded, but does not stop the caller.
template <class... Args>
void run(const Db& db, const std::string& sql, const Args&... args) {
    auto r = query_rows(db, sql, [](Row&) { return 0; }, args...);
    ASSERT_TRUE(r) << r.error().message << "\n" << sql;
}

// Uses EXPECT because the ASSERT macros only compile in functions returning void. Tests outside
// the fixture call it directly to get a database without tables.
Db memory_db() {
    auto db = Db::open_readwrite(":memory:");
    EXPECT_TRUE(db) << db.error().message;
    return std::move(*db);
}

// Each test gets a new database with both content tables and both indexes, all empty.
class SearchDb : public ::testing::Test {
protected:
    void SetUp() override {
        db_.emplace(memory_db());
        ASSERT_TRUE(db_->exec(kMemorySchema));
        ASSERT_TRUE(db_->exec(kLibrarySchema));
        ASSERT_TRUE(db_->exec(kLibraryIndex));
    }

    void add_chunk(const std::string& id, const std::string& path, const std::string& type,
                   const std::optional<std::string>& heading, const std::string& text,
                   const std::string& modified = kRecent) {
        // The heading is bound as text here, with an empty string standing for a missing one until
        // the next statement corrects it.
        run(db(), "INSERT INTO memory_chunks VALUES (?1, ?2, ?3, ?4, ?5, ?6)", id, path, type,
            heading.value_or(""), text, modified);
        // Must run before the copy below, which reads the heading back from this table; otherwise
        // the index would hold an empty string where the content row has NULL.
        if (!heading) run(db(), "UPDATE memory_chunks SET heading = NULL WHERE id = ?1", id);
        run(db(),
            "INSERT INTO memory_chunks_fts (memory_chunk_id, source_path, heading, chunk_text) "
            "SELECT id, source_path, heading, chunk_text FROM memory_chunks WHERE id = ?1",
            id);
    }

    // `indexed` false leaves the item out of the index, as an index lagging behind would.
    void add_item(const std::string& id, const std::optional<std::string>& title, const std::string& captured_at,
                  const std::optional<std::string>& summary, bool indexed = true) {
        // Title and summary start as NULL and the address is built from the id, so ?1 is used
        // twice.
        run(db(), "INSERT INTO library_items VALUES (?1, NULL, 'https://example.com/' || ?1, 'article', ?2, NULL)", id,
            captured_at);
        // Both updates must come before the index copy, which selects title and summary from the
        // stored row.
        if (title) run(db(), "UPDATE library_items SET title = ?2 WHERE id = ?1", id, *title);
        if (summary) run(db(), "UPDATE library_items SET summary = ?2 WHERE id = ?1", id, *summary);
        if (indexed)
            run(db(),
                "INSERT INTO library_items_fts (library_item_id, title, summary, key_points, tags) "
                "SELECT id, title, summary, '[]', '[]' FROM library_items WHERE id = ?1",
                id);
    }

    // Valid only after SetUp has filled db_.
    const Db& db() const { return *db_; }
    std::optional<Db> db_;
};

std::vector<std::string> paths(const std::vector<MemoryChunkHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.source_path);
    return out;
}

// Keeps the order of the hits, so comparisons check ranking too.
std::vector<std::string> ids(const std::vector<LibrarySearchHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.id);
    return out;
}

// ---------------------------------------------------------------- typed queries never reach FTS5 as syntax

TEST_F(SearchDb, QueriesWithOperatorsQuotesAndOddTextNeverFail) {
    add_chunk("c1", "notes/a.md", "workspace_markdown", "Foo", "foo bar baz");
    add_item("i1", "Foo things", "2026-07-01T00:00:00Z", "all about foo");

    // Two hundred distinct words, word0 to word199, to check that a query with very many terms
    // still runs.
    std::string many_terms;
    for (int i = 0; i < 200; ++i) many_terms += "word" + std::to_string(i) + " ";
    // Many of these are syntax errors or operators if handed to FTS5 as they are: an open quote, a
    // column filter, a bare AND. Others probe invalid UTF-8, empty and blank input, stop words and
    // a single 5000-character word. Only success is required, not hits.
    const std::vector<std::string> queries = {
        "\"unbalanced", "foo*", "title:foo", "(foo OR", "NEAR(foo bar)", "AND OR NOT", "foo AND", "-foo",
        "^foo", "{foo bar}: baz", "foo\"bar", "'';--", "Straße", "日本語のテキスト", "\xff\xfe foo \xc3",
        "is it a", "", "   ", "a", "\"\"\"\"", "foo NEAR/3 bar", "*", std::string(5000, 'x'), many_terms,
    };
    for (const auto& q : queries) {
        auto mem = search_memory(db(), q, 10, kSearchNow);
        EXPECT_TRUE(mem) << "memory: " << q << ": " << (mem ? "" : mem.error().message);
        // Success alone does not show that the index answered, since a library search can fall
        // back to substrings; the next test settles that through the score.
        auto lib = search_library(db(), q, 10);
        EXPECT_TRUE(lib) << "library: " << q << ": " << (lib ? "" : lib.error().message);
    }
}

// The query has to be read as the plain words near, foo and bar. No chunk contains bar, so
// requiring all the words would find nothing, and treating NEAR as an operator would miss the
// river note.
TEST_F(SearchDb, NearIsJustAnotherWordAndAnyTermMatches) {
    add_chunk("c1", "notes/river.md", "workspace_markdown", std::nullopt, "a house near the river");
    add_chunk("c2", "notes/foo.md", "workspace_markdown", std::nullopt, "foo only");
    add_chunk("c3", "notes/other.md", "workspace_markdown", std::nullopt, "unrelated text");

    auto hits = search_memory(db(), "NEAR(foo bar)", 10, kSearchNow);
    ASSERT_TRUE(hits) << hits.error().message;
    auto got = paths(*hits);
    // Ranking is not the point here, so the paths are sorted before comparing.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"notes/foo.md", "notes/river.md"}));

    add_item("i1", "Foo", "2026-07-01T00:00:00Z", "about foo");
    auto lib = search_library(db(), "NEAR(foo bar)", 10);
    ASSERT_TRUE(lib) << lib.error().message;
    ASSERT_EQ(lib->size(), 1u);
    EXPECT_LT((*lib)[0].score, 0.0);  // from the index, not the substring search
}

// ---------------------------------------------------------------- memory search

TEST(SearchMemoryNoTerms, RunsNoSqlButRealTermsReportTheDatabaseError) {
    Db empty = memory_db();  // no memory tables at all
    // These consist only of stop words and single letters, or are empty, so no search term
    // remains. With no tables present, success is possible only if the index is never queried.
    for (const std::string q : {"is it a", "", "the and of", "a b c"}) {
        auto r = search_memory(empty, q, 10);
        ASSERT_TRUE(r) << q << ": " << r.error().message;
        EXPECT_TRUE(r->empty()) << q;
    }
    // A real term does reach the index, and the missing table must then surface as an error
    // instead of an empty result.
    auto r = search_memory(empty, "plan", 10);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("memory_chunks_fts"), std::string::npos) << r.error().message;
}

TEST_F(SearchDb, PreferencesOutrankAWorkspaceFileWithABetterScore) {
    // A better bm25 score is a lower one. Three uses of the word in a short text beat the single
    // use in the longer chunk below, and both have the same age, so score and recency alone would
    // put this chunk first.
    add_chunk("w", "notes/misc.md", "workspace_markdown", std::nullopt, "coffee coffee coffee in the morning");
    add_chunk("p", "02_work/preferences.md", "memory", std::nullopt, "I drink coffee black, rarely in the morning");

    auto hits = search_memory(db(), "coffee", 10, kSearchNow);
    ASSERT_TRUE(hits) << hits.error().message;
    ASSERT_EQ(hits->size(), 2u);
    EXPECT_EQ((*hits)[0].memory_chunk_id, "p");
    EXPECT_EQ((*hits)[1].memory_chunk_id, "w");
    // The reported score stays bm25 as the database gave it; the workspace file's was better.
    EXPECT_LT((*hits)[1].score, (*hits)[0].score);
    EXPECT_LT((*hits)[0].score, 0.0);
    EXPECT_EQ((*hits)[0].source_type, "memory");
    EXPECT_FALSE((*hits)[0].heading.has_value());
    EXPECT_EQ((*hits)[0].modified_at, kRecent);
}

TEST_F(SearchDb, EqualRanksComeOutBySourcePathAndLimitCuts) {
    // Identical chunks score alike; only the path tells them apart.
    add_chunk("b", "notes/b.md", "workspace_markdown", "Plan", "the plan for spring");
    // Insertion order is b, c, a, so the expected a, b, c cannot come from the order of the rows.
    add_chunk("c", "notes/c.md", "workspace_markdown", "Plan", "the plan for spring");
    add_chunk("a", "notes/a.md", "workspace_markdown", "Plan", "the plan for spring");

    auto hits = search_memory(db(), "plan", 10, kSearchNow);
    ASSERT_TRUE(hits) << hits.error().message;
    EXPECT_EQ(paths(*hits), (std::vector<std::string>{"notes/a.md", "notes/b.md", "notes/c.md"}));

    auto limited = search_memory(db(), "plan", 2, kSearchNow);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->size(), 2u);
}

TEST_F(SearchDb, MemoryHitJsonForm) {
    // The last argument is deliberately no timestamp: it must neither fail the search nor be
    // changed in the output.
    add_chunk("c1", "notes/a.md", "workspace_markdown", std::nullopt, "spring plan", "not a time");
    auto hits = search_memory(db(), "spring", 10, kSearchNow);
    ASSERT_TRUE(hits && hits->size() == 1);
    // The object keeps its keys in insertion order, so the loop below can check their order as
    // well as their names.
    ojson j = (*hits)[0];
    const std::vector<std::string> keys = {"memoryChunkId", "sourcePath", "sourceType", "heading",
                                           "chunkText",     "score",      "modifiedAt"};
    std::vector<std::string> got;
    for (const auto& [k, v] : j.items()) got.push_back(k);
    EXPECT_EQ(got, keys);
    EXPECT_TRUE(j["heading"].is_null());
    EXPECT_EQ(j["modifiedAt"], "not a time");
}

// ---------------------------------------------------------------- Library search

TEST_F(SearchDb, LibraryIndexSearchMarksTheSnippetAndKeepsBm25) {
    add_item("i1", "Quantum notes", "2026-07-01T00:00:00Z", "An introduction to quantum computing for beginners");
    // This item has no title and the next no summary; both go into the index as NULL and must not
    // disturb the search.
    add_item("i2", std::nullopt, "2026-07-02T00:00:00Z", "Cooking pasta");
    add_item("i3", "Bread", "2026-07-03T00:00:00Z", std::nullopt);

    auto hits = search_library(db(), "Quantum", 10);
    ASSERT_TRUE(hits) << hits.error().message;
    ASSERT_EQ(hits->size(), 1u);
    const auto& h = (*hits)[0];
    EXPECT_EQ(h.id, "i1");
    EXPECT_EQ(h.title, "Quantum notes");
    EXPECT_EQ(h.url, "https://example.com/i1");
    EXPECT_EQ(h.kind, "article");
    EXPECT_EQ(h.captured_at, "2026-07-01T00:00:00Z");
    // The match is wrapped in brackets and keeps the summary's own lower case, although the query
    // was typed with a capital.
    EXPECT_NE(h.snippet.find("[quantum]"), std::string::npos) << h.snippet;
    EXPECT_LT(h.score, 0.0);

    // A match only in the title leaves the summary's snippet empty rather than failing.
    auto bread = search_library(db(), "bread", 10);
    ASSERT_TRUE(bread) << bread.error().message;
    ASSERT_EQ(bread->size(), 1u);
    EXPECT_EQ((*bread)[0].snippet, "");
}

TEST_F(SearchDb, IndexThatRunsIsTrustedEvenWhenItFindsNothing) {
    // The title and summary both contain the word, so a substring search would find this item. The
    // empty result shows that the fallback depends on the index failing, not on it finding
    // nothing.
    add_item("late", "Unindexed rust article", "2026-07-01T00:00:00Z", "rust", /*indexed=*/false);
    auto hits = search_library(db(), "rust", 10);
    ASSERT_TRUE(hits) << hits.error().message;
    EXPECT_TRUE(hits->empty());
}

TEST_F(SearchDb, LibraryWithoutUsableIndexFallsBackToSubstringSearch) {
    // Matches through its title only, while the next item matches through its summary only and has
    // no title. They are added before the loop because add_item also writes to the index, which
    // the loop drops.
    add_item("old", "Rust in production", "2026-06-01T00:00:00Z", "lessons");
    add_item("new", std::nullopt, "2026-07-01T00:00:00Z", "Why RUST matters");
    add_item("none", "Gardening", "2026-07-02T00:00:00Z", std::nullopt);

    struct Case {
        std::string name;
        std::string break_index;  // run after the index is dropped
    };
    // "SELECT 1" changes nothing and so leaves the index missing. The second case puts an ordinary
    // table under the same name, on which the full-text MATCH cannot run.
    const std::vector<Case> cases = {
        {"missing index", "SELECT 1"},
        {"plain table without MATCH",
         "CREATE TABLE library_items_fts (library_item_id TEXT, title TEXT, summary TEXT)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first round drops the real index. By the second it is already gone, hence IF EXISTS.
        ASSERT_TRUE(db().exec("DROP TABLE IF EXISTS library_items_fts"));
        ASSERT_TRUE(db().exec(c.break_index));
        auto hits = search_library(db(), "rust", 10);
        ASSERT_TRUE(hits) << hits.error().message;
        EXPECT_EQ(ids(*hits), (std::vector<std::string>{"new", "old"}));  // title or summary, newest first
        // Zero marks a substring hit, which has no bm25 score.
        for (const auto& h : *hits) EXPECT_EQ(h.score, 0.0);
        ASSERT_EQ(hits->size(), 2u);
        EXPECT_EQ((*hits)[0].snippet, "Why RUST matters");
        EXPECT_FALSE((*hits)[0].title.has_value());
        // The snippet comes from the summary even though this item matched by its title.
        EXPECT_EQ((*hits)[1].snippet, "lessons");
    }
}

TEST_F(SearchDb, StopWordQueryUsesTheSubstringSearchOnTheWholeText) {
    // With the outer blanks removed the query is "is it a", which occurs here across the start of
    // "again". The other item has the same words but never in that sequence, so it must not match.
    add_item("hit", "Notes", "2026-07-01T00:00:00Z", "Here is it again");
    add_item("miss", "Is it?", "2026-07-02T00:00:00Z", "it is a test");
    auto hits = search_library(db(), "  is it a ", 10);
    ASSERT_TRUE(hits) << hits.error().message;
    EXPECT_EQ(ids(*hits), (std::vector<std::string>{"hit"}));
    EXPECT_EQ((*hits)[0].score, 0.0);
}

TEST_F(SearchDb, SubstringSearchEscapesWildcardsAndCutsTheSnippetByCharacters) {
    // Each é takes two bytes in UTF-8, so the summary is 250 characters but 500 bytes. The snippet
    // must keep 200 characters, or 400 bytes; cutting at 200 bytes would leave only 100
    // characters.
    std::string long_summary;
    for (int i = 0; i < 250; ++i) long_summary += "é";
    add_item("pct", "Sale: 50% off", "2026-07-01T00:00:00Z", long_summary);
    // Serves two checks: "500" must not match the literal 50%, and the underscore in its summary
    // must be found, while the "fiftyxfive" title below must not be.
    add_item("num", "Ship 500 units", "2026-07-02T00:00:00Z", "fifty_five");
    add_item("und", "fiftyxfive", "2026-07-03T00:00:00Z", "nothing");

    auto pct = search_library_like(db(), " 50% ", 10);
    ASSERT_TRUE(pct) << pct.error().message;
    ASSERT_EQ(ids(*pct), (std::vector<std::string>{"pct"}));
    std::string expected;
    for (int i = 0; i < 200; ++i) expected += "é";
    EXPECT_EQ((*pct)[0].snippet, expected);

    auto und = search_library_like(db(), "fifty_five", 10);
    ASSERT_TRUE(und);
    EXPECT_EQ(ids(*und), (std::vector<std::string>{"num"}));

    // An empty query puts no restriction on the text, so the two newest items come back and the
    // limit drops the oldest.
    auto limited = search_library_like(db(), "", 2);
    ASSERT_TRUE(limited);
    EXPECT_EQ(ids(*limited), (std::vector<std::string>{"und", "num"}));
}

TEST(SearchLibraryLike, MissingTableIsTheDatabaseError) {
    // Neither the index nor the content table exists, so the fallback fails as well and the call
    // has to return an error rather than an empty list.
    Db empty = memory_db();
    auto r = search_library(empty, "rust", 10);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("library_items"), std::string::npos) << r.error().message;
}

TEST(LibrarySearchHitJson, NamesOrderAndNulls) {
    // Filled by position: id, title, url, kind, capture time, snippet, score. Reordering the
    // members would silently swap those of the same type.
    LibrarySearchHit h{"i1", std::nullopt, std::nullopt, "note", "2026-07-01T00:00:00Z", "snip", -1.5};
    EXPECT_EQ(to_json(h).dump(),
              R"({"id":"i1","title":null,"url":null,"kind":"note","capturedAt":"2026-07-01T00:00:00Z",)"
              R"("snippet":"snip","score":-1.5})");
    // A whole list converts too, using the same key names for its elements.
    ojson list = std::vector<LibrarySearchHit>{h};
    EXPECT_EQ(list[0]["capturedAt"], "2026-07-01T00:00:00Z");
}

}  // namespace
