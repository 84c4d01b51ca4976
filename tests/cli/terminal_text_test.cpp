/*
 * Checks how text is prepared for a terminal: controls turned into visible escapes, widths counted
 * in columns instead of bytes, cells cut to a width, tables laid out, and the notice under a
 * shortened list. The parts lean on each other: display_width counts a control as the escape that
 * visible_controls shows, and the cutting and table tests measure their results with
 * display_width. A mistake in that function can therefore surface in the later tests as well. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "output.h"
#include "terminal_text.h"

using namespace orvane;

TEST(VisibleControls, ShowsEveryControlThatCouldDriveTheTerminal) {
    struct Case {
        const char* name;
        // A std::string and not a char pointer, so that the NUL row can give its length: a,
        // backspace, b, NUL and c make 5 bytes.
        std::string in;
        std::string want;
    } cases[] = {
        {"colour", "Buy \x1b[31mmilk\x1b[0m", "Buy \\x1b[31mmilk\\x1b[0m"},
        {"title", "\x1b]0;pwned\x07rest", "\\x1b]0;pwned\\x07rest"},
        {"clear screen", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
        {"carriage return overwrites", "safe\rEVIL", "safe\\x0dEVIL"},
        {"backspace, NUL", std::string("a\bb\0c", 5), "a\\x08b\\x00c"},
        {"DEL", "x\x7fy", "x\\x7fy"},
        {"C1 CSI as UTF-8", "x\xc2\x9b" "31m", "x\\x9b31m"},
        {"C1 OSC as a stray byte", "x\x9d" "0;t", "x\\x9d0;t"},
        {"newline and tab stay", "a\tb\nc", "a\tb\nc"},
        {"letters, CJK, emoji stay", "Café 会議 🎉", "Café 会議 🎉"},
        {"NBSP (U+00A0) is not a control", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
        {"other invalid bytes stay", "a\xff" "b", "a\xff" "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visible_controls(c.in), c.want) << c.name;
        // The two functions must agree: has_controls is true exactly when visible_controls would
        // change the text.
        EXPECT_EQ(has_controls(c.in), c.in != c.want) << c.name;
        // Shown once is shown for good: a second pass changes nothing.
        EXPECT_EQ(visible_controls(visible_controls(c.in)), c.want) << c.name;
    }
}

// Neither bytes nor code points give the width. A combining accent adds 0, the eight wide
// characters give 16, and a, a raw escape and b give 1 + 4 + 1 = 6, because the escape is shown as
// four characters.
TEST(DisplayWidth, CountsTerminalColumns) {
    struct Case {
        const char* text;
        std::size_t want;
    } cases[] = {
        {"abc", 3},
        {"Café", 4},
        {"e\xcc\x81", 1},           // e + combining acute
        {"会議の準備をする", 16},  // East Asian wide
        {"🎉", 2},
        {"a\x1b" "b", 6},  // the escape shows as \x1b
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(display_width(c.text), c.want) << c.text;
}

// The ellipsis takes one column of the width. At 6, five letters and the ellipsis fill it exactly.
// Three emoji at 4 leave room for one: 2 + 1 = 3, while a second would make 5.
TEST(FitToWidth, CutsAtColumnsWithAnEllipsis) {
    struct Case {
        const char* text;
        std::size_t width;
        const char* want;
    } cases[] = {
        {"short", 10, "short"},
        {"exactly10!", 10, "exactly10!"},
        {"a longer text", 6, "a lon…"},
        {"会議の準備をする", 7, "会議の…"},  // a wide character never straddles the edge
        {"🎉🎉🎉", 4, "🎉…"},
    };
    for (const auto& c : cases) {
        std::string got = fit_to_width(c.text, c.width);
        EXPECT_EQ(got, c.want) << c.text;
        // At most and not equal, since a wide character that does not fit leaves a column unused.
        EXPECT_LE(display_width(got), c.width) << c.text;
    }
}

namespace {
// The terminal column at which `needle` starts in `line`.
std::size_t column_of(const std::string& line, const std::string& needle) {
    auto at = line.find(needle);
    // Not fatal, so the function goes on: substr then takes the whole line, and the caller gets
    // its full width.
    EXPECT_NE(at, std::string::npos) << needle << " in " << line;
    // Measures the text before the needle in columns, since the byte offset would be too large
    // after accents or wide characters.
    return display_width(line.substr(0, at));
}
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        auto nl = text.find('\n', start);
        // On the last line nl is npos and the count is huge; substr limits it to what remains. A
        // text ending in a newline would yield an empty last entry.
        lines.push_back(text.substr(start, nl - start));
        if (nl == std::string::npos) return lines;
        start = nl + 1;
    }
}
}  // namespace

TEST(RenderTable, WideCharactersKeepLaterColumnsInLine) {
    std::string t = render_table({"ID", "TODO", "DUE", "PRIORITY", "STATUS"},
                                 {{"a1", "会議の準備をする", "today", "high", "open"},
                                  {"b2", "🎉 party", "-", "-", "open"},
                                  {"c3", "e\xcc\x81te\xcc\x81", "tomorrow", "low", "done"},
                                  {"d4", "plain", "-", "-", "open"}},
                                 {1}, 0);
    auto lines = lines_of(t);
    // A header and four rows: a newline at the end of the table would make this six.
    ASSERT_EQ(lines.size(), 5u);
    std::size_t due = column_of(lines[0], "DUE");
    EXPECT_EQ(column_of(lines[1], "today"), due);
    // Finds the first dash in the row, which is the DUE cell, because neither the id nor the text
    // before it contains one.
    EXPECT_EQ(column_of(lines[2], "-"), due);
    EXPECT_EQ(column_of(lines[3], "tomorrow"), due);
    EXPECT_EQ(column_of(lines[4], "-"), due);
}

TEST(RenderTable, FitsTheWidthByShorteningTheWidestFreeTextColumn) {
    // Wider than the largest limit below, so the text must be cut at 60, 80 and 120 alike.
    const std::string long_todo(216, 'x');
    std::vector<std::vector<std::string>> rows = {{"a1", long_todo, "today", "high", "open"},
                                                  {"b2", "short one", "-", "-", "open"}};
    struct Case {
        std::size_t width;
    } cases[] = {{60}, {80}, {120}};
    for (const auto& c : cases) {
        auto lines = lines_of(render_table({"ID", "TODO", "DUE", "PRIORITY", "STATUS"}, rows, {1}, c.width));
        for (const auto& line : lines) EXPECT_LE(display_width(line), c.width) << line;
        EXPECT_NE(lines[1].find("…"), std::string::npos);
        EXPECT_EQ(lines[2].find("…"), std::string::npos) << "a short cell is not cut";
        // The fixed columns are whole and still line up.
        EXPECT_EQ(column_of(lines[1], "today"), column_of(lines[0], "DUE"));
        EXPECT_NE(lines[1].find("open"), std::string::npos);
    }
    // No limit, or a table that already fits: nothing is cut.
    EXPECT_EQ(render_table({"ID", "TODO"}, rows, {1}, 0).find("…"), std::string::npos);
    // Two spaces separate the columns: "a" is padded to the width of "ID", which puts three spaces
    // before "fits".
    EXPECT_EQ(render_table({"ID", "TODO"}, {{"a", "fits"}}, {1}, 20), "ID  TODO\na   fits");
}

TEST(CutListNotice, SaysWhenAndHowMuchWasCut) {
    struct Case {
        std::size_t shown;
        // When the total is known, the notice depends on shown being below it: 50 of 50 gives
        // none. When it is not, `more` decides, and the text says "the first 10" instead of "10
        // of".
        std::optional<std::uint64_t> total;
        bool more;
        const char* want;  // nullptr: no notice
    } cases[] = {
        {50, 1897, false, "Showing 50 of 1897 to-dos; pass --limit 1897 to see them all.\n"},
        {50, 50, false, nullptr},
        {3, 3, false, nullptr},
        {0, 4, false, "Showing 0 of 4 to-dos; pass --limit 4 to see them all.\n"},
        {10, std::nullopt, true, "Showing the first 10 to-dos; pass --limit 4 to see them all.\n"},
        {10, std::nullopt, false, nullptr},
        {1, std::nullopt, true, "Showing the first 1 to-do; pass --limit 4 to see them all.\n"},
        {0, 1, false, "Showing 0 of 1 to-do; pass --limit 1 to see them all.\n"},
        {1, 2, false, "Showing 1 of 2 to-dos; pass --limit 2 to see them all.\n"},
    };
    for (const auto& c : cases) {
        // The noun follows the total when there is one, so it is "1 of 2 to-dos" but "0 of 1
        // to-do"; otherwise it follows the number shown. The {} in the hint is filled with the
        // total, so rows without a total use a hint with a fixed number.
        auto got = cut_list_notice(c.shown, c.total, c.more, {"to-do", "to-dos"},
                                   c.total ? "pass --limit {} to see them all" : "pass --limit 4 to see them all");
        if (c.want) {
            ASSERT_TRUE(got.has_value()) << c.want;
            EXPECT_EQ(*got, c.want);
        } else {
            EXPECT_FALSE(got.has_value()) << c.shown;
        }
    }
}
