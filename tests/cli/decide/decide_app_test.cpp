// decide meeting an app: what `orvane decide` and the MCP decide tool send, how they read the
// answer, and which failures they report. The app is a scripted fake on a temporary socket.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decide/decide_command.h"
#include "decide/decide_request.h"
#include "mcp/tools.h"
#include "output.h"
#include "support/data_dir_test.h"
#include "support/fake_app.h"
#include "support/run_in_memory.h"

namespace orvane::decide {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::testing::FakeApp;

// The decision the fake app hands back, as JSON text inside `result` the way the app does.
const char* kDecision = R"({"answers":{"urgent":{"type":"noul","probability":0.8,"is_true":true},
    "team":{"type":"choice","choice":"billing","probabilities":{"billing":0.75,"support":0.25},"confidence":0.75}},
    "meta":{"model":"vesk-1","provider":"Corvel"},"usage":{"input_tokens":12,"cost_usd":0.0000024}})";

// The answer is captured by value, so the reply stays valid after the caller's temporary is gone.
// It ignores the request and gives the same answer each time.
FakeApp::Reply answering(json answer) {
    return [answer](const json&) { return FakeApp::ok(answer); };
}

// A fresh data directory set as ORVANE_DATA_DIR, where a fake app can listen.
class DecideWithApp : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        if (HasFatalFailure()) return;
    }
    void TearDown() override {
        DataDirTest::TearDown();
    }
    // The client finds the app under this name in the data directory, so the fake must listen at
    // exactly this path to be reached. It depends on dir_, which the base fixture provides.
    fs::path socket() const { return dir_ / "cli.sock"; }

    // Runs the command on `raw` (after "orvane decide", already split as the parser would have
    // collected it) and gives (what it printed, its error message or "").
    std::pair<std::string, std::string> command(const DecideArgs& args, const std::vector<std::string>& raw) {
        // The parsed arguments group flags by kind and so lose the order in which they were typed.
        // The full command line is passed beside them, and the table takes its row order from it.
        std::vector<std::string> all{"orvane", "decide"};
        all.insert(all.end(), raw.begin(), raw.end());
        std::string error;
        // Output is captured while the error is carried out through the reference, so a test can
        // check that a failure printed nothing and still see its message.
        auto ran = ::orvane::testing::run_with_io([&] {
            auto r = run_with_argv(args, all);
            if (!r) error = r.error().message();
            return r ? 0 : 1;
        });
        return {ran.out, error};
    }

    // The MCP tool's outcome for `arguments` (JSON text): (text, isError).
    std::pair<std::string, bool> tool(const std::string& arguments) {
        json params = {{"name", "decide"}, {"arguments", json::parse(arguments)}};
        json a = mcp::handle_tools_call(1, &params);
        // A response without a result becomes an empty object, and at() on the next line then
        // throws. A malformed answer thus fails the test instead of passing as empty text. A
        // missing isError counts as success.
        json result = a.value("result", json::object());
        return {result.at("content").at(0).value("text", ""), result.value("isError", false)};
    }

};

// One choice with two options and one yes/no question, the shared input of the command tests.
// Options are tied to their question by the name before the colon. The empty text after
// "team:support=" and the spaces around the model are deliberate: the first is sent as null, the
// second are trimmed.
DecideArgs two_questions() {
    DecideArgs a;
    a.state = "Invoice 4411 bounced.";
    a.choice = {"team=Which team?"};
    a.option = {"team:billing=Payments", "team:support="};
    a.yes_no = {"urgent=Reply today?"};
    a.model = " vesk-1 ";
    return a;
}

