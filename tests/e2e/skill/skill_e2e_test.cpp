// agent-docs and skill as a user runs them: the printed texts, and installing the skill into
// new, existing and unusable folders, and refusing targets the user did not mean.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/text_files.h"

namespace fs = std::filesystem;
using e2e::Result;

namespace {

using orvane::testing::read_file;

// Binary mode writes the bytes unchanged, and an existing file is emptied first. The temporary
// stream closes with the statement, so the content is complete before the program is run.
void write_bytes(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The version the program reports, e.g. "1.6.1" from "orvane 1.6.1".
std::string reported_version() {
    Result r = e2e::run(ORVANE_BIN, {"--version"});
    // In "orvane 1.6.1\n" the space is at 6, so the text from 7 on is kept and the loop below
    // drops the newline. With no space in the output npos + 1 wraps to 0 and the whole output is
    // kept.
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
    // The count includes the empty line at the end and pins the length of the text, so adding or
    // removing a line means changing it.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 23);
}

TEST(Skill, PrintsTheDocumentWithTheProgramsVersion) {
    // Taken from the program and not written out, so this test holds through a version bump.
    const std::string version = reported_version();
    ASSERT_FALSE(version.empty());
    Result r = e2e::run(ORVANE_BIN, {"skill"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("---\nname: use-orvane\n")) << r.out.substr(0, 80);
    EXPECT_NE(r.out.find("\n  version: " + version + "\n"), std::string::npos);
    // The search covers the whole text, so a placeholder left in any place would be found, not
    // just one in the header.
    EXPECT_EQ(r.out.find("{{VERSION}}"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with("orvane mcp\n```\n\n"));
}

TEST(Skill, InstallCreatesTheWholePathAndMatchesThePrintedDocument) {
    e2e::TempDir tmp;
    // None of these folders exists yet, so the install has to create each level, down to
    // use-orvane.
    const fs::path base = tmp.path() / "home" / ".claude" / "skills";
    const fs::path file = base / "use-orvane" / "SKILL.md";
    Result r = e2e::run(ORVANE_BIN, {"skill", "--install", base.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Installed use-orvane skill to " + file.string() + "\n");
    EXPECT_EQ(r.err, "");
    Result printed = e2e::run(ORVANE_BIN, {"skill"});
    // Printing adds one newline that the installed file does not have; apart from that the two
    // must be equal byte for byte.
    EXPECT_EQ(read_file(file) + "\n", printed.out);
}

TEST(Skill, InstallTwiceOverwrites) {
    e2e::TempDir tmp;
    const fs::path file = tmp.path() / "use-orvane" / "SKILL.md";
    ASSERT_EQ(e2e::run(ORVANE_BIN, {"skill", "--install", tmp.path().string()}).status, 0);
    // Kept as the reference: after the second install the file must be exactly this again.
    const std::string first = read_file(file);
    // A longer stale file must not leave its tail behind.
    write_bytes(file, first + first + "stale");
    Result again = e2e::run(ORVANE_BIN, {"skill", "--install", tmp.path().string()});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_file(file), first);
}

TEST(Skill, InstallFailuresNameTheFolderOrFile) {
    e2e::TempDir tmp;
    // A file where a folder must go: the folder cannot be created.
    write_bytes(tmp.path() / "plain", "x");
    // The error names the folder that could not be made, use-orvane inside plain, and not the path
    // the user typed. The system's own reason after the colon is left open.
    Result create = e2e::run(ORVANE_BIN, {"skill", "--install", (tmp.path() / "plain").string()});
    EXPECT_EQ(create.status, 1);
    EXPECT_EQ(create.out, "");
    EXPECT_TRUE(create.err.starts_with("Error: could not create " + (tmp.path() / "plain" / "use-orvane").string() +
                                       ": "))
        << create.err;
    // An existing use-orvane that is a file, not a folder.
    fs::create_directories(tmp.path() / "b");
    write_bytes(tmp.path() / "b" / "use-orvane", "x");
    Result file_in_way = e2e::run(ORVANE_BIN, {"skill", "--install", (tmp.path() / "b").string()});
    EXPECT_EQ(file_in_way.status, 1);
    EXPECT_TRUE(file_in_way.err.starts_with("Error: could not create ")) << file_in_way.err;
    // SKILL.md is a folder: the file cannot be written.
    fs::create_directories(tmp.path() / "c" / "use-orvane" / "SKILL.md");
    // Here the folder can be used and only the last step fails, so the message says "write" and
    // names the file. The ending is the system's text for opening a folder as a file.
    Result write = e2e::run(ORVANE_BIN, {"skill", "--install", (tmp.path() / "c").string()});
    EXPECT_EQ(write.status, 1);
    EXPECT_EQ(write.out, "");
    EXPECT_EQ(write.err, "Error: could not write " + (tmp.path() / "c" / "use-orvane" / "SKILL.md").string() +
                             ": Is a directory\n");
}

TEST(Skill, InstallSaysWhatItReplacedAndLeavesNothingBehind) {
    const std::string doc = e2e::run(ORVANE_BIN, {"skill"}).out;
    ASSERT_TRUE(doc.ends_with("\n"));
    // One newline is taken off because the printed form has one more than the installed file; the
    // cases below compare with the file.
    const std::string installed = doc.substr(0, doc.size() - 1);
    struct Case {
        const char* name;
        std::optional<std::string> earlier;  // the SKILL.md already there
        bool replaced_line;
    } cases[] = {
        {"no earlier file", std::nullopt, false},
        {"the same document", installed, false},
        {"a user-edited copy", installed + "\nMy own notes.\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir tmp;
        const fs::path folder = tmp.path() / "use-orvane", file = folder / "SKILL.md";
        if (c.earlier) {
            // With no earlier copy the folder is left out too, so that case also covers creating
            // it.
            fs::create_directories(folder);
            write_bytes(file, *c.earlier);
        }
        Result r = e2e::run(ORVANE_BIN, {"skill", "--install", tmp.path().string()});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string want = "Installed use-orvane skill to " + file.string() + "\n";
        // The notice comes before the usual line, and only when the old content differed;
        // installing the same document again says nothing extra.
        if (c.replaced_line)
            want = "Replaced the earlier " + file.string() + ", which differed from this version's skill\n" + want;
        EXPECT_EQ(r.out, want);
        EXPECT_EQ(read_file(file), installed);
        // The temporary file was renamed into place, not left beside it.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"SKILL.md"});
        // The mask keeps just the nine permission bits. A file created with private permissions
        // and then renamed would show up here, for example as 0600.
        auto perms = fs::status(file).permissions();
        EXPECT_EQ(perms & fs::perms::all, fs::perms(0644));
    }
}

TEST(Skill, InstallRefusesToWriteThroughASymlink) {
    struct Case {
        const char* name;
        // The dangling case matters because an existence check follows links and reports that
        // nothing is there; the link itself has to be looked at.
        bool target_exists;
    } cases[] = {{"link to a file", true}, {"dangling link", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir tmp;
        const fs::path folder = tmp.path() / "use-orvane", file = folder / "SKILL.md";
        const fs::path target = tmp.path() / "elsewhere.md";
        fs::create_directories(folder);
        if (c.target_exists) write_bytes(target, "precious");
        fs::create_symlink(target, file);
        Result r = e2e::run(ORVANE_BIN, {"skill", "--install", tmp.path().string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Error: could not write " + file.string() +
                             ": it is a symbolic link; remove it or install into another folder\n");
        // The link must survive: replacing it with a regular file would also have spared the
        // target, but the command promises to leave the choice to the user.
        EXPECT_TRUE(fs::is_symlink(file));
        // With a target its content must be unchanged; without one, writing through the link would
        // have created it.
        if (c.target_exists) EXPECT_EQ(read_file(target), "precious");
        else EXPECT_FALSE(fs::exists(target));
    }
}

// "~" reaches the program unexpanded after "--install=" (and when quoted): taken as typed it
// would make a folder named "~" in the current one. Nothing is made, anywhere.
TEST(Skill, InstallRefusesAnUnexpandedTildeAndAnEmptyFolder) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // For ~ and ~/ the message can offer the same path with $HOME in place of the tilde. The ~name
    // form means another user's home, so there it asks for the full path instead. An empty value
    // is refused as well, since it names no folder.
    const std::vector<Case> cases = {
        {{"--install=~/.claude/skills"},
         "Error: --install ~/.claude/skills starts with ~, which the shell did not expand; write $HOME instead: "
         "--install \"$HOME/.claude/skills\"\n"},
        {{"--install", "~"},
         "Error: --install ~ starts with ~, which the shell did not expand; write $HOME instead: --install \"$HOME\"\n"},
        {{"--install", "~alice/skills"},
         "Error: --install ~alice/skills starts with ~, which the shell did not expand; write the folder's full "
         "path instead, as $HOME/.claude/skills is\n"},
        {{"--install", ""}, "Error: --install needs a folder, e.g. --install \"$HOME/.claude/skills\"\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"skill"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = e2e::run(ORVANE_BIN, args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
    }
    // Both would appear in the current folder: "~" if the tilde were taken as a name, use-orvane
    // if the empty value were taken as a relative path.
    EXPECT_FALSE(fs::exists(fs::current_path() / "~"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "use-orvane"));
}

// A link another user planted in a shared folder decides where the skill would land; it is
// refused, on the way to the skill folder or as the folder itself. The user's own links, and
// root's, are followed. Run as nobody, with a stranger's uid as the other user.
TEST(Skill, InstallRefusesAnotherUsersFolderLink) {
    // Giving a file to another user takes root, so any other user skips the test instead of
    // failing it.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give links to other users";
    // The pointer refers to storage that a later getpw call may overwrite. It is used until the
    // end of the test, so copy the ids first if another lookup is added.
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody to run the program as";
    // No account with this uid is needed: lchown accepts a bare number, and the error prints that
    // number.
    constexpr uid_t kStranger = 4242;
    struct Case {
        std::string name;
        std::string link;     // under the shared folder
        std::string install;  // the folder given to --install, under the shared folder
        uid_t link_owner;
        bool refused;
    };
    // The first two cases put a stranger's link at the skill folder itself and at a parent of it.
    // The last two repeat the first with an owner who is accepted, so the owner alone makes the
    // difference. An empty install means the shared folder.
    const std::vector<Case> cases = {
        {"stranger's skill folder", "use-orvane", "", kStranger, true},
        {"stranger's folder on the way", "via", "via/skills", kStranger, true},
        {"my own link", "use-orvane", "", nobody->pw_uid, false},
        {"root's link", "use-orvane", "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test runs as root and owns this folder; mode 0755 lets nobody pass through it to the
        // folders inside.
        e2e::TempDir tmp;
        ::chmod(tmp.path().c_str(), 0755);
        // A shared folder like /tmp, and a folder the link leads to that the user may write.
        const fs::path shared = tmp.path() / "shared", target = tmp.path() / "target";
        fs::create_directories(shared);
        fs::create_directories(target / "skills");
        ::chmod(shared.c_str(), 01777);
        // The target is handed to nobody, so a refusal below cannot come from missing write
        // permission and must be due to the link's owner.
        ASSERT_EQ(::chown(target.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(::chown((target / "skills").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        fs::create_directory_symlink(target, shared / c.link);
        // lchown changes the link itself; chown would follow it and change the target's owner
        // instead.
        ASSERT_EQ(::lchown((shared / c.link).c_str(), c.link_owner, nobody->pw_gid), 0);

        // Appending an empty part to a path adds a trailing slash, so the empty case uses shared
        // as it is.
        const fs::path install = c.install.empty() ? shared : shared / c.install;
        e2e::RunOptions opts;
        opts.as_user = e2e::RunAs{nobody->pw_uid, nobody->pw_gid};
        Result r = e2e::run(ORVANE_BIN, {"skill", "--install", install.string()}, opts);
        // Where the file lands if the link is followed. A link at use-orvane makes the target the
        // skill folder, giving target/SKILL.md; via/skills leads to target/skills, and use-orvane
        // is created in there.
        const fs::path written = c.install.empty() ? target / "SKILL.md" : target / "skills" / "use-orvane" / "SKILL.md";
        if (c.refused) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "Error: could not create " + (install / "use-orvane").string() + ": " +
                                 (shared / c.link).string() + " is a link that belongs to uid 4242, not to you, so "
                                 "the skill would land wherever they chose. Remove the link or install into another "
                                 "folder.\n");
            EXPECT_FALSE(fs::exists(written));
            // Not even an empty use-orvane folder may have been made through the link before the
            // refusal.
            EXPECT_TRUE(fs::is_empty(target / "skills"));
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "Installed use-orvane skill to " + (install / "use-orvane" / "SKILL.md").string() + "\n");
            // Checked at the far end of the link, so this shows that the link was followed and not
            // replaced by a new folder.
            EXPECT_TRUE(fs::is_regular_file(written));
        }
    }
}
