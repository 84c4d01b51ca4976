// orvane claude and orvane goal as a user runs them: sessions from a fake ps and lsof on the
// PATH and a fake home, and the launches against the stand-in app.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "e2e_support.h"

using e2e::Result;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// An existing file is overwritten, which lets a test swap in another script after SetUp. Binary
// mode keeps line ends as given.
void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The script must be executable to be found through the PATH.
void write_script(const fs::path& p, const std::string& body) {
    write_file(p, "#!/bin/sh\n" + body + "\n");
    fs::permissions(p, fs::perms::owner_all);
}

// Runs the session listing against a made-up process table. Of its five processes, 512, 513 and
// 601 are sessions; init and "claude mcp serve" must be filtered out. Sessions 512 and 513 share a
// folder, while 601 has none that lsof can tell, so shared and unknown folders are both covered.
class ClaudeSessionsCommand : public ::testing::Test {
protected:
    // The fake ps exits with 7 unless it gets exactly these arguments, so changing how the program
    // calls ps makes these tests fail until the script is changed too.
    void SetUp() override {
        // Only shell built-ins: the PATH holds nothing but these two scripts.
        write_script(bin() / "ps", R"([ "$*" = "-ww -Ao pid=,etime=,pcpu=,tty=,args=" ] || exit 7
printf '%s\n' \
  '    1 3-00:00:00  0.0 ?        /sbin/init' \
  '  512   01:02:03  12.5 ttys003  /Users/ana/.local/bin/claude --resume' \
  '  513      00:59   0.4 pts/4    claude' \
  '  514      02:00   0.0 ??       claude mcp serve' \
  '  601   2-01:02:03 250.0 ttys009  claude')");
        // The third argument has to be the process id. The reply follows lsof's field output: p
        // for the process, f for the descriptor, n for the name. Any other id, such as 601, fails.
        write_script(bin() / "lsof", R"(case "$3" in
  512|513) printf 'p%s\nfcwd\nn/Users/ana/my.app\n' "$3" ;;
  *) exit 1 ;;
esac)");
        // The folder name is the working directory with slashes and the dot turned into dashes:
        // /Users/ana/my.app becomes -Users-ana-my-app.
        const fs::path transcripts = home() / ".claude" / "projects" / "-Users-ana-my-app";
        const std::string long_text(150, 'x');
        // The assistant's message sits between a summary and a later user message, so the reader
        // has to look past "thanks" to find it. Its \n is a JSON escape, giving a text of two
        // lines.
        write_file(transcripts / "s.jsonl",
                   "{\"type\":\"summary\"}\n"
                   R"({"type":"assistant","message":{"content":[{"type":"text","text":")" + long_text +
                       R"(\nmore"}]}})" "\n"
                   R"({"type":"user","message":{"content":"thanks"}})" "\n");
    }
    fs::path bin() const { return dir_.path() / "bin"; }
    fs::path home() const { return dir_.path() / "home"; }
    Result orvane(const std::vector<std::string>& args) {
        e2e::RunOptions opts;
        opts.env["PATH"] = bin().string();
        opts.env["HOME"] = home().string();
        return e2e::orvane(dir_.path(), args, opts);
    }
    e2e::TempDir dir_;
};

