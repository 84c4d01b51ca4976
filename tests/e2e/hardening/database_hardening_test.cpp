// The app's database as a reader meets it: never written by any reading command or tool, a busy
// database held by a real second process, and damaged or newer databases.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using hardening::file_state;

std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
    return s;
}

// Every reading command and every reading tool, each expected to succeed.
void run_every_read(const fs::path& dir) {
    for (const auto& args : hardening::reading_commands()) {
        auto r = e2e::orvane(dir, args);
        EXPECT_EQ(r.status, 0) << joined(args) << ": " << r.err;
    }
    e2e::RunOptions opts;
    opts.input = hardening::reading_tool_session();
    auto r = e2e::orvane(dir, {"mcp"}, opts);
    EXPECT_EQ(r.status, 0) << r.err;
    std::size_t answers = 0;
    for (char c : r.out) answers += c == '\n';
    EXPECT_EQ(answers, static_cast<std::size_t>(hardening::kReadingToolCalls + 1)) << r.out;
    EXPECT_EQ(r.out.find("database error"), std::string::npos) << r.out;
}

TEST(DatabaseNeverWritten, RollbackJournalMode) {
    e2e::TempDir dir;
    e2e::seed(dir.path());
    const fs::path db = dir.path() / "orvane.db";
    const auto before = file_state(db);
    ASSERT_TRUE(before.exists);
    run_every_read(dir.path());
    EXPECT_TRUE(file_state(db) == before) << "orvane.db changed";
    EXPECT_FALSE(fs::exists(dir.path() / "orvane.db-journal"));
}

TEST(DatabaseNeverWritten, WalModeWithPendingWrites) {
    e2e::TempDir dir;
    e2e::seed(dir.path());
    const fs::path db = dir.path() / "orvane.db";
    ASSERT_EQ(hardening::exec_sql(db, "PRAGMA journal_mode=WAL"), "");
    {
        // An app killed after writing: its last changes sit in the -wal file, not yet checkpointed.
        hardening::SecondProcess app(db,
                                     "PRAGMA wal_autocheckpoint=0; "
                                     "UPDATE todos SET text = text || ' (edited)' WHERE rowid = 1;",
                                     0ms, /*crash=*/true);
        ASSERT_TRUE(app.started());
    }
    const fs::path wal = dir.path() / "orvane.db-wal";
    const auto db_before = file_state(db), wal_before = file_state(wal);
    ASSERT_TRUE(wal_before.exists);
    ASSERT_FALSE(wal_before.bytes.empty());
    run_every_read(dir.path());
    EXPECT_TRUE(file_state(db) == db_before) << "orvane.db changed";
    EXPECT_TRUE(file_state(wal) == wal_before) << "orvane.db-wal changed";
    // The pending write is seen: readers use the -wal, they do not skip it.
    auto r = e2e::orvane(dir.path(), {"todos", "list", "--json"});
    EXPECT_NE(r.out.find("(edited)"), std::string::npos) << r.out;
}

TEST(DatabaseNeverWritten, WalModeWithoutWalOrShmFiles) {
    e2e::TempDir dir;
    e2e::seed(dir.path());
    const fs::path db = dir.path() / "orvane.db";
    ASSERT_EQ(hardening::exec_sql(db, "PRAGMA journal_mode=WAL"), "");
    // A clean close leaves a WAL database alone in its folder.
    ASSERT_FALSE(fs::exists(dir.path() / "orvane.db-wal"));
    ASSERT_FALSE(fs::exists(dir.path() / "orvane.db-shm"));
    const auto before = file_state(db);
    for (const auto& args : {std::vector<std::string>{"list"}, {"todos"}, {"memory", "search", "email preferences"}}) {
        auto r = e2e::orvane(dir.path(), args);
        EXPECT_EQ(r.status, 0) << joined(args) << ": " << r.err;
        EXPECT_EQ(r.err, "") << joined(args);
    }
    EXPECT_TRUE(file_state(db) == before) << "orvane.db changed";
}

// A busy database: the reader waits out a writer's lock for up to about five seconds.
class BusyDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::seed(dir_.path());
        db_ = dir_.path() / "orvane.db";
    }
    // Runs `list` and measures how long it took.
    std::pair<e2e::Result, double> timed_list() {
        const auto start = std::chrono::steady_clock::now();
        auto r = e2e::orvane(dir_.path(), {"list"});
        return {r, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
    }
    e2e::TempDir dir_;
    fs::path db_;
};

// BEGIN EXCLUSIVE in rollback-journal mode locks readers out until the writer lets go.
constexpr const char* kWriteLock = "BEGIN EXCLUSIVE; UPDATE todos SET text = text WHERE rowid = 1;";

TEST_F(BusyDatabase, WaitsForALockReleasedWithinFiveSeconds) {
    hardening::SecondProcess writer(db_, kWriteLock, 1500ms);
    ASSERT_TRUE(writer.started());
    auto [r, seconds] = timed_list();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Morning brief"), std::string::npos);
    EXPECT_GE(seconds, 1.0) << "the read did not meet the lock";
}

