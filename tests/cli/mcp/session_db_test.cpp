// The connection `orvane mcp` keeps across calls: kept while the file stays put, and never
// staler than a fresh one (the app's commits, a file moved over the path or removed, a table
// created or changed, the app's write lock between calls).
#include "mcp/session_db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mcp/server.h"
#include "output.h"
#include "support/app_schema.h"
#include "support/busy_wait.h"
#include "support/data_dir_test.h"

namespace orvane::mcp {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string meeting_row(const std::string& id, const std::string& title) {
    return "INSERT INTO meeting_recordings (id, meeting_title, start_time, status, created_at) VALUES ('" + id +
           "', '" + title + "', '2026-03-0" + id.substr(id.size() - 1) + "T09:00:00Z', 'completed', '2026-03-01T09:00:00Z');";
}

class SessionDbTest : public orvane::testing::DataDirTest {
protected:
    // The titles list_meetings answers, or the failure text prefixed with "error: ".
    static std::string meetings() {
        auto answer = answer_line(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_meetings"}})");
        if (!answer) return "no answer";
        const json& result = answer->at("result");
        std::string text = result.at("content").at(0).at("text");
        if (result.at("isError").get<bool>()) return "error: " + text;
        std::string titles;
        for (const auto& m : json::parse(text)) titles += (titles.empty() ? "" : ",") + m.at("meeting_title").get<std::string>();
        return titles;
    }

    // The name get_routine answers for `id`, or its failure.
    static std::string routine_name(const std::string& id) {
        auto answer = answer_line(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_routine","arguments":{"name_or_id":")" + id + R"("}}})");
        if (!answer) return "no answer";
        const json& result = answer->at("result");
        std::string text = result.at("content").at(0).at("text");
        if (result.at("isError").get<bool>()) return "error: " + text;
        return json::parse(text).at("name");
    }

    // A writer, as the app is.
    DbResult<Db> app() { return Db::open_readwrite(dir_ / "orvane.db"); }
    void app_exec(const std::string& sql) {
        auto db = app();
        ASSERT_TRUE(db) << db.error().message;
        auto done = db->exec(sql);
        ASSERT_TRUE(done) << done.error().message;
    }
    // A whole database built beside the path and moved over it, as a restore or a migration does.
    void replace_database(const std::string& sql) {
        const fs::path building = dir_ / "orvane.db.new";
        {
            auto db = Db::open_readwrite(building);
            ASSERT_TRUE(db);
            ASSERT_TRUE(orvane::testing::create_app_schema(*db));
            ASSERT_TRUE(db->exec(sql));
        }
        fs::rename(building, dir_ / "orvane.db");
    }

