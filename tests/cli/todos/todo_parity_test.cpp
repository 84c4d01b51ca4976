// The to-do commands and their MCP twins send the app the same requests for the same inputs,
// and refuse the same bad inputs without sending anything.
#include <gtest/gtest.h>

#include <memory>

#include "db.h"
#include "support/data_dir_test.h"
#include "support/fake_app.h"
#include "support/parity.h"
#include "support/todo_rows.h"

namespace orvane {
namespace {

using nlohmann::json;
using orvane::testing::FakeApp;
using orvane::testing::ParityRow;

// Runs each row through expect_parity, which is handed a command line and the matching tool call,
// against one FakeApp listening on a socket in the test's data folder. The database is seeded
// before the app starts, so both sides look up the same to-dos. All rows share the app and the
// database, and the app gives each request the same fixed answer.
class TodoParity : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // A fatal failure in the base SetUp doesn't stop this one, so it has to be checked before
        // dir_ is used.
        if (HasFatalFailure()) return;
        seed_database(orvane::testing::kTodoSchema);
        app_ = std::make_unique<FakeApp>(dir_ / "cli.sock", [](const json&) {
            return FakeApp::ok({{"result", "done"}, {"text", "Done."}, {"completed", false}});
        });
    }
    void TearDown() override {
        // The app goes first because its socket lies inside dir_, which belongs to the base
        // fixture.
        app_.reset();
        DataDirTest::TearDown();
    }
    // A pointer, because the app can only be built in SetUp, once dir_ is known.
    std::unique_ptr<FakeApp> app_;
};

TEST_F(TodoParity, CommandsAndToolsSendTheSameRequests) {
    // A row holds a label, the command line, the tool's name and its arguments; a closing `true`
    // marks input that both sides must refuse. The first row passes the text as three words, which
    // must equal the tool's single "Buy oat milk", and --force on the command line pairs with
    // "confirm" on the tool.
    const std::vector<ParityRow> rows = {
        {"add", {"todos", "add", "Buy", "oat", "milk", "--due", "tomorrow", "--priority", "high"}, "add_todo",
         {{"text", "Buy oat milk"}, {"due", "tomorrow"}, {"priority", "high"}}},
        {"add, text only", {"todos", "add", "Plan the week"}, "add_todo", {{"text", "Plan the week"}}},
        {"done", {"todos", "done", "milk"}, "complete_todo", {{"todo", "milk"}}},
        {"reopen", {"todos", "reopen", "milk"}, "reopen_todo", {{"todo", "milk"}}},
        {"edit", {"todos", "edit", "buy milk", "--text", "Oat milk", "--due", "2026-12-01", "--priority", "2"},
         "update_todo", {{"todo", "buy milk"}, {"text", "Oat milk"}, {"due", "2026-12-01"}, {"priority", "2"}}},
        {"edit priority", {"todos", "edit", "11111111", "--priority", "low"}, "update_todo",
         {{"todo", "11111111"}, {"priority", "low"}}},
        {"delete", {"todos", "delete", "buy milk", "--force"}, "delete_todo", {{"todo", "buy milk"}, {"confirm", true}}},
        {"prompt --set", {"todos", "prompt", "buy milk", "--set", "Check the fridge"}, "set_todo_prompt",
         {{"todo", "buy milk"}, {"prompt", "Check the fridge"}}},
        {"prompt --generate", {"todos", "prompt", "bank", "--generate"}, "generate_todo_prompt", {{"todo", "bank"}}},
        {"run", {"todos", "run", "bank"}, "run_todo", {{"todo", "bank"}}},
        {"run and mark done", {"todos", "run", "bank", "--done"}, "run_todo", {{"todo", "bank"}, {"mark_done", true}}},

        {"unknown due date", {"todos", "add", "x", "--due", "someday"}, "add_todo", {{"text", "x"}, {"due", "someday"}},
         true},
        {"unknown priority", {"todos", "edit", "milk", "--priority", "urgent"}, "update_todo",
         {{"todo", "milk"}, {"priority", "urgent"}}, true},
        {"nothing to change", {"todos", "edit", "milk"}, "update_todo", {{"todo", "milk"}}, true},
        {"no such to-do", {"todos", "done", "zzz"}, "complete_todo", {{"todo", "zzz"}}, true},
        {"no such to-do to run", {"todos", "run", "zzz"}, "run_todo", {{"todo", "zzz"}}, true},
    };
    for (const auto& row : rows) orvane::testing::expect_parity(*app_, row);
}

}  // namespace
}  // namespace orvane