TEST_F(BusyDatabase, GivesUpAfterAboutFiveSeconds) {
    hardening::SecondProcess writer(db_, kWriteLock, 9000ms);
    ASSERT_TRUE(writer.started());
    auto [r, seconds] = timed_list();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("database error: database is locked"), std::string::npos) << r.err;
    EXPECT_GE(seconds, 4.5);
    EXPECT_LT(seconds, 8.5);
}

TEST_F(BusyDatabase, WalReadersNeverWaitForAWriter) {
    ASSERT_EQ(hardening::exec_sql(db_, "PRAGMA journal_mode=WAL"), "");
    hardening::SecondProcess writer(db_, kWriteLock, 6000ms);
    ASSERT_TRUE(writer.started());
    auto [r, seconds] = timed_list();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LT(seconds, 3.0);
}

// A damaged or unexpected database: a clear database error and status 1 (or a normal answer,
// for a newer database that only adds), never a crash, never a change to the file.
struct Damage {
    const char* name;
    void (*apply)(const fs::path& db);
    bool still_reads;  // a newer database that only adds columns and tables
};

void truncate_to(const fs::path& db, std::uintmax_t size) { fs::resize_file(db, size); }

const Damage kDamages[] = {
    {"zero bytes", [](const fs::path& db) { truncate_to(db, 0); }, false},
    {"not a database",
     [](const fs::path& db) {
         std::ofstream(db, std::ios::binary | std::ios::trunc) << std::string(8192, 'x') << "not sqlite\n";
     },
     false},
    {"truncated to its first page", [](const fs::path& db) { truncate_to(db, 4096); }, false},
    {"missing tables",
     [](const fs::path& db) {
         ASSERT_EQ(hardening::exec_sql(db, "DROP TABLE routine_outputs; DROP TABLE routine_connectors; "
                                           "DROP TABLE routines; DROP TABLE todos;"),
                   "");
     },
     false},
    {"newer with extra columns and tables",
     [](const fs::path& db) {
         ASSERT_EQ(hardening::exec_sql(db, "ALTER TABLE routines ADD COLUMN future_flag INTEGER DEFAULT 1; "
                                           "ALTER TABLE todos ADD COLUMN future_note TEXT; "
                                           "ALTER TABLE routine_outputs ADD COLUMN future_cost REAL; "
                                           "CREATE TABLE future_things (id TEXT PRIMARY KEY, body TEXT);"),
                   "");
     },
     true},
};

TEST(DamagedDatabase, ClearErrorNoCrashFileUnchanged) {
    const std::vector<std::vector<std::string>> commands{
        {"list"}, {"list", "--json"}, {"show", "Morning brief"}, {"outputs", "Morning brief", "--last"}, {"todos"},
        {"todos", "list", "--json"}};
    for (const auto& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        e2e::TempDir dir;
        e2e::seed(dir.path());
        const fs::path db = dir.path() / "orvane.db";
        damage.apply(db);
        const auto before = file_state(db);
        for (const auto& args : commands) {
            auto r = e2e::orvane(dir.path(), args);
            if (damage.still_reads) {
                EXPECT_EQ(r.status, 0) << joined(args) << ": " << r.err;
            } else {
                EXPECT_EQ(r.status, 1) << joined(args) << ": " << r.out;
                // --json failures also go to standard error first as text or as a JSON object;
                // either way the database error is named.
                EXPECT_NE(r.err.find("database error: "), std::string::npos) << joined(args) << ": " << r.err;
            }
            EXPECT_TRUE(file_state(db) == before) << joined(args) << " changed the file";
        }
    }
}

// Whatever part of the file survives, nothing crashes and nothing is written.
TEST(DamagedDatabase, TruncatedAnywhereNeverCrashes) {
    e2e::TempDir seeded;
    e2e::seed(seeded.path());
    const auto full = fs::file_size(seeded.path() / "orvane.db");
    for (std::uintmax_t cut : {full / 4, full / 2, full - 1, full - 4096}) {
        SCOPED_TRACE(cut);
        e2e::TempDir dir;
        fs::copy_file(seeded.path() / "orvane.db", dir.path() / "orvane.db");
        truncate_to(dir.path() / "orvane.db", cut);
        const auto before = file_state(dir.path() / "orvane.db");
        for (const auto& args : hardening::reading_commands()) {
            auto r = e2e::orvane(dir.path(), args);
            EXPECT_TRUE(r.status == 0 || r.status == 1) << joined(args) << " ended with " << r.status << ": " << r.err;
            if (r.status == 1) { EXPECT_NE(r.err, "") << joined(args) << " failed without a message"; }
        }
        EXPECT_TRUE(file_state(dir.path() / "orvane.db") == before);
    }
}

}  // namespace
