// `orvane run` against a fake app: the exit status follows how the run ended, the printing
// does not change.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db.h"
#include "support/data_dir_test.h"
#include "support/fake_app.h"
#include "support/run_in_memory.h"
#include "cli/routines/routine_rows.h"

namespace orvane {
namespace {

using nlohmann::json;
using orvane::testing::FakeApp;
using orvane::testing::run_orvane;

// Runs the whole command in memory, with routines read from a seeded database and the run itself
// answered by a fake app on the data directory's socket.
class RoutineRunCommand : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        if (HasFatalFailure()) return;
        seed_database(orvane::testing::app_schema_sql() + orvane::testing::kRoutineRows);
    }
};

TEST_F(RoutineRunCommand, ARunThatEndedFailedExitsOne) {
    struct Case {
        json status;
        int exit;
        std::string shown;
    };
    // Only "failed" gives exit status 1. A null status is printed as "unknown" and still exits 0.
    const std::vector<Case> cases = {
        {"failed", 1, "failed"}, {"completed", 0, "completed"}, {"partial", 0, "partial"}, {nullptr, 0, "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.dump());
        // One fake answers both the text and the JSON run of a case.
        FakeApp app(dir_ / "cli.sock", [&c](const json&) { return FakeApp::ok({{"status", c.status}}); });
        auto text = run_orvane({"run", "r-brief"});
        EXPECT_EQ(text.status, c.exit);
        EXPECT_EQ(text.out, "Run finished: " + c.shown + "\nView the output with: orvane outputs \"Morning brief\" --last\n");
        // The progress line goes to standard error, which leaves standard output to the result.
        EXPECT_EQ(text.err, "Running \"Morning brief\" — this can take a little while...\n");
        auto js = run_orvane({"run", "r-brief", "--json"});
        EXPECT_EQ(js.status, c.exit);
        EXPECT_EQ(json::parse(js.out)["status"], c.status);
        // With --json there is no progress line, and standard output must parse as JSON on its
        // own.
        EXPECT_EQ(js.err, "");
    }
}

}  // namespace
}  // namespace orvane
