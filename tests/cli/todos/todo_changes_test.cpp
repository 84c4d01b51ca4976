// The to-do changes from the command line, against a scripted app: what each command sends,
// what is refused before anything is sent, the order of an edit's calls and the stop at the
// first failure, the delete confirmation, and the run request.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "dates.h"
#include "db.h"
#include "support/data_dir_test.h"
#include "support/fake_app.h"
#include "support/run_in_memory.h"
#include "support/todo_rows.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::testing::FakeApp;

using orvane::testing::kCrates;
using orvane::testing::kMilk;
using orvane::testing::kTodoSchema;

// The status starts at -1, which none of the tests expects, so a result that was not filled in
// cannot pass for a success.
struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs `orvane args...` in memory; no stream is a terminal.
Ran run_cli(const std::vector<std::string>& args) {
    // Goes through the whole command line, parser included, unlike a direct call of a to-do
    // function. That is why parser refusals can be tested here too.
    auto r = orvane::testing::run_orvane(args);
    return {r.status, r.out, r.err};
}

// A data directory with a small to-do table, set as ORVANE_DATA_DIR, and a scripted app on
// its socket that answers each tool call with a sentence naming the action.
class TodoChanges : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone. Without this check
        // the database would be seeded although the directory may not be ready.
        if (HasFatalFailure()) return;
        // The commands turn words such as "milk" into ids by looking in this table, so it must be
        // filled before a command runs.
        seed_database(kTodoSchema);
    }
    void TearDown() override {
        // The app goes first, because its socket lies in the directory that the base class set up.
        app_.reset();
        DataDirTest::TearDown();
    }

    // Starts the app; `reply` defaults to an answer whose result names the action.
    void start_app(FakeApp::Reply reply = {}) {
        // An empty function object tests as false, which is how a test asks for the standard
        // answer.
        if (!reply)
            reply = [](const json& request) {
                // Expects a tool call with "arguments" in its params. A run request has none, so
                // the run tests bring their own reply.
                const json& args = request["params"]["arguments"];
                // The extra "n" tells the two output modes apart: plain output leaves it out,
                // while --json prints it.
                return FakeApp::ok({{"result", "did " + args.value("action", "?")}, {"n", 1}});
            };
        app_ = std::make_unique<FakeApp>(dir_ / "cli.sock", std::move(reply));
    }
    // Returns a copy, and an empty list when no app was started, so a test may call it in either
    // case.
    std::vector<json> requests() const { return app_ ? app_->requests() : std::vector<json>{}; }

    // Null until start_app runs. Tests that leave it null have nothing listening on the socket.
    std::unique_ptr<FakeApp> app_;
};

// ---- what each change sends ----------------------------------------------------------------

