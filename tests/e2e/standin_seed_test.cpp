// The stand-in app's seed: the database it writes must answer every query the command line
// issues, and its sample must hold the cases the demo and the other end-to-end tests rely on.
#include "e2e_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Only the bad-argument test starts the binary through this helper, because it needs the raw exit
// status and both output streams; the other tests go through e2e::seed.
e2e::Result run_standin(const std::vector<std::string>& args) { return e2e::run(STANDIN_BIN, args); }

using Param = std::variant<std::int64_t, std::string>;

// A read-only connection, opened the way the command line opens the app's database.
class ReadOnlyDb {
public:
    // Opening never throws or asserts: a failure is kept in error_ and the test asserts on
    // open_error(). Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty
    // database. SQLite usually hands back a handle even when the open fails, and that handle
    // carries the message; db_ is null only when the handle itself could not be allocated.
    explicit ReadOnlyDb(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
    }
    // Runs after a failed open too, because SQLite wants that handle released as well; closing a
    // null handle does nothing.
    ~ReadOnlyDb() { sqlite3_close_v2(db_); }
    // The object owns db_, so a copy would close the same handle a second time.
    ReadOnlyDb(const ReadOnlyDb&) = delete;
    ReadOnlyDb& operator=(const ReadOnlyDb&) = delete;

    const std::string& open_error() const { return error_; }

    // Every row of the statement, each column as text ("<null>" for NULL); an error fills `error`.
    std::vector<std::vector<std::string>> rows(const std::string& sql, const std::vector<Param>& params,
                                               std::string& error) {
        // A statement that fails halfway still returns the rows read up to then, so a caller has
        // to look at `error` and not at the row count alone. `error` is written only on failure
        // and never cleared, so it must come in empty.
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return out;
        }
        // SQLite numbers parameters from 1, so params[0] becomes ?1. A statement that uses ?1
        // twice, like the search over title or summary, still takes one value.
        for (std::size_t i = 0; i < params.size(); ++i) {
            int at = static_cast<int>(i + 1);
            // get_if yields null when the variant holds the text, and with two alternatives the
            // std::get in the else branch then cannot throw. SQLITE_TRANSIENT makes SQLite take
            // its own copy, so the bound text does not depend on how long the parameter lives.
            if (auto* n = std::get_if<std::int64_t>(&params[i])) sqlite3_bind_int64(stmt, at, *n);
            else sqlite3_bind_text(stmt, at, std::get<std::string>(params[i]).c_str(), -1, SQLITE_TRANSIENT);
        }
        int rc;
        // The loop ends on the first code that is not a row, and rc keeps it so that the end of
        // the data can be told from an error below.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // SQLite converts numbers to text here, which is why the tests compare counts with
                // strings such as "1". The pointer holds only until the next step or conversion,
                // so the text is copied into the row at once.
                const unsigned char* text = sqlite3_column_text(stmt, c);
                row.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
            }
            out.push_back(std::move(row));
        }
        // The message has to be fetched before the statement is finalized, since later calls on
        // the connection may replace it.
        if (rc != SQLITE_DONE) error = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        return out;
    }

    // For statements without parameters that must succeed: a failure is reported on the spot along
    // with its SQL. The check is an EXPECT because ASSERT returns without a value and so cannot
    // stand in a function that returns one.
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        std::string error;
        auto out = rows(sql, {}, error);
        EXPECT_EQ(error, "") << sql;
        return out;
    }

    // Takes the first column of the first row. A missing row gives "<no row>" and a NULL gives
    // "<null>", so the two stay distinct in a failed comparison.
    std::string scalar(const std::string& sql) {
        auto r = rows(sql);
        return r.empty() || r[0].empty() ? "<no row>" : r[0][0];
    }

private:
    sqlite3* db_ = nullptr;
    std::string error_;
};

// The suite seeds one database and all its tests share it. That works because they open it
// read-only, and the two tests that write put their files beside it under root_, never into data_.
// Keep to this when adding a test, or the result will depend on the order of the tests.
class StandinSeed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        temp_ = std::make_unique<e2e::TempDir>();
        root_ = temp_->path();
        // With an empty root, data_ would become the relative path "data dir" and the seed would
        // land in the current directory.
        ASSERT_FALSE(root_.empty());
        data_ = root_ / "data dir";  // a blank in the path must not matter
        e2e::seed(data_);
    }
    // Static members live until the program ends, so the reset destroys the directory object as
    // soon as the suite is done.
    static void TearDownTestSuite() { temp_.reset(); }

    static inline std::unique_ptr<e2e::TempDir> temp_;
    static inline fs::path root_;
    static inline fs::path data_;
};

