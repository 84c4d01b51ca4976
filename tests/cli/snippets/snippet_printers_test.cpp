// The snippet printers on full answers and on answers of every odd shape.
#include "snippets/snippet_printers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "output.h"
#include "support/scoped_env.h"

namespace orvane {
namespace {

using nlohmann::json;

// Appends the unit n times, so n counts units and not bytes: repeat("é", 44) is 44 characters but
// 88 bytes, which lets the preview cases tell a character limit from a byte limit. Zero or a
// negative n gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// One ellipsis marks both kinds of loss, a line that is too long and text after the first line, so
// 80 x's followed by a second line still end in a single "…". It comes after the 44 characters,
// which makes the longest preview 45 characters.
TEST(SnippetPreview, FirstLineCutAtFortyFourCharacters) {
    struct Case {
        std::string text, preview;
    };
    // The 44 and 45 rows sit on either side of the limit: 44 come back whole, 45 lose one
    // character and gain the ellipsis. A tab becomes one space and counts as one character, so 50
    // tabs give 44 spaces and "…". A blank first line leaves nothing but the ellipsis.
    const std::vector<Case> cases = {
        {"", ""},
        {"abc", "abc"},
        {"abc\n", "abc"},          // a final line ending is not a second line
        {"abc\r\n", "abc"},
        {"abc\n\n", "abc…"},        // two line endings are
        {"abc\r\ndef", "abc…"},
        {"short\nsecond line", "short…"},
        {"\nstarts blank", "…"},
        {"a\tb\tc", "a b c"},
        {repeat("x", 44), repeat("x", 44)},
        {repeat("x", 44) + "\nmore", repeat("x", 44) + "…"},
        {repeat("x", 45), repeat("x", 44) + "…"},
        {repeat("x", 80) + "\nmore", repeat("x", 44) + "…"},
        {repeat("é", 44), repeat("é", 44)},  // counted in characters, not bytes
        {repeat("é", 45), repeat("é", 44) + "…"},
        {repeat("\t", 50), repeat(" ", 44) + "…"},
    };
    for (const auto& c : cases) EXPECT_EQ(snippet_preview(c.text), c.preview) << c.text;
}

TEST(SnippetsList, TableWithEveryKindOfRow) {
    // The last element is a plain string and still gets a row, so the table has as many rows as
    // the array has elements.
    json answer = {
        {"snippets_enabled", true},
        {"snippets",
         {
             {{"id", "a1"}, {"name", "Signature"}, {"keyword", ";sig"}, {"content", "Best,\nAlex\n"}, {"enabled", true}},
             {{"name", "  Thanks  "}, {"keyword", ";ty"}, {"content", "Thanks!"}, {"enabled", false}},
             // Not exactly false: on. Blank name and mistyped keyword: the placeholders.
             {{"name", "   "}, {"keyword", 5}, {"content", 7}, {"enabled", "false"}},
             "not a snippet",
         }},
    };
    // Columns are as wide as their widest cell plus two spaces: "Signature" and "(unnamed)" are 9
    // wide, so KEYWORD starts at column 11. Rows with no text end right after "on", without
    // padding.
    EXPECT_EQ(snippets_list_text(answer),
              "NAME       KEYWORD  STATUS  TEXT\n"
              "Signature  ;sig     on      Best,…\n"
              "Thanks     ;ty      off     Thanks!\n"
              "(unnamed)  -        on\n"
              "(unnamed)  -        on\n");
}

// The hint about the master switch is a prefix, put before the empty message and before a table
// alike.
TEST(SnippetsList, MasterSwitchOffAndEmpty) {
    const std::string off = "Snippets are off, so none of these expand. Turn them on with: orvane snippets on\n\n";
    const std::string none =
        "No snippets yet. Add one with `orvane snippets add --name \"Signature\" --keyword \";sig\" --content "
        "\"Best, Kestor\"`.\n";
    EXPECT_EQ(snippets_list_text({{"snippets_enabled", false}, {"snippets", json::array()}}), off + none);
    // The snippet has no "enabled" value and shows as on although the master switch is off: the
    // STATUS column reports the snippet's own setting only.
    EXPECT_EQ(snippets_list_text({{"snippets_enabled", false},
                                  {"snippets", {{{"name", "A"}, {"keyword", ";a"}, {"content", "x"}}}}}),
              off + "NAME  KEYWORD  STATUS  TEXT\nA     ;a       on      x\n");
    // Odd answers: no switch that is exactly false, no array of snippets.
    for (const json& odd : {json(nullptr), json::array(), json("text"), json(3), json::object(),
                            json{{"snippets", "x"}, {"snippets_enabled", "false"}}, json{{"snippets", nullptr}}})
        EXPECT_EQ(snippets_list_text(odd), none) << odd.dump();
}

// Pins the time zone for the details tests, so the expected "Updated" time does not depend on the
// machine. GoogleTest builds a new fixture for each test, so the member is in place before the
// body runs.
class SnippetDetails : public ::testing::Test {
protected:
    ::orvane::testing::ScopedEnv tz_{"TZ", "UTC"};
};

TEST_F(SnippetDetails, FullSnippetKeepsItsTextExactly) {
    json s = {{"id", "5f0c-11"},       {"name", "Meeting notes"}, {"keyword", ";mtg"},
              {"enabled", false},      {"updatedAt", "2026-03-01T11:30:00+02:00"},
              {"content", "  ## Notes\r\n\tDate:\n\n"}};
    // 11:30 at +02:00 is 09:30 in UTC, and the seconds are dropped. Unlike the list's preview, the
    // text keeps its carriage return, tab, leading spaces and trailing blank line.
    EXPECT_EQ(snippet_details_text(s),
              "Meeting notes\n"
              "  Keyword        ;mtg\n"
              "  Status         off\n"
              "  Id             5f0c-11\n"
              "  Updated        2026-03-01 09:30\n"
              "\n"
              "  ## Notes\r\n\tDate:\n\n");
    // A newline is added only when the text lacks one at its end; the text above already had its
    // own and got no extra. The first "\n\n" here is the end of the last field line plus the blank
    // separator line.
    s["content"] = "no final newline";
    EXPECT_TRUE(snippet_details_text(s).ends_with("\n\nno final newline\n"));
    s["updatedAt"] = "last week";  // not a timestamp: shown as sent
    EXPECT_NE(snippet_details_text(s).find("  Updated        last week\n"), std::string::npos);
}

TEST_F(SnippetDetails, OddSnippetsGetPlaceholders) {
    // The output stops after the separator line, because empty or mistyped content prints nothing,
    // not even a newline.
    const std::string bare =
        "(unnamed)\n  Keyword        -\n  Status         on\n  Id             -\n  Updated        -\n\n";
    // A wrong type counts as absent: the number 12 is not printed as an id, and "enabled" set to 0
    // is not the value false, so the status stays on.
    for (const json& odd : {json::object(), json(nullptr), json::array({1, 2}), json("x"),
                            json{{"name", ""}, {"keyword", nullptr}, {"id", 12}, {"updatedAt", false},
                                 {"content", ""}, {"enabled", 0}},
                            json{{"content", json::object()}}})
        EXPECT_EQ(snippet_details_text(odd), bare) << odd.dump();
}

TEST(SnippetsStatus, LinesAndJson) {
    // The braces matter: the innermost pair is a key and value, the next makes an object, and the
    // outermost makes an array of one. With one level less, "snippets" would be an object.
    json one = {{"snippets_enabled", true}, {"snippets", {{{"enabled", false}}}}};
    EXPECT_EQ(snippets_status_text(one), "Snippets are on.\n1 snippet, 1 turned off\n");
    json three = {{"snippets_enabled", false},
                  {"snippets", {{{"enabled", true}}, "odd", {{"enabled", false}}}}};
    // The string "odd" counts towards the total but not as turned off, hence 3 and 1. The noun is
    // singular for 1 only; 0 takes the plural.
    EXPECT_EQ(snippets_status_text(three),
              "Snippets are off. Turn them on with: orvane snippets on\n3 snippets, 1 turned off\n");
    EXPECT_EQ(snippets_status_text(json(nullptr)), "Snippets are on.\n0 snippets, 0 turned off\n");
    // nlohmann::json keeps object keys sorted, so "disabled" comes first whatever order the code
    // adds them in.
    EXPECT_EQ(dump_compact(snippets_status_json(three)), R"({"disabled":1,"snippets_enabled":false,"total":3})");
    EXPECT_EQ(dump_compact(snippets_status_json(json("x"))), R"({"disabled":0,"snippets_enabled":true,"total":0})");
}

TEST(SnippetConfirmations, ReadTheAnswerNotTheRequest) {
    // Add, edit and enable answers nest the name and keyword under "snippet"; the delete answer
    // further down is flat, with the id under "deleted".
    json s = {{"snippet", {{"name", "Signature"}, {"keyword", ";sig"}}}};
    EXPECT_EQ(snippet_added_text(s),
              "Added \"Signature\" (keyword: ;sig)\nType ;sig anywhere and the app pastes it for you.\n");
    EXPECT_EQ(snippet_updated_text(s), "Updated \"Signature\" (keyword: ;sig)\n");
    // The wording follows the bool argument alone, since this answer holds no "enabled" value;
    // name and keyword still come from the answer.
    EXPECT_EQ(snippet_enabled_text(s, true), "Enabled \"Signature\". Type ;sig anywhere to expand it.\n");
    EXPECT_EQ(snippet_enabled_text(s, false),
              "Disabled \"Signature\". It will not expand until you enable it again.\n");
    EXPECT_EQ(snippet_deleted_text({{"name", "Signature"}, {"deleted", "a1"}}), "Deleted \"Signature\" (id: a1)\n");

    // Absent values print as "?".
    for (const json& odd : {json(nullptr), json::object(), json{{"snippet", "x"}}, json{{"snippet", {{"name", 1}}}}}) {
        EXPECT_EQ(snippet_added_text(odd), "Added \"?\" (keyword: ?)\nType ? anywhere and the app pastes it for you.\n");
        EXPECT_EQ(snippet_updated_text(odd), "Updated \"?\" (keyword: ?)\n");
        EXPECT_EQ(snippet_enabled_text(odd, true), "Enabled \"?\". Type ? anywhere to expand it.\n");
        // Delete looks for its name at the top level, so even the shape with a nested "snippet"
        // object gives "?" for both values.
        EXPECT_EQ(snippet_deleted_text(odd), "Deleted \"?\" (id: ?)\n");
    }
}

TEST(SnippetConfirmations, MasterSwitchLineFollowsTheAnswer) {
    const std::string on = "Snippets are on. Type a keyword anywhere and the app pastes the text.\n";
    const std::string off = "Snippets are off. Nothing expands until you turn them back on with: orvane snippets on\n";
    EXPECT_EQ(snippets_master_text({{"snippets_enabled", false}}), off);
    EXPECT_EQ(snippets_master_text({{"snippets_enabled", true}}), on);
    // Only the exact value false reads as off. The string "false", the number 0 and a null answer
    // all give the line for on.
    for (const json& odd : {json(nullptr), json{{"snippets_enabled", "false"}}, json{{"snippets_enabled", 0}}})
        EXPECT_EQ(snippets_master_text(odd), on) << odd.dump();
}

}  // namespace
}  // namespace orvane