TEST_F(DecideWithApp, CommandSendsOneToolCallAndPrintsTheTable) {
    FakeApp app(socket(), answering({{"result", kDecision}}));
    auto [printed, error] = command(two_questions(), {"Invoice 4411 bounced.", "--choice", "team=Which team?", "--option",
                                                      "team:billing=Payments", "--option", "team:support=",
                                                      "--yes-no", "urgent=Reply today?", "--model", " vesk-1 "});
    EXPECT_EQ(error, "");
    auto requests = app.requests();
    // Asserted before indexing, and it also shows that the command does not probe the app with an
    // extra request first.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("cmd"), "invoke_tool");
    EXPECT_EQ(requests[0].at("params").at("name"), "decide");
    // nlohmann::json keeps object keys sorted, so the dump has one fixed text and can be compared
    // as a string, whatever order the arguments were built in.
    EXPECT_EQ(requests[0].at("params").at("arguments").dump(),
              R"({"model":"vesk-1","questions":{"team":{"criteria":{"billing":"Payments","support":null},)"
              R"("instructions":"Which team?","type":"choice"},"urgent":{"instructions":"Reply today?","type":"noul"}},)"
              R"("state":"Invoice 4411 bounced."})");
    // Rows follow the command line: the choice was asked first.
    EXPECT_EQ(printed,
              "QUESTION  ANSWER   NUMBER  CONFIDENCE  ALSO\n"
              "team      billing  0.75    0.75        support 0.25\n"
              "urgent    yes      0.80    n/a         at or above 0.5\n"
              "\n"
              "Answered by vesk-1 via Corvel. 12 input tokens, $0.000002.\n");
}

// The answer carries a second field beside `result`, and it must not appear in the output. The
// first comparison checks the content, the second the exact indented text with its single closing
// line break.
TEST_F(DecideWithApp, JsonPrintsTheDecisionItself) {
    FakeApp app(socket(), answering({{"result", kDecision}, {"arguments", {{"echo", true}}}}));
    DecideArgs a = two_questions();
    a.json = true;
    auto [printed, error] = command(a, {});
    EXPECT_EQ(error, "");
    EXPECT_EQ(json::parse(printed), json::parse(kDecision));
    EXPECT_EQ(printed, dump_pretty(json::parse(kDecision)) + "\n");
}

TEST_F(DecideWithApp, BadFlagsAreRefusedWithoutConnecting) {
    FakeApp app(socket(), answering({{"result", kDecision}}));
    DecideArgs a = two_questions();
    // Dropping "team:support=" leaves the choice with one option, below the minimum of two.
    a.option.pop_back();
    auto [printed, error] = command(a, {});
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(error.starts_with("Question \"team\" is a choice, so it needs at least two options.")) << error;
    // The fake is listening and would have answered, so zero connections proves that the check ran
    // before the socket was opened.
    EXPECT_EQ(app.connections(), 0);
}

TEST_F(DecideWithApp, AppFailuresAreReported) {
    struct Case {
        json response;  // what the app answers the tool call
        std::string error;
    };
    // The cases go from the app refusing the call to the app accepting it with something unusable.
    // A refusal starting with "Unknown tool" is replaced by advice, while others pass through
    // unchanged. A `result` that is plain text and not a decision is trimmed and quoted, and an
    // answer with no decision at all gets its own message.
    const std::vector<Case> cases = {
        {FakeApp::refuse("Unknown tool: decide"),
         "The Orvane app has no decide tool right now. Add a Corvel or OpenRouter API key in its Settings, and make "
         "sure the app is up to date."},
        {FakeApp::refuse("decide: Corvel answered 429 Too Many Requests"), "decide: Corvel answered 429 Too Many Requests"},
        // Only the app's own refusal of the tool means the tool is missing; a failure that quotes
        // those words further in is the provider's message.
        {FakeApp::refuse("decide: provider said Unknown tool: x"), "decide: provider said Unknown tool: x"},
        {FakeApp::ok({{"result", "  No decision provider is configured.  "}}),
         "The app did not return a decision. It said: No decision provider is configured."},
        {FakeApp::ok({{"status", "done"}}), "The app returned no decision."},
    };
    for (const auto& c : cases) {
        // The fake lives for one turn of the loop, so the next one can listen on the same path.
        // The reference to `c` stays valid because the list outlives the fake.
        FakeApp app(socket(), [&c](const json&) { return c.response; });
        auto [printed, error] = command(two_questions(), {});
        EXPECT_EQ(printed, "") << c.response.dump();
        EXPECT_EQ(error, c.error) << c.response.dump();
    }
}

// Here the decision is the answer object itself and not text inside `result`, so the command reads
// both shapes. An empty set of answers is a success with one line of output, not an error and not
// a table with no rows.
TEST_F(DecideWithApp, NoAnswersPrintsOneLine) {
    FakeApp app(socket(), answering({{"answers", json::object()}, {"meta", {{"model", "m"}}}}));
    auto [printed, error] = command(two_questions(), {});
    EXPECT_EQ(error, "");
    EXPECT_EQ(printed, "No answers came back.\n");
}

