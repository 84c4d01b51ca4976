// The snippet tools: their argument rules, decided before the app is asked, and the requests
// they send to a scripted app.
#include "mcp/snippet_tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client.h"
#include "mcp/tools.h"
#include "support/data_dir_test.h"
#include "support/fake_app.h"

namespace orvane::mcp {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::testing::FakeApp;

// Builds on the data directory that DataDirTest prepares. No app is started here: a test that
// wants one opens a FakeApp on socket(), so a test can also run a tool while nothing listens
// there. Tools are reached through call(), which gives back the handler's outcome unchanged.
class SnippetTools : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        if (HasFatalFailure()) return;
    }
    void TearDown() override {
        DataDirTest::TearDown();
    }
    // Calls the tool as the server would, by its catalogue name.
    static ToolOutcome call(const std::string& tool, const json& arguments) {
        // An unknown name becomes a failed outcome instead of a call through an empty handler. A
        // renamed tool therefore shows up in the tests as a wrong error text, not as a crash.
        ToolHandler handler = find_handler(tool);
        if (!handler) return std::unexpected("no handler for " + tool);
        return handler(arguments);
    }
    fs::path socket() const { return dir_ / "cli.sock"; }
};

// The "{}" is filled in by delete_refusal(); it must stay in the text, because replace() throws
// when find() returns npos.
const std::string kDeleteRefusal =
    "snippets_delete removes the snippet for good and confirm was not \"yes\". Ask the user to confirm deleting "
    "\"{}\", then call again with confirm: \"yes\".";

// Puts the snippet in exactly as the caller sent it, so " Sig" gives deleting " Sig" with its
// leading space. Only the first "{}" is replaced, on a copy, which leaves the template usable for
// the next case.
std::string delete_refusal(const std::string& snippet) {
    std::string text = kDeleteRefusal;
    return text.replace(text.find("{}"), 2, snippet);
}

TEST_F(SnippetTools, ArgumentErrorsComeBeforeTheApp) {
    // A scripted app that would answer anything: none of these may reach it.
    FakeApp app(socket(), [](const json&) { return FakeApp::ok(nullptr); });
    struct Case {
        std::string tool;
        json arguments;
        std::string error;
    };
    // Absent, blank and wrongly typed values all count as missing, with the same error. confirm
    // must equal "yes" exactly: "YES" and " yes" are refused. enabled has two failures: the JSON
    // boolean true is not a string and so counts as missing, while a string other than "true" or
    // "false" is quoted back, trailing space included.
    const std::vector<Case> cases = {
        {"snippets_show", json::object(), "missing required parameter \"snippet\""},
        {"snippets_show", {{"snippet", "  "}}, "missing required parameter \"snippet\""},
        {"snippets_show", {{"snippet", 5}}, "missing required parameter \"snippet\""},
        {"snippets_add", {{"keyword", "k"}, {"content", "c"}}, "missing required parameter \"name\""},
        {"snippets_add", {{"name", "n"}, {"keyword", "\t"}, {"content", "c"}}, "missing required parameter \"keyword\""},
        {"snippets_add", {{"name", "n"}, {"keyword", "k"}}, "missing required parameter \"content\""},
        {"snippets_add", {{"name", "n"}, {"keyword", "k"}, {"content", nullptr}}, "missing required parameter \"content\""},
        {"snippets_add", {{"name", "n"}, {"keyword", "k"}, {"content", 3}}, "missing required parameter \"content\""},
        {"snippets_edit", {{"name", "n"}}, "missing required parameter \"snippet\""},
        {"snippets_delete", {{"confirm", "yes"}}, "missing required parameter \"snippet\""},
        {"snippets_delete", {{"snippet", " Sig"}}, delete_refusal(" Sig")},
        {"snippets_delete", {{"snippet", "sig"}, {"confirm", false}}, delete_refusal("sig")},
        {"snippets_delete", {{"snippet", "sig"}, {"confirm", "YES"}}, delete_refusal("sig")},
        {"snippets_delete", {{"snippet", "sig"}, {"confirm", " yes"}}, delete_refusal("sig")},
        {"snippets_set_enabled", {{"enabled", "true"}}, "missing required parameter \"snippet\""},
        {"snippets_set_enabled", {{"snippet", "sig"}}, "missing required parameter \"enabled\""},
        {"snippets_set_enabled", {{"snippet", "sig"}, {"enabled", true}}, "missing required parameter \"enabled\""},
        {"snippets_set_enabled", {{"snippet", "sig"}, {"enabled", "True"}}, "enabled must be \"true\" or \"false\", got \"True\""},
        {"snippets_set_enabled", {{"snippet", "sig"}, {"enabled", "false "}}, "enabled must be \"true\" or \"false\", got \"false \""},
        {"snippets_set_master_enabled", json::object(), "missing required parameter \"enabled\""},
        {"snippets_set_master_enabled", {{"enabled", "on"}}, "enabled must be \"true\" or \"false\", got \"on\""},
    };
    for (const auto& c : cases) {
        auto r = call(c.tool, c.arguments);
        // Fatal, because error() may only be read when the outcome holds no value.
        ASSERT_FALSE(r) << c.tool << " " << c.arguments.dump();
        EXPECT_EQ(r.error(), c.error) << c.tool << " " << c.arguments.dump();
    }
    // Checked once after the loop, so it covers the whole table: a single request from any case
    // fails it.
    EXPECT_TRUE(app.requests().empty());
}

