// The MCP to-do tools that change something, against a scripted app: their argument errors
// (nothing is sent), the "manage_todos" arguments each one builds, and what each returns.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dates.h"
#include "db.h"
#include "mcp/tools.h"
#include "support/data_dir_test.h"
#include "support/fake_app.h"
#include "support/todo_rows.h"

namespace orvane::mcp {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::testing::FakeApp;

using orvane::testing::kCrates;
using orvane::testing::kMilk;
using orvane::testing::kTodoSchema;

// Combines a seeded to-do database with a scripted app that runs for the whole test. The tools
// turn a query such as "milk" into an id without asking the app, then send it requests, which the
// app answers through reply_. Tests change reply_ to script other answers and read back what was
// received, either through sent_arguments() or from app_ directly.
class TodoChangeTools : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the seeding and the app would go ahead without a working directory.
        if (HasFatalFailure()) return;
        seed_database(kTodoSchema);
        // The lambda looks reply_ up through this at each request, so a test can assign a new
        // reply while the app is already running.
        app_ = std::make_unique<FakeApp>(dir_ / "cli.sock", [this](const json& request) { return reply_(request); });
    }
    void TearDown() override {
        // The app goes first, while the directory and reply_ still exist. Members are destroyed in
        // reverse order, so left to the destructor, app_ would outlive the reply_ its lambda uses.
        app_.reset();
        DataDirTest::TearDown();
    }

    // An unknown tool is recorded as a failure naming it, then returned as an error so that the
    // caller's own checks can still run.
    static ToolOutcome call(const std::string& tool, const json& args) {
        ToolHandler handler = find_handler(tool);
        EXPECT_NE(handler, nullptr) << tool;
        return handler ? handler(args) : ToolOutcome(std::unexpected("no handler"));
    }
    // The "manage_todos" arguments of every tool call received so far.
    std::vector<json> sent_arguments() const {
        // Builds the list afresh from everything received since SetUp, so counts add up over a
        // test. It expects each request to be invoke_tool for manage_todos, which is why the
        // run_todo test reads app_->requests() instead.
        std::vector<json> list;
        for (const json& r : app_->requests()) {
            EXPECT_EQ(r["cmd"], "invoke_tool");
            EXPECT_EQ(r["params"]["name"], "manage_todos");
            list.push_back(r["params"]["arguments"]);
        }
        return list;
    }

    std::unique_ptr<FakeApp> app_;
    // The default answer names the action it was asked for, so a result can be traced to the call
    // that produced it: "complete" gives "did complete".
    FakeApp::Reply reply_ = [](const json& request) {
        const json& args = request["params"]["arguments"];
        return FakeApp::ok({{"result", "did " + args.value("action", "?")}});
    };
};

