// The routine commands and their MCP twins send the app the same requests for the same inputs,
// and refuse the same bad inputs without sending anything.
#include <gtest/gtest.h>

#include <memory>

#include "db.h"
#include "support/data_dir_test.h"
#include "support/fake_app.h"
#include "support/parity.h"
#include "cli/routines/routine_rows.h"

namespace orvane {
namespace {

using nlohmann::json;
using orvane::testing::FakeApp;
using orvane::testing::ParityRow;

// Seeds the routines that names resolve to and runs one fake app on a socket in the data
// directory. Commands and tools both talk to that app, and it serves all rows of a test.
class RoutineParity : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        if (HasFatalFailure()) return;
        seed_database(orvane::testing::app_schema_sql() + orvane::testing::kRoutineRows);
        // Every request gets this same reply, whatever its command, so one object carries the id,
        // name and status together.
        app_ = std::make_unique<FakeApp>(dir_ / "cli.sock", [](const json&) {
            return FakeApp::ok({{"id", "r-new"}, {"name", "Brief"}, {"status", "completed"}});
        });
    }
    void TearDown() override {
        // The app's socket lies in the fixture's directory, so the app is destroyed before the
        // base class tears down. If the set-up stopped early the pointer is null and the reset
        // does nothing.
        app_.reset();
        DataDirTest::TearDown();
    }
    // Held by pointer because the app can only be built once the base set-up has run and the
    // directory is known.
    std::unique_ptr<FakeApp> app_;
};

TEST_F(RoutineParity, CommandsAndToolsSendTheSameRequests) {
    // Each row holds a label, the command line, the tool's name and its arguments; a closing true
    // marks input that both sides must refuse. Counts are written unsigned, as the JSON library
    // stores non-negative numbers it parses. Deleting passes --force on one side and confirm on
    // the other, so neither stops to ask. The row without a zone makes both sides fill in the
    // system's own, and the refused cap of 21 sits just past the accepted 20.
    const std::vector<ParityRow> rows = {
        {"create, phrase and zone",
         {"create", "--name", "Brief", "--prompt", "Summarise", "--schedule", "every weekday at 9am", "--timezone",
          "Europe/Bucharest"},
         "create_routine",
         {{"name", "Brief"}, {"prompt", "Summarise"}, {"schedule", "every weekday at 9am"}, {"timezone", "Europe/Bucharest"}}},
        {"create, every setting, system zone",
         {"create", "--name", "Brief", "--prompt", "Summarise", "--cron", "0 9 * * 1-5", "--description", "Daily",
          "--intelligence", "smart", "--engine", "api", "--max-iterations", "20", "--write-mode", "autonomous"},
         "create_routine",
         {{"name", "Brief"},
          {"prompt", "Summarise"},
          {"cron", "0 9 * * 1-5"},
          {"description", "Daily"},
          {"intelligence", "smart"},
          {"engine", "api"},
          {"max_iterations", 20u},
          {"write_mode", "autonomous"}}},
        {"edit by name", {"edit", "morning brief", "--name", "Evening", "--schedule", "mondays at 8"}, "update_routine",
         {{"name_or_id", "morning brief"}, {"name", "Evening"}, {"schedule", "mondays at 8"}}},
        {"edit settings", {"edit", "r-brief", "--engine", "claude", "--max-iterations", "1", "--timezone", "UTC"},
         "update_routine", {{"name_or_id", "r-brief"}, {"engine", "claude"}, {"max_iterations", 1u}, {"timezone", "UTC"}}},
        {"delete", {"delete", "Morning brief", "--force"}, "delete_routine",
         {{"name_or_id", "Morning brief"}, {"confirm", true}}},
        {"run", {"run", "r-brief"}, "run_routine", {{"name_or_id", "r-brief"}}},
        {"run on an engine", {"run", "r-brief", "--engine", "claude"}, "run_routine",
         {{"name_or_id", "r-brief"}, {"engine", "claude"}}},

        {"retry cap past 20",
         {"create", "--name", "B", "--prompt", "P", "--cron", "0 9 * * *", "--max-iterations", "21"},
         "create_routine",
         {{"name", "B"}, {"prompt", "P"}, {"cron", "0 9 * * *"}, {"max_iterations", 21u}},
         true},
        {"unknown zone", {"edit", "r-brief", "--timezone", "Mars/Olympus"}, "update_routine",
         {{"name_or_id", "r-brief"}, {"timezone", "Mars/Olympus"}}, true},
        {"nothing to change", {"edit", "r-brief"}, "update_routine", {{"name_or_id", "r-brief"}}, true},
        {"unknown phrase", {"create", "--name", "B", "--prompt", "P", "--schedule", "whenever"}, "create_routine",
         {{"name", "B"}, {"prompt", "P"}, {"schedule", "whenever"}}, true},
        {"two routines of that name", {"run", "twin"}, "run_routine", {{"name_or_id", "twin"}}, true},
        {"blank prompt", {"create", "--name", "B", "--prompt", " ", "--cron", "0 9 * * *"}, "create_routine",
         {{"name", "B"}, {"prompt", " "}, {"cron", "0 9 * * *"}}, true},
    };
    // The app outlives each row, so its record of requests may already hold those of earlier rows.
    for (const auto& row : rows) orvane::testing::expect_parity(*app_, row);
}

}  // namespace
}  // namespace orvane
