// agent-docs and skill as a user runs them: the printed texts, and installing the skill into
// new, existing and unusable folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e_support.h"

namespace fs = std::filesystem;
using e2e::Result;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The version the program reports, e.g. "1.6.1" from "orvane 1.6.1".
std::string reported_version() {
    Result r = e2e::run(ORVANE_BIN, {"--version"});
    std::string v = r.out.substr(r.out.find(' ') + 1);
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
}

}  // namespace

TEST(AgentDocs, PrintsTheSetupTextAndAnEmptyLine) {
    Result r = e2e::run(ORVANE_BIN, {"agent-docs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("# Orvane CLI — agent setup\n\nThe full, versioned reference")) << r.out;
    EXPECT_NE(r.out.find("\n    orvane skill --install ~/.claude/skills\n"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with("discover every available tool with schemas.\n\n")) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 23);
}

TEST(Skill, PrintsTheDocumentWithTheProgramsVersion) {
    const std::string version = reported_version();
    ASSERT_FALSE(version.empty());
    Result r = e2e::run(ORVANE_BIN, {"skill"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("---\nname: use-orvane\n")) << r.out.substr(0, 80);
    EXPECT_NE(r.out.find("\n  version: " + version + "\n"), std::string::npos);
    EXPECT_EQ(r.out.find("{{VERSION}}"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with("orvane mcp\n```\n\n"));
}

TEST(Skill, InstallCreatesTheWholePathAndMatchesThePrintedDocument) {
    e2e::TempDir tmp;
    const fs::path base = tmp.path() / "home" / ".claude" / "skills";
    const fs::path file = base / "use-orvane" / "SKILL.md";
    Result r = e2e::run(ORVANE_BIN, {"skill", "--install", base.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Installed use-orvane skill to " + file.string() + "\n");
    EXPECT_EQ(r.err, "");
    Result printed = e2e::run(ORVANE_BIN, {"skill"});
    EXPECT_EQ(read_file(file) + "\n", printed.out);
}

TEST(Skill, InstallTwiceOverwrites) {
    e2e::TempDir tmp;
    const fs::path file = tmp.path() / "use-orvane" / "SKILL.md";
    ASSERT_EQ(e2e::run(ORVANE_BIN, {"skill", "--install", tmp.path().string()}).status, 0);
    const std::string first = read_file(file);
    // A longer stale file must not leave its tail behind.
    write_file(file, first + first + "stale");
    Result again = e2e::run(ORVANE_BIN, {"skill", "--install", tmp.path().string()});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_file(file), first);
}

TEST(Skill, InstallFailuresNameTheFolderOrFile) {
    e2e::TempDir tmp;
    // A file where a folder must go: the folder cannot be created.
    write_file(tmp.path() / "plain", "x");
    Result create = e2e::run(ORVANE_BIN, {"skill", "--install", (tmp.path() / "plain").string()});
    EXPECT_EQ(create.status, 1);
    EXPECT_EQ(create.out, "");
    EXPECT_TRUE(create.err.starts_with("Error: could not create " + (tmp.path() / "plain" / "use-orvane").string() +
                                       ": "))
        << create.err;
    // An existing use-orvane that is a file, not a folder.
    fs::create_directories(tmp.path() / "b");
    write_file(tmp.path() / "b" / "use-orvane", "x");
    Result file_in_way = e2e::run(ORVANE_BIN, {"skill", "--install", (tmp.path() / "b").string()});
    EXPECT_EQ(file_in_way.status, 1);
    EXPECT_TRUE(file_in_way.err.starts_with("Error: could not create ")) << file_in_way.err;
    // SKILL.md is a folder: the file cannot be written.
    fs::create_directories(tmp.path() / "c" / "use-orvane" / "SKILL.md");
    Result write = e2e::run(ORVANE_BIN, {"skill", "--install", (tmp.path() / "c").string()});
    EXPECT_EQ(write.status, 1);
    EXPECT_EQ(write.out, "");
    EXPECT_EQ(write.err, "Error: could not write " + (tmp.path() / "c" / "use-orvane" / "SKILL.md").string() +
                             ": Is a directory\n");
}
