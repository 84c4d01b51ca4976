// `orvane flows` run in-process against a scripted app: the request each verb sends, what it
// prints for the app's answers (odd ones included), and the refusals that send nothing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli.h"
#include "client.h"
#include "support/fake_app.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/run_in_memory.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakeApp;

// The status starts at -1, which none of the tests expects, so an Outcome that was never filled in
// cannot pass for a success.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// The leading :: is needed: inside namespace orvane a plain testing means orvane::testing, where
// FakeApp and the other helpers are, and not gtest's.
class FlowCommands : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.path();
        // The command looks for the app in this directory, the one where the tests put the fake
        // app's cli.sock.
        env_.set("ORVANE_DATA_DIR", dir_.string());
        // The flow requests carry a time zone even when none is typed; this fixes it to the
        // Europe/Berlin that the cases expect.
        env_.set("TZ", "Europe/Berlin");
    }

    // Runs `orvane args...` in memory; standard input is no terminal, so a confirmation
    // never finds one.
    Outcome orvane(const std::vector<std::string>& args) {
        auto r = ::orvane::testing::run_orvane(args);
        return {r.status, r.out, r.err};
    }

    // An app that answers every request with `data`.
    std::unique_ptr<FakeApp> app_answering(json data) {
        // The answer is captured by value, because the handler lives on in the app after this
        // function has returned. The app listens for as long as the caller holds the pointer.
        return std::make_unique<FakeApp>(dir_ / "cli.sock", [data](const json&) { return FakeApp::ok(data); });
    }

    // Declared first and so destroyed last, after the path and the settings that refer to it.
    testing::TempDir temp_{"orvane-fc"};
    fs::path dir_;
    testing::ScopedEnv env_;
};