// The command line's statements, verbatim, with their fixed pieces filled in.
const std::string kTodoColumns = "id, text, completed, created_at, completed_at, due_date, priority, source_type, prompt";
// SQLite sorts NULL before other values, so `due_date IS NULL` comes first in the key: it is 0 for
// dated to-dos and 1 for undated ones, which moves the undated to the end. A missing priority
// counts as 9, so priorities 1 to 8 come ahead of it.
const std::string kTodoOrder =
    "ORDER BY completed ASC, (due_date IS NULL) ASC, due_date ASC, COALESCE(priority, 9) ASC, created_at DESC";
const std::string kMeetingColumns =
    "id, meeting_title, start_time, end_time, duration_seconds, attendees, transcription, notes, status";
const std::string kLibraryColumns =
    "id, note_path, title, url, canonical_url, source, author, kind, published_at, captured_at, summary, "
    "key_points_json, tags_json, status, error, extracted_via";

TEST_F(StandinSeed, EveryQueryOfTheCommandLineRunsAndFindsTheSample) {
    ReadOnlyDb db(data_ / "orvane.db");
    ASSERT_EQ(db.open_error(), "");
    // The ids are looked up through known sample content, so the test does not depend on their
    // values. If a lookup finds nothing, "<no row>" is bound as the id and the cases that use it
    // miss their minimum of rows.
    const std::string brief = db.scalar("SELECT id FROM routines WHERE name = 'Morning brief'");
    const std::string meeting = db.scalar("SELECT id FROM meeting_recordings ORDER BY start_time LIMIT 1");
    const std::string item = db.scalar("SELECT id FROM library_items WHERE title LIKE 'SQLite%'");
    const std::string todo = db.scalar("SELECT id FROM todos WHERE text = 'Buy milk'");

    struct Case {
        std::string sql;
        std::vector<Param> params;
        // A lower bound, so the sample may grow without breaking the test.
        std::size_t min_rows;
    };
    // Some minimums need care. The LEFT JOIN over routines gives one row per linked connector, or
    // a single row for a routine without any, so its 8 counts joined rows and not routines. The
    // pattern "%50\\%%" reaches SQLite as %50\%%: the escaped percent sign is literal, so a text
    // with "50%" matches and one with "500" does not. "WEEKLY Review" has to find two names
    // through NOCASE although its own spelling is unusual.
    const std::vector<Case> cases = {
        {"SELECT value FROM settings WHERE key = ?1", {std::string("workspace_path")}, 1},
        {"SELECT value FROM settings WHERE key = ?1", {std::string("memory_custom_root")}, 1},
        {"SELECT id, name, description, enabled, intelligence, source, recipe_slug, system_prompt, shared_memory_ids, "
         "cron_expr, timezone, trigger_type, trigger_routine_id, trigger_app_id, trigger_config, created_at, "
         "updated_at, COALESCE(builtin_tools, '[]'), COALESCE(allow_computer_control, 0), engine, "
         "COALESCE(mode, 'scheduled'), success_criteria, COALESCE(max_iterations, 5), iteration_budget_tokens, "
         "COALESCE(write_mode, 'draft'), accent_color, emoji, COALESCE(provider_connectors, '[]'), "
         "COALESCE(output_format, 'text'), COALESCE(verify_output, 0), lessons\n         FROM routines WHERE id = ?1",
         {brief}, 1},
        {"SELECT rc.connector_id, c.provider\n         FROM routine_connectors rc\n         JOIN connectors c ON "
         "rc.connector_id = c.id\n         WHERE rc.routine_id = ?1",
         {brief}, 3},
        {"SELECT r.id, r.name, r.description, r.enabled, r.intelligence, r.source,\n                r.recipe_slug, "
         "r.system_prompt, r.shared_memory_ids, r.cron_expr,\n                r.timezone, r.trigger_type, "
         "r.trigger_routine_id, r.trigger_app_id,\n                r.trigger_config, r.created_at, r.updated_at,\n  "
         "              rc.connector_id, c.provider, COALESCE(r.builtin_tools, '[]'),\n                "
         "COALESCE(r.allow_computer_control, 0), r.engine,\n                COALESCE(r.mode, 'scheduled'), "
         "r.success_criteria,\n                COALESCE(r.max_iterations, 5), r.iteration_budget_tokens,\n         "
         "       COALESCE(r.write_mode, 'draft'), r.accent_color, r.emoji,\n                "
         "COALESCE(r.provider_connectors, '[]'),\n                COALESCE(r.output_format, 'text'),\n            "
         "    COALESCE(r.verify_output, 0), r.lessons\n         FROM routines r\n         LEFT JOIN "
         "routine_connectors rc ON r.id = rc.routine_id\n         LEFT JOIN connectors c ON rc.connector_id = c.id\n "
         "        ORDER BY r.id ASC, rc.connector_id ASC",
         {}, 8},
        {"SELECT id FROM routines WHERE name = ?1 COLLATE NOCASE ORDER BY created_at ASC", {std::string("WEEKLY Review")},
         2},
        {"SELECT id, routine_id, status, content, error_msg, started_at, completed_at, was_delayed, goal_verdict, "
         "goal_iterations, verify_status, verify_note, user_rating, created_at\n         FROM routine_outputs\n       "
         "  WHERE routine_id = ?1\n         ORDER BY started_at DESC\n         LIMIT ?2",
         {brief, std::int64_t{20}}, 4},
        {"SELECT " + kTodoColumns + " FROM todos WHERE deleted = 0 AND completed = 0 " + kTodoOrder + " LIMIT ?1",
         {std::int64_t{50}}, 5},
        {"SELECT " + kTodoColumns + " FROM todos WHERE deleted = 0  " + kTodoOrder + " LIMIT ?1", {std::int64_t{50}}, 8},
        {"SELECT " + kTodoColumns + " FROM todos WHERE deleted = 0 AND id = ?1", {todo}, 1},
        {"SELECT " + kTodoColumns + " FROM todos\n         WHERE deleted = 0 AND LOWER(text) LIKE LOWER(?1) ESCAPE "
         "'\\'\n         " + kTodoOrder + " LIMIT ?2",
         {std::string("%50\\%%"), std::int64_t{50}}, 1},
        {"SELECT " + kTodoColumns + " FROM todos WHERE deleted = 0 AND id LIKE ?1 ESCAPE '\\' " + kTodoOrder +
             " LIMIT ?2",
         {todo.substr(0, 4) + "%", std::int64_t{50}}, 1},
        {"SELECT " + kTodoColumns + " FROM todos\n         WHERE deleted = 0 AND completed = 0 AND due_date IS NOT "
         "NULL AND due_date = ?1\n         " + kTodoOrder + " LIMIT ?2",
         {e2e::local_date(0), std::int64_t{50}}, 1},
        {"SELECT " + kTodoColumns + " FROM todos\n         WHERE deleted = 0 AND completed = 0 AND due_date IS NOT "
         "NULL AND due_date < ?1\n         " + kTodoOrder + " LIMIT ?2",
         {e2e::local_date(0), std::int64_t{50}}, 1},
        {"SELECT " + kMeetingColumns + " FROM meeting_recordings WHERE id = ?1", {meeting}, 1},
        {"SELECT " + kMeetingColumns + " FROM meeting_recordings ORDER BY start_time DESC LIMIT ?1",
         {std::int64_t{20}}, 4},
        {"SELECT " + kLibraryColumns + " FROM library_items WHERE id = ?1", {item}, 1},
        {"SELECT " + kLibraryColumns + " FROM library_items WHERE kind = ?1 ORDER BY captured_at DESC LIMIT ?2",
         {std::string("article"), std::int64_t{20}}, 2},
        {"SELECT " + kLibraryColumns + " FROM library_items ORDER BY captured_at DESC LIMIT ?1", {std::int64_t{20}}, 5},
        {"SELECT " + kLibraryColumns + " FROM library_items WHERE title LIKE ?1 ESCAPE '\\' ORDER BY captured_at DESC",
         {std::string("%local-first%")}, 2},
        {"SELECT " + kLibraryColumns +
             " FROM library_items WHERE id LIKE ?1 ESCAPE '\\' ORDER BY captured_at DESC",
         {item.substr(0, 6) + "%"}, 1},
        {"SELECT id, provider, provider_email, COALESCE(connector_type, 'oauth'),\n                server_name, "
         "server_url, server_command\n         FROM connectors ORDER BY provider ASC, id ASC",
         {}, 4},
        {"SELECT f.memory_chunk_id, f.source_path, c.source_type, f.heading, f.chunk_text, bm25(memory_chunks_fts) AS "
         "score, c.modified_at\n         FROM memory_chunks_fts f\n         JOIN memory_chunks c ON c.id = "
         "f.memory_chunk_id\n         WHERE memory_chunks_fts MATCH ?1\n         ORDER BY score\n         LIMIT ?2",
         {std::string("\"preferences\" OR \"email\""), std::int64_t{10}}, 2},
        {"SELECT i.id, i.title, i.url, i.kind, i.captured_at,\n                snippet(library_items_fts, 2, '[', ']', "
         "'…', 12) AS snip,\n                bm25(library_items_fts) AS score\n         FROM library_items_fts f\n     "
         "    JOIN library_items i ON i.id = f.library_item_id\n         WHERE library_items_fts MATCH ?1\n         "
         "ORDER BY score\n         LIMIT ?2",
         {std::string("\"sync\" OR \"cron\""), std::int64_t{10}}, 2},
        {"SELECT id, title, url, kind, captured_at, COALESCE(summary, '')\n         FROM library_items\n         WHERE "
         "(title LIKE ?1 ESCAPE '\\' OR summary LIKE ?1 ESCAPE '\\')\n         ORDER BY captured_at DESC\n         "
         "LIMIT ?2",
         {std::string("%focus%"), std::int64_t{10}}, 1},
    };
    for (const Case& c : cases) {
        // Declared inside the loop because rows() leaves it alone on success; a message from one
        // case would otherwise show up as a failure of the next.
        std::string error;
        auto rows = db.rows(c.sql, c.params, error);
        // EXPECT lets the remaining statements run after a failure, and the SQL in the message
        // tells which one broke.
        EXPECT_EQ(error, "") << c.sql;
        EXPECT_GE(rows.size(), c.min_rows) << c.sql;
    }
}

