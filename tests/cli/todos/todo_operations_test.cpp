// The to-do operations against a recording app port: the "manage_todos" arguments each request
// sends, the rules that refuse it first (nothing sent), an edit's order and its stop at the first
// failure, the delete confirmation, and the run's notice coming only once the app is reached.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dates.h"
#include "db.h"
#include "support/data_dir_test.h"
#include "support/todo_rows.h"
#include "todos/todo_operations.h"
#include "cli/recording_app.h"

namespace orvane {
namespace {

using nlohmann::json;
using orvane::testing::kCrates;
using orvane::testing::kMilk;
using orvane::testing::RecordingApp;

// Runs the to-do functions directly, with a RecordingApp standing in for the app and a database
// seeded in SetUp for the phrase lookups. A test calls one operation, then reads what the app
// recorded: calls() strips the requests down to their tool arguments, which are compared as whole
// JSON objects, so an extra key fails as surely as a missing one. The app_ member keeps its record
// for the whole test, so later expectations count earlier calls too. Tests that need an empty
// record, a refusing app or an unreachable one build their own.
class TodoOperations : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the seeding would go on with a half-made fixture.
        if (HasFatalFailure()) return;
        seed_database(orvane::testing::kTodoSchema);
    }

    // The arguments of every "manage_todos" call sent.
    static std::vector<json> calls(const RecordingApp& app) {
        std::vector<json> list;
        for (const json& r : app.sent) {
            // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
            // void.
            EXPECT_EQ(r["cmd"], "invoke_tool");
            EXPECT_EQ(r["params"]["name"], "manage_todos");
            list.push_back(r["params"]["arguments"]);
        }
        return list;
    }

    // Echoes the action, so an answer can be traced to its request: "complete" gives "did
    // complete". A request without "arguments" falls back to an empty object and gets "did ?".
    RecordingApp app_{[](const json& request) {
        const json arguments = request["params"].value("arguments", json::object());
        return json{{"result", "did " + arguments.value("action", "?")}};
    }};
};

std::string failure_text(const TodoError& e) {
    const auto* failure = std::get_if<ActionError>(&e);
    return failure ? failure->message() : "(a refusal)";
}

TEST_F(TodoOperations, AddSendsTheParsedDueDateAndPriorityOrRefuses) {
    const std::string today = local_today();
    // A row sets one of the three outcomes: the arguments sent, a refusal, or the start of a
    // failure message. The empty initializers let a row stop early.
    struct Case {
        AddTodoRequest request;
        std::optional<json> sent{};
        std::optional<TodoRefusal> refusal{};
        std::string failure_starts{};
    };
    // "high" becomes 1 and "3" stays 3, both sent as numbers. A missing due date leaves its key
    // out instead of sending null, and the text keeps its outer spaces, although text made only of
    // blanks is refused.
    const std::vector<Case> cases = {
        {{"Buy oat milk", "today", "high"}, json{{"action", "add"}, {"text", "Buy oat milk"}, {"due_date", today}, {"priority", 1}}},
        {{" as typed ", std::nullopt, "3"}, json{{"action", "add"}, {"text", " as typed "}, {"priority", 3}}},
        {{" \t", "today", "high"}, std::nullopt, TodoRefusal::BlankText},
        // The text rule comes before the date, the date before the priority.
        {{"", "someday", "urgent"}, std::nullopt, TodoRefusal::BlankText},
        {{"x", "someday", "urgent"}, std::nullopt, std::nullopt, "could not understand due date \"someday\""},
        {{"x", std::nullopt, "urgent"}, std::nullopt, std::nullopt, "priority must be high, medium, or low"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.text);
        // A new app for each row, so the record holds this row's requests alone.
        RecordingApp app;
        auto answer = add_todo(app, c.request);
        if (c.sent) {
            ASSERT_TRUE(answer) << failure_text(answer.error());
            EXPECT_EQ(calls(app), std::vector<json>{*c.sent});
            continue;
        }
        ASSERT_FALSE(answer);
        EXPECT_TRUE(app.sent.empty());
        if (c.refusal) {
            // Checked first because std::get throws when the variant holds the other alternative.
            ASSERT_TRUE(std::holds_alternative<TodoRefusal>(answer.error())) << failure_text(answer.error());
            EXPECT_EQ(std::get<TodoRefusal>(answer.error()), *c.refusal);
        } else {
            EXPECT_TRUE(failure_text(answer.error()).starts_with(c.failure_starts)) << failure_text(answer.error());
        }
    }
}