TEST_F(TodoChangeTools, ArgumentErrorsSendNothing) {
    const std::string forms = "2026-07-15, today, tomorrow, +3d, in 3 days, monday (or next monday)";
    // The query is quoted as typed, trailing space included, not as the text of the to-do it
    // matches.
    const std::string confirm_milk =
        "delete_todo is destructive and confirm was not true. Ask the user to confirm deleting \"milk \" — this cannot "
        "be undone — then call again with confirm: true.";
    struct Case {
        std::string tool;
        json args;
        std::string error;
    };
    // Some rows fix the order of the checks. With due "fri" and priority "urgent" both bad, the
    // due date is the one reported. A rejected priority is quoted in lower case, so "Urgent" comes
    // back as "urgent". For update_todo, a blank text or a due that is not a string counts as not
    // given. confirm has to be the JSON value true; the number 1 is refused.
    const std::vector<Case> cases = {
        {"add_todo", json::object(), "missing required parameter \"text\""},
        {"add_todo", {{"text", "  "}}, "missing required parameter \"text\""},
        {"add_todo", {{"text", 5}}, "missing required parameter \"text\""},
        {"add_todo", {{"text", "x"}, {"due", "fri"}, {"priority", "urgent"}},
         "could not understand due date \"fri\" — accepted forms: " + forms},
        {"add_todo", {{"text", "x"}, {"priority", "Urgent"}},
         "priority must be high, medium, or low (or 1, 2, 3), got \"urgent\""},
        {"complete_todo", json::object(), "missing required parameter \"todo\""},
        {"reopen_todo", {{"todo", ""}}, "missing required parameter \"todo\""},
        {"complete_todo", {{"todo", "zzz"}},
         "no to-do found matching \"zzz\" (tried id, then text, then id prefix)\nRun `orvane todos list --all` to see "
         "what exists."},
        {"update_todo", json::object(), "missing required parameter \"todo\""},
        {"update_todo", {{"todo", "milk"}}, "nothing to change — pass at least one of text, due, priority"},
        {"update_todo", {{"todo", "milk"}, {"text", " "}, {"due", 3}}, "nothing to change — pass at least one of text, due, priority"},
        // Parsed before the lookup: "zzz" matches nothing, yet the date is what fails.
        {"update_todo", {{"todo", "zzz"}, {"due", "someday"}}, "could not understand due date \"someday\" — accepted forms: " + forms},
        {"update_todo", {{"todo", "zzz"}, {"priority", "4"}}, "priority must be high, medium, or low (or 1, 2, 3), got \"4\""},
        {"delete_todo", {{"todo", "milk "}}, confirm_milk},
        {"delete_todo", {{"todo", "milk "}, {"confirm", "no"}}, confirm_milk},
        {"delete_todo", {{"todo", "milk "}, {"confirm", 1}}, confirm_milk},
        {"delete_todo", {{"confirm", true}}, "missing required parameter \"todo\""},
        {"set_todo_prompt", {{"todo", "milk"}}, "missing required parameter \"prompt\""},
        {"set_todo_prompt", {{"todo", "milk"}, {"prompt", nullptr}}, "missing required parameter \"prompt\""},
        {"set_todo_prompt", {{"prompt", "x"}}, "missing required parameter \"todo\""},
        {"generate_todo_prompt", json::object(), "missing required parameter \"todo\""},
        {"run_todo", {{"mark_done", true}}, "missing required parameter \"todo\""},
        {"run_todo", {{"todo", "zzz"}},
         "no to-do found matching \"zzz\" (tried id, then text, then id prefix)\nRun `orvane todos list --all` to see "
         "what exists."},
    };
    for (const auto& c : cases) {
        auto outcome = call(c.tool, c.args);
        ASSERT_FALSE(outcome) << c.tool << " " << c.args.dump();
        EXPECT_EQ(outcome.error(), c.error) << c.tool << " " << c.args.dump();
    }
    // Counts connections, not requests, so even opening one without sending would fail. This also
    // holds for the "zzz" rows, so the lookup itself does not involve the app.
    EXPECT_EQ(app_->connections(), 0);
}

TEST_F(TodoChangeTools, EachToolSendsItsCallAndReturnsTheAnswer) {
    // The tool turns "today" into a date before sending, so the expected due_date is the local
    // date and not the word.
    const std::string today = local_today();
    struct Case {
        std::string tool;
        json args;
        json sent;
    };
    // "milk", "11111111" and "buy MILK" all resolve to kMilk, so text matching ignores case and
    // part of an id is enough. The same "milk" given to reopen_todo picks kCrates, so the match
    // depends on the tool. Priority "high" is sent as 1, an empty due is left out, and an empty
    // prompt is still sent.
    const std::vector<Case> cases = {
        {"add_todo", {{"text", " Buy oat milk "}, {"due", "today"}, {"priority", "high"}},
         {{"action", "add"}, {"text", " Buy oat milk "}, {"due_date", today}, {"priority", 1}}},
        {"add_todo", {{"text", "Plan"}, {"due", ""}}, {{"action", "add"}, {"text", "Plan"}}},
        {"complete_todo", {{"todo", "milk"}}, {{"action", "complete"}, {"id", kMilk}}},
        {"reopen_todo", {{"todo", "milk"}}, {{"action", "reopen"}, {"id", kCrates}}},
        {"set_todo_prompt", {{"todo", "milk"}, {"prompt", ""}}, {{"action", "set_prompt"}, {"id", kMilk}, {"prompt", ""}}},
        {"set_todo_prompt", {{"todo", "11111111"}, {"prompt", " Check "}},
         {{"action", "set_prompt"}, {"id", kMilk}, {"prompt", " Check "}}},
        {"generate_todo_prompt", {{"todo", "buy MILK"}}, {{"action", "generate_prompt"}, {"id", kMilk}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        auto outcome = call(c.tool, c.args);
        ASSERT_TRUE(outcome) << c.tool << ": " << outcome.error();
        EXPECT_EQ(*outcome, (json{{"result", "did " + c.sent["action"].get<std::string>()}})) << c.tool;
        auto sent = sent_arguments();
        // The list keeps growing over the loop, so i + 1 means that this call sent exactly one
        // request, and back() is that request.
        ASSERT_EQ(sent.size(), i + 1) << c.tool;
        EXPECT_EQ(sent.back(), c.sent) << c.tool;
    }
}

// Each changed field is a request of its own, and the answers are collected in "applied" beside
// the resolved id.
TEST_F(TodoChangeTools, UpdateSendsOnlyWhatIsGivenInOrder) {
    auto one = call("update_todo", {{"todo", "milk"}, {"priority", "high"}});
    ASSERT_TRUE(one) << one.error();
    EXPECT_EQ(*one, (json{{"applied", json::array({{{"result", "did set_priority"}}})}, {"id", kMilk}}));
    // The arguments are listed out of order on purpose: the requests must still go text, due date,
    // priority. With the one from the first call that makes four, and "low" arrives as 3.
    auto three = call("update_todo", {{"priority", "low"}, {"due", "2026-12-01"}, {"text", "Oat milk"}, {"todo", "milk"}});
    ASSERT_TRUE(three) << three.error();
    EXPECT_EQ(three->to_json()["applied"].size(), 3u);
    auto sent = sent_arguments();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], (json{{"action", "set_priority"}, {"id", kMilk}, {"priority", 1}}));
    EXPECT_EQ(sent[1], (json{{"action", "update_text"}, {"id", kMilk}, {"text", "Oat milk"}}));
    EXPECT_EQ(sent[2], (json{{"action", "set_due_date"}, {"id", kMilk}, {"due_date", "2026-12-01"}}));
    EXPECT_EQ(sent[3], (json{{"action", "set_priority"}, {"id", kMilk}, {"priority", 3}}));
}