    void SetUp() override {
        DataDirTest::SetUp();
        seed_database(orvane::testing::app_schema_sql() + meeting_row("m1", "Kickoff") +
                      "INSERT INTO routines (id, name, system_prompt, created_at, updated_at) VALUES ('r-1', 'Brief', "
                      "'p', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z');");
    }
};

TEST_F(SessionDbTest, OneConnectionServesEveryCallAndSeesEachCommit) {
    SessionDbScope session;
    EXPECT_EQ(meetings(), "Kickoff");
    app_exec(meeting_row("m2", "Review"));
    EXPECT_EQ(meetings(), "Review,Kickoff");
    app_exec("UPDATE meeting_recordings SET meeting_title = 'Kickoff v2' WHERE id = 'm1'");
    EXPECT_EQ(meetings(), "Review,Kickoff v2");
    EXPECT_EQ(session.db().opens(), 1);
}

TEST_F(SessionDbTest, NoLockIsHeldBetweenCalls) {
    struct Case {
        const char* journal;
    };
    for (const Case& c : {Case{"DELETE"}, Case{"WAL"}}) {
        SCOPED_TRACE(c.journal);
        app_exec(std::string("PRAGMA journal_mode = ") + c.journal);
        SessionDbScope session;
        EXPECT_EQ(meetings(), "Kickoff");
        // A call whose statement stops at its first row, short of the end.
        EXPECT_EQ(routine_name("r-1"), "Brief");
        // The app must get its write lock at once: a reader's shared lock or snapshot would
        // make it wait (and here, with no wait allowed, fail).
        orvane::testing::ScopedBusyWait no_wait(std::chrono::milliseconds(0));
        auto writer = app();
        ASSERT_TRUE(writer);
        EXPECT_TRUE(writer->exec("BEGIN EXCLUSIVE; DELETE FROM meeting_recordings WHERE id <> 'm1'; COMMIT"));
        if (std::string(c.journal) == "WAL") {
            // A checkpoint that must wait for no reader: any open snapshot makes it report busy.
            auto st = writer->prepare("PRAGMA wal_checkpoint(TRUNCATE)");
            ASSERT_TRUE(st);
            ASSERT_TRUE(st->step().value_or(false));
            Row row(*st);
            EXPECT_EQ(row.integer(0), 0) << "the checkpoint was blocked by a reader";
        }
        app_exec(meeting_row("m3", "Retro"));
        EXPECT_EQ(meetings(), "Retro,Kickoff");
        EXPECT_EQ(session.db().opens(), 1);
        app_exec("DELETE FROM meeting_recordings WHERE id = 'm3'");
    }
}

TEST_F(SessionDbTest, AFileMovedOverThePathIsOpenedAfresh) {
    SessionDbScope session;
    EXPECT_EQ(meetings(), "Kickoff");
    replace_database(meeting_row("m7", "Restored"));
    EXPECT_EQ(meetings(), "Restored");
    EXPECT_EQ(session.db().opens(), 2);
}

TEST_F(SessionDbTest, AnotherDataDirectoryIsFollowedOnTheNextCall) {
    SessionDbScope session;
    EXPECT_EQ(meetings(), "Kickoff");
    orvane::testing::TempDir other;
    {
        auto db = Db::open_readwrite(other.path() / "orvane.db");
        ASSERT_TRUE(db);
        ASSERT_TRUE(orvane::testing::create_app_schema(*db));
        ASSERT_TRUE(db->exec(meeting_row("m2", "Elsewhere")));
    }
    env_.set("ORVANE_DATA_DIR", other.path().string());
    EXPECT_EQ(meetings(), "Elsewhere");
    env_.set("ORVANE_DATA_DIR", dir_.string());
    EXPECT_EQ(meetings(), "Kickoff");
    EXPECT_EQ(session.db().opens(), 3);
    // Spelt another way, the same folder keeps the connection it has.
    env_.set("ORVANE_DATA_DIR", dir_.string() + "/");
    EXPECT_EQ(meetings(), "Kickoff");
    EXPECT_EQ(session.db().opens(), 3);
}

TEST_F(SessionDbTest, ARemovedFileIsReportedAsAFreshOpenWouldThenFoundAgain) {
    SessionDbScope session;
    EXPECT_EQ(meetings(), "Kickoff");
    fs::remove(dir_ / "orvane.db");
    const std::string missing = meetings();
    EXPECT_EQ(missing, "error: " + LookupError::no_data(dir_ / "orvane.db").message());
    replace_database(meeting_row("m4", "Back"));
    EXPECT_EQ(meetings(), "Back");
}

TEST_F(SessionDbTest, SchemaChangesByTheAppAreSeenOnTheNextCall) {
    SessionDbScope session;
    EXPECT_EQ(meetings(), "Kickoff");
    // A table the connection knew is gone, then back with another shape.
    app_exec("DROP TABLE meeting_recordings");
    EXPECT_EQ(meetings().substr(0, 7), "error: ");
    app_exec(
        "CREATE TABLE meeting_recordings (id TEXT PRIMARY KEY NOT NULL, extra TEXT, meeting_title TEXT NOT NULL, "
        "start_time TEXT NOT NULL, end_time TEXT, duration_seconds NUMERIC, attendees TEXT NOT NULL DEFAULT '[]', "
        "transcription TEXT, notes TEXT, status TEXT NOT NULL, audio_path TEXT, created_at TEXT NOT NULL);" +
        meeting_row("m5", "Reshaped"));
    EXPECT_EQ(meetings(), "Reshaped");
    EXPECT_EQ(session.db().opens(), 1);
}

TEST_F(SessionDbTest, ReadsOutsideTheScopeOpenTheirOwnConnection) {
    {
        SessionDbScope session;
        EXPECT_EQ(meetings(), "Kickoff");
    }
    // The scope has ended: nothing is lent, and the file is still read.
    fs::remove(dir_ / "orvane.db");
    replace_database(meeting_row("m6", "Later"));
    EXPECT_EQ(meetings(), "Later");
}

}  // namespace
}  // namespace orvane::mcp