TEST_F(FlowCommands, EachVerbSendsItsRequest) {
    // The params are written as JSON text and compared as parsed values, so spacing and the order
    // of keys do not matter, while a missing or an extra key does.
    struct Case {
        std::vector<std::string> args;
        std::string cmd;
        std::string params;
    };
    // Names and checks go out as typed, spaces included: " Morning " stays as it is. A schedule is
    // worked out first, so " every weekday at 8am " is sent as 0 8 * * 1-5 and a blank one as
    // null. Options left out differ by verb: `trace` sends run as null and `set-input` sends hint
    // as null, but `run` leaves out input, and `connect` leaves out check, on_fail and max_loops.
    const std::vector<Case> cases = {
        {{"list"}, "flows_list", "{}"},
        {{"show", " Morning "}, "flows_show", R"({"flow":" Morning "})"},
        {{"create", "--name", "N", "--schedule", "0 8 * * 1-5", "--timezone", "UTC"}, "flows_create",
         R"({"name":"N","schedule":"0 8 * * 1-5","timezone":"UTC"})"},
        {{"create", "--name", "N", "--schedule", " every weekday at 8am "}, "flows_create",
         R"({"name":"N","schedule":"0 8 * * 1-5","timezone":"Europe/Berlin"})"},
        {{"create", "--name", "N", "--schedule", "   "}, "flows_create",
         R"({"name":"N","schedule":null,"timezone":"Europe/Berlin"})"},
        {{"delete", "F", "--force"}, "flows_delete", R"({"flow":"F"})"},
        {{"rename", "F", "New name"}, "flows_rename", R"({"flow":"F","name":"New name"})"},
        {{"add-step", "F", "Brief"}, "flows_add_step", R"({"flow":"F","routine":"Brief"})"},
        {{"remove-step", "F", "Brief"}, "flows_remove_step", R"({"flow":"F","step":"Brief"})"},
        {{"connect", "F", "a", "b"}, "flows_connect", R"({"flow":"F","from":"a","to":"b"})"},
        {{"connect", "F", "a", "b", "--check", " says yes ", "--on-fail", "retry", "--max-loops", "3"}, "flows_connect",
         R"({"flow":"F","from":"a","to":"b","check":" says yes ","on_fail":"retry","max_loops":3})"},
        // The "needs" remarks are advice: what was given goes as given.
        {{"connect", "F", "a", "b", "--on-fail", "halt", "--max-loops", "0"}, "flows_connect",
         R"({"flow":"F","from":"a","to":"b","on_fail":"halt","max_loops":0})"},
        {{"disconnect", "F", "a", "b"}, "flows_disconnect", R"({"flow":"F","from":"a","to":"b"})"},
        {{"set-input", "F", "--ask", "on", "--hint", "e.g. x"}, "flows_set_input",
         R"({"flow":"F","ask":true,"hint":"e.g. x"})"},
        {{"set-input", "F", "--ask", "off"}, "flows_set_input", R"({"flow":"F","ask":false,"hint":null})"},
        {{"run", "F", "--input", "Focus"}, "flows_run", R"({"flow":"F","input":"Focus"})"},
        {{"run", "F"}, "flows_run", R"({"flow":"F"})"},
        {{"trace", "F"}, "flows_trace", R"({"flow":"F","run":null})"},
        {{"trace", "F", "--run", "ab12"}, "flows_trace", R"({"flow":"F","run":"ab12"})"},
    };
    for (const auto& c : cases) {
        // A new app for each case, so that the counts below are those of one command.
        auto app = app_answering(json::object());
        std::vector<std::string> args{"flows"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome o = orvane(args);
        EXPECT_EQ(o.status, 0) << c.args[0] << ": " << o.err;
        auto sent = app->requests();
        // An ASSERT, because the next lines read sent[0].
        ASSERT_EQ(sent.size(), 1u) << c.args[0];
        EXPECT_EQ(sent[0].value("cmd", ""), c.cmd);
        EXPECT_EQ(sent[0]["params"], json::parse(c.params)) << c.args[0];
        // One command makes one connection: it does not first try whether the app is there and
        // then connect again.
        EXPECT_EQ(app->connections(), 1) << c.args[0];
    }
}

TEST_F(FlowCommands, TextForEachAnswer) {
    // The answer is the JSON data the app returns, and out is all of standard output, compared to
    // the letter.
    struct Case {
        std::vector<std::string> args;
        std::string answer;
        std::string out;
    };
    // Printed by `create` when no schedule was typed.
    const std::string runs_only = "It runs only when you run it — give it a schedule with --schedule.\n";
    // A field that is missing or of the wrong type is printed as "?", as with the flow_name 7 or
    // the node that is a string. `run` falls back to the name typed instead. For `create` it is
    // the typed option that decides between the Scheduled line and the advice to add one: the
    // answer [] has no cron expression, yet "Scheduled: " is printed, with nothing after it. The
    // check " says yes " is sent with its spaces but shown without them.
    const std::vector<Case> cases = {
        {{"list"}, R"({"flows":[]})", "No flows yet. Create one with `orvane flows create --name \"My flow\"`.\n"},
        {{"list"}, "null", "No flows yet. Create one with `orvane flows create --name \"My flow\"`.\n"},
        {{"create", "--name", "N", "--schedule", "every weekday at 8am"},
         R"({"name":"Daily","id":"f1","cron_expr":"0 8 * * 1-5"})",
         "Created \"Daily\" (id: f1)\nScheduled: Weekdays at 8:00 AM\n"
         "Add its first step with: orvane flows add-step \"Daily\" \"<routine>\"\n"},
        {{"create", "--name", "N"}, R"({"name":"N","id":"f2"})",
         "Created \"N\" (id: f2)\n" + runs_only + "Add its first step with: orvane flows add-step \"N\" \"<routine>\"\n"},
        {{"create", "--name", "N", "--schedule", "0 9 * * *"}, "[]",
         "Created \"?\" (id: ?)\nScheduled: \nAdd its first step with: orvane flows add-step \"?\" \"<routine>\"\n"},
        {{"delete", "F", "--force"}, R"({"name":"Pipeline","deleted":"f1"})", "Deleted \"Pipeline\" (id: f1)\n"},
        {{"rename", "F", "B"}, R"({"name":"B","id":"f1"})", "Renamed to \"B\" (id: f1)\n"},
        {{"add-step", "F", "R"}, R"({"routine_name":"Brief","flow_name":"Pipeline","node":{"id":"n1"}})",
         "Added \"Brief\" to \"Pipeline\" (step id: n1)\n"},
        {{"add-step", "F", "R"}, R"({"node":"n1","flow_name":7})", "Added \"?\" to \"?\" (step id: ?)\n"},
        {{"remove-step", "F", "S"}, R"({"step_name":"Brief","flow_name":"Pipeline"})",
         "Removed \"Brief\" from \"Pipeline\"\n"},
        {{"connect", "F", "ab", "cd"}, R"({"flow_name":"Pipeline","edge":{"condition_text":" says yes "}})",
         "Connected \"ab\" → \"cd\" in \"Pipeline\"\n  check: says yes\n"},
        {{"connect", "F", "ab", "cd"}, R"({"flow_name":"Pipeline","edge":{"condition_text":null}})",
         "Connected \"ab\" → \"cd\" in \"Pipeline\"\n"},
        {{"disconnect", "F", "ab", "cd"}, R"({"flow_name":"Pipeline"})", "Disconnected \"ab\" → \"cd\" in \"Pipeline\"\n"},
        {{"set-input", "F", "--ask", "on"}, R"({"name":"Digest","input_hint":"e.g. vector search"})",
         "\"Digest\" now asks before it runs: \"e.g. vector search\"\n"},
        {{"set-input", "F", "--ask", "on"}, R"({"name":"Digest","input_hint":""})",
         "\"Digest\" now asks what to work on before it runs.\n"},
        {{"set-input", "F", "--ask", "off"}, R"({"name":"Digest","input_hint":"kept"})",
         "\"Digest\" no longer asks before it runs.\n"},
        {{"run", "typed"}, R"({"flow_name":"Pipeline","run_id":"r1"})",
         "Started \"Pipeline\" (run: r1)\nFollow it with: orvane flows trace \"Pipeline\"\n"},
        {{"run", "typed"}, "{}", "Started \"typed\" (run: ?)\nFollow it with: orvane flows trace \"typed\"\n"},
        // --json prints the answer's named member, or null without it.
        {{"list", "--json"}, R"({"flows":[1],"other":true})", "[\n  1\n]\n"},
        {{"list", "--json"}, "{}", "null\n"},
        {{"trace", "F", "--json"}, R"({"trace":{"run":{}},"other":1})", "{\n  \"run\": {}\n}\n"},
        {{"trace", "F", "--json"}, "7", "null\n"},
        {{"show", "F", "--json"}, R"({"name":"x"})", "{\n  \"name\": \"x\"\n}\n"},
        {{"run", "F", "--json"}, R"({"run_id":"r"})", "{\n  \"run_id\": \"r\"\n}\n"},
    };
    for (const auto& c : cases) {
        // The answers include null, a list and a bare number, so the commands cannot take for
        // granted that they get an object.
        auto app = app_answering(json::parse(c.answer));
        std::vector<std::string> args{"flows"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome o = orvane(args);
        // The app accepted the request, so even an answer of an odd shape ends with 0.
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, c.out) << c.args[0] << " " << c.answer;
    }
}

// A run the app reports as failed is printed as any other and exits 1, so a script stops there.
TEST_F(FlowCommands, ARunThatEndedFailedExitsOne) {
    // The status the app reports for the run, and the exit code the command must turn it into.
    struct Case {
        const char* status;
        int exit;
    };
    // Only "failed" gives 1, also with spaces around it. A halted run is no failure, and one still
    // running has not failed yet.
    for (const Case c : {Case{"failed", 1}, Case{" failed ", 1}, Case{"completed", 0}, Case{"halted", 0},
                         Case{"running", 0}}) {
        SCOPED_TRACE(c.status);
        // The same app answers both calls of a round, in text and with --json, so both exit codes
        // come from the same data.
        auto app = app_answering(json{{"flow_name", "Pipeline"}, {"run_id", "r1"}, {"status", c.status}});
        Outcome text = orvane({"flows", "run", "pipe"});
        EXPECT_EQ(text.status, c.exit);
        EXPECT_EQ(text.out, "Started \"Pipeline\" (run: r1)\nFollow it with: orvane flows trace \"Pipeline\"\n");
        EXPECT_EQ(text.err, "Starting \"pipe\"...\n");
        Outcome js = orvane({"flows", "run", "pipe", "--json"});
        EXPECT_EQ(js.status, c.exit);
        EXPECT_EQ(json::parse(js.out)["run_id"], "r1");
        // With --json a failed run shows in the exit code alone; nothing goes to standard error.
        EXPECT_EQ(js.err, "");
    }
}

TEST_F(FlowCommands, RunNoticeGoesToStderrInTextModeOnly) {
    auto app = app_answering(json::parse(R"({"flow_name":"Pipeline","run_id":"r1"})"));
    Outcome text = orvane({"flows", "run", "pipe"});
    // The notice names the flow as typed, "pipe", because it is written before the app has
    // answered with the real name "Pipeline".
    EXPECT_EQ(text.err, "Starting \"pipe\"...\n");
    Outcome js = orvane({"flows", "run", "pipe", "--json"});
    EXPECT_EQ(js.err, "");
}

TEST_F(FlowCommands, RefusalsSendNothing) {
    auto app = app_answering(json::object());
    // The words have to be understood as a schedule before a request can be made, so this fails
    // without asking the app.
    Outcome bad = orvane({"flows", "create", "--name", "N", "--schedule", "whenever it feels right", "--json"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.starts_with("Error: ")) << bad.err;
    EXPECT_NE(bad.err.find("\nFor example: \"every weekday at 9am\""), std::string::npos) << bad.err;
    // With --json the error goes to both streams: as a sentence to standard error and as an object
    // with the key error to standard output.
    EXPECT_TRUE(json::parse(bad.out).contains("error"));

    // Without --force a deletion has to be confirmed, and with no terminal on standard input there
    // is nobody to ask, so the command refuses.
    Outcome del = orvane({"flows", "delete", "Pipeline"});
    EXPECT_EQ(del.status, 1);
    EXPECT_EQ(del.err, "Error: deleting the flow \"Pipeline\" needs confirmation — rerun with --force\n");
    EXPECT_EQ(del.out, "");
    EXPECT_TRUE(app->requests().empty());
    // The app is listening, so a count of 0 shows that the command did not even connect before it
    // refused.
    EXPECT_EQ(app->connections(), 0);
}

TEST_F(FlowCommands, AppRefusalsPassThroughUnchanged) {
    // The text has several lines on purpose: the list of steps to choose from must arrive whole,
    // with its indentation.
    const std::string refusal = "\"Brief\" matches more than one step — pick one by id:\n  n1  Brief\n  n2  Brief";
    // The handler holds a reference to refusal, which is declared before the app and therefore
    // outlives it.
    FakeApp app(dir_ / "cli.sock", [&](const json&) { return FakeApp::refuse(refusal); });
    Outcome text = orvane({"flows", "remove-step", "F", "Brief"});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "Error: " + refusal + "\n");
    EXPECT_EQ(text.out, "");
    Outcome js = orvane({"flows", "connect", "F", "a", "b", "--json"});
    EXPECT_EQ(js.status, 1);
    // Compared as a whole object, so error must be its only key and hold the app's text without
    // the "Error: " in front.
    EXPECT_EQ(json::parse(js.out), (json{{"error", refusal}}));
}

TEST_F(FlowCommands, AppNotRunning) {
    // No fake app is started in this test, so nothing listens on the socket. The expected text is
    // taken from ClientError itself, and a new wording there needs no change here.
    const std::string not_running = ClientError{ClientError::NotRunning{}}.message();
    for (const char* verb : {"list", "run"}) {
        std::vector<std::string> args{"flows", verb};
        // `run` needs a flow; without one the parser would end it with 2 before it came to look
        // for the app.
        if (std::string(verb) == "run") args.push_back("F");
        Outcome o = orvane(args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "Error: " + not_running + "\n") << verb;  // no running notice either
    }
}

TEST_F(FlowCommands, ParserRules) {
    auto app = app_answering(json::object());
    // A word outside the fixed set, a number out of range or a missing argument is refused by the
    // parser. 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number can
    // hold.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"flows", "connect", "F", "a", "b", "--on-fail", "maybe"},
             {"flows", "connect", "F", "a", "b", "--max-loops", "-1"},
             {"flows", "connect", "F", "a", "b", "--max-loops", "4294967296"},
             {"flows", "set-input", "F", "--ask", "yes"},
             {"flows", "set-input", "F"},
             {"flows", "create", "--schedule", "hourly"},
             {"flows", "show"},
             {"flows", "disconnect", "F", "a"},
         }) {
        Outcome o = orvane(args);
        // Status 2 marks a command line that could not be parsed; the refusals of the commands
        // themselves, tested above, end with 1.
        EXPECT_EQ(o.status, 2) << args.back() << ": " << o.err;
    }
    EXPECT_TRUE(app->requests().empty());

    // The group without a verb is no error: it prints its help to standard output and ends with 0.
    Outcome group = orvane({"flows"});
    EXPECT_EQ(group.status, 0);
    // A verb added to the group has to be added here by hand to be looked for in the help.
    for (const char* verb : {"list", "show", "create", "delete", "rename", "add-step", "remove-step", "connect",
                             "disconnect", "set-input", "run", "trace"})
        EXPECT_NE(group.out.find(verb), std::string::npos) << verb;
}

}  // namespace
}  // namespace orvane
