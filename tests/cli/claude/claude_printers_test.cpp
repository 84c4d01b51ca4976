// What the claude commands print: the session listing and the launch confirmations.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "claude/claude_printers.h"

namespace orvane {
namespace {

using nlohmann::json;

// Builds a session from the fields the listing shows. The sharing count is taken as given and not
// worked out from the folders, so a test with two sessions in one folder has to pass 2 for both.
ClaudeSession session(std::int32_t pid, std::int64_t seconds, double cpu, std::optional<std::string> cwd,
                      std::optional<std::string> last = std::nullopt, std::uint64_t sharing = 1) {
    ClaudeSession s;
    s.pid = pid;
    s.elapsed_seconds = seconds;
    s.cpu_percent = cpu;
    s.cwd = std::move(cwd);
    s.last_assistant_text = std::move(last);
    s.sessions_in_cwd = sharing;
    return s;
}

TEST(SessionAgeText, WholeUnits) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // At most two units are shown and the rest is dropped, never rounded up. 7325 is 2 h, 2 min
    // and 5 s, so "2h 2m"; 90061 is one day, one hour and 61 s, so "1d 1h"; 1000000 is 11 days and
    // 49600 s, which holds 13 whole hours.
    const Case cases[] = {{0, "0m"},          {59, "0m"},          {60, "1m"},        {3599, "59m"},
                          {3600, "1h 0m"},    {7325, "2h 2m"},     {86399, "23h 59m"}, {86400, "1d 0h"},
                          {90061, "1d 1h"},   {1000000, "11d 13h"}};
    for (const Case& c : cases) EXPECT_EQ(session_age_text(c.seconds), c.text) << c.seconds;
}

// A preview holds at most 100 characters, and the ellipsis counts as one of them: 101 letters
// become 99 and the ellipsis, while exactly 100 pass whole.
TEST(MessagePreview, FirstLineCutByCharacters) {
    const std::string a150(150, 'a');
    std::string e150;  // 150 two-byte characters
    for (int i = 0; i < 150; ++i) e150 += "é";
    std::string e99;
    for (int i = 0; i < 99; ++i) e99 += "é";
    // 100 characters but 200 bytes in UTF-8. A limit counted in bytes would cut this text, and
    // might cut through the middle of a character.
    std::string e100 = e99 + "é";
    struct Case {
        std::string text;
        std::string preview;
    };
    // The case with leading blank lines shows that they are skipped, and that the first line with
    // text is trimmed before it is used.
    const Case cases[] = {
        {a150, std::string(99, 'a') + "…"},
        {std::string(100, 'b'), std::string(100, 'b')},
        {std::string(101, 'c'), std::string(99, 'c') + "…"},
        {e150, e99 + "…"},
        {e100, e100},
        {"\n  \n   First real line.  \nSecond line", "First real line."},
        {"one line", "one line"},
    };
    for (const Case& c : cases) EXPECT_EQ(message_preview(c.text), c.preview) << c.text;
}

TEST(SessionsText, NoneRunning) { EXPECT_EQ(sessions_text({}), "No Claude Code sessions are running.\n"); }

TEST(SessionsText, ColumnsMessagesAndSharedFolders) {
    // Covers a message of two lines, of which one is shown, a session without a known folder, and
    // sessions without a message, which take a single row.
    std::vector<ClaudeSession> sessions{
        session(512, 3723, 12.5, "/Users/ana/app", "All tests pass.\nDetails follow.", 2),
        session(513, 59, 0.4, "/Users/ana/app", "All tests pass.", 2),
        session(1234567, 90061, 150.5, std::nullopt),
        session(9, 86400, 2.5, "/srv", std::nullopt, 1),
    };
    // The pid is padded to seven places, so the seven-digit one still lines up. 3723 s reads as 1h
    // 2m. The sharing note appears for the sessions with a count of 2 and not for the one with a
    // count of 1.
    EXPECT_EQ(sessions_text(sessions),
              "512     1h 2m         13%  /Users/ana/app\n"
              "        All tests pass.\n"
              "        (latest message in this folder — 2 sessions share it)\n"
              "513     0m             0%  /Users/ana/app\n"
              "        All tests pass.\n"
              "        (latest message in this folder — 2 sessions share it)\n"
              "1234567 1d 1h        151%  (unknown folder)\n"
              "9       1d 0h          3%  /srv\n");
}

TEST(SessionsText, HalvesRoundAwayFromZero) {
    struct Case {
        double cpu;
        const char* column;
    };
    // -0.4 must show as 0% without a minus sign. 99999.6 needs seven characters, so it widens the
    // six-character column instead of being cut.
    const Case cases[] = {{0.5, "    1%"}, {1.5, "    2%"}, {2.5, "    3%"}, {2.49, "    2%"}, {-0.4, "    0%"},
                          {99999.6, "100000%"}};
    for (const Case& c : cases) {
        std::string text = sessions_text({session(1, 0, c.cpu, "/x")});
        // The CPU column starts at offset 19, after the padded pid and age, and ends before the
        // two blanks in front of the folder. The folder "/x" serves as the end mark for the
        // search.
        EXPECT_EQ(text.substr(19, text.find("  /x") - 19), c.column) << c.cpu << " in " << text;
    }
}

TEST(TerminalSentLine, AppOrTerminal) {
    EXPECT_EQ(terminal_sent_line(json{{"app", "Ghostty"}}), "Sent to Ghostty.\n");
    EXPECT_EQ(terminal_sent_line(json{{"app", "  iTerm  "}}), "Sent to iTerm.\n");
    // A missing, empty, blank or non-string name, and even an answer that is null, fall back to
    // "terminal" instead of failing.
    for (const json& a : {json::object(), json{{"app", ""}}, json{{"app", 3}}, json(nullptr), json{{"app", "  "}}})
        EXPECT_EQ(terminal_sent_line(a), "Sent to terminal.\n") << a.dump();
}

TEST(BrowserSentLine, VerifiedOrNot) {
    struct Case {
        json answer;
        const char* line;
    };
    // appName wins over app unless it is blank. Only the exact string "verified" counts, so
    // "Verified" and true both give the cautious sentence. Evidence is trimmed before it is added,
    // but the screenshot path is printed as it came, which explains the second blank after
    // "Verify:". A path that is blank or not a string gives no Verify line.
    const Case cases[] = {
        {{{"appName", "Dia"}, {"app", "Chrome"}, {"status", "verified"}, {"evidence", " read back "}},
         "Sent to Dia. read back\n"},
        {{{"app", "Chrome"}, {"status", "verified"}}, "Sent to Chrome.\n"},
        {{{"appName", ""}, {"app", "Chrome"}, {"status", "verified"}, {"evidence", "  "}}, "Sent to Chrome.\n"},
        {{{"status", "verified"}}, "Sent to the browser.\n"},
        {{{"app", "Arc"}, {"status", "posted"}, {"evidence", "keys posted"}, {"screenshotPath", " /tmp/s.png"}},
         "Submitted to Arc, not fully verified: keys posted\nVerify:  /tmp/s.png\n"},
        {{{"app", "Arc"}, {"status", "Verified"}, {"screenshotPath", "/tmp/s.png"}},
         "Submitted to Arc, not fully verified.\nVerify: /tmp/s.png\n"},
        {{{"app", "Arc"}, {"screenshotPath", "   "}}, "Submitted to Arc, not fully verified.\n"},
        {{{"app", "Arc"}, {"status", true}, {"screenshotPath", 7}}, "Submitted to Arc, not fully verified.\n"},
        {json::object(), "Submitted to the browser, not fully verified.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(browser_sent_line(c.answer), c.line) << c.answer.dump();
}

}  // namespace
}  // namespace orvane
