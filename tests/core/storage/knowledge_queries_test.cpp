/*
 * Runs the to-do, meeting and library queries against a small in-memory SQLite database and checks
 * which rows come back, in what order, and how records print as JSON. A fixture opens a new
 * database and creates the tables before each database test; the test then seeds rows through the
 * fixture's insert helpers or raw SQL and hands the connection to the query under test. List
 * results are mostly reduced to their ids, so one comparison covers both membership and order. The
 * escaping of LIKE wildcards is checked alone first, then through the searches, where rows are
 * chosen that an unescaped wildcard would also match.
 */
#include "knowledge_queries.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Only the columns the queries read (plus `deleted`), without NOT NULL, so a test can store the
// NULLs the app never should.
constexpr const char* kSchema = R"(
CREATE TABLE todos (id TEXT PRIMARY KEY, text TEXT, completed INTEGER, created_at TEXT, completed_at TEXT,
  due_date TEXT, priority INTEGER, source_type TEXT, prompt TEXT, deleted INTEGER NOT NULL DEFAULT 0);
CREATE TABLE meeting_recordings (id TEXT PRIMARY KEY, meeting_title TEXT, start_time TEXT, end_time TEXT,
  duration_seconds NUMERIC, attendees TEXT, transcription TEXT, notes TEXT, status TEXT);
CREATE TABLE library_items (id TEXT PRIMARY KEY, note_path TEXT, title TEXT, url TEXT, canonical_url TEXT,
  source TEXT, author TEXT, kind TEXT, published_at TEXT, captured_at TEXT, summary TEXT,
  key_points_json TEXT, tags_json TEXT, status TEXT, error TEXT, extracted_via TEXT);
)";

// One to-do to insert, with defaults so that a test names only the fields it is about. Designated
// initializers must follow declaration order, so moving a field breaks the calls that set it. The
// shared default created_at makes rows tie on age unless a test sets it.
struct TodoRow {
    std::string id{};
    std::string text{};
    bool completed = false;
    std::string created_at = "2026-07-01T09:00:00Z";
    std::optional<std::string> due_date{};
    std::optional<int> priority{};
    bool deleted = false;
};

// Renders an optional as an SQL literal: 2026-07-09 becomes '2026-07-09' with its quotes, and an
// empty optional becomes the bare word NULL, not a quoted string. The value goes in as it stands,
// so test values must hold no single quote.
std::string sql_text(const std::optional<std::string>& v) { return v ? "'" + *v + "'" : "NULL"; }

// GoogleTest builds a new fixture object for each test, so no row passes from one test to another.
class KnowledgeDb : public ::testing::Test {
protected:
    void SetUp() override {
        // An in-memory database lasts only as long as its connection, which is why the connection
        // is kept in the fixture for the whole test.
        auto opened = Db::open_readwrite(":memory:");
        // A fatal failure during SetUp makes GoogleTest skip the test body, so db() is not reached
        // with an empty optional.
        ASSERT_TRUE(opened) << opened.error().message;
        db_.emplace(std::move(*opened));
        exec(kSchema);
    }

    void exec(const std::string& sql) {
        auto r = db_->exec(sql);
        // A fatal assertion returns only from this helper. Called from a test body, the test is
        // marked failed but its remaining lines still run, so the first failure printed is the one
        // to read.
        ASSERT_TRUE(r) << r.error().message << "\n" << sql;
    }

    void add(const TodoRow& t) {
        // A row with only id 'late', text 'due later' and a due date gives VALUES ('late', 'due
        // later', 0, '2026-07-01T09:00:00Z', NULL, '2026-07-09', NULL, 0). completed_at follows
        // from completed, so the two cannot disagree; source_type and prompt are not listed and
        // stay NULL.
        exec("INSERT INTO todos (id, text, completed, created_at, completed_at, due_date, priority, deleted) VALUES ('" +
             t.id + "', '" + t.text + "', " + (t.completed ? "1" : "0") + ", '" + t.created_at + "', " +
             (t.completed ? "'2026-07-02T10:00:00Z'" : "NULL") + ", " + sql_text(t.due_date) + ", " +
             (t.priority ? std::to_string(*t.priority) : "NULL") + ", " + (t.deleted ? "1" : "0") + ")");
    }

