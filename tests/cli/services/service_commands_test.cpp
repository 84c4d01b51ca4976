// The service commands run in-process against a scripted app: what each command line sends,
// what is refused before anything is sent, how answers and failures are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "services/invoke_tool.h"
#include "support/data_dir_test.h"
#include "support/fake_app.h"
#include "support/run_in_memory.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::testing::FakeApp;

// Runs the service commands in memory against a FakeApp on a socket in the test's data directory,
// and checks both ends: the status and text the user gets, and the JSON requests the app recorded.
// A test puts a FakeApp on socket() first, with a reply function that plays the app, then calls
// orvane(), which hands back the outcome. Cases that share one app also share its growing request
// list, so counts are compared around a run or checked for zero at the end. With no FakeApp alive,
// the same call gives the error for an app that is not running.
struct ServiceOutcome {
    // None of the statuses expected here (0, 1 and 2), so an outcome nobody filled in cannot pass
    // for a real one.
    int status = -1;
    std::string out, err;
};

// A fresh data directory as ORVANE_DATA_DIR for the test's duration.
class ServiceCommands : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // A fatal assertion in the base returns only from the base's own SetUp, so this one has to
        // ask before it goes on. Steps that rely on the data directory belong after this line.
        if (HasFatalFailure()) return;
    }
    void TearDown() override {
        DataDirTest::TearDown();
    }
    // The commands look for the app at this path in the data directory. A FakeApp made on another
    // path would go unnoticed, and they would report that the app is not running.
    fs::path socket() const { return dir_ / "cli.sock"; }

    // Runs `orvane args...` in memory, as the program would.
    static ServiceOutcome orvane(const std::vector<std::string>& args) {
        // The leading :: starts from the global namespace, since orvane is also the name of this
        // method.
        auto r = ::orvane::testing::run_orvane(args);
        return {r.status, r.out, r.err};
    }

};

// Echoes the call back, as a tool answer whose result names the tool.
json echo(const json& request) {
    // The request must carry params, because operator[] on a const json object is undefined for a
    // missing key. Inside params the reads are lenient: without a name the result says "called ?",
    // and without arguments the echo is null.
    const json& p = request["params"];
    return FakeApp::ok({{"result", "called " + p.value("name", "?")}, {"echo", p.value("arguments", json())}});
}

