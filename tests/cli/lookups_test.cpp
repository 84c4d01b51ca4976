#include "lookups.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/app_schema.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace orvane;

namespace {


class LookupDb : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = Db::open_readwrite(":memory:");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can
        // dereference db_ without checking it.
        ASSERT_TRUE(opened) << opened.error().message;
        // The database comes from a call that can fail, so db_ starts empty and receives the
        // opened handle by move.
        db_.emplace(std::move(*opened));
        ASSERT_TRUE(orvane::testing::create_app_schema(*db_));
    }

    // Executes one statement through query_rows and ignores any rows. Values are bound to ?1, ?2
    // and so on, so text with quotes needs no escaping. The ASSERT leaves just this helper: a
    // failed insert is recorded with its SQL, but the calling test carries on.
    template <class... Args>
    void run(const std::string& sql, const Args&... args) {
        auto r = query_rows(*db_, sql, [](Row&) { return 0; }, args...);
        ASSERT_TRUE(r) << r.error().message << "\n" << sql;
    }

    // ?4 is bound once and used twice, so updated_at equals created_at. Rows that keep the default
    // created_at tie on time, so a test that checks newest-first order has to pass its own dates.
    // The flags are widened to 64-bit integers for binding.
    void todo(const std::string& id, const std::string& text, bool completed = false,
              const std::string& created_at = "2026-07-01T09:00:00Z", bool deleted = false) {
        run("INSERT INTO todos (id, text, completed, created_at, deleted, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?4)",
            id, text, std::int64_t{completed}, created_at, std::int64_t{deleted});
    }

    // The insert leaves title out, and a second statement sets it when there is one; with
    // std::nullopt the column is never written. captured_at also fills updated_at.
    void item(const std::string& id, const std::optional<std::string>& title, const std::string& captured_at) {
        run("INSERT INTO library_items (id, kind, captured_at, updated_at) VALUES (?1, 'article', ?2, ?2)", id,
            captured_at);
        if (title) run("UPDATE library_items SET title = ?2 WHERE id = ?1", id, *title);
    }

    void routine(const std::string& id, const std::string& name, const std::string& created_at) {
        run("INSERT INTO routines (id, name, system_prompt, created_at, updated_at) VALUES (?1, ?2, 'p', ?3, ?3)", id,
            name, created_at);
    }

    void meeting(const std::string& id, const std::string& title, const std::string& start) {
        run("INSERT INTO meeting_recordings (id, meeting_title, start_time, status, created_at) "
            "VALUES (?1, ?2, ?3, 'done', ?3)",
            id, title, start);
    }

    const Db& db() const { return *db_; }
    std::optional<Db> db_;
};

// Builds the whole expected message, with the query quoted exactly as it was typed.
std::string todo_not_found(const std::string& q) {
    return "no to-do found matching \"" + q +
           "\" (tried id, then text, then id prefix)\nRun `orvane todos list --all` to see what exists.";
}

// ---------------------------------------------------------------- to-dos

TEST_F(LookupDb, TodoResolvesByIdThenUniqueTextThenUniquePrefix) {
    // The first two ids share the prefix 0a1b2c3d, so they can be told apart by full id or by
    // text. The third is the one with a unique prefix, and it is completed.
    todo("0a1b2c3d-0000-4000-8000-000000000001", "Buy milk");
    todo("0a1b2c3d-0000-4000-8000-000000000002", "Call the bank");
    todo("9f9f0000-0000-4000-8000-000000000003", "Write the report", true);

    struct Case {
        std::string query;
        bool want_completed;
        std::string id;
    };
    // Case is ignored in both text and prefix: "Milk" finds "Buy milk", and "9F9F0000-" finds the
    // id starting 9f9f0000-, dash included. The 9f9f queries ask for an open to-do and still get
    // the completed one, because a single match is accepted whatever its state.
    const std::vector<Case> cases = {
        {"0a1b2c3d-0000-4000-8000-000000000002", false, "0a1b2c3d-0000-4000-8000-000000000002"},
        {"9f9f0000-0000-4000-8000-000000000003", false, "9f9f0000-0000-4000-8000-000000000003"},  // state ignored
        {"Milk", false, "0a1b2c3d-0000-4000-8000-000000000001"},
        {"BANK", true, "0a1b2c3d-0000-4000-8000-000000000002"},  // a single match ignores the state
        {"9f9f", false, "9f9f0000-0000-4000-8000-000000000003"},
        {"9F9F0000-", false, "9f9f0000-0000-4000-8000-000000000003"},
    };
    for (const auto& c : cases) {
        auto r = resolve_todo(db(), c.query, c.want_completed);
        ASSERT_TRUE(r) << c.query << ": " << r.error().message();
        EXPECT_EQ(r->id, c.id) << c.query;
    }
}