    void add_item(const std::string& id, const std::optional<std::string>& title, const std::string& kind,
                  const std::string& captured_at) {
        // The title goes through sql_text so that a test can store a NULL one. Both JSON columns
        // get a valid empty array, and the columns not listed stay NULL.
        exec("INSERT INTO library_items (id, title, kind, captured_at, key_points_json, tags_json, status) VALUES ('" +
             id + "', " + sql_text(title) + ", '" + kind + "', '" + captured_at + "', '[]', '[]', 'ready')");
    }

    // Valid only after SetUp has filled db_. Queries get a const connection; seeding goes through
    // exec instead.
    const Db& db() const { return *db_; }

    std::optional<Db> db_;
};

// Keeps the order the query returned, so comparing the result with a list also checks the sorting.
std::vector<std::string> ids(const std::vector<Todo>& todos) {
    std::vector<std::string> out;
    for (const auto& t : todos) out.push_back(t.id);
    return out;
}

std::vector<std::string> ids(const std::vector<LibraryItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.id);
    return out;
}

// ---------------------------------------------------------------- escape_like

TEST(EscapeLike, EscapesBackslashPercentAndUnderscoreOnce) {
    struct Case {
        std::string in, out;
    };
    // These are C++ literals, so "50\\%" is the four characters 50\% once compiled.
    const std::vector<Case> cases = {
        {"plain text", "plain text"},
        {"50%", "50\\%"},
        {"a_b", "a\\_b"},
        {"C:\\dir", "C:\\\\dir"},
        {"\\%", "\\\\\\%"},  // the backslash is doubled, the percent escaped, nothing escaped twice
        {"%_\\", "\\%\\_\\\\"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_like(c.in), c.out) << c.in;
}

// ---------------------------------------------------------------- to-do order

TEST_F(KnowledgeDb, TodoOrderDueDateThenPriorityThenNewest) {
    // Has top priority yet is expected last among the open ones: a missing due date sorts after
    // any date, and priority counts only between equal dates.
    add({.id = "undated", .text = "no date", .priority = 1});
    add({.id = "late", .text = "due later", .due_date = "2026-07-09"});
    add({.id = "low", .text = "due early, low", .due_date = "2026-07-01", .priority = 3});
    // This row and the next tie on due date and on having no priority, so created_at decides: 20
    // June comes before 1 June. Both follow "low", since even priority 3 ranks ahead of none.
    add({.id = "none-old", .text = "due early, none", .created_at = "2026-06-01T00:00:00Z", .due_date = "2026-07-01"});
    add({.id = "none-new", .text = "due early, none", .created_at = "2026-06-20T00:00:00Z", .due_date = "2026-07-01"});
    add({.id = "high", .text = "due early, high", .due_date = "2026-07-01", .priority = 1});
    // The earliest due date with top priority, yet expected last: being completed outweighs the
    // other sort keys.
    add({.id = "done", .text = "finished", .completed = true, .due_date = "2026-06-01", .priority = 1});

    auto open = list_todos(db(), false, 100);
    ASSERT_TRUE(open) << open.error().message;
    EXPECT_EQ(ids(*open), (std::vector<std::string>{"high", "low", "none-new", "none-old", "late", "undated"}));

    auto all = list_todos(db(), true, 100);
    ASSERT_TRUE(all) << all.error().message;
    EXPECT_EQ(ids(*all), (std::vector<std::string>{"high", "low", "none-new", "none-old", "late", "undated", "done"}));

    // The two rows expected here were not inserted first, so the limit has to apply after sorting.
    auto limited = list_todos(db(), true, 2);
    ASSERT_TRUE(limited);
    EXPECT_EQ(ids(*limited), (std::vector<std::string>{"high", "low"}));
}

// ---------------------------------------------------------------- deleted to-dos

TEST_F(KnowledgeDb, DeletedTodoIsInvisibleToEveryQuery) {
    // The two deleted rows are made to match the queries below in everything but the flag: the
    // text holds "milk", the ids start with 3f2a, and 10 July is both the day asked for and before
    // 15 July. Without that, an empty result would prove nothing.
    add({.id = "3f2a0000-dead", .text = "Buy milk", .due_date = "2026-07-10", .deleted = true});
    add({.id = "3f2a0000-dead-done", .text = "Buy milk too", .completed = true, .deleted = true});

    using Query = std::function<DbResult<std::vector<Todo>>()>;
    const std::vector<std::pair<std::string, Query>> queries = {
        {"list open", [&] { return list_todos(db(), false, 50); }},
        {"list all", [&] { return list_todos(db(), true, 50); }},
        {"text", [&] { return find_todos_by_text(db(), "milk", 50); }},
        {"prefix", [&] { return find_todos_by_id_prefix(db(), "3f2a", 50); }},
        {"due on", [&] { return list_open_todos_due_on(db(), "2026-07-10", 50); }},
        {"overdue", [&] { return list_open_todos_overdue(db(), "2026-07-15", 50); }},
    };
    for (const auto& [name, query] : queries) {
        auto r = query();
        ASSERT_TRUE(r) << name << ": " << r.error().message;
        EXPECT_TRUE(r->empty()) << name;
    }
    // An absent row is a successful result holding an empty optional, not an error, so the two
    // layers are checked apart.
    auto by_id = get_todo(db(), "3f2a0000-dead");
    ASSERT_TRUE(by_id);
    EXPECT_FALSE(by_id->has_value());
}

// ---------------------------------------------------------------- text and prefix search

TEST_F(KnowledgeDb, TextSearchIsCaseInsensitiveSubstringWithLiteralWildcards) {
    // None of these rows has a due date or priority and all share one created_at, so only
    // completion puts t7 after t1.
    add({.id = "t1", .text = "Buy milk"});
    add({.id = "t2", .text = "Raise budget by 50%"});
    add({.id = "t3", .text = "Ship 500 units"});
    add({.id = "t4", .text = "rename a_b"});
    add({.id = "t5", .text = "check axb"});
    add({.id = "t6", .text = "path C:\\temp"});
    add({.id = "t7", .text = "old milk", .completed = true});

    struct Case {
        std::string query;
        std::vector<std::string> expected;
    };
    // The backslash in C:\temp matters because it is also the character that escape_like puts
    // before wildcards; left single, it would not match itself. No match is an empty list, not an
    // error.
    const std::vector<Case> cases = {
        {"Milk", {"t1", "t7"}},  // completed ones are included, after the open ones
        {"MILK", {"t1", "t7"}},
        {"50%", {"t2"}},  // not "500 units": the % is literal
        {"a_b", {"t4"}},  // not "axb": the _ is literal
        {"C:\\temp", {"t6"}},
        {"%", {"t2"}},
        {"nothing like this", {}},
    };
    for (const auto& c : cases) {
        auto r = find_todos_by_text(db(), c.query, 50);
        ASSERT_TRUE(r) << c.query << ": " << r.error().message;
        EXPECT_EQ(ids(*r), c.expected) << c.query;
    }
}

TEST_F(KnowledgeDb, IdPrefixMatchesOnlyTheStartWithLiteralWildcards) {
    add({.id = "3f2a-1", .text = "one"});
    add({.id = "3f2b-2", .text = "two"});
    // Holds 3f2a in the middle, so a substring match would wrongly bring it into the first two
    // cases.
    add({.id = "x3f2a", .text = "three"});
    add({.id = "a_c", .text = "four"});
    add({.id = "abc", .text = "five"});

    struct Case {
        std::string prefix;
        std::vector<std::string> expected;
    };
    // Unescaped, "a_" would also match abc, and "%" would match all five rows.
    const std::vector<Case> cases = {
        {"3f2a", {"3f2a-1"}},
        {"3f2", {"3f2a-1", "3f2b-2"}},
        {"a_", {"a_c"}},
        {"%", {}},
    };
    for (const auto& c : cases) {
        auto r = find_todos_by_id_prefix(db(), c.prefix, 50);
        ASSERT_TRUE(r) << c.prefix << ": " << r.error().message;
        auto got = ids(*r);
        // Sorted because this test makes no claim about order; the expected ids must therefore be
        // written in ascending order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected) << c.prefix;
    }
}

// ---------------------------------------------------------------- due today and overdue

TEST_F(KnowledgeDb, DueOnAndOverdueSeeOnlyOpenDatedTodos) {
    add({.id = "today", .text = "a", .due_date = "2026-07-15"});
    add({.id = "today-done", .text = "b", .completed = true, .due_date = "2026-07-15"});
    add({.id = "past-low", .text = "c", .due_date = "2026-07-14", .priority = 3});
    add({.id = "past-high", .text = "d", .due_date = "2026-07-14", .priority = 1});
    add({.id = "older", .text = "e", .due_date = "2026-07-01"});
    add({.id = "past-done", .text = "f", .completed = true, .due_date = "2026-07-01"});
    add({.id = "undated", .text = "g"});
    add({.id = "future", .text = "h", .due_date = "2026-07-16"});

    auto due = list_open_todos_due_on(db(), "2026-07-15", 50);
    ASSERT_TRUE(due) << due.error().message;
    EXPECT_EQ(ids(*due), (std::vector<std::string>{"today"}));

    // Overdue means strictly before the given day, so "today" is left out. 1 July comes before 14
    // July, and the two rows of 14 July are split by priority, 1 before 3.
    auto overdue = list_open_todos_overdue(db(), "2026-07-15", 50);
    ASSERT_TRUE(overdue) << overdue.error().message;
    EXPECT_EQ(ids(*overdue), (std::vector<std::string>{"older", "past-high", "past-low"}));
}

// ---------------------------------------------------------------- records and JSON

TEST_F(KnowledgeDb, TodoReadsEveryColumnAndPrintsCamelCase) {
    // With no column list, the values must follow the column order in kSchema, ending with
    // deleted. Adding or moving a column there means changing this insert too.
    exec("INSERT INTO todos VALUES ('t1', 'Write report', 1, '2026-07-01T09:00:00Z', '2026-07-02T10:00:00Z', "
         "'2026-07-03', 2, 'routine', 'Draft it', 0)");
    exec("INSERT INTO todos (id, text, completed, created_at) VALUES ('t2', 'Bare', 0, '2026-07-01')");

    auto full = get_todo(db(), "t1");
    // The first test is that the query succeeded, the second that a row was found; only then may
    // the record be reached with two dereferences.
    ASSERT_TRUE(full && *full);
    EXPECT_EQ(to_json(**full).dump(),
              R"({"id":"t1","text":"Write report","completed":true,"createdAt":"2026-07-01T09:00:00Z",)"
              R"("completedAt":"2026-07-02T10:00:00Z","dueDate":"2026-07-03","priority":2,"sourceType":"routine",)"
              R"("prompt":"Draft it"})");

    auto bare = get_todo(db(), "t2");
    ASSERT_TRUE(bare && *bare);
    // Empty columns stay in the output as null instead of being dropped. The comparison is on the
    // dumped text, so key order is fixed as well as the names.
    EXPECT_EQ(to_json(**bare).dump(),
              R"({"id":"t2","text":"Bare","completed":false,"createdAt":"2026-07-01","completedAt":null,)"
              R"("dueDate":null,"priority":null,"sourceType":null,"prompt":null})");
}

TEST_F(KnowledgeDb, NullInRequiredColumnFailsTheWholeQuery) {
    add({.id = "ok", .text = "fine"});
    // Storable only because the test schema leaves out NOT NULL. The sound row beside it shows
    // that one bad row fails the list and no partial result is returned.
    exec("INSERT INTO todos (id, text, completed, created_at) VALUES ('bad', NULL, 0, '2026-07-01')");
    auto r = list_todos(db(), true, 50);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("NULL"), std::string::npos) << r.error().message;
}

