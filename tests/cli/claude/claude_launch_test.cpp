// What claude terminal, claude browser and goal send to the app, and what they refuse to send.
// The app is a scripted fake on a temporary socket.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "claude/claude_commands.h"
#include "support/data_dir_test.h"
#include "support/fake_app.h"
#include "support/run_in_memory.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::testing::FakeApp;

// Each test gets a fake app listening on cli.sock inside the fixture's own folder. A test runs one
// command through capture(), which gives back what was printed and the error, and then looks at
// sent() for what reached the fake.
class ClaudeLaunch : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so this check stops the
        // fake from being built on a folder that may not exist.
        if (HasFatalFailure()) return;
        // The answer names Dia for run_claude_browser and Ghostty for any other command, so a
        // confirmation line also shows which command was sent.
        app_ = std::make_unique<FakeApp>(dir_ / "cli.sock", [](const json& request) {
            return FakeApp::ok({{"app", request.value("cmd", "") == "run_claude_browser" ? "Dia" : "Ghostty"},
                                {"status", "verified"}});
        });
    }
    void TearDown() override {
        // The fake's socket lies in dir_, so the fake goes before the base class tears down.
        app_.reset();
        DataDirTest::TearDown();
    }

    // Runs `f`, giving (stdout, error message or "").
    template <class F>
    std::pair<std::string, std::string> capture(F&& f) {
        // Stays empty when the command succeeds, so a test that expects "" is checking for
        // success.
        std::string error;
        auto ran = ::orvane::testing::run_with_io([&] {
            auto r = f();
            if (!r) error = r.error().message();
            return r ? 0 : 1;
        });
        return {ran.out, error};
    }
    // The one request sent, as {"cmd", "params"}.
    json sent() {
        // Leaves out the request's other members, such as its id. The size check is an EXPECT
        // because ASSERT cannot be used in a function that returns a value; the empty case then
        // returns null instead of indexing into nothing.
        auto requests = app_->requests();
        EXPECT_EQ(requests.size(), 1u);
        if (requests.empty()) return json();
        return {{"cmd", requests[0]["cmd"]}, {"params", requests[0]["params"]}};
    }

    std::unique_ptr<FakeApp> app_;
};

TEST_F(ClaudeLaunch, TerminalSendsWhatWasTyped) {
    auto [out, error] = capture([] { return cmd_claude_terminal(std::nullopt, std::nullopt, false); });
    EXPECT_EQ(error, "");
    EXPECT_EQ(out, "Sent to Ghostty.\n");
    // Options that were not given travel as explicit nulls, not as missing members.
    EXPECT_EQ(sent(), json::parse(R"({"cmd":"run_claude_terminal","params":{"dir":null,"prompt":null,"tab":false}})"));
}

TEST_F(ClaudeLaunch, TerminalWithEverything) {
    auto [out, error] = capture([] { return cmd_claude_terminal("~/src/app", "  fix the build ", true); });
    EXPECT_EQ(error, "");
    // The tilde is not expanded and the blanks around the prompt stay: both go to the app as
    // typed.
    EXPECT_EQ(sent()["params"], json::parse(R"({"dir":"~/src/app","prompt":"  fix the build ","tab":true})"));
}

TEST_F(ClaudeLaunch, BrowserPromptKeepsItsBlanks) {
    auto [out, error] = capture([] { return cmd_claude_browser("  summarise this page", "https://example.com", true); });
    EXPECT_EQ(error, "");
    EXPECT_EQ(out, "Sent to Dia.\n");
    EXPECT_EQ(sent(), json::parse(R"({"cmd":"run_claude_browser",
        "params":{"prompt":"  summarise this page","url":"https://example.com","ensure_panel":true}})"));
}

TEST_F(ClaudeLaunch, GoalWordsBecomeOneSentence) {
    auto [out, error] = capture([] {
        // The words are joined with one blank each and only the outer ends are trimmed: "email"
        // and " aliases" give two blanks between them, while the blank after the last "email"
        // goes.
        return cmd_goal({"create", "email", " aliases", "for my personal email "}, std::nullopt, false);
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(out, "Sent to Ghostty.\n");
    EXPECT_EQ(sent(), json::parse(R"({"cmd":"run_claude_goal",
        "params":{"goal":"create email  aliases for my personal email","dir":null,"tab":false}})"));
}

TEST_F(ClaudeLaunch, EmptyPromptOrGoalSendsNothing) {
    struct Case {
        const char* name;
        std::function<ActionResult<void>()> run;
        const char* error;
    };
    // Text made only of blanks, tabs or newlines counts as empty, and so do words that join to
    // nothing but blanks. In the last case a folder and the tab option are given too, and they do
    // not rescue it.
    const Case cases[] = {
        {"blank prompt", [] { return cmd_claude_browser(" \t\n ", std::nullopt, false); }, "There is nothing to send."},
        {"empty prompt", [] { return cmd_claude_browser("", std::nullopt, false); }, "There is nothing to send."},
        {"no words", [] { return cmd_goal({}, std::nullopt, false); }, "There is no goal to work on."},
        {"blank words", [] { return cmd_goal({" ", "", "\t"}, "/tmp", true); }, "There is no goal to work on."},
    };
    for (const Case& c : cases) {
        auto [out, error] = capture(c.run);
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(out, "") << c.name;
    }
    EXPECT_TRUE(app_->requests().empty());
    // No connection at all: the text is checked before the client reaches for the socket.
    EXPECT_EQ(app_->connections(), 0);
}

TEST_F(ClaudeLaunch, AppErrorsAreReportedUnchanged) {
    // The first fake has to be gone before the second is built. With a plain assignment the new
    // one would be constructed while the old one still held the same socket path.
    app_.reset();
    app_ = std::make_unique<FakeApp>(dir_ / "cli.sock", [](const json&) {
        return FakeApp::refuse("Orvane needs the Accessibility permission to type into Dia.");
    });
    auto [out, error] = capture([] { return cmd_claude_browser("hi", std::nullopt, false); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(error, "Orvane needs the Accessibility permission to type into Dia.");
}

}  // namespace
}  // namespace orvane