TEST_F(ServiceCommands, EachCommandLineSendsItsToolAndArgumentObject) {
    FakeApp app(socket(), echo);
    struct Case {
        std::vector<std::string> args;
        std::string tool;
        std::string sent;  // the arguments, compact, keys in byte order
    };
    // Several rows differ only in a default or a clamp. A search without a query asks for
    // newer_than:1d, but an explicit empty query is sent as it is. Slack's limit is pulled into 1
    // to 200, so 250 goes out as 200 and 0 as 1. Repeated --cc values gather in the order typed,
    // even with --bcc between them. An email body keeps its outer spaces (" B "), while notify
    // trims its text, and a title that is blank after trimming falls back to "Orvane".
    const std::vector<Case> cases = {
        {{"email", "search"}, "get_gmail_messages", R"({"max_results":10,"query":"newer_than:1d"})"},
        {{"email", "search", ""}, "get_gmail_messages", R"({"max_results":10,"query":""})"},
        {{"email", "search", "from:priya is:unread", "--limit", "1"}, "get_gmail_messages",
         R"({"max_results":1,"query":"from:priya is:unread"})"},
        {{"email", "search", "x", "--limit", "7", "--account", "a@b.c"}, "get_gmail_messages",
         R"({"account_email":"a@b.c","max_results":7,"query":"x"})"},
        {{"email", "search", "--limit", "20"}, "get_gmail_messages", R"({"max_results":20,"query":"newer_than:1d"})"},
        {{"email", "send", "--to", "t@x.io", "--subject", "S", "--body", "B"}, "send_gmail_message",
         R"({"body":"B","subject":"S","to":"t@x.io"})"},
        {{"email", "send", "--to", "t@x.io", "--subject", "S", "--body", " B ", "--cc", "c1@x.io", "--bcc", "b@x.io",
          "--cc", "c2@x.io", "--attach", "/tmp/a.pdf", "--account", "me@x.io"},
         "send_gmail_message",
         R"({"account_email":"me@x.io","attachments":["/tmp/a.pdf"],"bcc":["b@x.io"],"body":" B ","cc":["c1@x.io","c2@x.io"],"subject":"S","to":"t@x.io"})"},
        {{"email", "attachment", "--query", "invoice", "--pattern", ".pdf"}, "download_gmail_attachment",
         R"({"filename_pattern":".pdf","query":"invoice"})"},
        {{"email", "attachment", "--message-id", "m1", "--attachment-id", "a1", "--output", "desktop", "--account",
          "me@x.io"},
         "download_gmail_attachment",
         R"({"account_email":"me@x.io","attachment_id":"a1","message_id":"m1","output_folder":"desktop"})"},
        {{"email", "attachment"}, "download_gmail_attachment", "{}"},
        {{"calendar", "today"}, "get_calendar_events", R"({"days_ahead":0,"days_back":0})"},
        {{"calendar", "week", "--account", "me@x.io"}, "get_calendar_events",
         R"({"account_email":"me@x.io","days_ahead":7,"days_back":0})"},
        {{"slack", "read"}, "get_slack_messages", R"({"message_limit":5})"},
        {{"slack", "read", "--limit", "250", "--channel", "C1", "--channel", "C2"}, "get_slack_messages",
         R"({"channel_ids":["C1","C2"],"message_limit":200})"},
        {{"slack", "read", "--limit", "0"}, "get_slack_messages", R"({"message_limit":1})"},
        {{"notify", "  Done.  "}, "notify_phone", R"({"body":"Done.","kind":"task_done","title":"Orvane"})"},
        {{"notify", "Done.", "--title", "  ", "--kind", " note ", "--link", " HTTPS://Example.com/A "}, "notify_phone",
         R"({"body":"Done.","kind":"note","link":{"type":"url","url":"HTTPS://Example.com/A"},"title":"Orvane"})"},
        {{"notify", "Done.", "--title", " Build ", "--link", "todo: t-1"}, "notify_phone",
         R"({"body":"Done.","kind":"task_done","link":{"id":"t-1","type":"todo"},"title":"Build"})"},
        {{"tools", "call", "memory_search"}, "memory_search", "{}"},
        {{"tools", "call", "memory_search", "--args", R"({"z":1,"a":{"y":[],"b":null}})"}, "memory_search",
         R"({"a":{"b":null,"y":[]},"z":1})"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        // The app outlives the loop and keeps the earlier cases' requests. One more than before
        // shows that this command line sent exactly one, which makes the last entry its own.
        std::size_t before = app.requests().size();
        ServiceOutcome r = orvane(c.args);
        ASSERT_EQ(r.status, 0) << line << r.err;
        // The text is echo's answer, so it also shows that the result came back and was printed
        // with a line break added.
        EXPECT_EQ(r.out, "called " + c.tool + "\n") << line;
        // Kept in a local because sent below refers into it. The size check has to be fatal, as
        // back() on an empty list is undefined.
        auto requests = app.requests();
        ASSERT_EQ(requests.size(), before + 1) << line;
        const json& sent = requests.back();
        EXPECT_EQ(sent["cmd"], "invoke_tool") << line;
        EXPECT_EQ(sent["params"]["name"], c.tool) << line;
        // Compared as text, so the type counts too: a limit sent as "10" instead of 10 would fail.
        // The order in which a command adds its arguments does not matter, as the json object
        // sorts its keys.
        EXPECT_EQ(sent["params"]["arguments"].dump(), c.sent) << line;
    }
}

TEST_F(ServiceCommands, BadInputIsRefusedBeforeAnythingIsSent) {
    FakeApp app(socket(), echo);
    const std::string forms = "--link must be output:<id>, meeting:<id>, todo:<id>, or an https:// URL";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"tools", "call", "x", "--args", "[1,2]"}, "--args must be a JSON object, e.g. '{\"query\": \"is:unread\"}'"},
        {{"tools", "call", "x", "--args", "\"text\""}, "--args must be a JSON object, e.g. '{\"query\": \"is:unread\"}'"},
        {{"notify", " \t "}, "There is nothing to send."},
        {{"notify", "hi", "--link", "  "}, forms},
        {{"notify", "hi", "--link", "dashboard"}, forms},
        {{"notify", "hi", "--link", "Todo:1"}, "\"Todo\" is not a link type. " + forms},
        {{"notify", "hi", "--link", "meeting: "}, "meeting: needs an id after the colon. " + forms},
    };
    for (const auto& c : cases) {
        // Each case runs twice because --json must only add to the output: the status and the line
        // on standard error stay the same, and standard output gains an object with the bare
        // message, without the "Error: " prefix.
        for (bool as_json : {false, true}) {
            auto args = c.args;
            if (as_json) args.push_back("--json");
            ServiceOutcome r = orvane(args);
            EXPECT_EQ(r.status, 1) << c.message;
            EXPECT_EQ(r.err, "Error: " + c.message + "\n");
            EXPECT_EQ(r.out, as_json ? json({{"error", c.message}}).dump() + "\n" : std::string());
        }
    }
    ServiceOutcome bad = orvane({"tools", "call", "x", "--args", "{\"a\":"});
    EXPECT_EQ(bad.status, 1);
    // Only the start is compared, since what follows is the detail of the parse failure.
    EXPECT_TRUE(bad.err.starts_with("Error: --args is not valid JSON: ")) << bad.err;
    // The leading space keeps the text as typed: CLI11 2.5 and later halve a value that starts
    // with "[[", ends with "]]" and doubles every inner character.
    ServiceOutcome deep = orvane({"tools", "call", "x", "--args", " " + std::string(600, '[') + std::string(600, ']')});
    // The 600 brackets balance, so it is the depth of nesting that is refused. Had the text been
    // parsed, an array would have drawn the "must be a JSON object" message instead.
    EXPECT_EQ(deep.status, 1);
    EXPECT_TRUE(deep.err.starts_with("Error: --args is not valid JSON: ")) << deep.err;
    // One check at the end covers every run above, because a request sent by any of them would
    // still be in the list.
    EXPECT_EQ(app.requests().size(), 0u);
}