TEST_F(TodoOperations, DoneAndReopenPreferTheMatchingState) {
    // "milk" matches an open and a completed to-do: each action picks the one it can change.
    ASSERT_TRUE(set_todo_done(app_, "milk", true));
    ASSERT_TRUE(set_todo_done(app_, "milk", false));
    // The handler only answers and changes no row, so the second call sees the same two to-dos as
    // the first: completing takes the open kMilk, reopening the completed kCrates.
    EXPECT_EQ(calls(app_), (std::vector<json>{{{"action", "complete"}, {"id", kMilk}}, {{"action", "reopen"}, {"id", kCrates}}}));
}

TEST_F(TodoOperations, EditSendsTextThenDueThenPriorityAndClears) {
    EditTodoRequest request{"buy milk", "Oat milk", "2026-12-01", "low"};
    std::vector<std::string> seen;
    // The callback runs once per accepted change, so `seen` records the order in which the answers
    // came back.
    auto edited = edit_todo(app_, request, [&](const json& answer) { seen.push_back(answer["result"]); });
    ASSERT_TRUE(edited) << failure_text(edited.error());
    EXPECT_EQ(edited->id, kMilk);
    EXPECT_EQ(edited->applied.size(), 3u);
    EXPECT_EQ(seen, (std::vector<std::string>{"did update_text", "did set_due_date", "did set_priority"}));

    // Only the phrase is given; the two flags alone count as a change, and no callback is needed.
    EditTodoRequest clear{"buy milk"};
    clear.clear_due = true;
    clear.clear_priority = true;
    ASSERT_TRUE(edit_todo(app_, clear));
    auto sent = calls(app_);
    // Three calls from the first edit and two from the clearing one, as both went through app_. It
    // must be an ASSERT, since the indexing below would run past the end of a shorter list.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], (json{{"action", "update_text"}, {"id", kMilk}, {"text", "Oat milk"}}));
    EXPECT_EQ(sent[1], (json{{"action", "set_due_date"}, {"id", kMilk}, {"due_date", "2026-12-01"}}));
    EXPECT_EQ(sent[2], (json{{"action", "set_priority"}, {"id", kMilk}, {"priority", 3}}));
    // A clear sends the action with no value, which removes it.
    EXPECT_EQ(sent[3], (json{{"action", "set_due_date"}, {"id", kMilk}}));
    EXPECT_EQ(sent[4], (json{{"action", "set_priority"}, {"id", kMilk}}));
}

TEST_F(TodoOperations, EditRefusesBeforeLookingUpAndStopsAtTheFirstFailure) {
    struct Case {
        EditTodoRequest request;
        std::optional<TodoRefusal> refusal{};
        std::string failure_starts{};
    };
    // "zzz" matches no to-do, so a row that reports anything other than "no to-do found" shows
    // that its rule ran before the lookup. Only the last row, whose change is valid, gets as far
    // as searching.
    const std::vector<Case> cases = {
        {{"zzz"}, TodoRefusal::NothingToChange},
        {{"zzz", "  "}, TodoRefusal::BlankNewText},
        {{"zzz", std::nullopt, "someday"}, std::nullopt, "could not understand due date"},
        {{"zzz", std::nullopt, std::nullopt, "4"}, std::nullopt, "priority must be"},
        {{"zzz", "x"}, std::nullopt, "no to-do found matching \"zzz\""},
    };
    for (const auto& c : cases) {
        RecordingApp app;
        auto edited = edit_todo(app, c.request);
        ASSERT_FALSE(edited);
        EXPECT_TRUE(app.sent.empty());
        if (c.refusal) EXPECT_EQ(std::get<TodoRefusal>(edited.error()), *c.refusal);
        else EXPECT_TRUE(failure_text(edited.error()).starts_with(c.failure_starts)) << failure_text(edited.error());
    }

    // Fails the due date alone and accepts the rest. The return type is spelled out because the
    // two return statements have different types, which a lambda can't deduce.
    RecordingApp refusing([](const json& request) -> std::expected<json, ClientError> {
        if (request["params"]["arguments"]["action"] == "set_due_date")
            return std::unexpected(ClientError{ClientError::App{"date refused"}});
        return json{{"result", "ok"}};
    });
    auto edited = edit_todo(refusing, EditTodoRequest{"buy milk", "x", "today", "high"});
    ASSERT_FALSE(edited);
    // The app's own message reaches the caller unchanged.
    EXPECT_EQ(failure_text(edited.error()), "date refused");
    EXPECT_EQ(refusing.sent.size(), 2u);  // the text went through; the priority was never sent
}

