// The knowledge operations over a small database: what a limit cuts and reports, when the
// total is counted, which refusals come before the database is read.
#include "knowledge/knowledge_operations.h"

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "db.h"
#include "support/app_schema.h"
#include "support/data_dir_test.h"

namespace orvane {
namespace {

// Gives each test its own database file in dir_, built with the app's schema and filled through
// db_. The operations under test take no database argument: they find the same file by way of the
// data directory, so rows written here are what they read.
class KnowledgeOperations : public testing::DataDirTest {
protected:
    // The base class goes first because the path needs dir_. The result is checked before it is
    // moved out of, and a failed ASSERT here makes the test framework skip the test body.
    void SetUp() override {
        DataDirTest::SetUp();
        auto db = Db::open_readwrite(dir_ / "orvane.db");
        ASSERT_TRUE(db) << db.error().message;
        db_.emplace(std::move(*db));
        ASSERT_TRUE(testing::create_app_schema(*db_));
    }
    // Undoes SetUp in reverse: the connection is dropped before the base class does its own
    // teardown.
    void TearDown() override {
        db_.reset();
        DataDirTest::TearDown();
    }

    // ASSERT_TRUE needs a void function and returns only from this helper, so a failed statement
    // marks the test as failed but the caller's next lines still run. The statement is printed to
    // show which insert broke.
    void sql(const std::string& statement) {
        auto done = db_->exec(statement);
        ASSERT_TRUE(done) << done.error().message << "\n" << statement;
    }
    // Ids run from m0 and start days from 2026-07-01, so the highest id is the newest. The day is
    // one digit after a fixed 0, which keeps dates valid only up to n = 9.
    void meetings(int n) {
        for (int i = 0; i < n; ++i)
            sql("INSERT INTO meeting_recordings (id, meeting_title, start_time, status, created_at) VALUES ('m" +
                std::to_string(i) + "', 'Standup', '2026-07-0" + std::to_string(i + 1) +
                "T09:00:00Z', 'done', '2026-07-01T09:00:00Z')");
    }
    // The kind is part of the id (article0, video0), so calls with different kinds can share one
    // test, while a second call with the same kind would repeat ids. As with meetings, n must stay
    // at 9 or below.
    void articles(int n, const std::string& kind = "article") {
        for (int i = 0; i < n; ++i) {
            const std::string id = kind + std::to_string(i), title = "Rust notes " + std::to_string(i);
            sql("INSERT INTO library_items (id, title, kind, captured_at, updated_at, summary) VALUES ('" + id +
                "', '" + title + "', '" + kind + "', '2026-07-0" + std::to_string(i + 1) +
                "T09:00:00Z', '2026-07-01T09:00:00Z', 'about borrowing')");
            // The full-text row repeats the id, title and summary of the library row, so the word
            // index and the table describe the same item.
            sql("INSERT INTO library_items_fts (library_item_id, title, summary, key_points, tags) VALUES ('" + id +
                "', '" + title + "', 'about borrowing', '', '')");
        }
    }
    // The chunks differ only in id and path. Their text is the same, so a search for "budget"
    // matches every one and the expected count is simply n.
    void memory_chunks(int n) {
        for (int i = 0; i < n; ++i) {
            const std::string id = "c" + std::to_string(i);
            sql("INSERT INTO memory_chunks (id, source_path, source_type, chunk_text, modified_at, indexed_at) VALUES "
                "('" + id + "', 'notes/" + id + ".md', 'note', 'the quarterly budget', '2026-07-01T09:00:00Z', "
                "'2026-07-01T09:00:00Z')");
            sql("INSERT INTO memory_chunks_fts (memory_chunk_id, source_path, heading, chunk_text) VALUES ('" + id +
                "', 'notes/" + id + ".md', NULL, 'the quarterly budget')");
        }
    }