// Slack's large --limit is clamped, as its help promises (see the end-to-end clamp checks); email's
// is checked against the range its help shows; words are not numbers.
TEST_F(ServiceCommands, TheParserRefusesConflictsAndOutOfRangeLimits) {
    FakeApp app(socket(), echo);
    // Status 2 marks a refusal by the parser, where the commands' own checks give 1. The email
    // limits 0 and 21 sit just outside the range; its two ends, 1 and 20, are sent in the table of
    // accepted command lines.
    const std::vector<std::vector<std::string>> refused = {
        {"email", "attachment", "--query", "q", "--message-id", "m"},
        {"email", "search", "--limit", "-1"},
        {"email", "search", "--limit", "0"},
        {"email", "search", "--limit", "21"},
        {"email", "search", "--limit", "300"},
        {"slack", "read", "--limit", "ten"},
        {"email", "send", "--to", "t@x.io", "--subject", "S"},
        {"tools", "call"},
        {"notify"},
    };
    for (const auto& args : refused) EXPECT_EQ(orvane(args).status, 2) << args[0] << " " << args[1];
    EXPECT_EQ(app.requests().size(), 0u);
}

TEST_F(ServiceCommands, GroupsAloneShowTheirHelp) {
    for (const char* group : {"tools", "email", "calendar", "slack"}) {
        ServiceOutcome r = orvane({group});
        EXPECT_EQ(r.status, 0) << group;
        // The heading's case is the parser's (newer CLI11 writes SUBCOMMANDS:).
        std::string lower = r.out;
        // The lambda takes unsigned char because std::tolower is undefined for negative values,
        // which bytes outside ASCII can be where char is signed.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // The line breaks on both sides require the heading to stand alone on its line, so the
        // word inside a sentence does not count.
        EXPECT_NE(lower.find("\nsubcommands:\n"), std::string::npos) << group << r.out;
    }
    ServiceOutcome email = orvane({"email"});
    for (const char* sub : {"search", "send", "attachment"}) EXPECT_NE(email.out.find(sub), std::string::npos);
    // Unlike the groups, notify alone is a usage error (its text is missing), so its help has to
    // be asked for.
    ServiceOutcome notify = orvane({"notify", "--help"});
    EXPECT_TRUE(notify.out.starts_with("Send a push notification to your iPhone\n\nThe notification also lands in "
                                       "the Notifications list in the iOS app,"))
        << notify.out;
}

TEST_F(ServiceCommands, PrintsTheResultTextOrTheWholeAnswer) {
    struct Case {
        json data;
        std::string text;
    };
    // Only a string under "result" is printed, trimmed and with one line break. A missing result,
    // a number, a null answer or an array each give an empty line and still status 0, since the
    // app did answer.
    const std::vector<Case> cases = {
        {{{"result", "  Three events today.\n"}, {"events", json::array()}}, "Three events today.\n"},
        {{{"events", json::array()}}, "\n"},
        {{{"result", 42}}, "\n"},
        {nullptr, "\n"},
        {json::array({1}), "\n"},
    };
    for (const auto& c : cases) {
        // A new app for each case, as the reply is fixed when it is made. The previous one is
        // destroyed at the end of its pass, which frees the socket path. Capturing c by reference
        // works because the app dies before c does.
        FakeApp app(socket(), [&](const json&) { return FakeApp::ok(c.data); });
        ServiceOutcome text = orvane({"calendar", "today"});
        EXPECT_EQ(text.status, 0) << c.data.dump();
        EXPECT_EQ(text.out, c.text) << c.data.dump();
        ServiceOutcome js = orvane({"calendar", "today", "--json"});
        EXPECT_EQ(js.status, 0);
        // Parsed before comparing, so the layout of the printed JSON is left open. Even the
        // answers that print as an empty line come through whole here.
        EXPECT_EQ(json::parse(js.out), c.data);
    }
}