// "3f2a" is found in the text of bbbb0000-bbbb and also starts the id 3f2a0000-aaaa. One text
// match is therefore not enough to win when the query also works as a prefix of a different to-do;
// both are offered.
TEST_F(LookupDb, IdPrefixAlsoInAnotherTextIsAmbiguous) {
    todo("3f2a0000-aaaa", "Renew passport");
    todo("bbbb0000-bbbb", "Ask about ticket 3f2a");
    auto r = resolve_todo(db(), "3f2a", false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, LookupError::Kind::AmbiguousTodo);
    // Text matches first, then the prefix matches.
    EXPECT_EQ(r.error().message(),
              "multiple to-dos match \"3f2a\" — pick one by id:\n"
              "  bbbb0000-bbbb  Ask about ticket 3f2a\n"
              "  3f2a0000-aaaa  Renew passport");
}

// "abc" is in neither text, so both candidates come from the prefix step. One of them is open, as
// requested, yet the result stays ambiguous: the state chooses between text matches, not between
// ids.
TEST_F(LookupDb, PrefixMatchesAreNotNarrowedByCompletionState) {
    todo("abc1-open", "first");
    todo("abc2-done", "second", true);
    auto r = resolve_todo(db(), "abc", false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, LookupError::Kind::AmbiguousTodo);
}

// Both texts contain "report" and exactly one row is in each state, so the same query gives t-open
// or t-done depending on the flag.
TEST_F(LookupDb, SeveralTextMatchesAreNarrowedToTheWantedState) {
    todo("t-open", "Quarterly report", false, "2026-07-01T00:00:00Z");
    todo("t-done", "Old report", true, "2026-07-02T00:00:00Z");

    auto open = resolve_todo(db(), "report", false);
    ASSERT_TRUE(open) << open.error().message();
    EXPECT_EQ(open->id, "t-open");

    auto done = resolve_todo(db(), "report", true);
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(done->id, "t-done");

    // A hex-looking query whose prefix finds nothing narrows the same way.
    todo("t-bad-open", "bad idea", false);
    todo("t-bad-done", "bad plan", true);
    // The letters of "bad" are all hex digits, so it could be the start of an id, but both ids
    // here start with "t-". Two text matches remain, and the completed one is taken.
    auto hex = resolve_todo(db(), "bad", true);
    ASSERT_TRUE(hex) << hex.error().message();
    EXPECT_EQ(hex->id, "t-bad-done");
}

// Narrowing to open to-dos still leaves t-a and t-b, so the error goes back to the full list of
// matches. t-c has the latest date, 5 July, but comes last because it is completed.
TEST_F(LookupDb, TwoInTheWantedStateListEveryCandidate) {
    todo("t-a", "Report A", false, "2026-07-01T00:00:00Z");
    todo("t-b", "Report B", false, "2026-07-03T00:00:00Z");
    todo("t-c", "Report C", true, "2026-07-05T00:00:00Z");
    auto r = resolve_todo(db(), "report", false);
    ASSERT_FALSE(r);
    // To-do order: open first, newest first among equals; the completed one is listed too.
    EXPECT_EQ(r.error().message(),
              "multiple to-dos match \"report\" — pick one by id:\n"
              "  t-b  Report B\n"
              "  t-a  Report A\n"
              "  t-c  Report C");

    auto none_wanted = resolve_todo(db(), "report B", true);
    ASSERT_TRUE(none_wanted);  // one match: the state does not matter
    EXPECT_EQ(none_wanted->id, "t-b");
}