TEST_F(KnowledgeDb, MissingTableIsTheDatabaseError) {
    exec("DROP TABLE todos");
    // A missing table must come back as an error, unlike an unknown id, which succeeds with
    // nothing found.
    auto r = get_todo(db(), "x");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("todos"), std::string::npos) << r.error().message;
}

TEST_F(KnowledgeDb, MeetingAttendeesAndDuration) {
    // The attendees cover a proper array, plain text, an array with a number in it, and an object.
    // In the mixed array the valid "Ana" is dropped too, as the list is taken whole or not at all.
    // Durations are stored as a whole number, a fraction and NULL.
    exec(R"(INSERT INTO meeting_recordings VALUES
        ('m1', 'Standup', '2026-07-01T09:00:00Z', '2026-07-01T09:15:00Z', 900, '["Ana","Bo"]', 'hello', 'n', 'done'),
        ('m2', 'Review', '2026-07-03T09:00:00Z', NULL, 62.5, 'Ana, Bo', NULL, NULL, 'done'),
        ('m3', 'Retro', '2026-07-02T09:00:00Z', NULL, NULL, '["Ana", 3]', NULL, NULL, 'recording'),
        ('m4', 'Sync', '2026-06-01T09:00:00Z', NULL, NULL, '{"a":"b"}', NULL, NULL, 'done'))");

    auto list = list_meetings(db(), 10);
    ASSERT_TRUE(list) << list.error().message;
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ((*list)[0].id, "m2");  // newest start first
    EXPECT_EQ((*list)[1].id, "m3");
    EXPECT_EQ((*list)[2].id, "m1");
    EXPECT_EQ((*list)[3].id, "m4");
    // Anything but an array of strings reads as no attendees.
    EXPECT_TRUE((*list)[0].attendees.empty());
    EXPECT_TRUE((*list)[1].attendees.empty());
    EXPECT_TRUE((*list)[3].attendees.empty());
    EXPECT_EQ((*list)[0].duration_seconds, 62.5);

    auto m1 = get_meeting(db(), "m1");
    ASSERT_TRUE(m1 && *m1);
    EXPECT_EQ((**m1).attendees, (std::vector<std::string>{"Ana", "Bo"}));
    EXPECT_EQ((**m1).duration_seconds, 900.0);
    // The duration stored as the integer 900 is read as a floating-point number, so it prints as
    // 900.0.
    EXPECT_EQ(to_json(**m1).dump(),
              R"({"id":"m1","meeting_title":"Standup","start_time":"2026-07-01T09:00:00Z",)"
              R"("end_time":"2026-07-01T09:15:00Z","duration_seconds":900.0,"attendees":["Ana","Bo"],)"
              R"("transcription":"hello","notes":"n","status":"done"})");

    auto m3 = get_meeting(db(), "m3");
    ASSERT_TRUE(m3 && *m3);
    // Unreadable attendees print as an empty array, while the NULL columns print as null.
    EXPECT_EQ(to_json(**m3).dump(),
              R"({"id":"m3","meeting_title":"Retro","start_time":"2026-07-02T09:00:00Z","end_time":null,)"
              R"("duration_seconds":null,"attendees":[],"transcription":null,"notes":null,"status":"recording"})");

    auto missing = get_meeting(db(), "nope");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());

    auto one = list_meetings(db(), 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), 1u);
}