TEST_F(ServiceCommands, UnknownToolsSayWhyWhenTheCauseIsKnown) {
    FakeApp app(socket(), [](const json& request) {
        return FakeApp::refuse("Unknown tool: " + request["params"].value("name", ""));
    });
    const std::string signin =
        "Sending to your iPhone needs an account signed in — open Orvane and sign in under Settings, then try again. "
        "(If you are signed in, the Orvane app is older than this command: Orvane, Check for Updates.)";
    auto missing = [](const std::string& service) {
        return service + " is not connected — connect it in the Orvane app (Settings → Connectors)";
    };
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The explanation follows the tool's name, not the command typed: archive_gmail_message
    // through "tools call" gets the same text as "email search". Case matters, so Notify_phone is
    // not taken for notify_phone and keeps the app's own words, as does a name tied to no service.
    const std::vector<Case> cases = {
        {{"notify", "hi"}, signin},
        {{"email", "search"}, missing("Gmail")},
        {{"email", "attachment", "--query", "q"}, missing("Gmail")},
        {{"tools", "call", "archive_gmail_message"}, missing("Gmail")},
        {{"slack", "read"}, missing("Slack")},
        {{"tools", "call", "post_slack_message"}, missing("Slack")},
        {{"calendar", "week"}, missing("Google Calendar")},
        {{"tools", "call", "delete_calendar_event"}, missing("Google Calendar")},
        {{"tools", "call", "crystal_ball"}, "Unknown tool: crystal_ball"},
        {{"tools", "call", "Notify_phone"}, "Unknown tool: Notify_phone"},
    };
    for (const auto& c : cases) {
        ServiceOutcome r = orvane(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        // The whole of standard error is compared, so the explanation has to replace "Unknown
        // tool: ..." and not follow it.
        EXPECT_EQ(r.err, "Error: " + c.message + "\n");
    }
}

TEST_F(ServiceCommands, OtherFailuresStandUnchanged) {
    {
        // The braces end this app's life before the next one takes the same path, and leave none
        // running for the last check.
        FakeApp app(socket(), [](const json&) { return FakeApp::refuse("Gmail: invalid query \"from:\""); });
        ServiceOutcome r = orvane({"email", "search", "from:", "--json"});
        EXPECT_EQ(r.status, 1);
        // The message names Gmail, yet it is not turned into the hint about connecting it: a
        // service's name alone is not enough.
        EXPECT_EQ(r.err, "Error: Gmail: invalid query \"from:\"\n");
        EXPECT_EQ(r.out, "{\"error\":\"Gmail: invalid query \\\"from:\\\"\"}\n");
    }
    // A message that only mentions an unknown tool further in is the tool's own failure.
    {
        FakeApp app(socket(), [](const json&) { return FakeApp::refuse("Slack said: Unknown tool: x"); });
        EXPECT_EQ(orvane({"slack", "read"}).err, "Error: Slack said: Unknown tool: x\n");
    }
    // Both apps are gone by now, so the failure comes from the command's own side. It must not be
    // mistaken for a missing notify_phone, which would advise signing in.
    ServiceOutcome r = orvane({"notify", "hi"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: The Orvane app must be running for this command. Open Orvane and try again.\n");
}

TEST_F(ServiceCommands, ToolsListPrintsIssuesThenTools) {
    // In a braced json value, a list made up of pairs that start with a string becomes an object,
    // and other lists become arrays. The extra braces around the tools and the single issue are
    // what make those two arrays.
    const json answer = {
        {"tools",
         {{{"name", "get_gmail_messages"}, {"description", "Search Gmail. Returns messages."}, {"input_schema", {{"type", "object"}}}},
          {{"name", "notify_phone"}, {"description", "Send a push notification"}}}},
        {"issues", {{{"label", "Team wiki"}, {"reason", "timed out"}}}}};
    FakeApp app(socket(), [&](const json&) { return FakeApp::ok(answer); });
    ServiceOutcome r = orvane({"tools", "list"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each description is cut to its first sentence and loses the full stop: "Search Gmail.
    // Returns messages." prints as "Search Gmail". The input schema is left out here and appears
    // only with --json.
    EXPECT_EQ(r.out,
              "Not responding: Team wiki (timed out)\n\n"
              "2 tools available:\n\n"
              "  get_gmail_messages\n    Search Gmail\n"
              "  notify_phone\n    Send a push notification\n"
              "\nCall one with: orvane tools call <name> --args '{...}'\n");
    ServiceOutcome js = orvane({"tools", "list", "--json"});
    EXPECT_EQ(json::parse(js.out), answer);
    // Listing has a request of its own and does not go through invoke_tool. Entry 0 is the plain
    // run, as the --json run came second.
    EXPECT_EQ(app.requests().at(0)["cmd"], "list_tools");
}

}  // namespace
}  // namespace orvane