    // Optional so that SetUp can open it once dir_ exists, and so that a test can close it early.
    std::optional<Db> db_;
};

TEST_F(KnowledgeOperations, SearchesCutAtTheLimitAndSayWhetherMoreMatched) {
    memory_chunks(3);
    articles(3);
    struct Case {
        std::uint64_t limit;
        std::size_t shown;
        bool more;
    };
    // Three rows match each time. Limit 0 shows nothing yet still reports more, and limit 3 is an
    // exact fit with nothing left over. UINT64_MAX guards the arithmetic: looking one row past the
    // limit must not wrap round to 0.
    for (const Case& c : std::vector<Case>{{0, 0, true}, {2, 2, true}, {3, 3, false}, {10, 3, false},
                                           {UINT64_MAX, 3, false}}) {
        SCOPED_TRACE(c.limit);
        auto memory = search_memory_entries({"budget", c.limit});
        ASSERT_TRUE(memory.has_value());
        EXPECT_EQ(memory->hits.size(), c.shown);
        EXPECT_EQ(memory->more, c.more);
        auto library = search_library_items({"rust", c.limit});
        ASSERT_TRUE(library.has_value());
        EXPECT_EQ(library->hits.size(), c.shown);
        EXPECT_EQ(library->more, c.more);
    }
}

// The limit applies to the database's query, then the rerank orders what it let through: a
// limit of 1 keeps the best match by the index's own score, even where the rerank would put a
// preference note first among more rows. The cut is still reported.
TEST_F(KnowledgeOperations, MemorySearchReranksOnlyTheRowsTheLimitLetsThrough) {
    // Both chunks get the same source type and times, leaving path and text as the only things
    // that can change their order.
    auto chunk = [this](const std::string& id, const std::string& path, const std::string& text) {
        sql("INSERT INTO memory_chunks (id, source_path, source_type, chunk_text, modified_at, indexed_at) VALUES ('" +
            id + "', '" + path + "', 'workspace_markdown', '" + text + "', 'long ago', 'long ago')");
        sql("INSERT INTO memory_chunks_fts (memory_chunk_id, source_path, heading, chunk_text) VALUES ('" + id +
            "', '" + path + "', NULL, '" + text + "')");
    };
    // The first matches both words densely (the better bm25); the second only once, in a
    // preference note, which the rerank lifts far above.
    chunk("plain", "notes/q3.md", "budget review budget review");
    chunk("pref", "notes/preferences.md", "budget review notes and many other words that dilute the match here");
    struct Case {
        std::uint64_t limit;
        std::vector<std::string> ids;
        bool more;
    };
    for (const Case& c : std::vector<Case>{{1, {"plain"}, true}, {2, {"pref", "plain"}, false}}) {
        SCOPED_TRACE(c.limit);
        auto found = search_memory_entries({"budget review", c.limit});
        ASSERT_TRUE(found.has_value());
        std::vector<std::string> ids;
        for (const auto& h : found->hits) ids.push_back(h.memory_chunk_id);
        // Comparing vectors checks the order as well as the ids: with both rows let through,
        // "pref" has to come ahead of "plain".
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(found->more, c.more);
    }
}

TEST_F(KnowledgeOperations, BlankSearchesAreRefusedBeforeTheDatabaseIsRead) {
    // Without a database a read would fail with the missing-data error instead.
    db_.reset();
    std::filesystem::remove(dir_ / "orvane.db");
    for (const char* blank : {"", " ", "\t\n"}) {
        auto memory = search_memory_entries({blank, 10});
        ASSERT_FALSE(memory.has_value());
        EXPECT_TRUE(std::holds_alternative<NoSearchWords>(memory.error()));
        auto library = search_library_items({blank, 10});
        ASSERT_FALSE(library.has_value());
        EXPECT_TRUE(std::holds_alternative<NoSearchWords>(library.error()));
    }
    // The control case: with a real word the same call does reach the missing database, which
    // shows that the blank ones were turned away earlier.
    auto worded = search_memory_entries({"budget", 10});
    ASSERT_FALSE(worded.has_value());
    ASSERT_TRUE(std::holds_alternative<LookupError>(worded.error()));
    EXPECT_EQ(std::get<LookupError>(worded.error()).kind, LookupError::Kind::NoData);
}

TEST_F(KnowledgeOperations, ListingsCountTheTotalOnlyWhenThePageIsFull) {
    meetings(3);
    articles(3);
    struct Case {
        std::uint64_t limit;
        std::size_t shown;
        std::optional<std::uint64_t> total;
    };
    // A page shorter than its limit already holds everything, so no total is given: limit 4 shows
    // 3 rows and nullopt. At limit 3 the page is full and might have been cut, so the count is
    // made even though it also comes to 3.
    for (const Case& c : std::vector<Case>{{2, 2, 3}, {3, 3, 3}, {4, 3, std::nullopt}, {20, 3, std::nullopt}}) {
        SCOPED_TRACE(c.limit);
        auto listed = list_recorded_meetings(c.limit);
        ASSERT_TRUE(listed.has_value());
        EXPECT_EQ(listed->records.size(), c.shown);
        EXPECT_EQ(listed->total, c.total);
        // Skipped wins even for a full page: the rows are the same and the total stays empty.
        auto uncounted = list_recorded_meetings(c.limit, PageTotal::Skipped);
        ASSERT_TRUE(uncounted.has_value());
        EXPECT_EQ(uncounted->records.size(), c.shown);
        EXPECT_EQ(uncounted->total, std::nullopt);
        auto shelf = list_library({c.limit, std::nullopt});
        ASSERT_TRUE(shelf.has_value());
        EXPECT_EQ(shelf->records.size(), c.shown);
        EXPECT_EQ(shelf->total, c.total);
    }
    // Newest first: m2 starts on 2026-07-03, the latest of the three.
    auto newest = list_recorded_meetings(1);
    ASSERT_TRUE(newest.has_value());
    ASSERT_EQ(newest->records.size(), 1u);
    EXPECT_EQ(newest->records[0].id, "m2");
}

TEST_F(KnowledgeOperations, LibraryKindsAreCheckedAgainstWhatTheLibraryHolds) {
    articles(2, "article");
    articles(1, "video");
    auto videos = list_library({20, "video"});
    ASSERT_TRUE(videos.has_value());
    ASSERT_EQ(videos->records.size(), 1u);
    EXPECT_EQ(videos->records[0].kind, "video");

    // An unknown kind is an error, not an empty page, and the message names each kind held once,
    // though there are two articles.
    auto typo = list_library({20, "artcle"});
    ASSERT_FALSE(typo.has_value());
    EXPECT_EQ(typo.error().message(),
              "no library items are of kind \"artcle\" — the Library holds \"article\", \"video\"");
}

// With no items there are no kinds to check against, so the filter gives an empty page instead of
// a refusal.
TEST_F(KnowledgeOperations, AnEmptyLibraryAcceptsAnyKind) {
    auto none = list_library({20, "article"});
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->records.empty());
}

TEST_F(KnowledgeOperations, MeetingsAreShownByIdWithTheTranscriptCutUnlessFull) {
    meetings(1);
    const std::string long_text(2500, 'x');
    sql("UPDATE meeting_recordings SET transcription = '" + long_text + "' WHERE id = 'm0'");

    auto cut = show_meeting({"m0", false});
    ASSERT_TRUE(cut.has_value());
    ASSERT_TRUE(cut->transcription.has_value());
    // 2500 characters less the 2000 kept leaves 500 in the marker. Only the start is compared, so
    // the marker's closing words are not fixed here.
    EXPECT_TRUE(cut->transcription->starts_with(std::string(2000, 'x') + "\n… [truncated, 500 more characters"));

    auto whole = show_meeting({"m0", true});
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->transcription, long_text);

    auto missing = show_meeting({"m9", false});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, LookupError::Kind::MeetingNotFound);
    EXPECT_EQ(missing.error().subject, "m9");
}

// The words may sit anywhere in the title: "notes 1" is inside "Rust notes 1" alone. "Rust" fits
// both items, and that is reported as ambiguous instead of picking one.
TEST_F(KnowledgeOperations, LibraryItemsAreFoundByIdPrefixOrTitle) {
    articles(2);
    auto by_title = find_library_item("notes 1");
    ASSERT_TRUE(by_title.has_value());
    EXPECT_EQ(by_title->id, "article1");

    auto ambiguous = find_library_item("Rust");
    ASSERT_FALSE(ambiguous.has_value());
    EXPECT_EQ(ambiguous.error().kind, LookupError::Kind::AmbiguousLibraryItem);

    auto none = find_library_item("python");
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().kind, LookupError::Kind::LibraryItemNotFound);
}

}  // namespace
}  // namespace orvane