TEST_F(ClaudeSessionsCommand, TextListing) {
    Result r = orvane({"claude", "sessions"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Elapsed time shows its two largest units and drops the rest: 01:02:03 is 1h 2m, 59 seconds
    // is 0m, and 2-01:02:03 is 2d 1h. Processor use is rounded, 12.5 to 13% and 0.4 to 0%. The
    // message is cut to 99 characters and an ellipsis, 100 in all.
    EXPECT_EQ(r.out,
              "512     1h 2m         13%  /Users/ana/my.app\n"
              "        " + std::string(99, 'x') + "…\n"
              "        (latest message in this folder — 2 sessions share it)\n"
              "513     0m             0%  /Users/ana/my.app\n"
              "        " + std::string(99, 'x') + "…\n"
              "        (latest message in this folder — 2 sessions share it)\n"
              "601     2d 1h        250%  (unknown folder)\n");
}

TEST_F(ClaudeSessionsCommand, JsonListing) {
    Result r = orvane({"claude", "sessions", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json sessions = json::parse(r.out);
    ASSERT_EQ(sessions.size(), 3u);
    const json& first = sessions[0];
    // The parsed form sorts its keys; the printed order is the record's.
    EXPECT_LT(r.out.find("\"pid\""), r.out.find("\"elapsed\""));
    EXPECT_LT(r.out.find("\"lastAssistantText\""), r.out.find("\"sessionsInCwd\""));
    EXPECT_EQ(first["pid"], 512);
    EXPECT_EQ(first["elapsed"], "01:02:03");
    // 3600 + 2 * 60 + 3 = 3723.
    EXPECT_EQ(first["elapsedSeconds"], 3723);
    EXPECT_EQ(first["cpuPercent"], 12.5);
    EXPECT_EQ(first["tty"], "ttys003");
    EXPECT_EQ(first["command"], "/Users/ana/.local/bin/claude --resume");
    EXPECT_EQ(first["cwd"], "/Users/ana/my.app");
    EXPECT_EQ(first["transcriptPath"], (home() / ".claude/projects/-Users-ana-my-app/s.jsonl").string());
    // JSON carries the whole message with its second line, where the text listing shortens it.
    EXPECT_EQ(first["lastAssistantText"], std::string(150, 'x') + "\nmore");
    EXPECT_EQ(first["sessionsInCwd"], 2);
    EXPECT_EQ(sessions[1]["tty"], "pts/4");
    const json& last = sessions[2];
    // What is not known is printed as null. The session still counts itself, so the number sharing
    // its folder is 1 and not 0.
    EXPECT_TRUE(last["cwd"].is_null());
    EXPECT_TRUE(last["transcriptPath"].is_null());
    EXPECT_TRUE(last["lastAssistantText"].is_null());
    EXPECT_EQ(last["sessionsInCwd"], 1);
    // Two days are 172800 seconds, plus 3723 for 01:02:03.
    EXPECT_EQ(last["elapsedSeconds"], 176523);
}

// Finding no sessions is a success, and the JSON form stays an array so that callers can parse it
// as usual.
TEST_F(ClaudeSessionsCommand, NoneRunning) {
    write_script(bin() / "ps", "echo '    1 3-00:00:00  0.0 ?        /sbin/init'");
    Result r = orvane({"claude", "sessions"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "No Claude Code sessions are running.\n");
    r = orvane({"claude", "sessions", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
}

// The working directory comes from lsof and is still found; just the transcript lookup depends on
// the home folder.
TEST_F(ClaudeSessionsCommand, WithoutHomeNoTranscriptsAndNoError) {
    e2e::RunOptions opts;
    opts.env["PATH"] = bin().string();
    opts.unset = {"HOME"};
    Result r = e2e::orvane(dir_.path(), {"claude", "sessions", "--json"}, opts);
    ASSERT_EQ(r.status, 0) << r.err;
    json sessions = json::parse(r.out);
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0]["cwd"], "/Users/ana/my.app");
    EXPECT_TRUE(sessions[0]["transcriptPath"].is_null());
}

// A failing ps is fatal. With --json the error goes to standard output as an object and to
// standard error as text; without it, standard output stays empty.
TEST_F(ClaudeSessionsCommand, PsFailingOrMissing) {
    write_script(bin() / "ps", "exit 2");
    Result r = orvane({"claude", "sessions", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: could not list processes: ps exited with 2\n");
    EXPECT_EQ(r.out, "{\"error\":\"could not list processes: ps exited with 2\"}\n");

    // The PATH has no other ps to fall back on, so starting it fails with the system's own
    // message.
    fs::remove(bin() / "ps");
    r = orvane({"claude", "sessions"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: could not list processes: No such file or directory\n");
    EXPECT_EQ(r.out, "");
}

// Unlike ps, lsof can be missing without failing the command. With no folder there is no
// transcript to look up, so the message and sharing rows disappear too.
TEST_F(ClaudeSessionsCommand, MissingLsofLeavesFoldersUnknown) {
    fs::remove(bin() / "lsof");
    Result r = orvane({"claude", "sessions"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "512     1h 2m         13%  (unknown folder)\n"
              "513     0m             0%  (unknown folder)\n"
              "601     2d 1h        250%  (unknown folder)\n");
}

class ClaudeLaunches : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::seed(dir_.path());
        app_ = std::make_unique<e2e::StandinApp>(dir_.path());
    }
    Result orvane(const std::vector<std::string>& args) { return e2e::orvane(dir_.path(), args); }
    e2e::TempDir dir_;
    // Declared after dir_, so it is destroyed before the directory it was given.
    std::unique_ptr<e2e::StandinApp> app_;
};

TEST_F(ClaudeLaunches, Terminal) {
    Result r = orvane({"claude", "terminal"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Sent to Terminal.\n");
    EXPECT_EQ(r.err, "");
    r = orvane({"claude", "terminal", "fix the flaky test", "--dir", "/tmp", "--tab"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Sent to Terminal.\n");
}

// Leading blanks in a prompt are kept, as the text read back shows, but a prompt of nothing else
// is refused.
TEST_F(ClaudeLaunches, BrowserVerifiedAndNot) {
    Result r = orvane({"claude", "browser", "  summarise this page", "--url", "https://example.com", "--open-panel"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Sent to Dia. read back \"  summarise this page\" from the composer\n");

    // An unverified send still exits with 0, because the prompt was submitted; the output names a
    // picture to check it by.
    r = orvane({"claude", "browser", "an unverified prompt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Submitted to Dia, not fully verified: keystrokes posted; the composer could not be read back\n"
              "Verify: /tmp/orvane-standin/claude-browser.png\n");

    r = orvane({"claude", "browser", "   "});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: There is nothing to send.\n");
    EXPECT_EQ(r.out, "");
}

// The goal may be given as separate words without quotes. A single blank counts as no goal, with
// or without --tab.
TEST_F(ClaudeLaunches, Goal) {
    Result r = orvane({"goal", "create", "email", "aliases", "for", "my", "personal", "email"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Sent to Terminal.\n");

    r = orvane({"goal"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: There is no goal to work on.\n");
    EXPECT_EQ(r.out, "");
    r = orvane({"goal", " ", "--tab"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: There is no goal to work on.\n");
}

TEST(ClaudeWithoutApp, LaunchesNeedTheApp) {
    e2e::TempDir dir;
    Result r = e2e::orvane(dir.path(), {"claude", "terminal", "hi"});
    EXPECT_EQ(r.status, 1);
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // check.
    EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Orvane app"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // Refused before any connection is tried: the same message whether the app runs or not.
    r = e2e::orvane(dir.path(), {"goal"});
    EXPECT_EQ(r.err, "Error: There is no goal to work on.\n");
    r = e2e::orvane(dir.path(), {"claude", "browser", ""});
    EXPECT_EQ(r.err, "Error: There is nothing to send.\n");
}

// The bare group prints its help and succeeds. Leaving PROMPT out is a usage error with status 2,
// while an empty PROMPT gets past parsing and fails with 1.
TEST(ClaudeWithoutApp, GroupNeedsASubcommand) {
    e2e::TempDir dir;
    Result r = e2e::orvane(dir.path(), {"claude"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("sessions"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("List the Claude Code sessions running on this Mac"), std::string::npos);
    EXPECT_EQ(e2e::orvane(dir.path(), {"claude", "browser"}).status, 2);  // PROMPT is required
}

}  // namespace
