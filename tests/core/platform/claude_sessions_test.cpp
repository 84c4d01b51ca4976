// Finding Claude Code sessions: the ps, etime and lsof parsers on macOS and Linux forms and
// hostile lines, transcript folders and tails, and the whole assembly with a fake folder lookup.
#include "claude_sessions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

using orvane::testing::TempDir;

// Checks, one by one, the steps that turn a ps listing into session records, then the chain as a
// whole through sessions_from_ps. A line is split into columns, kept if it is a claude with a
// terminal, and its elapsed time counted in seconds; its working folder then leads to a transcript
// folder, the newest file in it, and the last assistant text in that file's tail. The parser tests
// are tables of literal input, while the file tests build real files in a TempDir with the helpers
// here. The process table and the folder lookup are faked, so no real process is inspected.
void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Sets a file's modification time `seconds` after a fixed instant, so order never depends on
// how fast the test runs.
void touch_at(const fs::path& p, int seconds) {
    // The base is a day before the current time and is taken anew on each call, so files touched
    // in rising order of `seconds` keep that order.
    auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(p, base + std::chrono::seconds(seconds));
}

// Builds one transcript line with a text element per string. dump() writes no line breaks and
// escapes those inside a text, so the result stays a single line.
std::string assistant_line(const std::vector<std::string>& texts) {
    nlohmann::json content = nlohmann::json::array();
    for (const auto& t : texts) content.push_back({{"type", "text"}, {"text", t}});
    return nlohmann::json{{"type", "assistant"}, {"message", {{"role", "assistant"}, {"content", content}}}}.dump();
}

// Here the content is a plain string, not an array as in assistant_line.
std::string user_line(const std::string& text) {
    return nlohmann::json{{"type", "user"}, {"message", {{"role", "user"}, {"content", text}}}}.dump();
}

// --- ps elapsed time ---

TEST(ParseEtime, FormsOfPs) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;
    };
    // The time is minutes and seconds, with optional hours, then optional days before a dash:
    // "2-01:02:03" is 2 * 86400 + 3723 = 176523, and "1-05:07" is 86400 + 307 = 86707. A plus sign
    // before a number is accepted, but a lone number, an empty part, a second dash or a trailing
    // space gives nothing.
    const Case cases[] = {
        {"05:07", 307},
        {"01:02:03", 3723},
        {"2-01:02:03", 176523},
        {"1-05:07", 86707},
        {"00:00", 0},
        {"+5:+07", 307},
        {"1:2:3:4", std::nullopt},
        {"", std::nullopt},
        {"a:01", std::nullopt},
        {"-01:00", std::nullopt},
        {"42", std::nullopt},
        {"1-", std::nullopt},
        {"1-2-03:04", std::nullopt},
        {"05:", std::nullopt},
        {"05:07 ", std::nullopt},
        {"1.5:00", std::nullopt},
        {"+:00", std::nullopt},
        // Too large to count in seconds: nothing rather than a wrapped number.
        {"99999999999999999999:00", std::nullopt},
        {"999999999999999-00:00:00", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_etime(c.text), c.seconds) << "\"" << c.text << "\"";
}

// --- ps rows ---

TEST(ParsePsRow, MacAndLinuxLines) {
    // The outer spaces go, and everything after the fourth column is the command, with its
    // arguments.
    auto mac = parse_ps_row("  512   01:02:03  12.5 ttys003  /Users/ana/.local/bin/claude --resume  ");
    ASSERT_TRUE(mac);
    EXPECT_EQ(mac->pid, 512);
    EXPECT_EQ(mac->etime, "01:02:03");
    EXPECT_DOUBLE_EQ(mac->pcpu, 12.5);
    EXPECT_EQ(mac->tty, "ttys003");
    EXPECT_EQ(mac->args, "/Users/ana/.local/bin/claude --resume");

    // Tabs separate columns as well as spaces do, and the carriage return at the end is dropped.
    auto linux_row = parse_ps_row("\t4321 1-02:03:04\t 0.3 pts/2    claude   --model  opus\r");
    ASSERT_TRUE(linux_row);
    EXPECT_EQ(linux_row->pid, 4321);
    EXPECT_EQ(linux_row->etime, "1-02:03:04");
    EXPECT_EQ(linux_row->tty, "pts/2");
    EXPECT_EQ(linux_row->args, "claude   --model  opus");  // inner spacing kept

    // A process without a terminal still parses; leaving it out is the work of
    // is_interactive_claude.
    auto daemon = parse_ps_row("    1 3-00:00:00  0.0 ?        /sbin/init splash");
    ASSERT_TRUE(daemon);
    EXPECT_EQ(daemon->tty, "?");
}

