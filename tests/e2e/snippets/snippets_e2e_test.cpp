// `orvane snippets` against the stand-in app: the whole lifecycle in text and JSON, the app's
// refusals passed through, standard input for --content, and the delete prompt on a terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "e2e_support.h"

using e2e::Result;
using nlohmann::json;

namespace {

class Snippets : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::seed(dir_.path());
        app_ = std::make_unique<e2e::StandinApp>(dir_.path());
        ASSERT_TRUE(app_->ready());
    }
    // Takes the options by value, so adding the time zone does not alter the caller's copy.
    Result orvane(const std::vector<std::string>& args, e2e::RunOptions opts = {}) {
        // In UTC the printed update time has the same digits as the updatedAt field, which the
        // list test relies on.
        opts.env.emplace("TZ", "UTC");
        return e2e::orvane(dir_.path(), args, opts);
    }
    json show(const std::string& snippet) {
        Result r = orvane({"snippets", "show", snippet, "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        // Parsing without exceptions turns bad output into a discarded value. Calling at() on that
        // throws, so the test still fails, after the status check above has shown stderr.
        return json::parse(r.out, nullptr, false);
    }
    json list() {
        Result r = orvane({"snippets", "list", "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out, nullptr, false);
    }
    e2e::TempDir dir_;
    std::unique_ptr<e2e::StandinApp> app_;
};

TEST_F(Snippets, ListShowsTheSeededSnippets) {
    Result r = orvane({"snippets", "list"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Rows are sorted by name. A text of several lines shows its first line and "…", a long line
    // is cut after 44 characters, and a short single line gets no mark.
    EXPECT_EQ(r.out,
              "NAME             KEYWORD  STATUS  TEXT\n"
              "Meeting notes    ;mtg     on      ## Meeting notes…\n"
              "Office address   ;addr    on      Example GmbH…\n"
              "Scheduling link  ;cal     on      You can pick any free half hour on my calend…\n"
              "Signature        ;sig     on      Best,…\n"
              "Thanks           ;ty      off     Thanks, much appreciated!\n");
    json all = list();
    EXPECT_EQ(all.at("snippets_enabled"), true);
    EXPECT_EQ(all.at("snippets").size(), 5u);

    Result shown = orvane({"snippets", "show", "sig"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // The keyword works as a handle with or without its semicolon, so both calls reach the same
    // snippet.
    json sig = show(";sig");
    // Characters 0 to 9 of updatedAt are the date and 11 to 15 the hours and minutes; the
    // separator at 10 becomes a space and the seconds are dropped.
    EXPECT_EQ(shown.out, "Signature\n"
                         "  Keyword        ;sig\n"
                         "  Status         on\n"
                         "  Id             " + sig.at("id").get<std::string>() + "\n"
                         "  Updated        " + sig.at("updatedAt").get<std::string>().substr(0, 10) + " " +
                         sig.at("updatedAt").get<std::string>().substr(11, 5) + "\n"
                         "\n"
                         "Best,\nAlex Kim\nProduct engineer\n");
}

TEST_F(Snippets, AddEditToggleDelete) {
    Result added = orvane({"snippets", "add", "--name", "Greeting", "--keyword", "hi", "--content", "Hello there!"});
    ASSERT_EQ(added.status, 0) << added.err;
    // The keyword was given as "hi"; the semicolon is added for the user.
    EXPECT_EQ(added.out, "Added \"Greeting\" (keyword: ;hi)\nType ;hi anywhere and the app pastes it for you.\n");
    EXPECT_EQ(show("Greeting").at("content"), "Hello there!");

    // The handle is the old keyword, while the reply already uses the new name and keyword. The
    // text was not passed and must survive, which the next lookup checks under the new keyword.
    Result edited = orvane({"snippets", "edit", ";hi", "--name", "Hello", "--keyword", "hello"});
    ASSERT_EQ(edited.status, 0) << edited.err;
    EXPECT_EQ(edited.out, "Updated \"Hello\" (keyword: ;hello)\n");
    EXPECT_EQ(show("hello").at("content"), "Hello there!");

    // A snippet that is off stays off through an edit.
    ASSERT_EQ(orvane({"snippets", "edit", "Thanks", "--content", "Thank you!"}).status, 0);
    EXPECT_EQ(show("ty").at("enabled"), false);

    Result disabled = orvane({"snippets", "disable", "Hello"});
    ASSERT_EQ(disabled.status, 0) << disabled.err;
    EXPECT_EQ(disabled.out, "Disabled \"Hello\". It will not expand until you enable it again.\n");
    Result status = orvane({"snippets", "status"});
    // Five seeded snippets plus the added one make 6; the two turned off are "Thanks" and "Hello".
    EXPECT_EQ(status.out, "Snippets are on.\n6 snippets, 2 turned off\n");
    Result enabled = orvane({"snippets", "enable", "hello"});
    EXPECT_EQ(enabled.out, "Enabled \"Hello\". Type ;hello anywhere to expand it.\n");
    EXPECT_EQ(show("hello").at("enabled"), true);

    Result off = orvane({"snippets", "off"});
    EXPECT_EQ(off.out, "Snippets are off. Nothing expands until you turn them back on with: orvane snippets on\n");
    EXPECT_TRUE(orvane({"snippets", "list"}).out.starts_with(
        "Snippets are off, so none of these expand. Turn them on with: orvane snippets on\n\nNAME "));
    Result status_json = orvane({"snippets", "status", "--json"});
    // Only "Thanks" still counts as disabled. The global switch is kept apart from each snippet's
    // own state, so turning everything off does not raise this number.
    EXPECT_EQ(status_json.out, "{\n  \"disabled\": 1,\n  \"snippets_enabled\": false,\n  \"total\": 6\n}\n");
    EXPECT_EQ(orvane({"snippets", "on"}).out, "Snippets are on. Type a keyword anywhere and the app pastes the text.\n");
    EXPECT_EQ(list().at("snippets_enabled"), true);

    // Without a terminal the delete is refused, with --force it goes through.
    Result refused = orvane({"snippets", "delete", "hello"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Error: deleting the snippet \"Hello\" needs confirmation, rerun with --force\n");
    // Read before the delete, since the id cannot be looked up afterwards. Finding it also proves
    // that the refused delete changed nothing.
    std::string id = show("hello").at("id");
    Result deleted = orvane({"snippets", "delete", "hello", "--force"});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(deleted.out, "Deleted \"Hello\" (id: " + id + ")\n");
    Result gone = orvane({"snippets", "show", "hello", "--json"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err, "Error: no snippet matches \"hello\" (tried id, keyword, name, then id prefix)\n");
    // The same message as on stderr, with its quotes escaped for JSON.
    EXPECT_EQ(gone.out, "{\"error\":\"no snippet matches \\\"hello\\\" (tried id, keyword, name, then id prefix)\"}\n");
}

TEST_F(Snippets, AppRefusalsComeThroughUnchanged) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Thirty k's and the added semicolon make 31 characters, one over the limit. The edit and
    // enable cases show that refusals are not special to add.
    const std::vector<Case> cases = {
        {{"add", "--name", "Two", "--keyword", "sig", "--content", "x"},
         "The keyword \";sig\" is already used by \"Signature\"."},
        {{"add", "--name", "Two", "--keyword", "my sig", "--content", "x"},
         "The keyword \";my sig\" has spaces in it. A keyword is one word, like \";sig\"."},
        {{"add", "--name", "Two", "--keyword", std::string(30, 'k'), "--content", "x"},
         "The keyword \";" + std::string(30, 'k') + "\" is longer than 30 characters."},
        {{"add", "--name", "Two", "--keyword", "two", "--content", ""},
         "A snippet needs some text to paste in place of its keyword."},
        {{"edit", "Thanks", "--keyword", "sig"}, "The keyword \";sig\" is already used by \"Signature\"."},
        {{"enable", "nothing like this"},
         "no snippet matches \"nothing like this\" (tried id, keyword, name, then id prefix)"},
    };
    for (const auto& c : cases) {
        // The cases leave out the group name, so it is put in front here.
        std::vector<std::string> args{"snippets"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = orvane(args);
        EXPECT_EQ(r.status, 1) << c.error;
        EXPECT_EQ(r.err, "Error: " + c.error + "\n");
        EXPECT_EQ(r.out, "");
    }
    // Still the five seeded snippets, so no refused add left anything behind.
    EXPECT_EQ(list().at("snippets").size(), 5u);
    // 30 characters with the ";" is still allowed.
    EXPECT_EQ(orvane({"snippets", "add", "--name", "Long", "--keyword", std::string(29, 'k'), "--content", "x"}).status, 0);
}

TEST_F(Snippets, AmbiguousHandleListsTheCandidates) {
    ASSERT_EQ(orvane({"snippets", "add", "--name", "Greeting", "--keyword", "hi", "--content", "Hi!"}).status, 0);
    // Differs from the first name only in case. The app accepts both, and since names match
    // without regard to case, "Greeting" then fits two snippets.
    ASSERT_EQ(orvane({"snippets", "add", "--name", "greeting", "--keyword", "hey", "--content", "Hey!"}).status, 0);
    std::string hi = show("hi").at("id"), hey = show("hey").at("id");
    // With --force the confirmation is skipped, but an unclear handle is still refused.
    Result r = orvane({"snippets", "delete", "Greeting", "--force"});
    EXPECT_EQ(r.status, 1);
    // Candidates in the app's order: by name, then id.
    std::string first = hi < hey ? hi : hey, second = hi < hey ? hey : hi;
    auto name_of = [&](const std::string& id) { return id == hi ? "Greeting" : "greeting"; };
    EXPECT_EQ(r.err, "Error: several snippets match \"Greeting\", pick one by id:\n  " + first + "  " + name_of(first) +
                         "\n  " + second + "  " + name_of(second) + "\n");
    // Five seeded and two added: nothing was deleted.
    EXPECT_EQ(list().at("snippets").size(), 7u);
    // An id prefix works once it is unique.
    EXPECT_EQ(show(hi.substr(0, 12)).at("keyword"), ";hi");
}

TEST_F(Snippets, ContentFromStdinByteForByte) {
    // Leading spaces, a tab, a CRLF, an empty line, non-ASCII letters and a final newline: each
    // would be lost or changed by trimming or by converting line ends or encoding.
    const std::string text = "  Kind regards,\r\n\tAlex\n\nP.S. ünïcode —\n";
    e2e::RunOptions in;
    in.input = text;
    // A lone "-" as the content means that the text is read from standard input.
    Result r = orvane({"snippets", "add", "--name", "Piped", "--keyword", "p", "--content", "-"}, in);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(show(";p").at("content"), text);

    e2e::RunOptions edit_in;
    edit_in.input = "second\nversion";
    ASSERT_EQ(orvane({"snippets", "edit", "Piped", "--content", "-"}, edit_in).status, 0);
    EXPECT_EQ(show(";p").at("content"), "second\nversion");

    // A value that merely starts with a dash is the text itself.
    ASSERT_EQ(orvane({"snippets", "edit", "Piped", "--content=-5 degrees"}).status, 0);
    EXPECT_EQ(show(";p").at("content"), "-5 degrees");

    e2e::RunOptions bad;
    // In UTF-8 the byte E9 starts a sequence of three bytes, but a newline follows it, so the
    // input is invalid.
    bad.input = std::string("caf\xe9\n");
    Result refused = orvane({"snippets", "add", "--name", "Bad", "--keyword", "bad", "--content", "-"}, bad);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "Error: the text on stdin is not valid UTF-8. Pipe text, or pass it with --content \"...\".\n");
    // The five seeded snippets and "Piped"; the refused text created nothing.
    EXPECT_EQ(list().at("snippets").size(), 6u);
}

TEST_F(Snippets, EditWithNothingToChangeSendsNothing) {
    // The handle is a valid one, so the refusal comes from the missing options alone.
    Result r = orvane({"snippets", "edit", "sig"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Nothing to change. Pass --name, --keyword or --content.\n");
}

TEST(SnippetsWithoutApp, EveryVerbSaysTheAppIsNotRunning) {
    e2e::TempDir dir;
    e2e::seed(dir.path());
    // This run provides the reference: its stderr must be the same for the other verbs, which run
    // without --json.
    Result list = e2e::orvane(dir.path(), {"snippets", "list", "--json"});
    EXPECT_EQ(list.status, 1);
    EXPECT_TRUE(list.err.starts_with("Error: ")) << list.err;
    EXPECT_NE(list.err.find("Orvane app"), std::string::npos) << list.err;
    EXPECT_TRUE(list.out.starts_with("{\"error\":")) << list.out;
    // The first element spells out its type so that the compiler can deduce the list; the other
    // braces convert to it.
    for (std::vector<std::string> args : {std::vector<std::string>{"snippets", "status"},
                                          {"snippets", "on"},
                                          {"snippets", "delete", "sig", "--force"},
                                          {"snippets", "add", "--name", "a", "--keyword", "b", "--content", "c"}}) {
        Result r = e2e::orvane(dir.path(), args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, list.err);
        // Without --json the error goes to stderr only.
        EXPECT_EQ(r.out, "");
    }
}

TEST(SnippetsGroup, AlonePrintsItsHelp) {
    e2e::TempDir dir;
    // The folder is not seeded and no app runs, so the help must need neither.
    Result r = e2e::orvane(dir.path(), {"snippets"});
    EXPECT_EQ(r.status, 0);
    // The spaces around each verb keep short ones such as "on" from matching inside other words.
    for (const char* verb : {"list", "show", "add", "edit", "delete", "enable", "disable", "on", "off", "status"})
        EXPECT_NE(r.out.find(std::string("  ") + verb + " "), std::string::npos) << verb << "\n" << r.out;
    // Missing options are a usage error, found before the missing app would give status 1.
    EXPECT_EQ(e2e::orvane(dir.path(), {"snippets", "add", "--name", "x"}).status, 2);
}

// ---- the delete prompt, on a terminal ------------------------------------------------------

// Runs orvane with a pseudo-terminal as its standard input, typing `answer` once the prompt
// has appeared; gives the exit status and what it wrote to stdout and stderr (the terminal
// echo is not part of either).
struct TtyRun {
    int status = -1;
    std::string out, err;
};

TtyRun run_on_tty(const std::filesystem::path& dir, const std::vector<std::string>& args, const std::string& answer) {
    // The newline stands for the Enter key. The second string is the text to wait for, so it has
    // to match the end of the prompt, including its last space.
    auto r = e2e::orvane_at_terminal(dir, args, {answer + "\n", "[y/N] "});
    return {r.status, r.out, r.err};
}

TEST_F(Snippets, DeletePromptOnATerminal) {
    // The prompt shows the stored name and keyword, so it reads the same whether the handle was
    // "sig" or "Signature". It goes to stderr, which leaves stdout with the outcome alone.
    const std::string prompt = "Delete the snippet \"Signature\" (;sig)? This cannot be undone. [y/N] ";
    TtyRun no = run_on_tty(dir_.path(), {"snippets", "delete", "sig"}, "n");
    // Declining is a normal outcome, not an error, so the status is 0.
    EXPECT_EQ(no.status, 0) << no.err;
    EXPECT_EQ(no.err, prompt);
    EXPECT_EQ(no.out, "Cancelled. Nothing was deleted.\n");
    // The lookup proves that "n" kept the snippet, and it saves the id for the message below.
    std::string id = show("sig").at("id");

    // Spaces around the answer and capital letters are accepted, and so is the full word.
    TtyRun yes = run_on_tty(dir_.path(), {"snippets", "delete", "Signature"}, " Yes ");
    EXPECT_EQ(yes.status, 0) << yes.err;
    EXPECT_EQ(yes.err, prompt);
    EXPECT_EQ(yes.out, "Deleted \"Signature\" (id: " + id + ")\n");
    // Five seeded snippets less the one just deleted.
    EXPECT_EQ(list().at("snippets").size(), 4u);
}

}  // namespace