TEST_F(KnowledgeDb, LibraryItemReadsEveryColumnAndBadArraysAreEmpty) {
    // The second row has one JSON column that does not parse and one that parses but holds
    // numbers. Both must read as empty arrays without failing the row.
    exec(R"(INSERT INTO library_items VALUES
        ('i1', 'Library/a.md', 'A title', 'https://a.example/x', 'https://a.example', 'a.example', 'Ann', 'article',
         '2026-06-01', '2026-07-01T10:00:00Z', 'Sum', '["p1","p2"]', '["t"]', 'ready', NULL, 'readability'),
        ('i2', NULL, NULL, NULL, NULL, NULL, NULL, 'note', NULL, '2026-07-02T10:00:00Z', NULL, 'not json',
         '[1,2]', 'failed', 'timeout', NULL))");

    auto i1 = get_library_item(db(), "i1");
    // The error message may be read only when the query failed. If it succeeded without finding
    // the row, there is no error to read, hence the choice.
    ASSERT_TRUE(i1 && *i1) << (i1 ? "" : i1.error().message);
    EXPECT_EQ(to_json(**i1).dump(),
              R"({"id":"i1","note_path":"Library/a.md","title":"A title","url":"https://a.example/x",)"
              R"("canonical_url":"https://a.example","source":"a.example","author":"Ann","kind":"article",)"
              R"("published_at":"2026-06-01","captured_at":"2026-07-01T10:00:00Z","summary":"Sum",)"
              R"("key_points":["p1","p2"],"tags":["t"],"status":"ready","error":null,"extracted_via":"readability"})");

    auto i2 = get_library_item(db(), "i2");
    ASSERT_TRUE(i2 && *i2);
    EXPECT_EQ(to_json(**i2).dump(),
              R"({"id":"i2","note_path":null,"title":null,"url":null,"canonical_url":null,"source":null,)"
              R"("author":null,"kind":"note","published_at":null,"captured_at":"2026-07-02T10:00:00Z",)"
              R"("summary":null,"key_points":[],"tags":[],"status":"failed","error":"timeout","extracted_via":null})");
}

