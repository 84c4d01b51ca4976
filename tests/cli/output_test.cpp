/*
 * Pins the exact text the command line's formatting helpers produce, by comparing their results
 * with literal strings. Tables come first in their plain form and later with a column layout and a
 * style that sets width, terminal and colour. Between them come ids, truncation, timestamps,
 * durations and the small text checks. The cases share no state. Time tests build their instants
 * with at_utc, and the test of local time pins TZ first, so results don't depend on the machine or
 * the clock.
 */
#include <gtest/gtest.h>

#include "output.h"
#include "terminal_text.h"
#include "support/scoped_env.h"

using namespace orvane;

namespace {
// Give it only text that parses as RFC 3339, since the result is read without a check.
Timestamp at_utc(const char* text) { return parse_rfc3339(text)->utc; }
}  // namespace

TEST(RenderTable, WidensColumnsByCharactersAndTrimsLines) {
    // "Café crème" is 10 characters but 12 bytes, so NAME is 10 wide plus a gap of two. The empty
    // X cells would leave trailing blanks, and these are cut from each row.
    std::string t = render_table({"NAME", "STATUS", "ID", "X"}, {{"Café crème", "on", "1", ""}, {"b", "paused", "22", ""}});
    EXPECT_EQ(t,
              "NAME        STATUS  ID  X\n"
              "Café crème  on      1\n"
              "b           paused  22");
}

TEST(RenderTable, HeaderOnlyHasNoFinalNewline) {
    EXPECT_EQ(render_table({"A", "B", "C", "D"}, {}), "A  B  C  D");
}

TEST(ShortId, FirstHyphenSegment) {
    EXPECT_EQ(short_id("3f2a9c1e-aaaa-bbbb"), "3f2a9c1e");
    EXPECT_EQ(short_id("nohyphen"), "nohyphen");
    // A leading hyphen makes the first segment empty, which is not the same as having no hyphen at
    // all.
    EXPECT_EQ(short_id("-lead"), "");
}

TEST(TruncateText, CutsAfter2000CharactersWithMarker) {
    std::string exact(2000, 'a');
    EXPECT_EQ(truncate_text(exact, false), exact);
    // Multi-byte characters count once each.
    std::string text;
    // At two bytes each, 2001 characters are 4002 bytes, so a cut made by bytes would fall far too
    // early. The marker counts what was dropped: 2001 - 2000 = 1.
    for (int i = 0; i < 2001; ++i) text += "é";
    std::string cut = truncate_text(text, false);
    std::string expected;
    for (int i = 0; i < 2000; ++i) expected += "é";
    expected += "\n… [truncated, 1 more characters — rerun with --full]";
    EXPECT_EQ(cut, expected);
    EXPECT_EQ(truncate_text(text, true), text);
}

TEST(FormatTimestamp, DropsSecondsInUtc) {
    // 09:30:59 stays 09:30: seconds are dropped, not rounded.
    EXPECT_EQ(format_timestamp(at_utc("2025-03-01T09:30:59+00:00")), "2025-03-01 09:30 UTC");
    EXPECT_EQ(format_timestamp(at_utc("2025-03-01T11:30:00+02:00")), "2025-03-01 09:30 UTC");
}

TEST(ShortTimestamp, LocalTimeOrTextUnchanged) {
    ::orvane::testing::ScopedEnv tz("TZ", "UTC");
    // With TZ pinned to UTC, 11:30 at +02:00 prints as 09:30.
    EXPECT_EQ(short_timestamp("2025-03-01T11:30:00+02:00"), "2025-03-01 09:30");
    EXPECT_EQ(short_timestamp("yesterday"), "yesterday");
}

TEST(HumanizeRfc3339, Thresholds) {
    // A fixed now puts each case right beside a boundary. Units round down: 23 h 59 min 59 s is
    // still "23h ago". The -02:00 case is 2026-05-02T01:00Z, 30 days and 11 hours back, yet it
    // prints May 1, the day as written in the text.
    Timestamp now = at_utc("2026-06-01T12:00:00Z");
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"2026-06-01T11:59:01Z", "just now"},      // 59 s
        {"2026-06-01T11:59:00Z", "1m ago"},        // 60 s
        {"2026-06-01T11:00:01Z", "59m ago"},
        {"2026-06-01T11:00:00Z", "1h ago"},
        {"2026-05-31T12:00:01Z", "23h ago"},
        {"2026-05-29T12:00:00Z", "3d ago"},
        {"2026-05-02T12:00:01Z", "29d ago"},
        {"2026-05-01T23:00:00-02:00", "2026-05-01"},  // 31 days: the date in its own offset
        {"2026-06-02T12:00:00Z", "just now"},      // future
        {"not a time", "not a time"},
    };
    for (const auto& c : cases) EXPECT_EQ(humanize_rfc3339(c.text, now), c.want) << c.text;
}

TEST(FormatDuration, RoundsToMinutesAndHours) {
    // From 30 s on, the value rounds to the nearest minute before hours are split off: 89 / 60 =
    // 1.48 gives 1m, 90 / 60 = 1.5 gives 2m, and 3570 / 60 = 59.5 gives 60 minutes, so "1h 0m" and
    // not "60m".
    struct Case {
        std::optional<double> secs;
        const char* want;
    } cases[] = {{std::nullopt, "-"}, {29, "29s"}, {30, "1m"}, {89, "1m"}, {90, "2m"},
                 {3540, "59m"},       {3570, "1h 0m"}, {3720, "1h 2m"}, {0.4, "0s"}};
    for (const auto& c : cases) EXPECT_EQ(format_duration(c.secs), c.want) << c.secs.value_or(-1);
}