// The deleted row would be hit by id ("dead0000"), by text ("Gone") and by prefix ("dead"), which
// shows that each step leaves deleted to-dos out. "deadbeef" looks like an id but is longer than
// any match, and "zzz" cannot be a hex prefix.
TEST_F(LookupDb, NothingMatchingIsNotFound) {
    todo("1234", "Something");
    todo("dead0000", "Gone", false, "2026-07-01T00:00:00Z", /*deleted=*/true);
    for (const std::string q : {"deadbeef", "dead0000", "Gone", "dead", "zzz"}) {
        auto r = resolve_todo(db(), q, false);
        ASSERT_FALSE(r) << q;
        EXPECT_EQ(r.error().kind, LookupError::Kind::TodoNotFound) << q;
        EXPECT_EQ(r.error().message(), todo_not_found(q));
    }
}

// With the table gone the query itself fails, which must come back as a Database error and not as
// "not found". Just the start of the message is compared, since the rest is the engine's own
// wording.
TEST_F(LookupDb, TodoDatabaseErrorIsReported) {
    ASSERT_TRUE(db().exec("DROP TABLE todos"));
    auto r = resolve_todo(db(), "x", false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, LookupError::Kind::Database);
    EXPECT_EQ(r.error().message().rfind("database error: ", 0), 0u) << r.error().message();
}

TEST_F(LookupDb, ABlankTodoReferenceIsRefusedBeforeAnyMatch) {
    todo("0a1b2c3d-0000-4000-8000-000000000001", "Buy milk");
    todo("0a1b2c3d-0000-4000-8000-000000000002", "   spaced   ");
    for (const std::string q : {"", " ", "\t\n", "\u3000"}) {
        for (bool want : {false, true}) {
            auto r = resolve_todo(db(), q, want);
            ASSERT_FALSE(r) << "[" << q << "] matched " << r->id;
            EXPECT_EQ(r.error().kind, LookupError::Kind::BlankTodo);
            EXPECT_EQ(r.error().message(),
                      "no to-do given: the reference is empty — pass its id, a piece of its id, or some of its text");
        }
    }
}

// ---------------------------------------------------------------- routines and meetings

TEST_F(LookupDb, RoutineResolvesByIdThenNameThenUniqueIdPrefix) {
    routine("20b0c148-1111-4000-8000-000000000001", "Weekly review", "2026-01-01T00:00:00Z");
    routine("20b0c148-2222-4000-8000-000000000002", "Inbox triage", "2026-01-02T00:00:00Z");
    routine("7a7a0000-0000-4000-8000-000000000003", "20b0", "2026-01-03T00:00:00Z");
    routine("Ab%_0000-0000-4000-8000-000000000004", "Odd id", "2026-01-04T00:00:00Z");
    struct Case {
        std::string typed;
        std::string id;  // empty: not found
    };
    const std::vector<Case> cases = {
        {"20b0c148-1111-4000-8000-000000000001", "20b0c148-1111-4000-8000-000000000001"},
        {"weekly REVIEW", "20b0c148-1111-4000-8000-000000000001"},
        {"20b0", "7a7a0000-0000-4000-8000-000000000003"},  // a name beats an id prefix
        {"20b0c148-1", "20b0c148-1111-4000-8000-000000000001"},
        {"20b0c148-2222", "20b0c148-2222-4000-8000-000000000002"},
        {"7a7a", "7a7a0000-0000-4000-8000-000000000003"},
        {"Ab%_", "Ab%_0000-0000-4000-8000-000000000004"},  // taken as written, not as a pattern
        {"7a7", ""},                                        // shorter than a prefix may be
        {"7A7A", ""},                                       // ids keep their case
        {"ab%_", ""},
        {"Ab%%", ""},
        {"000000000003", ""},  // inside an id is not a prefix
    };
    for (const auto& c : cases) {
        auto r = resolve_routine(db(), c.typed);
        if (c.id.empty()) {
            ASSERT_FALSE(r) << c.typed << " matched " << r->id;
            EXPECT_EQ(r.error().message(), "no routine found matching \"" + c.typed +
                                               "\" (tried id, then name, then id prefix)\nRun `orvane list` to see "
                                               "what exists.");
        } else {
            ASSERT_TRUE(r) << c.typed << ": " << r.error().message();
            EXPECT_EQ(r->id, c.id) << c.typed;
        }
    }
}

