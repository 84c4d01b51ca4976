// Every to-do change end to end: orvane sends it to the stand-in app, the app changes its
// database, and `orvane todos list --all --json` shows the change.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>

#include "e2e_support.h"

using e2e::Result;
using nlohmann::json;

namespace {

// Gives today's date in the local time zone as YYYY-MM-DD, the form dueDate is read back in, so
// what "--due today" stored can be compared as plain text.
std::string local_today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}


class TodoChangesE2e : public ::testing::Test {
protected:
    void SetUp() override {
        // The database is seeded before the app starts on the same directory, so the app has the
        // sample to-dos from its first request.
        e2e::seed(dir_.path());
        app_ = std::make_unique<e2e::StandinApp>(dir_.path());
    }
    Result orvane(const std::vector<std::string>& args, e2e::RunOptions opts = {}) {
        return e2e::orvane(dir_.path(), args, opts);
    }
    // Every to-do, completed ones included, as the command line reads them back.
    json all_todos() {
        Result r = orvane({"todos", "list", "--all", "--json"});
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so can't be used
        // in a function that returns json.
        EXPECT_EQ(r.status, 0) << r.err;
        // With exceptions off, output that isn't JSON comes back as a discarded value instead of
        // throwing here.
        return json::parse(r.out, nullptr, false);
    }
    // The to-do with exactly this text, or null.
    json todo(const std::string& text) {
        // The whole text must be equal, unlike the command line's own lookup, which takes
        // fragments: "milk" finds nothing here. The first match is returned as a copy, so it stays
        // a snapshot from before any later change.
        for (const json& t : all_todos())
            if (t.value("text", "") == text) return t;
        // A null json lets callers check a deletion with is_null() and presence with is_object().
        return nullptr;
    }

    // Runs orvane with standard input on a terminal that receives `typed`; stdout and stderr
    // captured, or stderr is the terminal too and `err` what the terminal showed.
    Result with_terminal(const std::vector<std::string>& args, const std::string& typed, bool stderr_too = false) {
        return e2e::orvane_at_terminal(dir_.path(), args, {typed, "", stderr_too});
    }

    // Members are destroyed in reverse order, so app_ goes before the directory it was given. Keep
    // dir_ declared first.
    e2e::TempDir dir_;
    std::unique_ptr<e2e::StandinApp> app_;
};

