// A read meeting the app's write lock: it waits for the lock for as long as the busy wait
// allows, reads once the lock goes, and past the wait fails with the database's own reason.
// The wait is shortened here; the end-to-end tests keep one run with the real one.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "db.h"
#include "support/app_schema.h"
#include "support/busy_wait.h"
#include "support/data_dir_test.h"
#include "support/run_in_memory.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using orvane::testing::run_orvane;
using orvane::testing::ScopedBusyWait;

class BusyDatabase : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        if (HasFatalFailure()) return;
        auto db = Db::open_readwrite(dir_ / "orvane.db");
        ASSERT_TRUE(db) << db.error().message;
        ASSERT_TRUE(orvane::testing::create_app_schema(*db));
        // A rollback journal: a writer's exclusive lock keeps readers out until it lets go.
        ASSERT_TRUE(db->exec("PRAGMA journal_mode=DELETE"));
        writer_.emplace(std::move(*db));
        ASSERT_TRUE(writer_->exec("BEGIN EXCLUSIVE; UPDATE settings SET value = value;"));
    }
    void TearDown() override {
        if (writer_) (void)writer_->exec("ROLLBACK");
        writer_.reset();
        DataDirTest::TearDown();
    }

    std::optional<Db> writer_;
};

TEST_F(BusyDatabase, GivesUpWithTheDatabasesReasonOnceTheWaitIsOver) {
    ScopedBusyWait wait(200ms);
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
    };
    const std::vector<Case> cases = {
        {{"list"}, "", "Error: database error: database is locked\n"},
        {{"list", "--json"}, "{\"error\":\"database error: database is locked\"}\n",
         "Error: database error: database is locked\n"},
        {{"todos"}, "", "Error: database error: database is locked\n"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        auto r = run_orvane(c.args);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_GE(waited, 150ms) << "the read did not wait for the lock";
        EXPECT_LT(waited, 3s) << "the read waited past its wait";
    }
}

TEST_F(BusyDatabase, ReadsOnceTheLockGoesWithinTheWait) {
    ScopedBusyWait wait(3000ms);
    std::thread release([this] {
        std::this_thread::sleep_for(150ms);
        (void)writer_->exec("ROLLBACK");
    });
    const auto start = std::chrono::steady_clock::now();
    auto r = run_orvane({"list", "--json"});
    const auto waited = std::chrono::steady_clock::now() - start;
    release.join();
    writer_.reset();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
    EXPECT_GE(waited, 100ms) << "the read did not meet the lock";
}

}  // namespace
}  // namespace orvane