TEST_F(LookupDb, SeveralRoutinesUnderOnePrefixAreListedOldestFirst) {
    routine("20b0c148-2222-4000-8000-000000000002", "Inbox triage", "2026-01-02T00:00:00Z");
    routine("20b0c148-1111-4000-8000-000000000001", "Weekly review", "2026-01-01T00:00:00Z");
    auto r = resolve_routine(db(), "20b0c148");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, LookupError::Kind::AmbiguousRoutineId);
    EXPECT_EQ(r.error().message(),
              "multiple routines have an id starting with \"20b0c148\" — pick one by id:\n"
              "  20b0c148-1111-4000-8000-000000000001  Weekly review\n"
              "  20b0c148-2222-4000-8000-000000000002  Inbox triage");
}

TEST_F(LookupDb, MeetingResolvesByIdThenUniqueIdPrefix) {
    meeting("46eebfba-0000-4000-8000-000000000001", "Q3 planning sync", "2026-03-01T10:00:00Z");
    meeting("46eebfba-1111-4000-8000-000000000002", "Hiring debrief", "2026-03-02T10:00:00Z");
    meeting("9c9c0000-0000-4000-8000-000000000003", "Standup", "2026-03-03T10:00:00Z");
    struct Case {
        std::string typed;
        std::string outcome;  // the id found, or the whole error message
    };
    const std::vector<Case> cases = {
        {"46eebfba-0000-4000-8000-000000000001", "46eebfba-0000-4000-8000-000000000001"},
        {"46eebfba-1", "46eebfba-1111-4000-8000-000000000002"},
        {"9c9c", "9c9c0000-0000-4000-8000-000000000003"},
        {"9c9", "no meeting found matching \"9c9\" (tried id, then id prefix)\nRun `orvane meetings list` to see "
                "recorded meetings."},
        {"Standup", "no meeting found matching \"Standup\" (tried id, then id prefix)\nRun `orvane meetings list` "
                    "to see recorded meetings."},
        {"46eebfba", "multiple meetings have an id starting with \"46eebfba\" — pick one by id:\n"
                     "  46eebfba-1111-4000-8000-000000000002  Hiring debrief\n"
                     "  46eebfba-0000-4000-8000-000000000001  Q3 planning sync"},
    };
    for (const auto& c : cases) {
        auto r = resolve_meeting(db(), c.typed);
        EXPECT_EQ(r ? r->id : r.error().message(), c.outcome) << c.typed;
    }
}

// ---------------------------------------------------------------- Library items

TEST_F(LookupDb, LibraryItemByIdThenPrefixThenTitle) {
    item("a1b2-0001", "Rust in production", "2026-07-01T00:00:00Z");
    item("c3d4-0002", "Gardening basics", "2026-07-02T00:00:00Z");
    item("e5f6-0003", std::nullopt, "2026-07-03T00:00:00Z");

    struct Case {
        std::string query;
        std::string id;
    };
    // "e5" reaches the item without a title, which a title search could not find. "in prod"
    // matches in the middle of "Rust in production", across a space.
    const std::vector<Case> cases = {
        {"c3d4-0002", "c3d4-0002"},
        {"a1b2", "a1b2-0001"},
        {"e5", "e5f6-0003"},
        {"GARDEN", "c3d4-0002"},
        {"in prod", "a1b2-0001"},
    };
    for (const auto& c : cases) {
        auto r = resolve_library_item(db(), c.query);
        ASSERT_TRUE(r) << c.query << ": " << r.error().message();
        EXPECT_EQ(r->id, c.id) << c.query;
    }
}