// Looks at the declared schema and not at the stored rows, so the promise also covers rows that
// are not in the sample. In an ordinary SQLite table PRIMARY KEY alone does not set the notnull
// flag, so the id columns need NOT NULL spelled out to pass.
TEST_F(StandinSeed, ColumnsReadAsPlainValuesAreNotNull) {
    ReadOnlyDb db(data_ / "orvane.db");
    const std::vector<std::pair<std::string, std::vector<std::string>>> required = {
        {"settings", {"key", "value"}},
        {"routines",
         {"id", "name", "enabled", "intelligence", "source", "system_prompt", "shared_memory_ids", "cron_expr",
          "timezone", "trigger_type", "created_at", "updated_at"}},
        {"connectors", {"id", "provider"}},
        {"routine_outputs", {"id", "routine_id", "status", "started_at", "was_delayed", "created_at"}},
        {"todos", {"id", "text", "completed", "created_at", "deleted"}},
        {"meeting_recordings", {"id", "meeting_title", "start_time", "attendees", "status"}},
        {"library_items", {"id", "kind", "captured_at", "key_points_json", "tags_json", "status"}},
        {"memory_chunks", {"id", "source_type", "modified_at"}},
    };
    for (const auto& [table, columns] : required) {
        std::set<std::string> not_null;
        for (const auto& row : db.rows("SELECT name, \"notnull\" FROM pragma_table_info('" + table + "')"))
            if (row[1] == "1") not_null.insert(row[0]);
        for (const std::string& column : columns) EXPECT_TRUE(not_null.count(column)) << table << "." << column;
    }
    // The connector type of old rows is NULL; the reader maps that to "oauth".
    EXPECT_EQ(db.scalar("SELECT count(*) FROM connectors WHERE connector_type IS NULL"), "1");
}

