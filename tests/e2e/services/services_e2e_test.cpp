// tools, email, calendar, slack and notify against the stand-in app.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/scoped_env.h"

using e2e::Result;
using nlohmann::json;

namespace {

class Services : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::seed(dir_.path());
        app_ = std::make_unique<e2e::StandinApp>(dir_.path());
    }
    Result orvane(const std::vector<std::string>& args) { return e2e::orvane(dir_.path(), args); }
    // For calls that should succeed. The caller has to pass --json itself, or parse throws on the
    // plain text. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    json answer(const std::vector<std::string>& args) {
        Result r = orvane(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out);
    }
    // What the stand-in recorded as sent, one object per line.
    std::vector<json> outbox() {
        std::vector<json> lines;
        // The file is read anew on each call. If it does not exist the stream fails, the loop
        // never runs and the result is empty, which is the right answer when nothing was sent.
        std::ifstream in(dir_.path() / "outbox.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }
    e2e::TempDir dir_;
    std::unique_ptr<e2e::StandinApp> app_;
};

}  // namespace

TEST_F(Services, ToolsListShowsTheSilentServerThenTheTools) {
    Result r = orvane({"tools", "list"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A server that does not answer is named ahead of the tools, and the command still exits with
    // 0, so one silent server does not cost the user the rest of the list.
    EXPECT_TRUE(r.out.starts_with("Not responding: Team wiki (did not answer within 10 seconds)\n\n")) << r.out;
    EXPECT_NE(r.out.find("\n  notify_phone\n    Send a push notification to the user's iPhone\n"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with("\nCall one with: orvane tools call <name> --args '{...}'\n"));

    json listed = answer({"tools", "list", "--json"});
    EXPECT_EQ(listed["issues"].size(), 1u);
    // Stays false if the tool is not listed at all, so a missing tool and a wrong schema both
    // fail. The list of three strings becomes a JSON array, whose order counts in the comparison.
    bool schema = false;
    for (const json& t : listed["tools"])
        if (t["name"] == "send_gmail_message") schema = t["input_schema"]["required"] == json({"to", "subject", "body"});
    EXPECT_TRUE(schema) << listed.dump();
}

TEST_F(Services, EmailSearchHonoursQueryAndLimit) {
    // Without a query the program fills in its own, newer_than:1d, which the heading repeats.
    Result r = orvane({"email", "search"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("2 messages matching \"newer_than:1d\"\n")) << r.out;

    json found = answer({"email", "search", "has:attachment from:northwind", "--limit", "1", "--json"});
    // The answer carries the arguments the tool was called with, so this shows --limit arriving as
    // the number max_results. Key order is irrelevant when json objects are compared.
    EXPECT_EQ(found["arguments"], json::parse(R"({"max_results":1,"query":"has:attachment from:northwind"})"));
    ASSERT_EQ(found["messages"].size(), 1u);
    EXPECT_EQ(found["messages"][0]["subject"], "Invoice INV-0042 for November");

    Result other = orvane({"email", "search", "--account", "someone@else.example", "--json"});
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.err, "Error: someone@else.example is not a connected Gmail account\n");
    EXPECT_EQ(other.out, "{\"error\":\"someone@else.example is not a connected Gmail account\"}\n");
}

TEST_F(Services, EmailSendIsRecordedAndAttachmentsAreSaved) {
    Result sent = orvane({"email", "send", "--to", "priya@example.com", "--subject", "Q3 draft", "--body", "Attached.",
                          "--cc", "dana@northwind.example"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(sent.out, "Sent \"Q3 draft\" to priya@example.com from alex.kim@example.com.\n");
    auto box = outbox();
    ASSERT_EQ(box.size(), 1u);
    // A single --cc still becomes an array, while --to remains a plain string.
    EXPECT_EQ(box[0]["arguments"],
              json::parse(R"({"body":"Attached.","cc":["dana@northwind.example"],"subject":"Q3 draft","to":"priya@example.com"})"));

    Result missing = orvane({"email", "send", "--to", "a@b.example", "--subject", "s", "--body", "b", "--attach",
                             "/nonexistent/file.pdf"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Error: Attachment not found: /nonexistent/file.pdf\n");
    // Still the one message from above: the missing attachment stopped the command before anything
    // was recorded as sent.
    EXPECT_EQ(outbox().size(), 1u);

    Result saved = orvane({"email", "attachment", "--query", "invoice", "--pattern", ".pdf"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    // Without --output the file goes to Downloads in the test's directory.
    auto file = dir_.path() / "Downloads" / "invoice-0042.pdf";
    EXPECT_EQ(saved.out, "Saved invoice-0042.pdf to " + file.string() + "\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(file));

    // --query and --message-id are two ways to pick the message and exclude each other. Giving
    // both is a usage error, hence 2 and not 1.
    Result conflict = orvane({"email", "attachment", "--query", "invoice", "--message-id", "x"});
    EXPECT_EQ(conflict.status, 2);
}

TEST_F(Services, CalendarAndSlack) {
    Result today = orvane({"calendar", "today"});
    ASSERT_EQ(today.status, 0) << today.err;
    EXPECT_TRUE(today.out.starts_with("Today, ")) << today.out;
    EXPECT_EQ(today.out.find("Tomorrow"), std::string::npos);
    json week = answer({"calendar", "week", "--json"});
    EXPECT_EQ(week["arguments"], json::parse(R"({"days_ahead":7,"days_back":0})"));
    EXPECT_EQ(week["events"].size(), 8u);  // today to 7 days ahead: not yesterday, not day 9

    // A limit of 0 is raised to 1, as the echoed message_limit shows, so one message comes back
    // instead of none.
    json slack = answer({"slack", "read", "--channel", "C02GENERAL7", "--limit", "0", "--json"});
    EXPECT_EQ(slack["arguments"], json::parse(R"({"channel_ids":["C02GENERAL7"],"message_limit":1})"));
    ASSERT_EQ(slack["messages"].size(), 1u);
    EXPECT_EQ(slack["messages"][0]["text"], "Coffee machine is fixed.");
    // The limit applies per channel: with 1 and no --channel, two channels give one message each.
    // The ages are compared word for word, so the messages have to be dated relative to the time
    // of the run.
    Result text = orvane({"slack", "read", "--limit", "1"});
    EXPECT_EQ(text.out,
              "#launch (C01LAUNCH42)\n  priya (20 min ago): Thanks! Review call moved to 16:00.\n\n"
              "#general (C02GENERAL7)\n  dana (45 min ago): Coffee machine is fixed.\n");
}

TEST_F(Services, NotifyIsRecordedAndExplainsASignedOutApp) {
    Result r = orvane({"notify", " Passport renewal booked ", "--title", "To-dos", "--link", "todo:t-1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Sent \"To-dos\" to your iPhone.\n");
    auto box = outbox();
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0]["tool"], "notify_phone");
    EXPECT_EQ(box[0]["arguments"],
              json::parse(R"({"body":"Passport renewal booked","kind":"task_done","link":{"id":"t-1","type":"todo"},"title":"To-dos"})"));

    Result bad_kind = orvane({"notify", "x", "--kind", "urgent"});
    EXPECT_EQ(bad_kind.status, 1);
    EXPECT_NE(bad_kind.err.find("unknown kind \"urgent\""), std::string::npos) << bad_kind.err;

    std::ofstream(dir_.path() / "signed-out") << "";
    Result out = orvane({"notify", "x", "--json"});
    EXPECT_EQ(out.status, 1);
    EXPECT_TRUE(out.err.starts_with("Error: Sending to your iPhone needs an account signed in")) << out.err;
    // One entry as before, so neither the unknown kind nor the signed-out attempt was recorded.
    EXPECT_EQ(outbox().size(), 1u);
}

TEST_F(Services, ToolsCallByName) {
    json called = answer({"tools", "call", "get_calendar_events", "--args", R"({"days_ahead":1})", "--json"});
    EXPECT_EQ(called["arguments"], json::parse(R"({"days_ahead":1})"));
    // The two refusals differ on purpose: for a Gmail tool the user is told where to connect the
    // account, while a made-up name is only called unknown.
    Result gmail = orvane({"tools", "call", "trash_gmail_message", "--args", R"({"message_id":"x"})"});
    EXPECT_EQ(gmail.status, 1);
    EXPECT_EQ(gmail.err, "Error: Gmail is not connected — connect it in the Orvane app (Settings → Connectors)\n");
    Result other = orvane({"tools", "call", "crystal_ball"});
    EXPECT_EQ(other.err, "Error: Unknown tool: crystal_ball\n");
    // "[]" is valid JSON, so this gets past parsing and is refused for not being an object.
    Result array = orvane({"tools", "call", "memory_search", "--args", "[]"});
    EXPECT_EQ(array.status, 1);
    EXPECT_EQ(array.err, "Error: --args must be a JSON object, e.g. '{\"query\": \"is:unread\"}'\n");
}

TEST(ServicesWithoutApp, EachCommandSaysTheAppIsNotRunning) {
    e2e::TempDir dir;
    e2e::seed(dir.path());
    const std::string msg = "The Orvane app must be running for this command. Open Orvane and try again.";
    const std::vector<std::vector<std::string>> cases = {
        {"tools", "list", "--json"}, {"tools", "call", "x", "--json"},     {"email", "search", "--json"},
        {"calendar", "today", "--json"}, {"slack", "read", "--json"},     {"notify", "hi", "--json"},
    };
    for (const auto& args : cases) {
        Result r = e2e::orvane(dir.path(), args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, "Error: " + msg + "\n") << args[0];
        EXPECT_EQ(r.out, json({{"error", msg}}).dump() + "\n") << args[0];
    }
}

// The stand-in saves attachments only where the app would: downloads, documents, desktop, or a
// folder under the home folder, judged after "..", "." and links are resolved.
TEST(ServiceAttachments, OutputMustBeUnderTheHomeFolder) {
    e2e::TempDir dir, outside;
    e2e::seed(dir.path());
    const std::filesystem::path home = dir.path() / "home";
    std::filesystem::create_directories(home / "Inbox");
    // By name this folder lies under home, but it leads outside; only resolving the link reveals
    // that.
    std::filesystem::create_directory_symlink(outside.path(), home / "link-out");
    // The stand-in reads HOME from the environment it starts with.
    std::unique_ptr<e2e::StandinApp> app;
    {
        // Only the start has to see this HOME, because a process keeps the environment it was
        // given. The scope then restores the variable for the rest of the test, while app is
        // declared outside it to live on.
        orvane::testing::ScopedEnv env("HOME", home.string());
        app = std::make_unique<e2e::StandinApp>(dir.path());
    }

    const std::string refusal = "Error: output_folder must be downloads, documents, desktop or an absolute path under "
                                "the home folder, not \"";
    // The second and third paths begin with the home folder's own path, so comparing the text
    // alone would accept them. The home folder itself is allowed. The word documents names a fixed
    // place, which here lies beside home and not in it.
    struct Case {
        std::string output;
        std::optional<std::filesystem::path> saved_in;  // nothing: refused
    } cases[] = {
        {"/etc", std::nullopt},
        {(home / ".." / ".." / "..").string(), std::nullopt},
        {(home / "link-out").string(), std::nullopt},
        {outside.path().string(), std::nullopt},
        {"relative/folder", std::nullopt},
        {(home / "Inbox").string(), home / "Inbox"},
        {home.string(), home},
        {"documents", dir.path() / "Documents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        Result r = e2e::orvane(dir.path(),
                               {"email", "attachment", "--query", "invoice", "--pattern", ".pdf", "--output", c.output});
        if (c.saved_in) {
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(std::filesystem::is_regular_file(*c.saved_in / "invoice-0042.pdf")) << r.out;
        } else {
            EXPECT_EQ(r.status, 1);
            // A relative folder reaches the app made absolute against the current one.
            const std::string sent =
                c.output.starts_with("/") ? c.output : (std::filesystem::current_path() / c.output).string();
            // The message quotes the path as it was sent, with any ".." or link still unresolved.
            EXPECT_EQ(r.err, refusal + sent + "\"\n");
        }
    }
    // Checked once after all cases: neither the link nor the direct path let a file through to the
    // outside folder.
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    EXPECT_FALSE(std::filesystem::exists("/etc/invoice-0042.pdf"));
}
