// The skill document's fixed parts: the front matter agents read, the version, the headings.
#include <gtest/gtest.h>

#include <sstream>

#include "skill/skill_document.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(SkillDocument, FrontMatterCarriesNameVersionAndProgram) {
    auto lines = lines_of(orvane::skill_document("9.8.7"));
    ASSERT_GT(lines.size(), 22u);
    EXPECT_EQ(lines[0], "---");
    EXPECT_EQ(lines[1], "name: use-orvane");
    EXPECT_EQ(lines[2], "description: >-");
    EXPECT_EQ(lines[15], "metadata:");
    EXPECT_EQ(lines[16], "  version: 9.8.7");
    EXPECT_EQ(lines[19], "      - orvane");
    EXPECT_EQ(lines[20], "---");
    EXPECT_EQ(lines[21], "");
    EXPECT_EQ(lines[22], "# Using orvane");
}

TEST(SkillDocument, EveryVersionMarkIsReplaced) {
    const std::string doc = orvane::skill_document("9.8.7");
    EXPECT_EQ(doc.find("{{VERSION}}"), std::string::npos);
    EXPECT_NE(std::string(orvane::skill_template()).find("{{VERSION}}"), std::string::npos);
    // A version text that itself looks like the mark must not loop or be replaced again.
    EXPECT_EQ(orvane::skill_document("{{VERSION}}"), std::string(orvane::skill_template()));
}

TEST(SkillDocument, HeadingsInOrderAndEndsWithTheMcpExample) {
    std::vector<std::string> headings;
    bool fenced = false;
    for (const auto& line : lines_of(std::string(orvane::skill_template()))) {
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
    EXPECT_EQ(headings, expected);
    const std::string doc(orvane::skill_template());
    EXPECT_TRUE(doc.ends_with("```bash\norvane mcp\n```\n"));
}