TEST(StripHtmlCi, LeadingHtmlInAnyCase) {
    EXPECT_EQ(strip_html_ci("HTML rest"), " rest");
    // An empty rest means the word was there with nothing after it; nullopt means it was not
    // there.
    EXPECT_EQ(strip_html_ci("hTmL"), "");
    EXPECT_EQ(strip_html_ci("htm"), std::nullopt);
    EXPECT_EQ(strip_html_ci("xhtml"), std::nullopt);
}

TEST(IsYes, OnlyYOrYes) {
    for (const char* yes : {"YES", "  y  ", "Yes\n"}) EXPECT_TRUE(is_yes(yes)) << yes;
    // The whole word must match once the outer whitespace is gone, so "yep" and the inner space of
    // "ye s" both fail.
    for (const char* no : {"yep", "n", "", "\n", "ye s"}) EXPECT_FALSE(is_yes(no)) << no;
}

TEST(RenderTable, PastTheWidthIdsGoShortThenFreeTextThenAnyColumn) {
    const std::vector<std::string> headers = {"NAME", "STATUS", "ID"};
    const std::vector<std::vector<std::string>> rows = {
        {"Weekly review of the inbox", "active", "20b0c148-b591-41ca-8e87-837dc757b1cf"},
        {"weekly report", "paused", "290a0de3-eae2-4794-b3cc-e3f7ab0d403d"},
    };
    // Column 0 is free text, column 2 holds ids and column 1 holds status words.
    const TableColumns layout{{0}, {2}, {1}};
    struct Case {
        std::size_t width;
        std::string table;
    };
    // Full width is 26 + 2 + 6 + 2 + 36 = 72. Short ids save 28, leaving 44. At 30 the names get
    // 30 - 6 - 8 - 4 = 12 characters, the ellipsis included, and at 28 they get 10. At 12 the
    // columns are 2, 3 and 3 wide plus two gaps of two. Width 0 sets no limit.
    const std::vector<Case> cases = {
        {0,
         "NAME                        STATUS  ID\n"
         "Weekly review of the inbox  active  20b0c148-b591-41ca-8e87-837dc757b1cf\n"
         "weekly report               paused  290a0de3-eae2-4794-b3cc-e3f7ab0d403d"},
        {72,  // exactly wide enough: nothing gives way
         "NAME                        STATUS  ID\n"
         "Weekly review of the inbox  active  20b0c148-b591-41ca-8e87-837dc757b1cf\n"
         "weekly report               paused  290a0de3-eae2-4794-b3cc-e3f7ab0d403d"},
        {71,  // one column short: the ids go short, the names stay whole
         "NAME                        STATUS  ID\n"
         "Weekly review of the inbox  active  20b0c148\n"
         "weekly report               paused  290a0de3"},
        {30,
         "NAME          STATUS  ID\n"
         "Weekly revi…  active  20b0c148\n"
         "weekly repo…  paused  290a0de3"},
        {28,  // the names at their floor: the widest of the rest gives way
         "NAME        STATUS  ID\n"
         "Weekly re…  active  20b0c148\n"
         "weekly re…  paused  290a0de3"},
        {26,  // then the widest of all, the names again
         "NAME      STATUS  ID\n"
         "Weekly …  active  20b0c148\n"
         "weekly …  paused  290a0de3"},
        {12,  // however narrow, the lines fit
         "N…  ST…  ID\n"
         "W…  ac…  20…\n"
         "w…  pa…  29…"},
    };
    for (const auto& c : cases) {
        std::string got = render_table(headers, rows, layout, TableStyle{c.width, false, false});
        EXPECT_EQ(got, c.table) << c.width;
        if (c.width == 0) continue;
        std::size_t start = 0;
        while (start <= got.size()) {
            auto nl = got.find('\n', start);
            std::string line = got.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            // Measured in display columns because the ellipsis takes three bytes but one column.
            EXPECT_LE(display_width(line), c.width) << line;
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
}

TEST(RenderTable, ColourPaintsHeadersAndStatusWordsAndKeepsControlsVisible) {
    const std::vector<std::vector<std::string>> rows = {
        {"Pay \x1b[31mnow", "2026-07-01 (overdue)", "open"},
        {"failed", "-", "done"},
    };
    // Only columns 1 and 2 are painted as status, so "failed" in column 0 stays plain.
    const TableColumns layout{{0}, {}, {1, 2}};
    EXPECT_EQ(render_table({"TODO", "DUE", "STATUS"}, rows, layout, TableStyle{0, true, true}),
              "\x1b[1mTODO\x1b[0m             \x1b[1mDUE\x1b[0m                   \x1b[1mSTATUS\x1b[0m\n"
              "Pay \\x1b[31mnow  \x1b[31m2026-07-01 (overdue)\x1b[0m  open\n"
              "failed           -                     \x1b[32mdone\x1b[0m");
    // On a terminal without colour: the same text, controls still shown.
    EXPECT_EQ(render_table({"TODO", "DUE", "STATUS"}, rows, layout, TableStyle{0, true, false}),
              "TODO             DUE                   STATUS\n"
              "Pay \\x1b[31mnow  2026-07-01 (overdue)  open\n"
              "failed           -                     done");
    // Colour is for terminals only; piped, every byte stays as stored.
    EXPECT_EQ(render_table({"TODO", "DUE", "STATUS"}, rows, layout, TableStyle{0, false, true}),
              "TODO             DUE                   STATUS\n"
              "Pay \x1b[31mnow  2026-07-01 (overdue)  open\n"
              "failed           -                     done");
}