TEST(ParsePsRow, PidAndProcessorColumns) {
    struct Case {
        const char* line;
        std::optional<std::int32_t> pid;
        double pcpu;
    };
    // The pid must fit a signed 32-bit number: 2147483647 is the largest accepted, and one more
    // drops the row. The processor column is more lenient: "1e2" reads as 100 and "0,7" as 0.7,
    // while infinity, hexadecimal and the overflowing "1e999" read as 0.
    const Case cases[] = {
        {"+7 00:01 1.5 ttys001 claude", 7, 1.5},
        {"-7 00:01 0 ttys001 claude", -7, 0},
        {"2147483647 00:01 1e2 ttys001 claude", 2147483647, 100},
        {"2147483648 00:01 0.0 ttys001 claude", std::nullopt, 0},
        {"abc 00:01 0.0 ttys001 claude", std::nullopt, 0},
        {"12x 00:01 0.0 ttys001 claude", std::nullopt, 0},
        {"+-7 00:01 0.0 ttys001 claude", std::nullopt, 0},
        {"- 00:01 0.0 ttys001 claude", std::nullopt, 0},
        // A processor column that is not a number reads as 0, the row stays.
        {"9 00:01 n/a ttys001 claude", 9, 0},
        {"9 00:01 inf ttys001 claude", 9, 0},
        {"9 00:01 nan ttys001 claude", 9, 0},
        {"9 00:01 0x1p3 ttys001 claude", 9, 0},
        {"9 00:01 1e999 ttys001 claude", 9, 0},
        {"9 00:01 1e ttys001 claude", 9, 0},
        {"9 00:01 . ttys001 claude", 9, 0},
        {"9 00:01 1.2.3 ttys001 claude", 9, 0},
        {"9 00:01 +-1 ttys001 claude", 9, 0},
        {"9 00:01 +2.25 ttys001 claude", 9, 2.25},
        {"9 00:01 -0.5 ttys001 claude", 9, -0.5},
        {"9 00:01 .5 ttys001 claude", 9, 0.5},
        {"9 00:01 7. ttys001 claude", 9, 7},
        // A comma-decimal locale's ps, whatever the locale of this process.
        {"9 00:01 0,7 ttys001 claude", 9, 0.7},
        {"9 00:01 123,25 ttys001 claude", 9, 123.25},
    };
    for (const Case& c : cases) {
        auto row = parse_ps_row(c.line);
        // No pid means the whole row is refused, so its pcpu value in the table is not compared.
        if (!c.pid) {
            EXPECT_FALSE(row) << c.line;
            continue;
        }
        ASSERT_TRUE(row) << c.line;
        EXPECT_EQ(row->pid, *c.pid) << c.line;
        EXPECT_DOUBLE_EQ(row->pcpu, c.pcpu) << c.line;
    }
}

TEST(ParsePsRow, ShortAndEmptyLinesGiveNothing) {
    // A row needs all five columns: a valid pid with no command, or only blanks where the command
    // should be, gives nothing. The last line starts with bytes that are not valid UTF-8.
    for (const char* line : {"", "   ", "123 00:01 0.0 ttys001", "123 00:01 0.0 ttys001    \t ", "123 00:01",
                             "\xff\xfe 00:01 0.0 tty claude"})
        EXPECT_FALSE(parse_ps_row(line)) << "\"" << line << "\"";
}

// --- which processes are sessions ---

TEST(IsInteractiveClaude, SessionsAndEverythingElse) {
    struct Case {
        const char* tty;
        const char* args;
        bool session;
    };
    // Both conditions must hold: a real terminal, and a first word whose last path part is exactly
    // "claude", in lower case. The word after it then rules out helpers such as "mcp" or "update",
    // but only as a whole word, so "mcpx" still counts as a session. A claude started through node
    // fails because the first word is "node".
    const Case cases[] = {
        {"ttys003", "claude", true},
        {"ttys003", "/opt/homebrew/bin/claude", true},
        {"ttys003", "/Users/x/.claude/local/claude --resume", true},
        {"pts/0", "claude --dangerously-skip-permissions", true},
        {"ttys003", "claude mcpx", true},
        {"??", "claude", false},
        {"?", "claude", false},  // Linux: no terminal
        {"-", "claude", false},
        {"", "claude", false},
        {"ttys003", "claude mcp serve", false},
        {"ttys003", "claude update", false},
        {"ttys003", "claude install", false},
        {"ttys003", "/usr/local/bin/claude bg-spare", false},
        {"ttys003", "claude bg-pty-host 3", false},
        {"ttys003", "claude-code", false},
        {"ttys003", "/usr/bin/claude-code", false},
        {"ttys003", "node /usr/local/bin/claude", false},
        {"ttys003", "claude/", false},
        {"ttys003", "Claude", false},
    };
    for (const Case& c : cases) {
        // Only the terminal and the command vary, as the other columns play no part in the answer.
        PsRow row{1, "00:01", 0, c.tty, c.args};
        EXPECT_EQ(is_interactive_claude(row), c.session) << c.tty << " | " << c.args;
    }
}