TEST_F(TodoChangeTools, UpdateStopsAtTheFirstFailure) {
    // Only the text change is refused; a priority request would succeed if it were sent.
    reply_ = [](const json& request) {
        if (request["params"]["arguments"]["action"] == "update_text") return FakeApp::refuse("text refused");
        return FakeApp::ok({{"result", "ok"}});
    };
    auto outcome = call("update_todo", {{"todo", "milk"}, {"text", "x"}, {"priority", "2"}});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "text refused");
    // The refused text request is the only one: it goes first, so the valid priority "2" is never
    // sent.
    EXPECT_EQ(sent_arguments().size(), 1u);
}

TEST_F(TodoChangeTools, DeleteReturnsTheResolvedToDo) {
    auto outcome = call("delete_todo", {{"todo", "buy milk"}, {"confirm", true}});
    ASSERT_TRUE(outcome) << outcome.error();
    // The app only answered "did delete", so the id and the stored spelling "Buy milk" come from
    // the tool's own lookup, not from the reply.
    EXPECT_EQ(*outcome, (json{{"deleted", true}, {"id", kMilk}, {"text", "Buy milk"}}));
    EXPECT_EQ(sent_arguments(), std::vector<json>{(json{{"action", "delete"}, {"id", kMilk}})});
}

TEST_F(TodoChangeTools, AppRefusalIsTheFailureText) {
    // "milk" is found by the lookup and confirm is true, so the request does go out; the refusal
    // must then come back without added words.
    reply_ = [](const json&) { return FakeApp::refuse("To-do not found: x"); };
    auto outcome = call("delete_todo", {{"todo", "milk"}, {"confirm", true}});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "To-do not found: x");
}

TEST_F(TodoChangeTools, RunSendsTheRunRequestAndReturnsItsData) {
    reply_ = [](const json& request) {
        // Copies mark_done into the answer, so the result shows which value reached the app.
        return FakeApp::ok({{"text", "Done."}, {"completed", request["params"]["mark_done"]}});
    };
    auto outcome = call("run_todo", {{"todo", "milk"}, {"mark_done", true}});
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(*outcome, (json{{"completed", true}, {"text", "Done."}}));
    // The string is not an error: the run still goes ahead, with mark_done sent as false.
    outcome = call("run_todo", {{"todo", "milk"}, {"mark_done", "true"}});  // only the JSON value true counts
    ASSERT_TRUE(outcome) << outcome.error();
    auto requests = app_->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["cmd"], "run_todo");
    EXPECT_EQ(requests[0]["params"], (json{{"id", kMilk}, {"mark_done", true}}));
    EXPECT_EQ(requests[1]["params"]["mark_done"], false);

    // An ok answer without data still counts as success, and the outcome is then a JSON null.
    reply_ = [](const json&) { return json{{"ok", true}}; };  // no data at all
    outcome = call("run_todo", {{"todo", "milk"}});
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_TRUE(outcome->is_null());
}

}  // namespace
}  // namespace orvane::mcp