// Exact counts and sets pin down what lookups elsewhere depend on; a comparison with "0" only asks
// that at least one such row exists.
TEST_F(StandinSeed, SampleCoversTheCasesTheDemoAndTestsNeed) {
    ReadOnlyDb db(data_ / "orvane.db");
    // Gathers the first column into a set, so duplicates and row order play no part in the
    // comparison.
    auto column = [&](const std::string& sql) {
        std::set<std::string> out;
        for (const auto& row : db.rows(sql)) out.insert(row[0]);
        return out;
    };
    // Set equality works in both directions: a trigger type that goes missing fails, and so does a
    // new one that is not listed here.
    EXPECT_EQ(column("SELECT DISTINCT trigger_type FROM routines"),
              (std::set<std::string>{"cron", "manual", "after_routine", "app_launch", "mac_wake", "webhook",
                                     "file_change", "hotkey"}));
    EXPECT_EQ(column("SELECT DISTINCT intelligence FROM routines"),
              (std::set<std::string>{"fast", "average", "smart", "genius"}));
    EXPECT_EQ(column("SELECT DISTINCT enabled FROM routines"), (std::set<std::string>{"0", "1"}));
    EXPECT_EQ(column("SELECT cron_expr FROM routines WHERE trigger_type = 'cron'"),
              (std::set<std::string>{"0 8 * * 1-5", "*/30 * * * *", "0 9 * * 1", "0 17 * * 5"}));
    // Must be exactly one, because several tests fetch this routine's id by its name.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM routines WHERE name = 'Morning brief'"), "1");
    // Counts names that equal 'weekly review' when case is ignored but not byte for byte, so
    // "Weekly Review" counts and "weekly review" does not. The NOCASE query in the first test
    // wants at least two matches, so the sample also needs the all-lowercase spelling.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM routines WHERE name = 'weekly review' COLLATE NOCASE "
                        "AND name <> 'weekly review' COLLATE BINARY"),
              "1");
    // The inner join drops a trigger_routine_id that names no existing routine, so the one counted
    // here is a link that resolves.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM routines r JOIN routines t ON r.trigger_routine_id = t.id"), "1");

    EXPECT_EQ(column("SELECT DISTINCT status FROM routine_outputs"),
              (std::set<std::string>{"completed", "failed", "deferred", "running"}));
    // The newest output of the morning brief ends in its html report, so `outputs --html` has one.
    std::string latest = db.scalar("SELECT content FROM routine_outputs WHERE routine_id = "
                                   "(SELECT id FROM routines WHERE name = 'Morning brief') "
                                   "ORDER BY started_at DESC LIMIT 1");
    EXPECT_NE(latest.find("\n```html\n"), std::string::npos);
    // If the lookup failed, `latest` is "<no row>", eight characters long, so the slice stays in
    // range and the comparison simply fails.
    EXPECT_EQ(latest.substr(latest.size() - 4), "```\n");
    EXPECT_NE(db.scalar("SELECT count(*) FROM routine_outputs WHERE length(content) > 2000"), "0");
    EXPECT_NE(db.scalar("SELECT count(*) FROM routine_outputs WHERE error_msg IS NOT NULL AND status = 'failed'"), "0");

    // An MCP server whose stored URL carries a user, a password and a token.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM connectors WHERE connector_type = 'mcp_server' AND server_name IS NULL "
                        "AND server_url LIKE 'https://%:%@%/%?%token=%'"),
              "1");
    EXPECT_EQ(column("SELECT DISTINCT c.provider FROM routine_connectors rc JOIN connectors c ON c.id = "
                     "rc.connector_id"),
              (std::set<std::string>{"gmail", "google_calendar", "slack", "mcp_server"}));

    // To-dos around today's local date, open and done, some deleted.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM todos WHERE deleted = 0 AND completed = 0 AND due_date = '" +
                        e2e::local_date(0) + "'"),
              "2");
    // To-dos without a due date are not counted: comparing NULL gives NULL, and WHERE does not
    // accept that as true.
    EXPECT_NE(db.scalar("SELECT count(*) FROM todos WHERE deleted = 0 AND completed = 0 AND due_date < '" +
                        e2e::local_date(0) + "'"),
              "0");
    // There is no filter on `completed` here, so open and done to-dos both count toward the one.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM todos WHERE deleted = 0 AND due_date = '" + e2e::local_date(1) + "'"), "1");
    EXPECT_NE(db.scalar("SELECT count(*) FROM todos WHERE deleted = 0 AND completed = 1"), "0");
    EXPECT_NE(db.scalar("SELECT count(*) FROM todos WHERE deleted = 1"), "0");

    EXPECT_NE(db.scalar("SELECT count(*) FROM meeting_recordings WHERE length(transcription) > 5000"), "0");
    // The column is declared NOT NULL, so a meeting without attendees is stored as an empty
    // string.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM meeting_recordings WHERE attendees = ''"), "1");
    // Asks for an attendee list that is plain text and not JSON. The empty string has to be
    // excluded because it is not valid JSON either and would satisfy the check by itself.
    EXPECT_NE(db.scalar("SELECT count(*) FROM meeting_recordings WHERE attendees <> '' AND NOT json_valid(attendees)"),
              "0");
}

