// The Claude Code launches: which request each sends for typed values, with the app's tool
// deadline, and the typed refusals that send nothing.
#include "claude/claude_operations.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/recording_app.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing::RecordingApp;

using Launch = std::function<ClaudeResult<json>(AppPort&)>;

ClaudeResult<json> terminal(AppPort& app, const RunClaudeTerminalParams& request) {
    auto answer = open_claude_terminal(app, request);
    if (!answer) return std::unexpected(answer.error());
    return *answer;
}

TEST(ClaudeOperations, EachLaunchSendsItsOneRequestWithTheToolDeadline) {
    struct Case {
        const char* label;
        Launch run;
        json request;
    };
    const std::vector<Case> cases = {
        {"terminal, nothing given", [](AppPort& a) { return terminal(a, {std::nullopt, std::nullopt, false}); },
         {{"cmd", "run_claude_terminal"}, {"params", {{"dir", nullptr}, {"prompt", nullptr}, {"tab", false}}}}},
        {"terminal, prompt kept as typed", [](AppPort& a) { return terminal(a, {"~/src", "  fix it ", true}); },
         {{"cmd", "run_claude_terminal"}, {"params", {{"dir", "~/src"}, {"prompt", "  fix it "}, {"tab", true}}}}},
        {"browser, prompt kept as typed",
         [](AppPort& a) { return ask_claude_in_browser(a, {"  summarise", "https://example.com", true}); },
         {{"cmd", "run_claude_browser"},
          {"params", {{"prompt", "  summarise"}, {"url", "https://example.com"}, {"ensure_panel", true}}}}},
        {"goal, words joined with single spaces and trimmed",
         [](AppPort& a) { return start_claude_goal(a, {{" tidy", "the", " docs ", ""}, "/tmp", true}); },
         {{"cmd", "run_claude_goal"}, {"params", {{"goal", "tidy the  docs"}, {"dir", "/tmp"}, {"tab", true}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingApp app([](const json&) { return json{{"app", "Ghostty"}}; });
        auto answer = c.run(app);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, (json{{"app", "Ghostty"}}));
        ASSERT_EQ(app.sent.size(), 1u);
        EXPECT_EQ(app.sent[0], c.request);
        EXPECT_EQ(app.deadlines[0], kToolDeadlineSecs);
    }
}

TEST(ClaudeOperations, BlankPromptsAndGoalsAreRefusedSendingNothing) {
    struct Case {
        const char* label;
        Launch run;
        ClaudeRefusal refusal;
    };
    const std::vector<Case> cases = {
        {"empty prompt", [](AppPort& a) { return ask_claude_in_browser(a, {"", std::nullopt, false}); },
         ClaudeRefusal::BlankPrompt},
        {"white-space prompt", [](AppPort& a) { return ask_claude_in_browser(a, {" \t\n ", "https://x.io", true}); },
         ClaudeRefusal::BlankPrompt},
        {"no words", [](AppPort& a) { return start_claude_goal(a, {{}, std::nullopt, false}); },
         ClaudeRefusal::BlankGoal},
        {"only blank words", [](AppPort& a) { return start_claude_goal(a, {{" ", "", "\t"}, "/tmp", true}); },
         ClaudeRefusal::BlankGoal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingApp app;
        auto answer = c.run(app);
        ASSERT_FALSE(answer.has_value());
        ASSERT_TRUE(std::holds_alternative<ClaudeRefusal>(answer.error()));
        EXPECT_EQ(std::get<ClaudeRefusal>(answer.error()), c.refusal);
        EXPECT_TRUE(app.events.empty());
    }
}

}  // namespace
}  // namespace orvane