TEST_F(TodoChanges, EachChangeSendsOneManageTodosCall) {
    start_app();
    // Asked for at run time, since a date written into the table would match "Today" on one day
    // only.
    const std::string today = local_today();
    // A full command line and the exact "arguments" object it must lead to.
    struct Case {
        std::vector<std::string> args;
        json arguments;
    };
    // Words are joined with one space and the ends are trimmed, so "Buy", " oat " and "milk "
    // become "Buy  oat  milk" with the inner double spaces kept. Priorities become numbers: High
    // is 1, med is 2 and " l " is 3. Clearing a due date or a priority sends the same action as
    // setting it, but without the value. A prompt keeps its outer spaces.
    const std::vector<Case> cases = {
        {{"todos", "add", "Buy", " oat ", "milk "}, {{"action", "add"}, {"text", "Buy  oat  milk"}}},
        {{"todos", "add", "Call", "the", "bank", "--due", "2026-08-01", "--priority", "High"},
         {{"action", "add"}, {"text", "Call the bank"}, {"due_date", "2026-08-01"}, {"priority", 1}}},
        {{"todos", "add", "Water plants", "--due", "Today"}, {{"action", "add"}, {"text", "Water plants"}, {"due_date", today}}},
        {{"todos", "add", "Plan", "--priority", " l "}, {{"action", "add"}, {"text", "Plan"}, {"priority", 3}}},
        {{"todos", "done", "milk"}, {{"action", "complete"}, {"id", kMilk}}},
        // "milk" matches an open and a completed to-do: reopen wants the completed one.
        {{"todos", "reopen", "milk"}, {{"action", "reopen"}, {"id", kCrates}}},
        {{"todos", "edit", "milk", "--text", "Buy oat milk"}, {{"action", "update_text"}, {"id", kMilk}, {"text", "Buy oat milk"}}},
        {{"todos", "edit", "milk", "--due", "2026-09-30"}, {{"action", "set_due_date"}, {"id", kMilk}, {"due_date", "2026-09-30"}}},
        {{"todos", "edit", "milk", "--clear-due"}, {{"action", "set_due_date"}, {"id", kMilk}}},
        {{"todos", "edit", "milk", "--priority", "med"}, {{"action", "set_priority"}, {"id", kMilk}, {"priority", 2}}},
        {{"todos", "edit", "milk", "--clear-priority"}, {{"action", "set_priority"}, {"id", kMilk}}},
        {{"todos", "prompt", "milk", "--set", " Check the fridge "},
         {{"action", "set_prompt"}, {"id", kMilk}, {"prompt", " Check the fridge "}}},
        {{"todos", "prompt", "milk", "--clear"}, {{"action", "clear_prompt"}, {"id", kMilk}}},
        {{"todos", "prompt", "milk", "--generate"}, {{"action", "generate_prompt"}, {"id", kMilk}}},
        {{"todos", "delete", "milk", "--force"}, {{"action", "delete"}, {"id", kMilk}}},
        {{"todos", "delete", kMilk.substr(0, 8), "--force"}, {{"action", "delete"}, {"id", kMilk}}},
    };
    // The app runs through the whole table, so the count of earlier requests is carried along to
    // show that each command adds exactly one.
    std::size_t seen = 0;
    for (const auto& c : cases) {
        std::string line;
        // Joins the arguments into a label, so a failing row can be recognised in the output.
        for (const auto& a : c.args) line += a + " ";
        Ran r = run_cli(c.args);
        EXPECT_EQ(r.status, 0) << line << r.err;
        EXPECT_EQ(r.out, "did " + c.arguments["action"].get<std::string>() + "\n") << line;
        EXPECT_EQ(r.err, "") << line;
        auto sent = requests();
        ASSERT_EQ(sent.size(), seen + 1) << line;
        seen = sent.size();
        EXPECT_EQ(sent.back()["cmd"], "invoke_tool") << line;
        // Compares the whole params object, so a leftover key, such as a due_date after
        // --clear-due, would fail.
        EXPECT_EQ(sent.back()["params"], (json{{"name", "manage_todos"}, {"arguments", c.arguments}})) << line;
    }
}

TEST_F(TodoChanges, JsonPrintsTheWholeAnswerAndTheGroupSwitchCounts) {
    start_app();
    // The switch is accepted after the subcommand and also before it, on the group, with the same
    // effect.
    for (const auto& args : {std::vector<std::string>{"todos", "done", "milk", "--json"},
                             std::vector<std::string>{"todos", "--json", "done", "milk"}}) {
        Ran r = run_cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // Parsed before comparing, so spacing and key order do not matter. The "n" shows that the
        // whole answer was printed.
        EXPECT_EQ(json::parse(r.out), (json{{"n", 1}, {"result", "did complete"}}));
        EXPECT_EQ(r.out.back(), '\n');
    }
}

TEST_F(TodoChanges, AnAnswerWithoutResultTextPrintsAnEmptyLine) {
    // Three kinds of odd answer, one for each command below: a "result" that is a number, an array
    // instead of an object, and null.
    start_app([](const json& request) {
        std::string action = request["params"]["arguments"].value("action", "");
        if (action == "complete") return FakeApp::ok({{"result", 5}});
        if (action == "reopen") return FakeApp::ok(json::array({1, 2}));
        return FakeApp::ok(nullptr);
    });
    for (const auto& args : {std::vector<std::string>{"todos", "done", "milk"},
                             std::vector<std::string>{"todos", "reopen", "milk"},
                             std::vector<std::string>{"todos", "add", "x"}}) {
        Ran r = run_cli(args);
        // The app accepted the change, so a strange answer does not turn it into a failure.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "\n");
    }
}

// ---- refused before anything is sent -------------------------------------------------------