TEST_F(StandinSeed, WorkspaceSettingPointsAtTheNotesOnDisk) {
    ReadOnlyDb db(data_ / "orvane.db");
    // A missing setting gives "<no row>", a relative path, so the next check fails.
    fs::path workspace = db.scalar("SELECT value FROM settings WHERE key = 'workspace_path'");
    EXPECT_TRUE(workspace.is_absolute());
    EXPECT_TRUE(fs::is_directory(workspace));
    // equivalent() compares the directories themselves and not their spelling, so a temporary
    // directory reached through a symbolic link still matches.
    EXPECT_TRUE(fs::equivalent(workspace.parent_path(), data_));
    EXPECT_TRUE(fs::is_directory(workspace / ".obsidian"));
    EXPECT_TRUE(fs::is_regular_file(workspace / "01_personal" / "preferences.md"));

    // Every memory chunk of the sample comes from a note that exists.
    for (const auto& row : db.rows("SELECT DISTINCT source_path FROM memory_chunks"))
        EXPECT_TRUE(fs::is_regular_file(workspace / row[0])) << row[0];
    // Library notes exist except for the one row that names a deleted file.
    std::size_t missing = 0;
    // Items without a note are left out, since rows() would return "<null>" for them and they
    // would be counted as missing files.
    for (const auto& row : db.rows("SELECT note_path FROM library_items WHERE note_path IS NOT NULL"))
        missing += fs::is_regular_file(workspace / row[0]) ? 0 : 1;
    // Exactly one: zero would mean the sample has lost its dangling note, and two that another row
    // points nowhere.
    EXPECT_EQ(missing, 1u);
}