// --- lsof ---

TEST(ParseLsofCwd, FolderLines) {
    struct Case {
        const char* text;
        std::optional<std::string> folder;
    };
    // In lsof's field output the first letter of a line names its field, and "n" carries the path.
    // The first "n" line with an absolute path wins once blanks and carriage returns are trimmed:
    // "nrelative/dir" is passed over for "n/later". An indented line doesn't count, since its
    // first character is a space.
    const Case cases[] = {
        {"p512\nfcwd\nn/Users/x/project\n", "/Users/x/project"},
        {"p4321\nfcwd\nn/home/ana/src/app\n", "/home/ana/src/app"},
        {"p1\r\nfcwd\r\nn/srv/data\r\n", "/srv/data"},
        {"p1\nfcwd\nn  /padded  \n", "/padded"},
        {"p1\nfcwd\nnrelative/dir\nn/later\n", "/later"},
        {"p1\nfcwd\nn\nn   \n", std::nullopt},
        {"p1\nfcwd\n", std::nullopt},
        {"", std::nullopt},
        {"lsof: WARNING: can't stat() fuse file system\n", std::nullopt},
        {"nx/not-first\n n/indented\n", std::nullopt},
        {"n/first\nn/second\n", "/first"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_lsof_cwd(c.text), c.folder) << c.text;
}

// --- transcript folders ---

TEST(TranscriptFolderName, EveryOtherCharacterBecomesADash) {
    struct Case {
        const char* cwd;
        const char* name;
    };
    // One dash per character, not per byte: "/tmp/日本" ends in three dashes, one for the slash and
    // one for each of the two characters, and the four-byte emoji gives a single dash. Runs of
    // dashes are not merged, so the space, "Ä" and "_" give three.
    const Case cases[] = {
        {"/Users/x/my.project", "-Users-x-my-project"},
        {"/home/ana/Projekt Ä_1", "-home-ana-Projekt---1"},
        {"/tmp/日本", "-tmp---"},
        {"/a/🙂b", "-a--b"},
        {"relative", "relative"},
        {"/", "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(transcript_folder_name(c.cwd), c.name) << c.cwd;
}

TEST(NewestTranscript, NewestJsonlFileWins) {
    TempDir tmp;
    const fs::path dir = tmp.path() / "proj";
    write_file(dir / "a.jsonl", "{}\n");
    write_file(dir / "b.jsonl", "{}\n");
    write_file(dir / "c.json", "{}\n");
    write_file(dir / "d.JSONL", "{}\n");
    write_file(dir / ".jsonl", "{}\n");
    fs::create_directories(dir / "e.jsonl");
    // The four entries that must not count are all made newer than b.jsonl, so accepting one by
    // mistake would change the winner: another extension, one in capitals, a bare ".jsonl" name
    // and a folder.
    touch_at(dir / "a.jsonl", 10);
    touch_at(dir / "b.jsonl", 20);
    touch_at(dir / "c.json", 30);
    touch_at(dir / "d.JSONL", 40);
    touch_at(dir / ".jsonl", 50);
    touch_at(dir / "e.jsonl", 60);
    EXPECT_EQ(newest_transcript(dir), dir / "b.jsonl");

    // Nanoseconds count: a file newer by a fraction of a second wins.
    write_file(dir / "f.jsonl", "{}\n");
    // Just written, f.jsonl would be newer by almost a day; moving it to 1 ms after b.jsonl leaves
    // the fraction as the only difference.
    fs::last_write_time(dir / "f.jsonl", fs::last_write_time(dir / "b.jsonl") + std::chrono::milliseconds(1));
    EXPECT_EQ(newest_transcript(dir), dir / "f.jsonl");
}

TEST(NewestTranscript, NothingToFind) {
    TempDir tmp;
    EXPECT_FALSE(newest_transcript(tmp.path() / "missing"));
    write_file(tmp.path() / "only.json", "{}");
    EXPECT_FALSE(newest_transcript(tmp.path()));
    EXPECT_FALSE(newest_transcript(tmp.path() / "only.json"));  // a file, not a folder
    // Root can read a folder whatever its permissions, so the file would be found and the check
    // would fail.
    if (::geteuid() != 0) {
        fs::create_directories(tmp.path() / "locked");
        write_file(tmp.path() / "locked" / "x.jsonl", "{}");
        fs::permissions(tmp.path() / "locked", fs::perms::none);
        EXPECT_FALSE(newest_transcript(tmp.path() / "locked"));
        // Gives the rights back, so that the folder can be listed and removed again.
        fs::permissions(tmp.path() / "locked", fs::perms::owner_all);
    }
}

// --- transcript tails ---

TEST(ReadTail, ReadsOnlyTheLastBytesOfALargeFile) {
    TempDir tmp;
    const fs::path file = tmp.path() / "big.jsonl";
    std::string text;
    // Grows past 400 KiB (409600 bytes), well over the 307200 bytes a tail may hold, so the read
    // has to start inside the file.
    for (int i = 0; text.size() < 400 * 1024; ++i) text += user_line("line " + std::to_string(i)) + "\n";
    text += assistant_line({"the end"}) + "\n";
    write_file(file, text);

    auto tail = read_tail(file, kTranscriptTailBytes);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->size(), 307200u);
    // The text is plain ASCII, so the cut can't split a character and the tail matches the file's
    // last bytes exactly.
    EXPECT_EQ(*tail, text.substr(text.size() - 307200));
    EXPECT_EQ(last_assistant_text(*tail), "the end");

    // A limit above the file's size gives the whole file.
    auto whole = read_tail(file, 10 * 1024 * 1024);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, text);
}

TEST(ReadTail, FailuresAndBrokenBytes) {
    TempDir tmp;
    EXPECT_FALSE(read_tail(tmp.path() / "missing.jsonl", 100));
    EXPECT_FALSE(read_tail(tmp.path(), 100));  // a folder

    // A pipe named like a transcript is not waited on.
    const fs::path fifo = tmp.path() / "pipe.jsonl";
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // here does, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(read_tail(fifo, 100));

    write_file(tmp.path() / "empty.jsonl", "");
    // An empty file is a successful read of nothing, unlike the failures above, which give no
    // value.
    EXPECT_EQ(read_tail(tmp.path() / "empty.jsonl", 100), "");

    // The cut lands inside "é" (C3 A9) and the file holds a stray byte: both become U+FFFD.
    write_file(tmp.path() / "bytes.jsonl", "\xC3\xA9x\xFFy");
    // The file is C3 A9 78 FF 79, so its last four bytes begin with the lone A9. A9 and FF each
    // become the three bytes EF BF BD, which makes the result eight bytes long, more than the
    // limit of four.
    EXPECT_EQ(read_tail(tmp.path() / "bytes.jsonl", 4), "\xEF\xBF\xBDx\xEF\xBF\xBDy");
}

TEST(LastAssistantText, PicksTheLastAssistantMessage) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::optional<std::string> text;
    };
    // Valid JSON nested 100000 levels deep, which could exhaust the stack of a parser that calls
    // itself for each level.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The first line is ignored because a tail may start in the middle of it; "cut" fills that
    // place. From the end, the first assistant message with some non-blank text wins, even if user
    // lines follow it. Its text elements are joined with a newline, so "a" and "b" around a
    // "thinking" element give "a\nb", and blanks around the result are trimmed.
    const Case cases[] = {
        {"user after assistant with two texts",
         {"cut", assistant_line({"older"}), assistant_line({"first part", "second part"}), user_line("thanks")},
         "first part\nsecond part"},
        {"first line is never read", {assistant_line({"whole first line"}), user_line("hi")}, std::nullopt},
        {"broken and odd lines are skipped",
         {"cut", assistant_line({"kept"}), "{\"type\":\"assistant\",\"message\":", "not json at all", "[1,2]", "42",
          "null", "   ", deep},
         "kept"},
        {"assistant turns without text are passed over",
         {"cut", assistant_line({"  answer  "}),
          R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Bash","input":{}}]}})",
          R"({"type":"assistant","message":{"content":[{"type":"text","text":"   \n "}]}})"},
         "answer"},
        {"content must be an array of text elements",
         {"cut", assistant_line({"real"}), R"({"type":"assistant","message":{"content":"plain string"}})",
          R"({"type":"assistant","message":"text"})", R"({"type":"Assistant","message":{"content":[{"type":"text","text":"x"}]}})",
          R"({"type":"assistant","message":{"content":[{"type":"text","text":5},{"type":"Text","text":"y"}]}})"},
         "real"},
        {"non-text elements between texts", {"cut", R"({"type":"assistant","message":{"content":[{"type":"text","text":"a"},{"type":"thinking","thinking":"hmm"},{"type":"text","text":"b"}]}})"}, "a\nb"},
        {"windows line ends", {"cut\r", assistant_line({"crlf"}) + "\r", ""}, "crlf"},
        {"nothing", {}, std::nullopt},
        {"only users", {"cut", user_line("a"), user_line("b")}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string text;
        // Newlines go between lines and not after the last, so the empty last entry of the Windows
        // row is what makes its text end in a line break.
        for (std::size_t i = 0; i < c.lines.size(); ++i) text += (i ? "\n" : "") + c.lines[i];
        EXPECT_EQ(last_assistant_text(text), c.text) << c.name;
    }
}

