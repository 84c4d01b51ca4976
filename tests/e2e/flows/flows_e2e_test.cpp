// `orvane flows` against the stand-in app: build a flow, connect it with a check that sends a
// step back, run it and read its trace, in text and JSON; the app's refusals end to end.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"

using e2e::Result;
using nlohmann::json;

namespace {

// The first attempt at Morning brief does not mention the customer, so this check fails once and
// passes on the retry. The expected traces below depend on that, and on "northwind" being the word
// the verdict quotes.
const std::string kCheck = "The brief names the customer Northwind";

class FlowsE2e : public ::testing::Test {
protected:
    // The data has to be in place before the app starts on the directory, which is why app_ is a
    // pointer filled here and not a plain member.
    void SetUp() override {
        e2e::seed(dir_.path());
        app_ = std::make_unique<e2e::StandinApp>(dir_.path());
        ASSERT_TRUE(app_->ready());
    }
    // TZ is fixed to UTC so that printed times do not depend on the machine. The vector is taken
    // by value, so inserting "flows" leaves the caller's arguments alone and args.front() in the
    // helpers below is still the verb.
    Result orvane(std::vector<std::string> args) {
        args.insert(args.begin(), "flows");
        e2e::RunOptions opts;
        opts.env.emplace("TZ", "UTC");
        return e2e::orvane(dir_.path(), args, opts);
    }
    // Runs a verb that must succeed and gives its standard output.
    std::string ok(const std::vector<std::string>& args) {
        // EXPECT is used because gtest's ASSERT macros cannot return from a function with a value.
        // After a failure the test goes on with whatever was printed.
        Result r = orvane(args);
        EXPECT_EQ(r.status, 0) << args.front() << ": " << r.err;
        return r.out;
    }
    // Output that is not JSON makes parse throw, which fails the test.
    json ok_json(std::vector<std::string> args) {
        args.push_back("--json");
        return json::parse(ok(args));
    }
    // The error line of a verb the app refuses.
    std::string refused(const std::vector<std::string>& args) {
        // Status 1 is a refusal that comes back from running the command; a command line the
        // parser rejects ends with 2.
        Result r = orvane(args);
        EXPECT_EQ(r.status, 1) << args.front() << ": " << r.out;
        EXPECT_EQ(r.out, "");
        return r.err;
    }
    // A two-step flow whose check fails once, then passes after the retry.
    void build_loop_flow() {
        // The steps are joined only after both exist. "inbox TRIAGE" is typed in mixed case on
        // purpose, since routine names match regardless of case.
        ok({"create", "--name", "Inbox loop"});
        ok({"add-step", "Inbox loop", "Morning brief"});
        ok({"add-step", "Inbox loop", "inbox TRIAGE"});
        ok({"connect", "Inbox loop", "Morning brief", "Inbox triage", "--check", kCheck, "--on-fail", "retry",
            "--max-loops", "2"});
    }

