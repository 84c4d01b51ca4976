// The skill document's fixed parts: the front matter agents read, the version, the headings.
#include <gtest/gtest.h>

#include <sstream>

#include "cli.h"
#include "skill/skill_document.h"

namespace {

// Checks the skill document built into the program as plain text: the front matter by line number,
// the version marks by searching the whole text, and the headings by walking the lines in order.
// The line-based tests split the document here first. Line breaks are dropped, and one at the very
// end adds no empty line.
std::vector<std::string> document_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(SkillDocument, FrontMatterCarriesNameVersionAndProgram) {
    auto lines = document_lines(std::string(orvane::kSkillDocument));
    // Fatal, because the highest index read below is 22 and a shorter document would be read past
    // its end.
    ASSERT_GT(lines.size(), 22u);
    EXPECT_EQ(lines[0], "---");
    EXPECT_EQ(lines[1], "name: use-orvane");
    EXPECT_EQ(lines[2], "description: >-");
    // Positions are fixed, so a line added to or taken from the description moves everything after
    // it, and the indexes from 15 on must move too.
    EXPECT_EQ(lines[15], "metadata:");
    EXPECT_EQ(lines[16], std::string("  version: ") + orvane::kVersion);
    EXPECT_EQ(lines[19], "      - orvane");
    EXPECT_EQ(lines[20], "---");
    EXPECT_EQ(lines[21], "");
    EXPECT_EQ(lines[22], "# Using orvane");
}

// The build fills in every version mark; the text around them comes through byte for byte.
TEST(SkillDocument, TheBuildFillsInEveryVersionMark) {
    const std::string doc(orvane::kSkillDocument);
    // A mark the build missed would still stand in the text in this form.
    EXPECT_EQ(doc.find("{{VERSION}}"), std::string::npos);
    EXPECT_NE(doc.find(std::string("This reference matches orvane ") + orvane::kVersion + ". `orvane --version` prints"),
              std::string::npos);
}

TEST(SkillDocument, HeadingsInOrderAndEndsWithTheMcpExample) {
    std::vector<std::string> headings;
    bool fenced = false;
    for (const auto& line : document_lines(std::string(orvane::kSkillDocument))) {
        // Fences are tested first and flip the state both on opening ("```bash") and on closing.
        // Inside one, a line starting with # is a shell comment and not a heading.
        if (line.starts_with("```")) fenced = !fenced;
        else if (!fenced && line.starts_with("#")) headings.push_back(line);
    }
    const std::vector<std::string> expected{
        "# Using orvane", "## Running orvane", "## Commands", "### list", "### show", "### outputs", "### create",
        "### edit", "### delete", "### enable / disable", "### run", "### flows - routines chained into one graph",
        "### snippets - keywords the app expands as you type", "### memory search", "### meetings", "### library",
        "### todos", "#### Prompts attached to a to-do", "#### Running a to-do", "### tools",
        "### decide - typed answers about a piece of text", "### connectors",
        "### workspace - the user's knowledge base", "### email", "### calendar", "### slack",
        "### claude - start Claude Code sessions", "### goal - a session that works until the goal is done",
        "### agent-docs", "### mcp"};
    // The lists are compared whole, so a heading that is added, dropped, reworded or moved fails
    // until the expected list follows.
    EXPECT_EQ(headings, expected);
    const std::string doc(orvane::kSkillDocument);
    EXPECT_TRUE(doc.ends_with("```bash\norvane mcp\n```\n"));
}