TEST_F(TodoChanges, BadInputIsRefusedBeforeAnyLookupOrRequest) {
    // The app is running, so a refusal cannot be blamed on its absence, and a request sent by
    // mistake would be recorded.
    start_app();
    // The list of forms that ends each due date error, kept in one place because two rows need it.
    const std::string forms = "2026-07-15, today, tomorrow, +3d, in 3 days, monday (or next monday)";
    struct Case {
        std::vector<std::string> args;
        int status;
        // With status 0 this is the whole stderr as well, which is then empty.
        std::string err;  // the whole stderr for status 1; a piece of it for the parser's own refusals
    };
    // The rows sit at the edges of the rules: +36501d is one day above the cap of 36500, and
    // priority 4 is one above the last number. "Urgent" comes back in lower case in its message,
    // as the value is lowered before it is reported. An --edit-style row with no option fails
    // although "milk" exists.
    const std::vector<Case> cases = {
        {{"todos", "add", "   "}, 1, "Error: pass the to-do text, e.g. `orvane todos add \"Buy milk\"`\n"},
        // The due date fails first, though the priority is bad too.
        {{"todos", "add", "Call", "the", "bank", "--due", "fri", "--priority", "urgent"},
         1, "Error: could not understand due date \"fri\" — accepted forms: " + forms + "\n"},
        {{"todos", "add", "x", "--priority", "Urgent"},
         1, "Error: priority must be high, medium, or low (or 1, 2, 3), got \"urgent\"\n"},
        {{"todos", "add", "x", "--due", "+36501d"},
         1, "Error: due date \"+36501d\" is too far out — relative offsets are capped at 36500 days\n"},
        {{"todos", "edit", "milk"},
         1, "Error: nothing to change — pass at least one of --text, --due, --clear-due, --priority, --clear-priority\n"},
        {{"todos", "edit", "milk", "--text", " \t "}, 1, "Error: the new to-do text is empty — pass some text with --text\n"},
        // Parsed before the lookup: the to-do "zzz" does not exist, yet the date is what fails.
        {{"todos", "edit", "zzz", "--due", "someday"},
         1, "Error: could not understand due date \"someday\" — accepted forms: " + forms + "\n"},
        {{"todos", "edit", "zzz", "--priority", "4"},
         1, "Error: priority must be high, medium, or low (or 1, 2, 3), got \"4\"\n"},
        {{"todos", "done", "zzz"},
         1, "Error: no to-do found matching \"zzz\" (tried id, then text, then id prefix)\nRun `orvane todos list "
            "--all` to see what exists.\n"},
        {{"todos", "reopen", "bank"},  // a single match is taken whatever its state
         0, ""},
        {{"todos", "edit", "milk", "--due", "today", "--clear-due"}, 2, "--clear-due"},
        {{"todos", "edit", "milk", "--priority", "high", "--clear-priority"}, 2, "--clear-priority"},
        // One prompt change at a time: any two are refused, and nothing is sent.
        {{"todos", "prompt", "milk", "--generate", "--set", "x"}, 2, "excludes"},
        {{"todos", "prompt", "milk", "--clear", "--set", "x"}, 2, "excludes"},
        {{"todos", "prompt", "milk", "--clear", "--generate"}, 2, "excludes"},
        {{"todos", "add"}, 2, "TEXT"},
        {{"todos", "run"}, 2, "TODO"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        // Taken anew for each row, because the "reopen bank" row succeeds and leaves a request
        // behind.
        std::size_t before = requests().size();
        Ran r = run_cli(c.args);
        EXPECT_EQ(r.status, c.status) << line << r.err;
        // Status 2 marks a refusal by the argument parser, whose full text is not pinned down; a
        // telling piece of it is enough.
        if (c.status == 2) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << line << r.err;
        } else {
            EXPECT_EQ(r.err, c.err) << line;
        }
        // Skips the row that succeeds, which does send a request and does print a result.
        if (c.status != 0) {
            EXPECT_EQ(requests().size(), before) << line;
            EXPECT_EQ(r.out, "") << line;
        }
    }
}

TEST_F(TodoChanges, JsonRefusalAlsoPrintsTheErrorObject) {
    // No app is started: the date is rejected before one is needed, so the error is about the date
    // and not about a missing app.
    Ran r = run_cli({"todos", "add", "x", "--due", "fri", "--json"});
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 can match at the very start only, so a result of 0 means that the
    // message begins with this text.
    EXPECT_EQ(json::parse(r.out)["error"].get<std::string>().rfind("could not understand due date \"fri\"", 0), 0u);
}

