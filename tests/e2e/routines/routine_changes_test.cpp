// create, edit, delete, enable, disable and run against the stand-in app.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "e2e_support.h"

using e2e::Result;
using nlohmann::json;

namespace {

class RoutineChanges : public ::testing::Test {
protected:
    // Seeds first, so the app starts on a directory that already has its data.
    void SetUp() override {
        e2e::seed(dir_.path());
        app_ = std::make_unique<e2e::StandinApp>(dir_.path());
    }
    Result orvane(const std::vector<std::string>& args, e2e::RunOptions opts = {}) {
        // A fixed time zone makes the expected "Scheduled:" lines the same on every machine. opts
        // is a copy, so a caller can use its own options again.
        opts.env.emplace("TZ", "Europe/Bucharest");
        return e2e::orvane(dir_.path(), args, opts);
    }
    // Meant for routines that should exist: a bad status is only recorded, and json::parse throws
    // if the output is not JSON. Tests for a missing routine check the status of "show"
    // themselves.
    json show(const std::string& routine) {
        Result r = orvane({"show", routine, "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out);
    }
    e2e::TempDir dir_;
    std::unique_ptr<e2e::StandinApp> app_;
};

}  // namespace

TEST_F(RoutineChanges, CreateThenListShowsIt) {
    Result r = orvane({"create", "--name", "Inbox digest", "--prompt", "Summarise.", "--schedule",
                       "every weekday at 8am", "--intelligence", "smart", "--engine", "api"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The app picks the id, so it is read back before the expected output can be put together.
    auto created = show("Inbox digest");
    EXPECT_EQ(r.out, "Created \"Inbox digest\" (id: " + created["id"].get<std::string>() +
                         ")\nScheduled: Weekdays at 8:00 AM (Europe/Bucharest)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(created["cron_expr"], "0 8 * * 1-5");
    // No --timezone was given, so the zone set by orvane() is the one stored.
    EXPECT_EQ(created["timezone"], "Europe/Bucharest");
    EXPECT_EQ(created["intelligence"], "smart");
    EXPECT_EQ(created["engine"], "direct");
    EXPECT_EQ(created["max_iterations"], 5);  // nothing sent: the app's default

    Result js = orvane({"create", "--name", "Cron one", "--prompt", "p", "--cron", "*/15 9-17 * * 1-5",
                        "--timezone", "UTC", "--json"});
    ASSERT_EQ(js.status, 0) << js.err;
    auto data = json::parse(js.out);
    // Looked up by the id from the --json answer, which also proves that this id is the stored
    // one.
    EXPECT_EQ(show(data["id"])["cron_expr"], "*/15 9-17 * * 1-5");
    EXPECT_EQ(show(data["id"])["intelligence"], "fast");
}

TEST_F(RoutineChanges, BadScheduleSendsNothing) {
    // Minute 61 is outside 0 to 59.
    Result r = orvane({"create", "--name", "X", "--prompt", "p", "--cron", "61 * * * *", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\nFor example: \"every weekday at 9am\", \"mondays at 8\", \"every 30 minutes\"\n"),
              std::string::npos)
        << r.err;
    // With --json the error goes to stdout as an object as well, while the readable message stays
    // on stderr.
    EXPECT_EQ(r.out.rfind("{\"error\":", 0), 0u);
    EXPECT_EQ(orvane({"show", "X"}).status, 1);
}

TEST_F(RoutineChanges, ACronThatNeverFiresIsSentWithAWarning) {
    struct Case {
        std::vector<std::string> args;
        std::string cron;
        bool warned;
    };
    // Day 31 does not exist in February, April or June, nor day 30 in February, so those never
    // fire. February 29 does come in leap years and must give no warning.
    const std::vector<Case> cases = {
        {{"create", "--name", "Leap", "--prompt", "p", "--cron", "0 0 31 2 *"}, "0 0 31 2 *", true},
        {{"create", "--name", "Short months", "--prompt", "p", "--cron", "0 0 31 4,6 *", "--json"}, "0 0 31 4,6 *",
         true},
        {{"edit", "Inbox triage", "--cron", "0 0 30 feb *"}, "0 0 30 feb *", true},
        {{"create", "--name", "Leap day", "--prompt", "p", "--cron", "0 0 29 2 *"}, "0 0 29 2 *", false},
    };
    for (const auto& c : cases) {
        Result r = orvane(c.args);
        ASSERT_EQ(r.status, 0) << c.cron << ": " << r.err;
        const std::string warning =
            "Warning: \"" + c.cron + "\" never fires: none of the months it names has the day it names. It is sent as "
            "given.\n";
        // The warning is on stderr in the --json case too, and the status stays 0.
        EXPECT_EQ(r.err, c.warned ? warning : "") << c.cron;
        // The name is the second argument of edit but the third of create, where it follows
        // --name.
        const std::string& routine = c.args[0] == "edit" ? c.args[1] : c.args[2];
        // Stored as typed: "feb" is not turned into 2.
        EXPECT_EQ(show(routine)["cron_expr"], c.cron);
    }
}

TEST_F(RoutineChanges, EditChangesOnlyWhatIsGiven) {
    auto before = show("Inbox triage");
    Result r = orvane({"edit", "Inbox triage", "--name", "Inbox sorter"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Updated \"Inbox sorter\" (id: " + before["id"].get<std::string>() + ")\n");
    // Looks the routine up by id, since its name has just changed.
    auto after = show(before["id"]);
    EXPECT_EQ(after["name"], "Inbox sorter");
    EXPECT_EQ(after["cron_expr"], before["cron_expr"]);
    EXPECT_EQ(after["system_prompt"], before["system_prompt"]);
    EXPECT_EQ(after["intelligence"], before["intelligence"]);

    r = orvane({"edit", before["id"], "--schedule", "mondays at 8", "--timezone", "Asia/Tokyo"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The "Scheduled:" line appears now that the timing was changed; the rename above printed
    // none.
    EXPECT_EQ(r.out, "Updated \"Inbox sorter\" (id: " + before["id"].get<std::string>() +
                         ")\nScheduled: Every Monday at 8:00 AM (Asia/Tokyo)\n");
    EXPECT_EQ(show(before["id"])["cron_expr"], "0 8 * * 1");
}

TEST_F(RoutineChanges, EnableDisableAndDelete) {
    Result r = orvane({"disable", "Morning brief"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Disabled \"Morning brief\" — it will not run until enabled again.\n");
    EXPECT_EQ(show("Morning brief")["status"], "paused");
    r = orvane({"enable", "Morning brief"});
    EXPECT_EQ(r.out, "Enabled \"Morning brief\"\nScheduled: Weekdays at 8:00 AM\n");
    EXPECT_EQ(show("Morning brief")["status"], "active");
    r = orvane({"enable", "Standup prep"});
    EXPECT_EQ(r.out, "Enabled \"Standup prep\"\n");

    // Kept for the checks below, because the id cannot be looked up once the routine is deleted.
    std::string id = show("Standup prep")["id"];
    // No terminal on stdin and no --force: refused, nothing read, nothing deleted.
    e2e::RunOptions piped;
    // The input would say yes to a question, so the refusal shows that piped input does not count
    // as confirmation.
    piped.input = "y\n";
    r = orvane({"delete", "Standup prep"}, piped);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: deleting \"Standup prep\" needs confirmation — rerun with --force\n");
    EXPECT_EQ(show(id)["id"], id);

    r = orvane({"delete", "Standup prep", "--force"}, piped);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Deleted \"Standup prep\" (id: " + id + ")\n");
    // The routine cannot be found by its id any more, so the deletion was stored and not just
    // reported.
    EXPECT_EQ(orvane({"show", id}).status, 1);
}

TEST_F(RoutineChanges, RunRecordsAnOutputWithAnHtmlReport) {
    Result r = orvane({"run", "Standup prep", "--engine", "claude"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The notice goes to stderr, which leaves stdout for the result.
    EXPECT_EQ(r.err, "Running \"Standup prep\" — this can take a little while...\n");
    EXPECT_EQ(r.out, "Run finished: completed\nView the output with: orvane outputs \"Standup prep\" --last\n");
    Result html = orvane({"outputs", "Standup prep", "--html"});
    EXPECT_EQ(html.status, 0) << html.err;
    EXPECT_NE(html.out.find("<"), std::string::npos);

    Result js = orvane({"run", "Standup prep", "--json"});
    ASSERT_EQ(js.status, 0) << js.err;
    EXPECT_EQ(js.err, "");  // no running notice with --json
    EXPECT_EQ(json::parse(js.out)["status"], "completed");
}

TEST(RoutineChangesWithoutApp, NotRunningIsReportedAndNothingIsWritten) {
    e2e::TempDir dir;
    e2e::seed(dir.path());
    const std::string msg = "The Orvane app must be running for this command. Open Orvane and try again.";
    struct Case {
        std::vector<std::string> args;
        bool json;
    } cases[] = {
        {{"create", "--name", "A", "--prompt", "p", "--schedule", "every day at 9am", "--json"}, true},
        {{"edit", "Morning brief", "--name", "B"}, false},
        {{"enable", "Morning brief"}, false},
        {{"delete", "Morning brief", "--force"}, false},
        {{"run", "Morning brief", "--json"}, true},
    };
    // The cases cover both output forms: stderr has the same message in each, and stdout has the
    // error object only with --json.
    for (const auto& c : cases) {
        Result r = e2e::orvane(dir.path(), c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.err, "Error: " + msg + "\n") << c.args[0];
        EXPECT_EQ(r.out, c.json ? "{\"error\":\"" + msg + "\"}\n" : "") << c.args[0];
    }
    // A socket file nobody answers on reads the same.
    std::ofstream(dir.path() / "cli.sock") << "";
    // The file at the socket's path is an ordinary empty one, so it exists but cannot be connected
    // to.
    EXPECT_EQ(e2e::orvane(dir.path(), {"enable", "Morning brief"}).err, "Error: " + msg + "\n");
}

TEST(RoutineChangesWithoutApp, EditWithNothingToChangeTouchesNothing) {
    e2e::TempDir empty;  // no database at all: the check comes first
    // A lookup of "whatever" would have no database to read, so getting the message below means
    // that the options were checked before anything was opened.
    Result r = e2e::orvane(empty.path(), {"edit", "whatever"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Error: nothing to change, pass at least one of --name, --prompt, --description, --schedule, --cron, "
              "--timezone, --intelligence, --engine, --max-iterations, --write-mode\n");
}