TEST_F(KnowledgeDb, LibraryListsAreNewestFirst) {
    add_item("a1", "Rust tips", "article", "2026-07-01T00:00:00Z");
    add_item("a2", "rust news", "article", "2026-07-03T00:00:00Z");
    add_item("n1", "Notes on RUST", "note", "2026-07-02T00:00:00Z");
    // With no title, this item appears in lists and prefix searches but in no title search.
    add_item("n2", std::nullopt, "note", "2026-07-04T00:00:00Z");
    add_item("p_1", "Growth of 50% in 100 days", "page", "2026-06-01T00:00:00Z");

    auto all = list_library_items(db(), 10, std::nullopt);
    ASSERT_TRUE(all) << all.error().message;
    EXPECT_EQ(ids(*all), (std::vector<std::string>{"n2", "a2", "n1", "a1", "p_1"}));

    auto notes = list_library_items(db(), 10, std::string("note"));
    ASSERT_TRUE(notes);
    EXPECT_EQ(ids(*notes), (std::vector<std::string>{"n2", "n1"}));

    // The newest item overall is the note n2, so the kind filter has to apply before the limit;
    // the other way round the result would be empty.
    auto limited = list_library_items(db(), 1, std::string("article"));
    ASSERT_TRUE(limited);
    EXPECT_EQ(ids(*limited), (std::vector<std::string>{"a2"}));

    struct Case {
        std::string query;
        std::vector<std::string> by_title;
        std::vector<std::string> by_prefix;
    };
    // An empty list is often the telling part. Title search for "p_" finds nothing, though as a
    // wildcard it would match the "ps" in "Rust tips". "n" finds "rust news", "Notes on RUST" and
    // the "in" of the growth title, newest first, while as a prefix it finds only n2 and n1.
    const std::vector<Case> cases = {
        {"rust", {"a2", "n1", "a1"}, {}},
        {"50%", {"p_1"}, {}},
        {"0%", {"p_1"}, {}},
        {"n", {"a2", "n1", "p_1"}, {"n2", "n1"}},
        {"p_", {}, {"p_1"}},
        {"a", {"p_1"}, {"a2", "a1"}},
        {"%", {"p_1"}, {}},
    };
    for (const auto& c : cases) {
        auto t = find_library_items_by_title(db(), c.query);
        ASSERT_TRUE(t) << c.query << ": " << t.error().message;
        EXPECT_EQ(ids(*t), c.by_title) << "title " << c.query;
        auto p = find_library_items_by_id_prefix(db(), c.query);
        ASSERT_TRUE(p) << c.query << ": " << p.error().message;
        EXPECT_EQ(ids(*p), c.by_prefix) << "prefix " << c.query;
    }
}

}  // namespace