// --- the whole assembly ---

class SessionsFromPs : public ::testing::Test {
protected:
    // Fake process table: macOS and Linux rows, helpers and other programs mixed in.
    const std::string ps_ =
        "    1 3-00:00:00  0.0 ?        /sbin/init\n"
        "  512   01:02:03  12.5 ttys003  /Users/ana/.local/bin/claude --resume\n"
        "  513      00:59   0.4 ttys004  claude\n"
        "  514      02:00   0.0 ??       claude mcp serve\n"
        "  600   1-05:07   2.5 pts/1    claude\n"
        "  601   garbage   1.0 ttys009  claude\n"
        "  700      00:10   0.0 ttys010  vim claude.md\n"
        "not a row at all\n"
        "  800 00:01 0.0 ttys011\n";
    // Notes each pid it is asked about, so a test can see which rows got as far as the lookup. The
    // two members it uses are declared below it, which is fine because it runs only once the
    // fixture is built.
    CwdLookup lookup_ = [this](std::int32_t pid) -> std::optional<std::string> {
        looked_up_.push_back(pid);
        auto it = folders_.find(pid);
        if (it == folders_.end()) return std::nullopt;
        return it->second;
    };
    // 512 and 513 share a folder, and 601 is left out so that its lookup fails.
    std::map<std::int32_t, std::string> folders_{{512, "/Users/ana/my.app"}, {513, "/Users/ana/my.app"},
                                                  {600, "/home/ana/other"}};
    std::vector<std::int32_t> looked_up_;
};