// Each case pairs the arguments given to the tool with the cmd and params the app should receive.
TEST_F(SnippetTools, RequestsCarryTheArgumentsAsSent) {
    // Echoing the command lets the loop below see that the app's data comes back as the tool's
    // result.
    FakeApp app(socket(), [](const json& request) { return FakeApp::ok({{"echo", request.at("cmd")}}); });
    struct Case {
        std::string tool;
        json arguments;
        std::string cmd;
        json params;
    };
    // Text travels untrimmed, and an empty content is a real value for both add and edit. Edit
    // drops a blank name and a non-string keyword instead of failing, and still sends a request
    // when only snippet is left. The strings "true" and "false" become JSON booleans, confirm is
    // not passed on, and arguments a tool does not know are left out.
    const std::vector<Case> cases = {
        {"snippets_list", {{"ignored", 1}}, "snippets_list", json::object()},
        {"snippets_show", {{"snippet", " Sig "}}, "snippets_show", {{"snippet", " Sig "}}},
        {"snippets_add", {{"name", "N"}, {"keyword", "k"}, {"content", ""}}, "snippets_add",
         {{"name", "N"}, {"keyword", "k"}, {"content", ""}}},
        {"snippets_add", {{"name", "N"}, {"keyword", "k"}, {"content", "  two\nlines \n"}}, "snippets_add",
         {{"name", "N"}, {"keyword", "k"}, {"content", "  two\nlines \n"}}},
        {"snippets_edit", {{"snippet", "sig"}}, "snippets_edit", {{"snippet", "sig"}}},
        {"snippets_edit", {{"snippet", "sig"}, {"name", " "}, {"keyword", 4}, {"content", ""}}, "snippets_edit",
         {{"snippet", "sig"}, {"content", ""}}},
        {"snippets_edit", {{"snippet", "sig"}, {"name", "New"}, {"keyword", ";n"}}, "snippets_edit",
         {{"snippet", "sig"}, {"name", "New"}, {"keyword", ";n"}}},
        {"snippets_delete", {{"snippet", "sig"}, {"confirm", "yes"}}, "snippets_delete", {{"snippet", "sig"}}},
        {"snippets_set_enabled", {{"snippet", "sig"}, {"enabled", "false"}}, "snippets_set_enabled",
         {{"snippet", "sig"}, {"enabled", false}}},
        {"snippets_set_master_enabled", {{"enabled", "true"}}, "snippets_set_master_enabled", {{"enabled", true}}},
    };
    for (const auto& c : cases) {
        auto r = call(c.tool, c.arguments);
        ASSERT_TRUE(r) << c.tool << ": " << r.error();
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(*r, (json{{"echo", c.cmd}}));
    }
    auto requests = app.requests();
    // Fatal, since the loop below indexes both lists together: request i belongs to case i only if
    // each call sent exactly one.
    ASSERT_EQ(requests.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(requests[i].at("cmd"), cases[i].cmd);
        EXPECT_EQ(requests[i].at("params"), cases[i].params) << cases[i].tool << " " << cases[i].arguments.dump();
    }
}

TEST_F(SnippetTools, AppFailuresAreTheToolsFailures) {
    // Must run before the FakeApp below exists: with nothing on the socket, the tool has to report
    // the client's own NotRunning message.
    auto r = call("snippets_list", json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ClientError{ClientError::NotRunning{}}.message());

    // From here on something answers on the same socket, and its refusal must reach the caller
    // word for word, inner quotes included.
    FakeApp app(socket(), [](const json&) { return FakeApp::refuse("The keyword \";sig\" is already used by \"Signature\"."); });
    auto taken = call("snippets_add", {{"name", "N"}, {"keyword", "sig"}, {"content", "x"}});
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), "The keyword \";sig\" is already used by \"Signature\".");
}

}  // namespace
}  // namespace orvane::mcp
