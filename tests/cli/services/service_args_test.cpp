// The notify link reader and the tool-list views, case by case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/service_args.h"
#include "services/service_printers.h"

namespace orvane {
namespace {

using nlohmann::json;

// Checks, with no app running, how the services code reads a --link value, builds the notify
// arguments and renders the tool list as text. Two tables pair an input with its exact expected
// output, so a change of wording in the program has to be matched here. kForms is the sentence
// that ends each link refusal in the first table. Some refusals put a more precise reason in front
// of it.
const std::string kForms = "--link must be output:<id>, meeting:<id>, todo:<id>, or an https:// URL";

TEST(NotifyLink, ReadsEachFormOrSaysWhatIsWrong) {
    struct Case {
        std::string typed;
        std::string link;   // compact JSON, or empty when refused
        std::string error;  // when refused
    };
    const std::vector<Case> cases = {
        {"https://example.com/a?b=1", R"({"type":"url","url":"https://example.com/a?b=1"})", ""},
        {"  HTTPS://Example.com/X  ", R"({"type":"url","url":"HTTPS://Example.com/X"})", ""},
        {"http://intranet/page", R"({"type":"url","url":"http://intranet/page"})", ""},
        {"Http://x", R"({"type":"url","url":"Http://x"})", ""},
        {"todo:abc-1", R"({"id":"abc-1","type":"todo"})", ""},
        {" output : 42 ", R"({"id":"42","type":"output"})", ""},
        {"meeting:a:b", R"({"id":"a:b","type":"meeting"})", ""},
        {"", "", kForms},
        {"   ", "", kForms},
        {"dashboard", "", kForms},
        {"Todo:abc", "", "\"Todo\" is not a link type. " + kForms},
        {"ftp://x", "", "\"ftp\" is not a link type. " + kForms},
        {":5", "", "\"\" is not a link type. " + kForms},
        {"https//x", "", kForms},
        {"meeting:", "", "meeting: needs an id after the colon. " + kForms},
        {"todo:   ", "", "todo: needs an id after the colon. " + kForms},
    };
    for (const auto& c : cases) {
        auto link = parse_notify_link(c.typed);
        if (c.link.empty()) {
            // The streamed text is evaluated only when the assertion fails, which is when link
            // holds a value, so the dereference is valid.
            ASSERT_FALSE(link.has_value()) << c.typed << " gave " << link->dump();
            EXPECT_EQ(link.error(), c.error) << c.typed;
        } else {
            ASSERT_TRUE(link.has_value()) << c.typed << ": " << link.error();
            EXPECT_EQ(link->dump(), c.link) << c.typed;
        }
    }
}

TEST(NotifyArgs, RefusesAnEmptyBodyBeforeLookingAtTheLink) {
    NotifyOptions o;
    o.body = "\n  ";
    // Both fields are bad on purpose: the error that comes back shows which check runs first.
    o.link = "nonsense";
    auto args = notify_args(o);
    ASSERT_FALSE(args.has_value());
    EXPECT_EQ(args.error(), "There is nothing to send.");
}

TEST(ToolsView, IssuesLines) {
    struct Case {
        json issues;
        std::string text;
    };
    // A missing or non-string label prints as "?", and a blank or non-string reason loses its
    // parentheses. The closing blank line appears only when there is something to report.
    const std::vector<Case> cases = {
        {json::array(), ""},
        {nullptr, ""},
        {json::object(), ""},
        {json::parse(R"([{"label":"Wiki","reason":"timed out"}])"), "Not responding: Wiki (timed out)\n\n"},
        {json::parse(R"([{"label":" Wiki ","reason":"  "},{"reason":"refused"},{"label":5,"reason":7},"x"])"),
         "Not responding: Wiki\nNot responding: ? (refused)\nNot responding: ?\nNot responding: ?\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_tools_issues(c.issues), c.text) << c.issues.dump();
}

TEST(ToolsView, TableCutsEachDescriptionAtItsFirstSentence) {
    const std::string empty = "No tools available. Connect services in the Orvane app to add more.\n";
    EXPECT_EQ(tools_table(json::array()), empty);
    EXPECT_EQ(tools_table(nullptr), empty);
    // The cut needs a full stop followed by a space, so "v1.2 is out.Really" stays whole and
    // "Nameless." keeps its stop. The bare 7 still counts as a tool, which makes five.
    json tools = json::parse(R"([
        {"name":"a","description":"One. Two. Three."},
        {"name":"b","description":"v1.2 is out.Really"},
        {"description":"Nameless."},
        {"name":"c"},
        7
    ])");
    EXPECT_EQ(tools_table(tools),
              "5 tools available:\n\n"
              "  a\n    One\n"
              "  b\n    v1.2 is out.Really\n"
              "  ?\n    Nameless.\n"
              "  c\n    \n"
              "  ?\n    \n"
              "\nCall one with: orvane tools call <name> --args '{...}'\n");
}

}  // namespace
}  // namespace orvane