TEST_F(SessionsFromPs, SessionsWithFoldersAndTranscripts) {
    TempDir home;
    const fs::path projects = home.path() / ".claude" / "projects";
    // The name transcript_folder_name gives for /Users/ana/my.app: the slashes and the dot become
    // dashes.
    const fs::path app_dir = projects / "-Users-ana-my-app";
    write_file(app_dir / "old.jsonl", "cut\n" + assistant_line({"old session"}) + "\n");
    // The user line after the answer checks that a later message doesn't hide it.
    write_file(app_dir / "new.jsonl", "cut\n" + assistant_line({"Done: tests pass."}) + "\n" + user_line("ok") + "\n");
    touch_at(app_dir / "old.jsonl", 1);
    touch_at(app_dir / "new.jsonl", 2);
    // /home/ana/other has a folder but no transcript in it.
    fs::create_directories(projects / "-home-ana-other");

    auto sessions = sessions_from_ps(ps_, projects, lookup_);
    // Only rows that pass the session test are looked up, in ps order. Pid 1 and 514 have no
    // terminal, 700 runs vim and the last two lines don't parse. An unreadable elapsed time does
    // not drop 601.
    EXPECT_EQ(looked_up_, (std::vector<std::int32_t>{512, 513, 600, 601}));
    // Must stop the test when it fails, as the indexes below go up to 3.
    ASSERT_EQ(sessions.size(), 4u);

    EXPECT_EQ(sessions[0].pid, 512);
    EXPECT_EQ(sessions[0].elapsed, "01:02:03");
    EXPECT_EQ(sessions[0].elapsed_seconds, 3723);
    EXPECT_DOUBLE_EQ(sessions[0].cpu_percent, 12.5);
    EXPECT_EQ(sessions[0].tty, "ttys003");
    EXPECT_EQ(sessions[0].command, "/Users/ana/.local/bin/claude --resume");
    EXPECT_EQ(sessions[0].cwd, "/Users/ana/my.app");
    // The newer of the two files, as set by touch_at.
    EXPECT_EQ(sessions[0].transcript_path, (app_dir / "new.jsonl").string());
    EXPECT_EQ(sessions[0].last_assistant_text, "Done: tests pass.");
    EXPECT_EQ(sessions[0].sessions_in_cwd, 2u);

    EXPECT_EQ(sessions[1].pid, 513);
    EXPECT_EQ(sessions[1].sessions_in_cwd, 2u);
    // The transcript is found by folder and not by process, so 513 reports the same text as 512. A
    // count above 1 is the sign that the text may belong to the other session.
    EXPECT_EQ(sessions[1].last_assistant_text, "Done: tests pass.");

    EXPECT_EQ(sessions[2].pid, 600);
    EXPECT_EQ(sessions[2].elapsed_seconds, 86707);
    EXPECT_EQ(sessions[2].cwd, "/home/ana/other");
    EXPECT_EQ(sessions[2].sessions_in_cwd, 1u);
    // A known folder with no transcript in it keeps its cwd and leaves only the transcript fields
    // empty.
    EXPECT_FALSE(sessions[2].transcript_path);
    EXPECT_FALSE(sessions[2].last_assistant_text);

    EXPECT_EQ(sessions[3].pid, 601);
    EXPECT_EQ(sessions[3].elapsed, "garbage");
    // The raw text is kept as ps gave it, and the seconds fall back to 0.
    EXPECT_EQ(sessions[3].elapsed_seconds, 0);
    EXPECT_FALSE(sessions[3].cwd);
    // With no folder there is nothing to share, so the session counts only itself.
    EXPECT_EQ(sessions[3].sessions_in_cwd, 1u);
    EXPECT_FALSE(sessions[3].transcript_path);
}