    // Declared before app_ so that it is destroyed after it: the app is stopped first, then its
    // directory is removed.
    e2e::TempDir dir_;
    std::unique_ptr<e2e::StandinApp> app_;
};

TEST_F(FlowsE2e, BuildRunAndTraceARetry) {
    std::string created = ok({"create", "--name", "Inbox loop", "--schedule", "every weekday at 8am"});
    json flows = ok_json({"list"});
    ASSERT_TRUE(flows.is_array());
    std::string id;
    // Takes the id from the list rather than from the text that create printed, so the comparison
    // below checks that text against a second source.
    for (const json& f : flows)
        if (f["name"] == "Inbox loop") id = f["id"];
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(created, "Created \"Inbox loop\" (id: " + id +
                           ")\nScheduled: Weekdays at 8:00 AM\nAdd its first step with: orvane flows add-step "
                           "\"Inbox loop\" \"<routine>\"\n");

    // The first eight characters of an id are enough to name the flow.
    std::string added = ok({"add-step", id.substr(0, 8), "Morning brief"});
    EXPECT_TRUE(added.starts_with("Added \"Morning brief\" to \"Inbox loop\" (step id: ")) << added;
    json step = ok_json({"add-step", "Inbox loop", "inbox TRIAGE"});
    EXPECT_EQ(step["routine_name"], "Inbox triage");
    const std::string triage_id = step["node"]["id"];

    // A step named by an id prefix prints as typed.
    EXPECT_EQ(ok({"connect", "Inbox loop", "Morning brief", triage_id.substr(0, 6), "--check", kCheck, "--on-fail",
                  "retry", "--max-loops", "2"}),
              "Connected \"Morning brief\" → \"" + triage_id.substr(0, 6) + "\" in \"Inbox loop\"\n  check: " + kCheck +
                  "\n");

    // Read before any run, so "Last run" must say never; the check after the second run looks for
    // the same line with a completed run.
    std::string shown = ok({"show", "Inbox loop"});
    EXPECT_NE(shown.find("  Schedule       Weekdays at 8:00 AM\n  Status         active\n  Ask for input  off\n"
                         "  Last run       never\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("\nConnections\n  Morning brief → Inbox triage\n      check: " + kCheck +
                         "\n      if it fails: send the earlier step back, up to 2 more time(s)\n"),
              std::string::npos)
        << shown;
    // A flow that is ready to run has no Problems section. TheSeededFlows covers one that has it.
    EXPECT_EQ(shown.find("Problems"), std::string::npos);

    Result run = orvane({"run", "Inbox loop"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The progress line goes to standard error, which leaves standard output with the result
    // alone.
    EXPECT_EQ(run.err, "Starting \"Inbox loop\"...\n");
    EXPECT_TRUE(run.out.starts_with("Started \"Inbox loop\" (run: ")) << run.out;
    EXPECT_TRUE(run.out.ends_with(")\nFollow it with: orvane flows trace \"Inbox loop\"\n")) << run.out;

    // There is no waiting or polling here: the test counts on the run having finished by the time
    // the run verb returns.
    std::string trace = ok({"trace", "Inbox loop"});
    EXPECT_TRUE(trace.starts_with("Inbox loop — run ")) << trace;
    EXPECT_NE(trace.find("  Status         completed\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("  Steps          2 of 2 done · 0 failed · 0 skipped\n"), std::string::npos) << trace;
    // The 2 in "attempt 1 of 2" is the number of attempts made, not the number allowed:
    // --max-loops 2 would permit the first attempt plus two more. The check's verdict is printed
    // under the step it judges, and the reason for the retry under the attempt it caused.
    const std::string body = "\n1. Morning brief\n"
                             "   attempt 1 of 2 — completed (1s)\n"
                             "     check \"" + kCheck + "\": fail\n"
                             "       The output does not mention \"northwind\".\n"
                             "   attempt 2 of 2 — completed (1s)\n"
                             "     sent back because: The output does not mention \"northwind\".\n"
                             "     check \"" + kCheck + "\": pass\n"
                             "       The output mentions \"northwind\".\n"
                             "\n2. Inbox triage\n"
                             "   completed (1s)\n";
    EXPECT_TRUE(trace.ends_with(body)) << trace;

    json traced = ok_json({"trace", "Inbox loop"});
    EXPECT_EQ(traced["run"]["status"], "completed");
    // The text counts steps, "2 of 2 done", while the JSON has one node per attempt: two for
    // Morning brief and one for Inbox triage.
    EXPECT_EQ(traced["nodes"].size(), 3u);

    // With an input that names the customer the check passes at once; --run picks a run by prefix.
    json second = ok_json({"run", "Inbox loop", "--input", "Focus on Northwind"});
    const std::string second_id = second["run_id"];
    std::string by_prefix = ok({"trace", "Inbox loop", "--run", second_id.substr(0, 8)});
    EXPECT_NE(by_prefix.find("  Input          \"Focus on Northwind\"\n"), std::string::npos) << by_prefix;
    // A step that ran once shows no "attempt" line, so "completed" follows directly after its
    // name.
    EXPECT_NE(by_prefix.find("\n1. Morning brief\n   completed (1s)\n     check \"" + kCheck + "\": pass\n"),
              std::string::npos)
        << by_prefix;
    EXPECT_NE(ok({"show", "Inbox loop"}).find("  Last run       completed ("), std::string::npos);

    // Each step recorded an output for its routine, as a routine run does.
    json outputs = json::parse(e2e::orvane(dir_.path(), {"outputs", "Morning brief", "--json"}).out);
    ASSERT_TRUE(outputs.is_array());
    // Morning brief ran twice in the first run and once in the second, which makes three outputs.
    // Those of Inbox triage belong to another routine, and seeded outputs are left out by looking
    // for the flow's name.
    int from_flow = 0;
    for (const json& o : outputs)
        if (o.value("content", "").find("as a step of \"Inbox loop\"") != std::string::npos) ++from_flow;
    EXPECT_EQ(from_flow, 3);
}

TEST_F(FlowsE2e, AFailedCheckWithoutRetryStopsTheBranch) {
    ok({"create", "--name", "Gate"});
    ok({"add-step", "Gate", "Morning brief"});
    ok({"add-step", "Gate", "Inbox triage"});
    // With halt there is no second attempt: the first failure of the check ends the branch.
    ok({"connect", "Gate", "Morning brief", "Inbox triage", "--check", "Mentions zebras", "--on-fail", "halt"});
    // A run that ends halted is still a successful command, so this goes through ok.
    ok({"run", "Gate"});
    std::string trace = ok({"trace", "Gate"});
    EXPECT_NE(trace.find("  Status         halted\n  Started"), std::string::npos) << trace;
    // A failed check is not a failed step. Morning brief counts as done, Inbox triage as skipped,
    // and the failed count stays at 0.
    EXPECT_NE(trace.find("1 of 2 done · 0 failed · 1 skipped"), std::string::npos) << trace;
    EXPECT_TRUE(trace.ends_with("     check \"Mentions zebras\": fail\n       The output does not mention \"zebras\".\n"
                                "\n2. Inbox triage\n   skipped\n"))
        << trace;
}

TEST_F(FlowsE2e, TheAppsRefusals) {
    // The refusals below all start from one existing connection, from Morning brief to Inbox
    // triage.
    build_loop_flow();
    // The reverse of the existing connection.
    EXPECT_NE(refused({"connect", "Inbox loop", "Inbox triage", "Morning brief"}).find("would close a loop"),
              std::string::npos);
    // The pair is already connected, so leaving out the check does not make this a new connection.
    EXPECT_NE(refused({"connect", "Inbox loop", "Morning brief", "Inbox triage"})
                  .find("\"Inbox triage\" already runs after \"Morning brief\""),
              std::string::npos);
    EXPECT_TRUE(refused({"connect", "Inbox loop", "Inbox triage", "Inbox triage"}).starts_with("Error: A step cannot lead to itself"));
    // These steps alone were refused above for closing a loop. With --on-fail and no check the
    // message is about the option, so that rule is applied before the loop test.
    EXPECT_TRUE(refused({"connect", "Inbox loop", "Inbox triage", "Morning brief", "--on-fail", "halt"})
                    .starts_with("Error: on_fail only applies to a connection with a check"));
    EXPECT_TRUE(refused({"connect", "Inbox loop", "Nowhere", "Morning brief"}).starts_with("Error: No step of \"Inbox loop\" matches \"Nowhere\""));
    // Connections have a direction: the one that exists runs the other way, so it does not match.
    EXPECT_EQ(refused({"disconnect", "Inbox loop", "Inbox triage", "Morning brief"}),
              "Error: There is no connection from \"Inbox triage\" to \"Morning brief\" in \"Inbox loop\".\n");
    EXPECT_TRUE(refused({"add-step", "Inbox loop", "No such routine"}).starts_with("Error: No routine matches"));
    EXPECT_TRUE(refused({"show", "Nope"}).starts_with("Error: No flow matches \"Nope\""));

    // Two flows of one name: the app lists both and picks neither.
    ok({"create", "--name", "Twin"});
    ok({"create", "--name", "Twin"});
    json all = ok_json({"list"});
    std::vector<std::string> twins;
    // Collected in list order, because the message expected below names the two ids in that same
    // order.
    for (const json& f : all)
        if (f["name"] == "Twin") twins.push_back(f["id"]);
    ASSERT_EQ(twins.size(), 2u);
    // Called through orvane because both streams matter here: with --json the message appears as
    // an object on standard output and as the usual line on standard error.
    Result ambiguous = orvane({"show", "Twin", "--json"});
    EXPECT_EQ(ambiguous.status, 1);
    const std::string message = "\"Twin\" matches more than one flow — pick one by id:\n  " + twins[0] + "  Twin\n  " +
                                twins[1] + "  Twin";
    EXPECT_EQ(ambiguous.err, "Error: " + message + "\n");
    EXPECT_EQ(json::parse(ambiguous.out), (json{{"error", message}}));
    // A full id settles what the name could not.
    EXPECT_EQ(ok({"show", twins[1]}).substr(0, 5), "Twin\n");

    // The same routine twice makes its name ambiguous as a step handle.
    ok({"add-step", "Inbox loop", "Morning brief"});
    EXPECT_NE(refused({"remove-step", "Inbox loop", "Morning brief"}).find("matches more than one step"),
              std::string::npos);

    // The twins are named by id from here on, since their name would be refused as ambiguous
    // before the verb's own check is reached.
    EXPECT_TRUE(refused({"trace", twins[0]}).starts_with("Error: \"Twin\" has not run yet"));
    // The line break before "Error:" requires an earlier line on standard error, the "Starting"
    // one.
    EXPECT_NE(refused({"run", twins[0]}).find("\nError: \"Twin\" cannot run yet. This flow has no steps yet"),
              std::string::npos);
}

TEST_F(FlowsE2e, EditAndDelete) {
    // Each command below works on the state the previous one left, so their order matters:
    // disconnect, look, remove, rename, delete.
    build_loop_flow();
    EXPECT_EQ(ok({"set-input", "Inbox loop", "--ask", "on", "--hint", "e.g. one customer"}),
              "\"Inbox loop\" now asks before it runs: \"e.g. one customer\"\n");
    EXPECT_NE(ok({"show", "Inbox loop"}).find("  Ask for input  on — \"e.g. one customer\"\n"), std::string::npos);
    EXPECT_EQ(ok({"set-input", "Inbox loop", "--ask", "off"}), "\"Inbox loop\" no longer asks before it runs.\n");

    EXPECT_EQ(ok({"disconnect", "Inbox loop", "Morning brief", "Inbox triage"}),
              "Disconnected \"Morning brief\" → \"Inbox triage\" in \"Inbox loop\"\n");
    // Steps without connections are only worth knowing about; they are reported under another
    // heading than the problems that prevent a run.
    std::string loose = ok({"show", "Inbox loop"});
    EXPECT_NE(loose.find("\nWorth knowing\n  - \"Morning brief\" has no way in and no way out"), std::string::npos)
        << loose;

    EXPECT_EQ(ok({"remove-step", "Inbox loop", "Inbox triage"}), "Removed \"Inbox triage\" from \"Inbox loop\"\n");
    // The id is kept from this answer because the delete message must repeat it, and the name
    // changes here.
    json renamed = ok_json({"rename", "Inbox loop", "Customer loop"});
    EXPECT_EQ(renamed["name"], "Customer loop");
    EXPECT_EQ(ok({"delete", "Customer loop", "--force"}),
              "Deleted \"Customer loop\" (id: " + renamed["id"].get<std::string>() + ")\n");
    for (const json& f : ok_json({"list"})) EXPECT_NE(f["name"], "Customer loop");
    // The routines it ran are still there.
    EXPECT_EQ(e2e::orvane(dir_.path(), {"show", "Morning brief"}).status, 0);
}

TEST_F(FlowsE2e, TheSeededFlows) {
    std::string list = ok({"list"});
    EXPECT_TRUE(list.starts_with("NAME ")) << list;
    // The exact gaps pin the column widths: the longer name, "Paused experiment", has 17
    // characters and two spaces after it, so the 16 of "Morning pipeline" are followed by three.
    EXPECT_NE(list.find("Morning pipeline   active  Weekdays at 7:00 AM"), std::string::npos) << list;
    EXPECT_NE(list.find("Paused experiment  paused  when you run it"), std::string::npos) << list;

    std::string digest = ok({"show", "research DIGEST"});
    // A step can be left without a routine. It is still listed, but it puts the flow under
    // Problems, and the run below is refused for the same reason.
    EXPECT_NE(digest.find("  2. (step with no routine)  ("), std::string::npos) << digest;
    EXPECT_NE(digest.find("\nProblems (this flow cannot run yet)\n  - Step "), std::string::npos) << digest;
    // Position 0 means that standard error begins with this text, with no other line ahead of
    // "Starting".
    EXPECT_EQ(refused({"run", "Research digest"}).find("Starting \"Research digest\"...\nError: \"Research digest\" cannot run yet. Step "), 0u);

    // Nothing was run in this test, so this run and its times come from the seeded data.
    std::string trace = ok({"trace", "Morning pipeline"});
    EXPECT_NE(trace.find("  Input          \"Focus on Northwind\"\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\n2. Inbox triage\n   attempt 1 of 2 — completed (21s)\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("   attempt 2 of 2 — completed (19s)\n     sent back because: No customer email was flagged"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("\n3. Release notes drafter\n   completed (171s)\n"), std::string::npos) << trace;
}

TEST(FlowsWithoutApp, ReadsNeedTheAppToo) {
    e2e::TempDir dir;
    e2e::seed(dir.path());
    // No app is started here. The flows are in the seeded folder, yet listing them must fail: the
    // error goes to standard error as text and, because of --json, to standard output as an
    // object.
    Result r = e2e::orvane(dir.path(), {"flows", "list", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("Error: ")) << r.err;
    EXPECT_NE(r.err.find("Orvane app"), std::string::npos) << r.err;
    EXPECT_TRUE(json::parse(r.out).contains("error"));
}

}  // namespace