// ---- the MCP tool ---------------------------------------------------------------------------

TEST_F(DecideWithApp, ToolChecksItsArgumentsBeforeTheApp) {
    FakeApp app(socket(), answering({{"result", kDecision}}));
    const std::string q = R"("questions":{"a":{"type":"noul","instructions":"?"}})";
    struct Case {
        std::string arguments, message;
    };
    const std::vector<Case> cases = {
        {"{" + q + "}", "\"state\" is missing. Give the text or data to decide about."},
        {R"({"state":null,)" + q + "}", "\"state\" is missing. Give the text or data to decide about."},
        {R"({"state":" \n ",)" + q + "}", "\"state\" is empty. Give the text to decide about."},
        {R"({"state":""})", "\"state\" is empty. Give the text to decide about."},
        {R"({"state":"t"})", "\"questions\" must be an object of question name to question"},
        // Checked against the schema before the tool runs.
        {R"({"state":"t","questions":[{"type":"noul"}]})", "\"questions\" must be an object; got an array"},
        {R"({"state":"t","questions":"a"})", "\"questions\" must be an object; got the string \"a\""},
        {R"({"state":42,)" + q + "}", "\"state\" must be a string, an object or an array; got the number 42"},
        {R"({"state":"t","model":7,)" + q + "}", "\"model\" must be a string; got the number 7"},
        {R"({"state":"t","questions":{}})", "\"questions\" is empty. Ask at least one yes/no, choice, or score question."},
    };
    for (const auto& c : cases) EXPECT_EQ(tool(c.arguments), std::pair(c.message, true)) << c.arguments;
    EXPECT_EQ(app.connections(), 0);
}

TEST_F(DecideWithApp, ToolSendsWhatItWasGivenAndReturnsTheDecision) {
    FakeApp app(socket(), answering({{"result", kDecision}}));
    struct Case {
        std::string arguments, sent;
    };
    const std::vector<Case> cases = {
        // Any state but blank text goes as sent; the questions are not examined; model untrimmed;
        // decide takes members beyond its listed ones.
        {R"({"state":[42],"questions":{"x":{"type":"odd"}},"model":" m ","extra":1})",
         R"({"model":" m ","questions":{"x":{"type":"odd"}},"state":[42]})"},
        {R"({"state":{"from":"a"},"questions":{"x":1},"model":"  "})", R"({"questions":{"x":1},"state":{"from":"a"}})"},
        {R"({"state":"  padded ","questions":{"x":1},"model":null})", R"({"questions":{"x":1},"state":"  padded "})"},
    };
    for (const auto& c : cases) {
        auto [text, is_error] = tool(c.arguments);
        EXPECT_FALSE(is_error) << text;
        EXPECT_EQ(json::parse(text), json::parse(kDecision));
        EXPECT_EQ(app.requests().back().at("params").at("arguments").dump(), c.sent) << c.arguments;
    }
    EXPECT_EQ(app.requests().size(), cases.size());
}

// The tool must report app failures in the same words as the command. Each fake is confined to its
// own block, so it has stopped by the time the last call runs and that call finds nobody
// listening.
TEST_F(DecideWithApp, ToolFailuresAreTheCommandsMessages) {
    const std::string args = R"({"state":"t","questions":{"a":{"type":"noul","instructions":"?"}}})";
    {
        FakeApp app(socket(), [](const json&) { return FakeApp::refuse("Unknown tool: decide"); });
        EXPECT_EQ(tool(args),
                  std::pair(std::string("The Orvane app has no decide tool right now. Add a Corvel or OpenRouter API key "
                                        "in its Settings, and make sure the app is up to date."),
                            true));
    }
    {
        FakeApp app(socket(), answering({{"result", "rate limited"}}));
        EXPECT_EQ(tool(args), std::pair(std::string("The app did not return a decision. It said: rate limited"), true));
    }
    // No app listening: the client's own message.
    auto [text, is_error] = tool(args);
    EXPECT_TRUE(is_error);
    // Just a fragment is checked, since the rest of this message belongs to the client and may
    // change without affecting the tool.
    EXPECT_NE(text.find("Orvane app"), std::string::npos) << text;
}

}  // namespace
}  // namespace orvane::decide
