// The in-memory runner: the program's status, its two streams, the terminal state the test
// chooses and the text it hands in on standard input all reach the command, and nothing
// reaches the process's own streams.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "db.h"
#include "io.h"
#include "output.h"
#include "support/data_dir_test.h"
#include "support/fake_app.h"
#include "support/run_in_memory.h"
#include "support/todo_rows.h"

namespace orvane {
namespace {

using nlohmann::json;
using orvane::testing::FakeApp;
using orvane::testing::RunInput;
using orvane::testing::run_orvane;

TEST(RunInMemory, StatusAndBothStreams) {
    auto version = run_orvane({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("orvane ") + kVersion + "\n");
    EXPECT_EQ(version.err, "");

    auto unknown = run_orvane({"no-such-command"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("no-such-command"), std::string::npos) << unknown.err;

    // A run starts clean: the earlier runs' text is not carried over.
    auto again = run_orvane({"--version"});
    EXPECT_EQ(again.out, version.out);
}

class RunInMemoryWithApp : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        if (HasFatalFailure()) return;
        seed_database(orvane::testing::kTodoSchema);
    }
    void TearDown() override {
        app_.reset();
        DataDirTest::TearDown();
    }
    void start_app(FakeApp::Reply reply) { app_ = std::make_unique<FakeApp>(dir_ / "cli.sock", std::move(reply)); }

    std::unique_ptr<FakeApp> app_;
};

TEST_F(RunInMemoryWithApp, TheTerminalStateChangesWhatIsWritten) {
    start_app([](const json&) { return FakeApp::ok({{"text", "\x1b[2Jcleared"}, {"completed", false}}); });
    struct Case {
        bool out_terminal, err_terminal;
        std::string out, err;
    };
    const std::vector<Case> cases = {
        // Piped: every byte as the app sent it, and no progress notice.
        {false, false, "\x1b[2Jcleared\n", ""},
        // Standard output a terminal: the control is shown, not obeyed.
        {true, false, "\\x1b[2Jcleared\n", ""},
        // Standard error a terminal: the notice that the run takes a while.
        {false, true, "\x1b[2Jcleared\n", "Running \"Call the bank\", this can take a little while...\n"},
    };
    for (const auto& c : cases) {
        RunInput input;
        input.stdout_is_terminal = c.out_terminal;
        input.stderr_is_terminal = c.err_terminal;
        auto r = run_orvane({"todos", "run", "bank"}, input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.out_terminal << c.err_terminal;
        EXPECT_EQ(r.err, c.err) << c.out_terminal << c.err_terminal;
    }
}

TEST_F(RunInMemoryWithApp, StandardInputReachesTheConfirmation) {
    start_app([](const json&) { return FakeApp::ok({{"result", "deleted"}}); });
    struct Case {
        std::string typed;
        bool terminal;
        int status;
        std::size_t sent;
    };
    const std::vector<Case> cases = {
        {"y\n", true, 0, 1},
        {" YES ", true, 0, 1},  // the answer may end with the input, not a newline
        {"n\n", true, 0, 0},
        {"", true, 0, 0},        // end of input is a no
        {"y\n", false, 1, 0},    // not a terminal: refused unread
    };
    std::size_t sent_before = 0;
    for (const auto& c : cases) {
        RunInput input;
        input.stdin_text = c.typed;
        input.stdin_is_terminal = c.terminal;
        auto r = run_orvane({"todos", "delete", "milk"}, input);
        EXPECT_EQ(r.status, c.status) << c.typed << r.err;
        const std::size_t sent = app_->requests().size();
        EXPECT_EQ(sent - sent_before, c.sent) << c.typed;
        sent_before = sent;
        if (c.terminal) { EXPECT_NE(r.err.find("Buy milk"), std::string::npos) << r.err; }  // the prompt
    }
}

TEST(RunInMemory, TableWidthFollowsTheColumnsGiven) {
    const std::vector<std::string> headers = {"ID", "TEXT"};
    const std::vector<std::vector<std::string>> rows = {{"a", std::string(60, 'x')}};
    // Outside a run the process's own state applies; inside one, the Io's.
    Io narrow;
    narrow.out_is_terminal = true;
    narrow.columns = 30;
    {
        IoScope scope(narrow);
        std::string text = render_table(headers, rows, {1});
        EXPECT_NE(text.find("…"), std::string::npos) << text;
    }
    Io piped;
    piped.columns = 30;
    {
        IoScope scope(piped);
        std::string text = render_table(headers, rows, {1});
        EXPECT_NE(text.find(std::string(60, 'x')), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace orvane