// The order comes from captured_at: ab-new (5 July) precedes ab-old (1 July), and zz-2 (3 July)
// precedes zz-1 (2 July). The same order applies whether the candidates were found by prefix or by
// title, and a missing title is shown as "(untitled)".
TEST_F(LookupDb, AmbiguousLibraryItemsListNewestFirstWithUntitled) {
    item("ab-old", "Older note", "2026-07-01T00:00:00Z");
    item("ab-new", std::nullopt, "2026-07-05T00:00:00Z");
    item("zz-1", "Weekly digest", "2026-07-02T00:00:00Z");
    item("zz-2", "Daily digest", "2026-07-03T00:00:00Z");

    auto by_prefix = resolve_library_item(db(), "ab");
    ASSERT_FALSE(by_prefix);
    EXPECT_EQ(by_prefix.error().kind, LookupError::Kind::AmbiguousLibraryItem);
    EXPECT_EQ(by_prefix.error().message(),
              "multiple library items match \"ab\" — pick one by id:\n"
              "  ab-new  (untitled)\n"
              "  ab-old  Older note");

    auto by_title = resolve_library_item(db(), "digest");
    ASSERT_FALSE(by_title);
    EXPECT_EQ(by_title.error().message(),
              "multiple library items match \"digest\" — pick one by id:\n"
              "  zz-2  Daily digest\n"
              "  zz-1  Weekly digest");
}

// This message names two steps where the to-do one names three, and it points to a different list
// command.
TEST_F(LookupDb, LibraryItemNotFound) {
    item("a1", "Something", "2026-07-01T00:00:00Z");
    auto r = resolve_library_item(db(), "nothing_here");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, LookupError::Kind::LibraryItemNotFound);
    EXPECT_EQ(r.error().message(),
              "no library item found matching \"nothing_here\" (tried id prefix, then title)\n"
              "Run `orvane library list` to see what exists.");
}

// ---------------------------------------------------------------- workspace

using orvane::testing::ScopedEnv;

// With no workspace_path row the path is the data directory plus "memory", reported as Default.
// Once the row exists it takes precedence, even though ORVANE_DATA_DIR is still set.
TEST_F(LookupDb, WorkspaceDefaultsToTheDataDirectorysMemoryFolder) {
    ScopedEnv data("ORVANE_DATA_DIR", "/tmp/orvane-lookups-data");
    auto r = resolve_workspace(db());
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->path, std::filesystem::path("/tmp/orvane-lookups-data") / "memory");
    EXPECT_EQ(r->source, WorkspaceSource::Default);

    // The stored value has blanks around it and must be trimmed: " /  " resolves to "/".
    run("INSERT INTO settings (key, value, updated_at) VALUES ('workspace_path', ?1, '2026-07-01T09:00:00Z')",
        std::string(" /  "));
    auto set = resolve_workspace(db());
    ASSERT_TRUE(set);
    EXPECT_EQ(set->path, std::filesystem::path("/"));
    EXPECT_EQ(set->source, WorkspaceSource::Workspace);
}

// Both variables have to be cleared, because a set ORVANE_DATA_DIR already supplies a path, as the
// test above shows. The failure keeps the text of the paths error and adds no prefix, unlike a
// database error.
TEST_F(LookupDb, WorkspaceWithoutHomeIsThePathsError) {
    ScopedEnv data("ORVANE_DATA_DIR", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    auto r = resolve_workspace(db());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, LookupError::Kind::Paths);
    EXPECT_EQ(r.error().message(), "could not resolve the home directory (HOME is not set)");
}

// ---------------------------------------------------------------- opening the database

// Something other than a file where the database should be is refused for what it is; a
// named pipe in particular would otherwise keep the open waiting for a writer forever.
TEST(OpenDbPath, WhatIsNotAFileIsRefusedSayingWhatItIs) {
    struct Case {
        const char* name;
        std::function<bool(const std::filesystem::path&)> make;
        std::string kind;
    };
    const std::vector<Case> cases = {
        {"fifo", [](const std::filesystem::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, "a named pipe (FIFO)"},
        {"folder", [](const std::filesystem::path& p) { return std::filesystem::create_directory(p); }, "a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        orvane::testing::TempDir dir;
        orvane::testing::ScopedEnv env;
        env.set("ORVANE_DATA_DIR", dir.path().string());
        const auto path = dir.path() / "orvane.db";
        ASSERT_TRUE(c.make(path));
        auto db = open_db();
        ASSERT_FALSE(db);
        EXPECT_EQ(db.error().message(), "database error: " + path.string() + " is " + c.kind + ", not a database file");
    }
}

}  // namespace