TEST_F(TodoChangesE2e, AddWithDueDateAndPriority) {
    // The text arrives as four separate arguments, and the command joins them with single spaces.
    Result r = orvane({"todos", "add", "Renew", "the", "car", "insurance", "--due", "2026-12-01", "--priority", "high"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Added \"Renew the car insurance\", due 2026-12-01, high priority.\n");
    json added = todo("Renew the car insurance");
    ASSERT_TRUE(added.is_object());
    EXPECT_TRUE(e2e::is_uuid_v4(added["id"].get<std::string>())) << added;
    EXPECT_EQ(added["dueDate"], "2026-12-01");
    // Priorities are stored as numbers: high is 1 here, low is 3 in the edit test, and none is
    // null.
    EXPECT_EQ(added["priority"], 1);
    EXPECT_EQ(added["completed"], false);

    r = orvane({"todos", "add", "Water", "the", "plants", "--due", "today", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json answer = json::parse(r.out);
    // No priority was given, so the sentence ends after the date and the stored priority is null.
    EXPECT_EQ(answer["result"], "Added \"Water the plants\", due " + local_today() + ".");
    json plants = todo("Water the plants");
    // The id in the JSON answer must be that of the row found by text, so a script can use it for
    // its next command.
    EXPECT_EQ(plants["id"], answer["id"]);
    EXPECT_EQ(plants["dueDate"], local_today());
    EXPECT_TRUE(plants["priority"].is_null());
    Result today = orvane({"todos", "today"});
    EXPECT_NE(today.out.find("Water the plants"), std::string::npos) << today.out;
}

// Relies on the seed holding "Buy milk" open and "Return milk crates" completed. The steps build
// on each other: which to-dos "milk" can mean for reopen depends on what is completed at that
// moment.
TEST_F(TodoChangesE2e, DoneAndReopen) {
    Result r = orvane({"todos", "done", "Buy milk"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Marked \"Buy milk\" done.\n");
    json milk = todo("Buy milk");
    EXPECT_EQ(milk["completed"], true);
    EXPECT_TRUE(milk["completedAt"].is_string());

    // "milk" now matches two completed to-dos and no open one.
    r = orvane({"todos", "reopen", "milk"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("multiple to-dos match \"milk\""), std::string::npos) << r.err;

    // The full text fits only one of the two completed to-dos, so the same command now succeeds.
    r = orvane({"todos", "reopen", "Buy milk"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Reopened \"Buy milk\".\n");
    milk = todo("Buy milk");
    EXPECT_EQ(milk["completed"], false);
    EXPECT_TRUE(milk["completedAt"].is_null());

    // One open and one completed match: reopen takes the completed one.
    r = orvane({"todos", "reopen", "milk"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Reopened \"Return milk crates\".\n");
    EXPECT_EQ(todo("Return milk crates")["completed"], false);
}

TEST_F(TodoChangesE2e, EditTextDueAndPriorityThenClearThem) {
    // One command makes three changes, reported in the order text, due date, priority. The last
    // two lines already use the new name, so the rename has to come first.
    Result r = orvane({"todos", "edit", "Buy milk", "--text", "Buy oat milk", "--due", "2026-11-11", "--priority", "low"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Renamed \"Buy milk\" to \"Buy oat milk\".\n\"Buy oat milk\" is now due 2026-11-11.\n\"Buy oat milk\" is "
              "now low priority.\n");
    json milk = todo("Buy oat milk");
    ASSERT_TRUE(milk.is_object());
    EXPECT_EQ(milk["dueDate"], "2026-11-11");
    EXPECT_EQ(milk["priority"], 3);

    // "oat milk" occurs only in the new text, so this lookup also shows that the rename was
    // stored.
    r = orvane({"todos", "edit", "oat milk", "--clear-due", "--clear-priority", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json summary = json::parse(r.out);
    // The id is unchanged, so the edit altered the existing to-do rather than replacing it.
    EXPECT_EQ(summary["id"], milk["id"]);
    ASSERT_EQ(summary["applied"].size(), 2u);
    EXPECT_EQ(summary["applied"][0]["result"], "Removed the due date of \"Buy oat milk\".");
    milk = todo("Buy oat milk");
    EXPECT_TRUE(milk["dueDate"].is_null());
    EXPECT_TRUE(milk["priority"].is_null());
}

TEST_F(TodoChangesE2e, PromptSetClearAndGenerate) {
    Result r = orvane({"todos", "prompt", "Buy milk", "--set", "Order oat milk from the usual shop."});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Attached a prompt to \"Buy milk\".\n");
    // Without an option the command prints the stored prompt and a newline, nothing else.
    EXPECT_EQ(orvane({"todos", "prompt", "Buy milk"}).out, "Order oat milk from the usual shop.\n");

    r = orvane({"todos", "prompt", "Buy milk", "--clear"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(todo("Buy milk")["prompt"].is_null());
    r = orvane({"todos", "prompt", "Buy milk"});
    // A missing prompt is no error: the status is 0, stdout stays empty for a script reading it,
    // and the remark goes to stderr.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("No prompt attached yet."), std::string::npos);

    r = orvane({"todos", "prompt", "Buy milk", "--generate"});
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The same check is used further down.
    EXPECT_EQ(r.out.rfind("Drafted and attached a prompt to \"Buy milk\":\n\n", 0), 0u) << r.out;
    std::string drafted = todo("Buy milk")["prompt"];
    EXPECT_NE(drafted.find("\"Buy milk\""), std::string::npos) << drafted;
    // What was printed must be the prompt that was stored, not a second draft.
    EXPECT_NE(r.out.find(drafted), std::string::npos);
}

TEST_F(TodoChangesE2e, RunMarksDoneWhenAsked) {
    Result r = orvane({"todos", "run", "weekly report", "--done"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // stderr is no terminal: no running notice
    EXPECT_EQ(r.out.rfind("Worked on \"Draft the weekly report\".", 0), 0u) << r.out;
    EXPECT_TRUE(r.out.ends_with("\n\n\"Draft the weekly report\" is marked done.\n")) << r.out;
    EXPECT_EQ(todo("Draft the weekly report")["completed"], true);

    // Without --done, a successful run leaves the to-do open, both in the answer and in the
    // database.
    r = orvane({"todos", "run", "sync engine", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json answer = json::parse(r.out);
    EXPECT_EQ(answer["completed"], false);
    EXPECT_TRUE(answer["text"].is_string());
    EXPECT_EQ(todo("Review the sync engine pull request")["completed"], false);

    // The app refuses a to-do without a prompt (an ok false answer).
    r = orvane({"todos", "run", "Buy milk", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("Error: \"Buy milk\" has no prompt attached yet.", 0), 0u) << r.err;
    // Even on failure stdout holds parseable JSON with a single entry, while the readable reason
    // goes to stderr.
    EXPECT_EQ(json::parse(r.out).size(), 1u);
}

TEST_F(TodoChangesE2e, RunningNoticeOnlyOnATerminalAndNotWithJson) {
    Result r = with_terminal({"todos", "run", "weekly report"}, "", true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Running \"Draft the weekly report\", this can take a little while..."), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.rfind("Worked on \"Draft the weekly report\".", 0), 0u) << r.out;

    r = with_terminal({"todos", "run", "weekly report", "--json"}, "", true);
    ASSERT_EQ(r.status, 0) << r.err;
    // Here stderr is a terminal, so it is --json alone that silences the notice.
    EXPECT_EQ(r.err.find("Running"), std::string::npos) << r.err;
    EXPECT_TRUE(json::parse(r.out).is_object());
}

TEST_F(TodoChangesE2e, DeleteForcedOrConfirmedOnATerminal) {
    // Standard input is no terminal here, so nobody can be asked: the command refuses with status
    // 1 instead of deleting or waiting.
    Result r = orvane({"todos", "delete", "Buy milk"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: deleting \"Buy milk\" needs confirmation — rerun with --force\n");
    EXPECT_TRUE(todo("Buy milk").is_object());

    // Anything but a clear yes cancels: a plain no, an empty line (the capital N is the default),
    // and "yep", which merely starts with y. Cancelling counts as success, and the to-do survives
    // each round for the next one.
    for (const char* no : {"n\n", "\n", "yep\n"}) {
        r = with_terminal({"todos", "delete", "Buy milk"}, no);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Cancelled — nothing was deleted.\n");
        EXPECT_NE(r.err.find("Delete \"Buy milk\" (id: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(")? This cannot be undone. [y/N] "), std::string::npos) << r.err;
    }
    r = with_terminal({"todos", "delete", "Buy milk", "--json"}, "no\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out), (json{{"deleted", false}, {"id", todo("Buy milk")["id"]}}));
    EXPECT_TRUE(todo("Buy milk").is_object());

    // Spaces around the answer and its letter case don't matter.
    r = with_terminal({"todos", "delete", "Buy milk"}, " Yes \n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Deleted \"Buy milk\".\n");
    EXPECT_TRUE(todo("Buy milk").is_null());

    // With --force the waiting "n" has no effect and no question is written, hence the empty
    // stderr.
    r = orvane({"todos", "delete", "Call the bank", "--force"}, {.input = "n\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Deleted \"Call the bank about the 50% fee refund\".\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(todo("Call the bank about the 50% fee refund").is_null());
}

TEST_F(TodoChangesE2e, CtrlDAtTheDeletePromptCancelsOnALineOfItsOwn) {
    // stderr on the terminal: what the person saw, prompt and all.
    Result r = with_terminal({"todos", "delete", "Buy milk"}, "\x04", true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Cancelled — nothing was deleted.\n");
    auto tail = r.err.find("[y/N] ");
    ASSERT_NE(tail, std::string::npos) << r.err;
    // "[y/N] " is six characters, so tail + 6 is the first one after the prompt. It must be a line
    // break, or the cancel message would continue on the prompt's line. If nothing follows, the
    // substring is empty and the check fails too.
    EXPECT_EQ(r.err.substr(tail + 6, 1).find_first_of("\r\n"), 0u) << r.err;
    EXPECT_TRUE(todo("Buy milk").is_object());
}

TEST_F(TodoChangesE2e, ABlankReferenceChangesNothing) {
    const json before = all_todos();
    // An empty piece of text is contained in every to-do, so a blank reference must be refused
    // before any matching. Delete carries --force so that the missing confirmation can't be what
    // stops it.
    const std::vector<std::vector<std::string>> commands = {
        {"todos", "done", " "},
        {"todos", "reopen", ""},
        {"todos", "delete", "", "--force"},
        {"todos", "edit", "\t", "--text", "Replaced"},
        {"todos", "show", " "},
    };
    for (const auto& args : commands) {
        Result r = orvane(args);
        EXPECT_EQ(r.status, 1) << args[1] << ": " << r.out;
        EXPECT_EQ(r.err,
                  "Error: no to-do given: the reference is empty — pass its id, a piece of its id, or some of its "
                  "text\n")
            << args[1];
    }
    // Comparing the whole list catches a change to any field of any to-do, not only to the one a
    // command might have picked.
    EXPECT_EQ(all_todos(), before);
}

TEST_F(TodoChangesE2e, TheAppRefusesAnUnknownIdPlainly) {
    // A to-do that vanished between the lookup and the change: the app's own refusal, by id.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sock = (dir_.path() / "cli.sock").string();
    // addr starts zeroed and at most size - 1 bytes are copied, so the path keeps its terminating
    // zero.
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // One JSON request per line, the handshake first. All three go out in a single write, and the
    // answers are read back in the same order.
    std::string lines =
        R"({"id":0,"cmd":"handshake","params":{"protocol_version":1,"cli_version":"1.6.1"}})"
        "\n"
        R"({"id":1,"cmd":"invoke_tool","params":{"name":"manage_todos","arguments":{"action":"complete","id":"nope"}}})"
        "\n"
        R"({"id":2,"cmd":"invoke_tool","params":{"name":"manage_todos","arguments":{"action":"explode"}}})"
        "\n";
    ASSERT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    std::string got;
    char buf[4096];
    // A stream socket may split or join lines, so reading goes on until three newlines have
    // arrived, one per request. End of stream or an error stops it early.
    while (std::count(got.begin(), got.end(), '\n') < 3) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::istringstream answers(got);
    std::string line;
    std::getline(answers, line);
    // The first getline took the handshake's answer, so this one holds the answer to id 1.
    std::getline(answers, line);
    EXPECT_EQ(json::parse(line), (json{{"id", 1}, {"ok", false}, {"error", "To-do not found: nope"}}));
    std::getline(answers, line);
    EXPECT_EQ(json::parse(line)["error"], "manage_todos: unknown action \"explode\"");
}

class TodoChangesWithoutApp : public ::testing::Test {
protected:
    void SetUp() override { e2e::seed(dir_.path()); }
    Result orvane(const std::vector<std::string>& args) { return e2e::orvane(dir_.path(), args); }
    e2e::TempDir dir_;
};

TEST_F(TodoChangesWithoutApp, ChangesNeedTheAppButBadInputIsReportedFirst) {
    const std::string not_running = "Error: The Orvane app must be running for this command. Open Orvane and try again.\n";
    // All of these are well formed and, where they name a to-do, name a seeded one, so the absent
    // app is the only reason left to fail. Delete again needs --force, or the confirmation error
    // would come first.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"todos", "add", "Renew passport"},
             {"todos", "done", "Buy milk"},
             {"todos", "edit", "Buy milk", "--priority", "high"},
             {"todos", "prompt", "Buy milk", "--generate"},
             {"todos", "run", "weekly report"},
             {"todos", "delete", "Buy milk", "--force"},
         }) {
        Result r = orvane(args);
        EXPECT_EQ(r.status, 1) << args[1];
        EXPECT_EQ(r.err, not_running) << args[1];
        EXPECT_EQ(r.out, "");
    }
    // The app is still absent, yet the error is about the date: arguments are checked before the
    // app is contacted.
    Result r = orvane({"todos", "add", "Renew passport", "--due", "fri"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("Error: could not understand due date \"fri\"", 0), 0u) << r.err;
    // Reading still works, and nothing changed.
    r = orvane({"todos", "show", "Buy milk", "--json"});
    // Showing a to-do needs no app, and "Buy milk" is still open after the failed "done" above.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["completed"], false);
}

}  // namespace