TEST_F(SessionsFromPs, WithoutAProjectsFolderThereAreNoTranscripts) {
    auto sessions = sessions_from_ps(ps_, std::nullopt, lookup_);
    ASSERT_EQ(sessions.size(), 4u);
    for (const auto& s : sessions) {
        EXPECT_FALSE(s.transcript_path);
        EXPECT_FALSE(s.last_assistant_text);
    }
    // The folder lookup doesn't depend on the projects folder, so cwd is still filled in.
    EXPECT_EQ(sessions[0].cwd, "/Users/ana/my.app");
    EXPECT_TRUE(sessions_from_ps("", std::nullopt, lookup_).empty());
}

TEST(ClaudeSessionJson, KeysInOrderAndNulls) {
    ClaudeSession s;
    s.pid = 42;
    s.elapsed = "05:07";
    s.elapsed_seconds = 307;
    s.cpu_percent = 0;
    s.tty = "ttys001";
    s.command = "claude";
    // Compared as dumped text, because comparing parsed objects would not show the order of the
    // keys. The unset optionals must appear as null instead of being left out, and
    // sessions_in_cwd, not assigned above, shows its default of 1.
    EXPECT_EQ(to_json(s).dump(),
              R"({"pid":42,"elapsed":"05:07","elapsedSeconds":307,"cpuPercent":0.0,"tty":"ttys001","command":"claude",)"
              R"("cwd":null,"transcriptPath":null,"lastAssistantText":null,"sessionsInCwd":1})");
    s.cwd = "/w";
    s.transcript_path = "/h/.claude/projects/-w/t.jsonl";
    s.last_assistant_text = "hi";
    s.sessions_in_cwd = 3;
    auto j = to_json(s);
    EXPECT_EQ(j["cwd"], "/w");
    EXPECT_EQ(j["transcriptPath"], "/h/.claude/projects/-w/t.jsonl");
    EXPECT_EQ(j["lastAssistantText"], "hi");
    EXPECT_EQ(j["sessionsInCwd"], 3);
}

TEST(ClaudeProjectsDir, FollowsHome) {
    orvane::testing::ScopedEnv env("HOME", "/Users/ana");
    EXPECT_EQ(claude_projects_dir(), fs::path("/Users/ana/.claude/projects"));
    // An empty HOME is treated like an unset one; joining it would give a path that doesn't start
    // from any home folder.
    env.set("HOME", "");
    EXPECT_FALSE(claude_projects_dir());
    env.set("HOME", std::nullopt);
    EXPECT_FALSE(claude_projects_dir());
}

}  // namespace
