#include <gtest/gtest.h>

#include "output.h"
#include "support/scoped_env.h"

using namespace orvane;

namespace {
Timestamp at_utc(const char* text) { return parse_rfc3339(text)->utc; }
}  // namespace

TEST(RenderTable, WidensColumnsByCharactersAndTrimsLines) {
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
    EXPECT_EQ(short_id("-lead"), "");
}

TEST(TruncateText, CutsAfter2000CharactersWithMarker) {
    std::string exact(2000, 'a');
    EXPECT_EQ(truncate_text(exact, false), exact);
    // Multi-byte characters count once each.
    std::string text;
    for (int i = 0; i < 2001; ++i) text += "é";
    std::string cut = truncate_text(text, false);
    std::string expected;
    for (int i = 0; i < 2000; ++i) expected += "é";
    expected += "\n… [truncated, 1 more characters — rerun with --full]";
    EXPECT_EQ(cut, expected);
    EXPECT_EQ(truncate_text(text, true), text);
}

TEST(FormatTimestamp, DropsSecondsInUtc) {
    EXPECT_EQ(format_timestamp(at_utc("2025-03-01T09:30:59+00:00")), "2025-03-01 09:30 UTC");
    EXPECT_EQ(format_timestamp(at_utc("2025-03-01T11:30:00+02:00")), "2025-03-01 09:30 UTC");
}

TEST(ShortTimestamp, LocalTimeOrTextUnchanged) {
    ::orvane::testing::ScopedEnv tz("TZ", "UTC");
    EXPECT_EQ(short_timestamp("2025-03-01T11:30:00+02:00"), "2025-03-01 09:30");
    EXPECT_EQ(short_timestamp("yesterday"), "yesterday");
}

TEST(HumanizeRfc3339, Thresholds) {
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
    struct Case {
        std::optional<double> secs;
        const char* want;
    } cases[] = {{std::nullopt, "-"}, {29, "29s"}, {30, "1m"}, {89, "1m"}, {90, "2m"},
                 {3540, "59m"},       {3570, "1h 0m"}, {3720, "1h 2m"}, {0.4, "0s"}};
    for (const auto& c : cases) EXPECT_EQ(format_duration(c.secs), c.want) << c.secs.value_or(-1);
}

TEST(StripHtmlCi, LeadingHtmlInAnyCase) {
    EXPECT_EQ(strip_html_ci("HTML rest"), " rest");
    EXPECT_EQ(strip_html_ci("hTmL"), "");
    EXPECT_EQ(strip_html_ci("htm"), std::nullopt);
    EXPECT_EQ(strip_html_ci("xhtml"), std::nullopt);
}

TEST(IsYes, OnlyYOrYes) {
    for (const char* yes : {"YES", "  y  ", "Yes\n"}) EXPECT_TRUE(is_yes(yes)) << yes;
    for (const char* no : {"yep", "n", "", "\n", "ye s"}) EXPECT_FALSE(is_yes(no)) << no;
}