TEST_F(TodoOperations, PromptChangesSendTheirAction) {
    ASSERT_TRUE(change_todo_prompt(app_, "buy milk", SetPrompt{" Check the fridge "}));
    ASSERT_TRUE(change_todo_prompt(app_, "buy milk", SetPrompt{""}));
    ASSERT_TRUE(change_todo_prompt(app_, "buy milk", ClearPrompt{}));
    ASSERT_TRUE(change_todo_prompt(app_, "buy milk", GeneratePrompt{}));
    // Setting an empty prompt stays a "set_prompt" with "", distinct from "clear_prompt", which
    // carries no value. The spaces around the first prompt are sent as typed.
    EXPECT_EQ(calls(app_), (std::vector<json>{
                               {{"action", "set_prompt"}, {"id", kMilk}, {"prompt", " Check the fridge "}},
                               {{"action", "set_prompt"}, {"id", kMilk}, {"prompt", ""}},
                               {{"action", "clear_prompt"}, {"id", kMilk}},
                               {{"action", "generate_prompt"}, {"id", kMilk}},
                           }));
}

TEST_F(TodoOperations, DeleteAsksBeforeSending) {
    // Saying no is a success, not an error: the result still names the to-do that was found, but
    // its answer is empty.
    auto kept = delete_todo(app_, "buy milk", [](const Todo&) -> ActionResult<bool> { return false; });
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->todo.id, kMilk);
    EXPECT_FALSE(kept->answer);
    EXPECT_TRUE(app_.sent.empty());

    auto deleted = delete_todo(app_, "buy milk", [](const Todo&) -> ActionResult<bool> { return true; });
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->answer, (json{{"result", "did delete"}}));
    EXPECT_EQ(calls(app_), std::vector<json>{(json{{"action", "delete"}, {"id", kMilk}})});
}

TEST_F(TodoOperations, RunNoticeComesOnlyOnceTheAppIsReached) {
    // The callback writes into the app's own event list, so the notice and the app's steps share
    // one order that can be compared.
    auto ran = run_todo(app_, "buy milk", true, [&](const Todo& t) { app_.events.push_back("started " + t.text); });
    ASSERT_TRUE(ran);
    EXPECT_EQ(app_.events, (std::vector<std::string>{"connected", "started Buy milk", "sent run_todo"}));
    // Read straight from the request, because run_todo is a command of its own with the id
    // directly in "params"; calls() expects "invoke_tool".
    EXPECT_EQ(app_.sent.at(0)["params"], (json{{"id", kMilk}, {"mark_done", true}}));
    EXPECT_EQ(app_.deadlines.at(0), RunTodoParams::deadline_secs);

    RecordingApp away;
    away.reachable = false;
    bool started = false;
    auto failed = run_todo(away, "buy milk", false, [&](const Todo&) { started = true; });
    ASSERT_FALSE(failed);
    EXPECT_FALSE(started);
}

TEST_F(TodoOperations, PromptReadIsTrimmedAndBlankMeansNone) {
    auto db = Db::open_readwrite(dir_ / "orvane.db");
    ASSERT_TRUE(db);
    // One exec runs two updates. The first prompt starts with a no-break space (U+00A0) and ends
    // with a newline, so trimming has to cover more than ASCII blanks; the second has only a
    // space, a tab and a space.
    ASSERT_TRUE(db->exec("UPDATE todos SET prompt = '\u00a0 Check the fridge \n' WHERE id = '" + kMilk +
                         "'; UPDATE todos SET prompt = ' \t ' WHERE text = 'Call the bank';"));
    auto milk = read_todo_prompt("buy milk");
    ASSERT_TRUE(milk);
    EXPECT_EQ(milk->prompt, "Check the fridge");
    auto bank = read_todo_prompt("bank");
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->prompt, std::nullopt);
}

}  // namespace
}  // namespace orvane
