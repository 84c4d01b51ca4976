// The eight MCP to-do tools that change something, each making one real change through the
// stand-in app, read back with list_todos.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "mcp/mcp_session.h"

namespace orvane::testing {
namespace {

using nlohmann::json;

class McpTodoToolsE2e : public ::testing::Test {
protected:
    void SetUp() override { app_ = std::make_unique<e2e::StandinApp>(dir_.path); }

    // The results of calling each tool in turn, in one server run.
    std::vector<json> calls(const std::vector<std::pair<std::string, json>>& list) {
        std::string input;
        for (std::size_t i = 0; i < list.size(); ++i) input += tool_call(static_cast<int>(i), list[i].first, list[i].second);
        McpRun run = dir_.mcp(input);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<json> results;
        // Results are matched to calls by line order; the client waits for each answer before it
        // sends the next call.
        for (std::size_t i = 0; i < run.lines.size(); ++i) results.push_back(run.answer(i).at("result"));
        EXPECT_EQ(results.size(), list.size());
        // Keeps r[i] in range when answers are missing; the empty object then fails in value() or
        // failure().
        results.resize(list.size(), json::object());
        return results;
    }
    static json value(const json& result) {
        EXPECT_EQ(result.value("isError", true), false) << result.dump().substr(0, 300);
        return json::parse(result.at("content").at(0).at("text").get<std::string>(), nullptr, false);
    }
    static std::string failure(const json& result) {
        EXPECT_EQ(result.value("isError", false), true) << result.dump().substr(0, 300);
        return result.at("content").at(0).at("text");
    }
    // The to-do with exactly this text, or null, from list_todos with scope all.
    json todo(const std::string& text) {
        // value() returns a parsed copy, which the loop keeps alive after the vector from calls()
        // is gone. Scope all is needed to see completed to-dos.
        for (const json& t : value(calls({{"list_todos", {{"scope", "all"}, {"limit", 100}}}}).at(0)))
            if (t.value("text", "") == text) return t;
        // Becomes a JSON null. Looking up a key in it gives null again, so a missing to-do fails
        // the comparison in the test instead of throwing.
        return nullptr;
    }

    // Declared before app_ and so destroyed after it: the app goes first, then its directory.
    SeededDir dir_;
    std::unique_ptr<e2e::StandinApp> app_;
};

TEST_F(McpTodoToolsE2e, EachToolMakesItsChange) {
    // Each call works on a different to-do, so no change hides another. Several name only part of
    // the text: "Book dentist" finds "Book dentist appointment".
    auto r = calls({
        {"add_todo", {{"text", "Renew passport photos"}, {"due", "2026-10-01"}, {"priority", "medium"}}},
        {"complete_todo", {{"todo", "Buy milk"}}},
        {"reopen_todo", {{"todo", "Return milk crates"}}},
        {"update_todo", {{"todo", "Call the bank"}, {"text", "Call the bank today"}, {"priority", "high"}}},
        {"set_todo_prompt", {{"todo", "Book dentist"}, {"prompt", "Find a slot next week."}}},
        {"generate_todo_prompt", {{"todo", "local-first article"}}},
        {"run_todo", {{"todo", "weekly report"}, {"mark_done", true}}},
        {"delete_todo", {{"todo", "a_b test notes"}, {"confirm", true}}},
    });
    json added = value(r[0]);
    EXPECT_EQ(added["result"], "Added \"Renew passport photos\", due 2026-10-01, medium priority.");
    EXPECT_EQ(value(r[1])["result"], "Marked \"Buy milk\" done.");
    EXPECT_EQ(value(r[2])["result"], "Reopened \"Return milk crates\".");
    json updated = value(r[3]);
    // Two fields were given, so two changes are listed. The second already uses the new text,
    // which shows that the text was changed before the priority.
    ASSERT_EQ(updated["applied"].size(), 2u);
    EXPECT_EQ(updated["applied"][1]["result"], "\"Call the bank today\" is now high priority.");
    EXPECT_EQ(value(r[4])["result"], "Attached a prompt to \"Book dentist appointment\".");
    json drafted = value(r[5]);
    json ran = value(r[6]);
    EXPECT_EQ(ran["completed"], true);
    // rfind with position 0 tests for a prefix; the rest of the text is left open.
    EXPECT_EQ(ran["text"].get<std::string>().rfind("Worked on \"Draft the weekly report\".", 0), 0u);
    json deleted = value(r[7]);
    EXPECT_EQ(deleted["deleted"], true);
    EXPECT_EQ(deleted["text"], "Update a_b test notes");

    json photos = todo("Renew passport photos");
    EXPECT_EQ(photos["id"], added["id"]);
    EXPECT_EQ(photos["dueDate"], "2026-10-01");
    // Priorities are stored as numbers: medium reads back as 2, and high as 1 below.
    EXPECT_EQ(photos["priority"], 2);
    EXPECT_EQ(todo("Buy milk")["completed"], true);
    EXPECT_EQ(todo("Return milk crates")["completed"], false);
    json bank = todo("Call the bank today");
    EXPECT_EQ(bank["priority"], 1);
    EXPECT_EQ(bank["id"], updated["id"]);
    EXPECT_EQ(todo("Book dentist appointment")["prompt"], "Find a slot next week.");
    // The drafted wording is not fixed, so the stored prompt is compared with the one the tool
    // returned.
    EXPECT_EQ(todo("Read the local-first article")["prompt"], drafted["prompt"]);
    EXPECT_EQ(todo("Draft the weekly report")["completed"], true);
    EXPECT_TRUE(todo("Update a_b test notes").is_null());
}

TEST_F(McpTodoToolsE2e, RefusalsChangeNothing) {
    auto r = calls({
        {"delete_todo", {{"todo", "Buy milk"}, {"confirm", "no"}}},
        {"add_todo", {{"text", "Plan trip"}, {"due", "someday"}}},
        {"run_todo", {{"todo", "Buy milk"}}},  // the app refuses: no prompt attached
        {"set_todo_prompt", {{"todo", "Buy milk"}, {"prompt", ""}}},
    });
    EXPECT_TRUE(failure(r[0]).starts_with("delete_todo is destructive and confirm was not true."));
    EXPECT_TRUE(failure(r[1]).starts_with("could not understand due date \"someday\""));
    EXPECT_TRUE(failure(r[2]).starts_with("\"Buy milk\" has no prompt attached yet."));
    // Not a refusal: an empty prompt means removal, and it succeeds although the call before
    // showed that none was attached.
    EXPECT_EQ(value(r[3])["result"], "Removed the prompt of \"Buy milk\".");
    EXPECT_TRUE(todo("Buy milk").is_object());
    EXPECT_TRUE(todo("Plan trip").is_null());
}

}  // namespace
}  // namespace orvane::testing