// ---- edit: the order of the calls and the first failure ------------------------------------

TEST_F(TodoChanges, EditSendsTextThenDueThenPriority) {
    start_app();
    // The options are given in the opposite order, so the order of the calls below has to come
    // from the command itself.
    Ran r = run_cli({"todos", "edit", "milk", "--priority", "low", "--due", "2026-10-01", "--text", "Buy oat milk"});
    ASSERT_EQ(r.status, 0) << r.err;
    // One line per call, in the order the calls were made.
    EXPECT_EQ(r.out, "did update_text\ndid set_due_date\ndid set_priority\n");
    auto sent = requests();
    // Three options make three separate requests, not one combined change.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]["params"]["arguments"], (json{{"action", "update_text"}, {"id", kMilk}, {"text", "Buy oat milk"}}));
    EXPECT_EQ(sent[1]["params"]["arguments"], (json{{"action", "set_due_date"}, {"id", kMilk}, {"due_date", "2026-10-01"}}));
    EXPECT_EQ(sent[2]["params"]["arguments"], (json{{"action", "set_priority"}, {"id", kMilk}, {"priority", 3}}));

    // Clearing a due date takes the same place in the order as setting one, ahead of the priority.
    r = run_cli({"todos", "edit", "milk", "--clear-due", "--priority", "1", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With --json the answers are gathered into one object instead of being printed one by one:
    // "applied" lists them in call order and "id" names the to-do. The text is compared as it
    // stands, so the two-space indent and the sorted keys are part of the check.
    EXPECT_EQ(r.out, "{\n  \"applied\": [\n    {\n      \"n\": 1,\n      \"result\": \"did set_due_date\"\n    },\n"
                     "    {\n      \"n\": 1,\n      \"result\": \"did set_priority\"\n    }\n  ],\n  \"id\": \"" +
                         kMilk + "\"\n}\n");
}

TEST_F(TodoChanges, EditStopsAtTheFirstFailure) {
    // Fails the middle one of three calls, so the test sees both what came before it and what must
    // not come after.
    start_app([](const json& request) {
        std::string action = request["params"]["arguments"].value("action", "");
        if (action == "set_due_date") return FakeApp::refuse("the due date could not be saved");
        return FakeApp::ok({{"result", "did " + action}});
    });
    Ran r = run_cli({"todos", "edit", "milk", "--text", "Oat milk", "--due", "tomorrow", "--priority", "high"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "did update_text\n");  // the first change stays applied and was reported
    EXPECT_EQ(r.err, "Error: the due date could not be saved\n");
    auto sent = requests();
    // The text and the due date were sent; the priority was not, as the edit ended at the refusal.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["params"]["arguments"]["action"], "set_due_date");

    r = run_cli({"todos", "edit", "milk", "--text", "Oat milk", "--due", "tomorrow", "--json"});
    EXPECT_EQ(r.status, 1);
    // With --json a failure prints the error object alone. The text change that went through
    // before it is not listed.
    EXPECT_EQ(r.out, "{\"error\":\"the due date could not be saved\"}\n");
}

// ---- delete: the confirmation --------------------------------------------------------------

TEST_F(TodoChanges, DeleteWithoutATerminalIsRefusedAndSendsNothing) {
    // The app is there and would accept the delete, so the refusal is the command's own decision.
    start_app();
    Ran r = run_cli({"todos", "delete", "milk"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The user typed "milk", but the message quotes the full text from the table, so the lookup
    // comes before the confirmation.
    EXPECT_EQ(r.err, "Error: deleting \"Buy milk\" needs confirmation — rerun with --force\n");
    r = run_cli({"todos", "delete", "milk", "--json"});
    EXPECT_EQ(r.status, 1);
    // The same message as an error object; the quotes around the to-do text are escaped for JSON.
    EXPECT_EQ(r.out, "{\"error\":\"deleting \\\"Buy milk\\\" needs confirmation — rerun with --force\"}\n");
    // Stronger than an empty request list: the command did not even connect.
    EXPECT_EQ(app_->connections(), 0);
}

// ---- run -----------------------------------------------------------------------------------

TEST_F(TodoChanges, RunSendsTheRunRequestAndPrintsTheText) {
    start_app([](const json& request) {
        // Echoes the flag back as "completed", so one reply serves the runs with and without
        // --done.
        bool done = request["params"].value("mark_done", false);
        return FakeApp::ok({{"text", "Called the bank."}, {"completed", done}});
    });
    Ran r = run_cli({"todos", "run", "bank", "--done"});
    ASSERT_EQ(r.status, 0) << r.err;
    // stderr is no terminal here, so there is no running notice.
    EXPECT_EQ(r.err, "");
    // The notice is set off by a blank line. Its title comes from the local lookup of "bank", as
    // the answer contains no title.
    EXPECT_EQ(r.out, "Called the bank.\n\n\"Call the bank\" is marked done.\n");
    auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["cmd"], "run_todo");
    // The app receives the full id, not the word that was typed.
    EXPECT_EQ(sent[0]["params"], (json{{"id", "33333333-0000-4000-8000-000000000003"}, {"mark_done", true}}));

    r = run_cli({"todos", "run", "bank"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Called the bank.\n");
    // Without --done the flag is still sent, as an explicit false.
    EXPECT_EQ(requests().back()["params"]["mark_done"], false);

    r = run_cli({"todos", "run", "bank", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole answer is printed, without the notice about being done.
    EXPECT_EQ(json::parse(r.out), (json{{"completed", false}, {"text", "Called the bank."}}));
}

TEST_F(TodoChanges, ARunThatEndedFailedExitsOneAndPrintsAsUsual) {
    // The request itself succeeds; the failure is told inside the answer by "status". Hence the
    // exit code is 1 while the text goes to stdout and stderr stays empty.
    start_app([](const json&) { return FakeApp::ok({{"text", "Could not reach the bank."}, {"status", "failed"}}); });
    Ran r = run_cli({"todos", "run", "bank"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Could not reach the bank.\n");
    EXPECT_EQ(r.err, "");
    r = run_cli({"todos", "run", "bank", "--json"});
    EXPECT_EQ(r.status, 1);
    // The status can be read from the JSON as well, so a script need not rely on the exit code
    // alone.
    EXPECT_EQ(json::parse(r.out)["status"], "failed");
    EXPECT_EQ(r.err, "");
}

TEST_F(TodoChanges, RunToleratesAnAnswerWithoutText) {
    // Both members have the wrong type: the text is a number and "completed" is a string. Neither
    // may end the command with an error.
    start_app([](const json&) { return FakeApp::ok({{"text", 3}, {"completed", "yes"}}); });
    Ran r = run_cli({"todos", "run", "bank", "--done"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\n");  // no text, and "completed" is not the value true
}

TEST_F(TodoChanges, AppNotRunning) {
    // No app was started. The delete carries --force because it would otherwise end at the
    // confirmation, before it tried to connect. "bank" and "milk" are in the seeded table, so the
    // lookups succeed and the missing app is what fails.
    for (const auto& args : {std::vector<std::string>{"todos", "add", "x"},
                             std::vector<std::string>{"todos", "run", "bank"},
                             std::vector<std::string>{"todos", "delete", "milk", "--force"}}) {
        Ran r = run_cli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Error: The Orvane app must be running for this command. Open Orvane and try again.\n");
    }
}

// ---- the help listing ----------------------------------------------------------------------

TEST_F(TodoChanges, HelpListsTheSubcommandsInOrder) {
    Ran r = run_cli({"todos", "--help"});
    ASSERT_EQ(r.status, 0);
    // The position moves forward only, so a name listed too early is not found any more and the
    // order is checked along with the presence.
    std::size_t at = 0;
    for (const char* name : {"list", "today", "overdue", "show", "add", "done", "reopen", "edit", "prompt", "run",
                             "delete"}) {
        // The newline, the two spaces and the space after the name tie the match to the start of a
        // listing row, so a word such as "done" inside a description does not count.
        std::size_t found = r.out.find(std::string("\n  ") + name + " ", at);
        ASSERT_NE(found, std::string::npos) << name << "\n" << r.out;
        // One past the match, so the next search starts behind this row's newline.
        at = found + 1;
    }
}

}  // namespace
}  // namespace orvane