// Works in its own directory because it seeds again with other sizes, and the shared database must
// keep its sample.
TEST_F(StandinSeed, CountOptionsSetTableTotalsAndReseedingReplacesTheDatabase) {
    fs::path dir = root_ / "sized";
    fs::create_directories(dir);
    {
        // The inner block closes the stream, so the junk is on disk before seeding starts. Such a
        // file cannot be opened as a database, so the seed succeeds only if it replaces the file.
        std::ofstream junk(dir / "orvane.db");
        junk << "not a database";
    }
    e2e::seed(dir, {"--routines", "40", "--outputs", "300", "--memory-chunks", "250", "--library-items", "60",
                    "--todos", "90"});
    ReadOnlyDb db(dir / "orvane.db");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM routines"), "40");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM routine_outputs"), "300");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM memory_chunks"), "250");
    // The search tables must keep pace with their base tables: the searches join the two by id,
    // and a row without its entry would never be found.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM memory_chunks_fts"), "250");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM library_items"), "60");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM library_items_fts"), "60");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM todos"), "90");
    // The left join keeps outputs whose routine does not exist, with r.id as NULL. A count of 0
    // means that all 300 outputs, generated ones included, belong to a stored routine.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM routine_outputs o LEFT JOIN routines r ON r.id = o.routine_id "
                        "WHERE r.id IS NULL"),
              "0");
}

// Fixes the two exit codes: 1 when the directory cannot be used and 2 when the arguments are
// wrong.
TEST_F(StandinSeed, BadArgumentsAndUnusableDirectoriesFail) {
    // A plain file in the way blocks the directory for any user, while permission bits would not
    // stop a test run as root.
    fs::path file = root_ / "plain-file";
    { std::ofstream(file) << "x"; }
    // Passed only along with faulty options and never created by the test, so the check at the end
    // shows that the arguments are validated before anything is written.
    const std::string unused = (root_ / "unused").string();
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const std::vector<Case> cases = {
        {{"seed", (file / "data").string()}, 1},  // its parent is a file: not creatable
        {{"seed", file.string()}, 1},             // the data dir itself is a file
        {{"seed", unused, "--size", "huge"}, 2},
        {{"seed", unused, "--todos", "-3"}, 2},
        {{"seed", unused, "--todos"}, 2},
        {{"seed"}, 2},
        {{"no-such-mode"}, 2},
    };
    for (const Case& c : cases) {
        e2e::Result r = run_standin(c.args);
        // The last argument, such as "huge" or "-3", is enough to tell most of the cases apart in
        // a failure message.
        std::string shown = c.args.empty() ? "" : c.args.back();
        EXPECT_EQ(r.status, c.status) << shown;
        // The explanation belongs on stderr and stdout stays empty, so a program that reads the
        // output never takes an error for data.
        EXPECT_FALSE(r.err.empty()) << shown;
        EXPECT_TRUE(r.out.empty()) << shown;
    }
    EXPECT_FALSE(fs::exists(unused));
}

}  // namespace
