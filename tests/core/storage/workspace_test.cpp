#include "workspace.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <date/date.h>
#include <gtest/gtest.h>

#include "support/app_schema.h"
#include "support/temp_dir.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

using orvane::testing::TempDir;

// Gives a moment in July 2026, counted from midnight UTC: at(5, 7) is 2026-07-05 00:00:07.
// Expected texts can therefore be written with +00:00 whatever the machine's time zone. The result
// is in nanoseconds, so tests can add fractions of a second to it.
Timestamp at(int day, int second = 0) {
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(date::sys_days{date::year{2026} / 7 / day} +
                                                                   std::chrono::seconds{second});
}

void write_note(const fs::path& p, const std::string& content, std::optional<Timestamp> modified = std::nullopt) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream(p) << content;
    if (modified) {
        fs::last_write_time(p, std::chrono::file_clock::from_sys(*modified), ec);
        ASSERT_FALSE(ec) << ec.message();
    }
}

// Keeps the order of the sections, so comparing the result checks sorting as well as membership.
std::vector<std::string> section_ids(const std::vector<WorkspaceSectionSummary>& sections) {
    std::vector<std::string> out;
    for (const auto& s : sections) out.push_back(s.id);
    return out;
}

// ---------------------------------------------------------------- finding the root

class WorkspaceRootTest : public ::testing::Test {
protected:
    // The schema must exist before set can write a row. The folders custom and ws are made here so
    // that settings naming them are usable; a test gets an unusable setting by naming a path that
    // was not created.
    void SetUp() override {
        auto opened = Db::open_readwrite(":memory:");
        ASSERT_TRUE(opened);
        db_.emplace(std::move(*opened));
        ASSERT_TRUE(orvane::testing::create_app_schema(*db_));
        fs::create_directories(tmp_.path() / "custom");
        fs::create_directories(tmp_.path() / "ws");
    }
    // An INSERT gives back no rows, so the callback is there just to satisfy query_rows.
    void set(const std::string& key, const std::string& value) {
        auto r = query_rows(
            *db_, "INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?1, ?2, '2026-07-01T09:00:00Z')",
            [](Row&) { return 0; }, key, value);
        ASSERT_TRUE(r) << r.error().message;
    }

    TempDir tmp_;
    // Empty until SetUp has opened it, because a failed open can be asserted there but not in a
    // constructor.
    std::optional<Db> db_;
};

TEST_F(WorkspaceRootTest, FirstUsableSettingWinsElseTheDefault) {
    const fs::path custom = tmp_.path() / "custom";
    const fs::path ws = tmp_.path() / "ws";
    const fs::path missing = tmp_.path() / "missing";
    const fs::path fallback = tmp_.path() / "data" / "memory";  // need not exist
    write_note(tmp_.path() / "file.md", "x");

    struct Case {
        std::string name;
        std::optional<std::string> custom_setting, workspace_setting;
        fs::path root;
        WorkspaceSource source;
    };
    const std::vector<Case> cases = {
        {"nothing set", std::nullopt, std::nullopt, fallback, WorkspaceSource::Default},
        {"custom root", custom.string(), ws.string(), custom, WorkspaceSource::CustomRoot},
        {"custom root missing", missing.string(), ws.string(), ws, WorkspaceSource::Workspace},
        {"both missing", missing.string(), (missing / "x").string(), fallback, WorkspaceSource::Default},
        {"custom is a file", (tmp_.path() / "file.md").string(), std::nullopt, fallback, WorkspaceSource::Default},
        {"trimmed", "  " + custom.string() + "\t\n", std::nullopt, custom, WorkspaceSource::CustomRoot},
        {"blank counts as unset", "   ", "  " + ws.string() + " ", ws, WorkspaceSource::Workspace},
        {"empty counts as unset", "", "", fallback, WorkspaceSource::Default},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db_->exec("DELETE FROM settings"));
        if (c.custom_setting) set("memory_custom_root", *c.custom_setting);
        if (c.workspace_setting) set("workspace_path", *c.workspace_setting);
        auto r = resolve_workspace_root(*db_, fallback);
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_EQ(r->path, c.root);
        EXPECT_EQ(r->source, c.source);
    }
}

// The returned path is the link as configured, not the folder it points to. Following a link is
// accepted for the root itself, unlike links found below it.
TEST_F(WorkspaceRootTest, FollowsALinkToADirectory) {
    const fs::path link = tmp_.path() / "link";
    fs::create_directory_symlink(tmp_.path() / "custom", link);
    set("memory_custom_root", link.string());
    auto r = resolve_workspace_root(*db_, tmp_.path() / "default");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->path, link);
    EXPECT_EQ(r->source, WorkspaceSource::CustomRoot);
}

// A missing table is not treated like an unset key: falling back to the default here would hide a
// broken database behind a plausible folder.
TEST_F(WorkspaceRootTest, SettingsErrorIsReturned) {
    ASSERT_TRUE(db_->exec("DROP TABLE settings"));
    auto r = resolve_workspace_root(*db_, tmp_.path());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("settings"), std::string::npos) << r.error().message;
}

// Pins the text of the enumerators, since renaming one in code must not alter what readers of the
// output see.
TEST(WorkspaceSource, JsonStrings) {
    EXPECT_EQ(to_string(WorkspaceSource::CustomRoot), "custom_root");
    EXPECT_EQ(to_string(WorkspaceSource::Workspace), "workspace");
    EXPECT_EQ(to_string(WorkspaceSource::Default), "default");
}

// ---------------------------------------------------------------- sections

TEST(WorkspaceSections, RootFirstThenFoldersByIdSkippingHiddenAndNonMarkdown) {
    TempDir tmp;
    const fs::path root = tmp.path();
    write_note(root / "about-me.md", "12345", at(3));
    write_note(root / "NOTES.MD", "12", at(4));
    write_note(root / "readme.txt", "ignored", at(9));
    write_note(root / ".hidden.md", "ignored", at(9));
    write_note(root / "zeta" / "z.md", "z", at(1));
    write_note(root / "Alpha" / "deep" / "deeper" / "a.md", "aaa", at(2));
    write_note(root / "Alpha" / "b.markdown", "ignored", at(9));
    write_note(root / "Alpha" / ".cache" / "c.md", "ignored", at(9));
    write_note(root / ".git" / "x.md", "ignored", at(9));
    write_note(root / ".obsidian" / "workspace.md", "ignored", at(9));
    write_note(root / "empty" / "only.txt", "ignored", at(9));
    fs::create_directories(root / "bare");

    auto sections = workspace_sections(root);
    ASSERT_EQ(section_ids(sections), (std::vector<std::string>{".", "Alpha", "zeta"}));

    EXPECT_EQ(sections[0].path, root.string());
    EXPECT_EQ(sections[0].file_count, 2u);
    EXPECT_EQ(sections[0].total_size_bytes, 7u);
    EXPECT_EQ(sections[0].last_modified, "2026-07-04T00:00:00+00:00");
    EXPECT_EQ(sections[0].recent_files, (std::vector<std::string>{"NOTES.MD", "about-me.md"}));

    EXPECT_EQ(sections[1].path, (root / "Alpha").string());
    EXPECT_EQ(sections[1].file_count, 1u);
    EXPECT_EQ(sections[1].total_size_bytes, 3u);
    EXPECT_EQ(sections[1].recent_files, (std::vector<std::string>{"deep/deeper/a.md"}));
    EXPECT_EQ(sections[2].last_modified, "2026-07-01T00:00:00+00:00");
}

TEST(WorkspaceSections, OnlyFoldersOrOnlyFiles) {
    TempDir folders;
    write_note(folders.path() / "b" / "x.md", "x");
    write_note(folders.path() / "a" / "y.md", "y");
    EXPECT_EQ(section_ids(workspace_sections(folders.path())), (std::vector<std::string>{"a", "b"}));

    TempDir files;
    write_note(files.path() / "x.md", "x");
    EXPECT_EQ(section_ids(workspace_sections(files.path())), (std::vector<std::string>{"."}));
}

TEST(WorkspaceSections, MissingOrNonFolderRootIsEmpty) {
    TempDir tmp;
    write_note(tmp.path() / "file.md", "x");
    EXPECT_TRUE(workspace_sections(tmp.path() / "missing").empty());
    EXPECT_TRUE(workspace_sections(tmp.path() / "file.md").empty());
}

// "ids|recent files of the first section", for comparing across a process boundary.
std::string listing_outline(const fs::path& root) {
    // A forked child cannot pass gtest failures to its parent, so what matters is flattened into
    // one string it can compare and print.
    auto sections = workspace_sections(root);
    std::string out;
    for (const auto& s : sections) out += s.id + ",";
    out += "|";
    if (!sections.empty())
        for (const auto& f : sections[0].recent_files) out += f + ",";
    return out;
}

TEST(WorkspaceSections, UnreadableFolderIsLeftOutNotFatal) {
    TempDir tmp;
    write_note(tmp.path() / "open" / "a.md", "a");
    write_note(tmp.path() / "locked" / "b.md", "b");
    write_note(tmp.path() / "mixed" / "c.md", "c");
    write_note(tmp.path() / "mixed" / "sub" / "d.md", "d");
    const std::string expected = "mixed,open,|c.md,";
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(tmp.path() / "locked", fs::perms::none);
    fs::permissions(tmp.path() / "mixed" / "sub", fs::perms::none);

    if (geteuid() != 0) {
        EXPECT_EQ(listing_outline(tmp.path()), expected);
        return;
    }
    // The superuser reads everything, so list as an unprivileged user in a child process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
        if (DIR* d = opendir((tmp.path() / "locked").c_str())) {
            closedir(d);
            _exit(77);
        }
        const std::string got = listing_outline(tmp.path());
        if (got != expected) fprintf(stderr, "listing: %s\n", got.c_str());
        _exit(got == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "could not drop privileges to test permissions";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WorkspaceSections, LinksAreNotFollowed) {
    TempDir tmp;
    write_note(tmp.path() / "notes" / "a.md", "a");
    write_note(tmp.path() / "outside" / "o.md", "o");
    // A link back up the tree must not send the walk round in circles.
    fs::create_directory_symlink(tmp.path(), tmp.path() / "notes" / "loop");
    fs::create_symlink(tmp.path() / "outside" / "o.md", tmp.path() / "notes" / "linked.md");
    fs::create_symlink(tmp.path() / "nowhere.md", tmp.path() / "notes" / "dangling.md");
    auto sections = workspace_sections(tmp.path());
    ASSERT_EQ(section_ids(sections), (std::vector<std::string>{"notes", "outside"}));
    EXPECT_EQ(sections[0].file_count, 1u);
    EXPECT_EQ(sections[0].recent_files, (std::vector<std::string>{"a.md"}));
}

TEST(WorkspaceSections, NamesThatAreNotUtf8AreSkipped) {
    TempDir tmp;
    write_note(tmp.path() / "ok.md", "x");
    const fs::path bad = tmp.path() / std::string("bad\xff.md");
    std::ofstream(bad) << "x";
    std::error_code ec;
    if (!fs::exists(bad, ec)) GTEST_SKIP() << "the file system refuses names that are not UTF-8";
    write_note(tmp.path() / std::string("dir\xfe") / "inside.md", "x");
    auto sections = workspace_sections(tmp.path());
    ASSERT_EQ(section_ids(sections), (std::vector<std::string>{"."}));
    EXPECT_EQ(sections[0].recent_files, (std::vector<std::string>{"ok.md"}));
}

// ---------------------------------------------------------------- collecting and summarising

TEST(CollectMdFiles, PrefixesRelativePathsAndAppends) {
    TempDir tmp;
    write_note(tmp.path() / "a.md", "1234", at(5, 7));
    write_note(tmp.path() / "sub" / "b.Md", "12", at(6));
    std::vector<MarkdownFile> files{{"existing.md", 1, at(1)}};
    collect_md_files(tmp.path(), "pre/", files);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].relative_path, "existing.md");
    std::sort(files.begin() + 1, files.end(),
              [](const MarkdownFile& a, const MarkdownFile& b) { return a.relative_path < b.relative_path; });
    EXPECT_EQ(files[1].relative_path, "pre/a.md");
    EXPECT_EQ(files[1].size_bytes, 4u);
    EXPECT_EQ(files[1].modified, at(5, 7));
    EXPECT_EQ(files[2].relative_path, "pre/sub/b.Md");

    std::vector<MarkdownFile> none;
    collect_md_files(tmp.path() / "missing", "", none);
    EXPECT_TRUE(none.empty());
}

// Sizes add up as 10 + 20 + 1 + 2 + 3 = 36. The 9th comes first, then three files from the 5th
// compete for two places; ties keep their input order, so tie3.md drops out. An unstable sort
// could choose differently.
TEST(SummarizeSection, CountsSizesNewestAndTopThreeStable) {
    // No files means no summary at all, rather than one filled with zeros.
    EXPECT_FALSE(summarize_section("x", "/w/x", {}).has_value());

    const std::vector<MarkdownFile> files = {
        {"old.md", 10, at(1)}, {"tie1.md", 20, at(5)}, {"newest.md", 1, at(9)},
        {"tie2.md", 2, at(5)}, {"tie3.md", 3, at(5)},
    };
    auto s = summarize_section("x", "/w/x", files);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->id, "x");
    EXPECT_EQ(s->path, "/w/x");
    EXPECT_EQ(s->file_count, 5u);
    EXPECT_EQ(s->total_size_bytes, 36u);
    EXPECT_EQ(s->last_modified, "2026-07-09T00:00:00+00:00");
    EXPECT_EQ(s->recent_files, (std::vector<std::string>{"newest.md", "tie1.md", "tie2.md"}));
}

TEST(SummarizeSection, UnreadableTimesCountAsTheEpochAndFractionsAreKept) {
    auto epoch = summarize_section(".", "/w", {{"a.md", 1, Timestamp{}}, {"b.md", 1, Timestamp{}}});
    ASSERT_TRUE(epoch);
    EXPECT_EQ(epoch->last_modified, "1970-01-01T00:00:00+00:00");
    EXPECT_EQ(epoch->recent_files, (std::vector<std::string>{"a.md", "b.md"}));

    // Compared to the nanosecond, not only by seconds.
    const Timestamp base = at(2);
    // The two times differ by one nanosecond. Compared by milliseconds they would tie, and a.md
    // would stay in front.
    auto fine = summarize_section(".", "/w",
                                  {{"a.md", 1, base + std::chrono::nanoseconds{500'000'000}},
                                   {"b.md", 1, base + std::chrono::nanoseconds{500'000'001}}});
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->last_modified, "2026-07-02T00:00:00.500000001+00:00");
    EXPECT_EQ(fine->recent_files.front(), "b.md");

    // The fraction is left out for whole seconds, has nine digits for .500000001 and three here,
    // so 250 ms keeps its closing zero.
    EXPECT_EQ(workspace_time_text(base + std::chrono::milliseconds{250}), "2026-07-02T00:00:00.250+00:00");
}

// Compared as text because parsed objects would not show key order: id comes first, where sorted
// keys would begin with file_count.
TEST(WorkspaceSectionJson, NamesAndOrder) {
    WorkspaceSectionSummary s{"notes", "/w/notes", 2, 30, "2026-07-02T00:00:00+00:00", {"a.md", "b.md"}};
    EXPECT_EQ(to_json(s).dump(),
              R"({"id":"notes","path":"/w/notes","file_count":2,"total_size_bytes":30,)"
              R"("last_modified":"2026-07-02T00:00:00+00:00","recent_files":["a.md","b.md"]})");
}

TEST(PathTextLossy, ReplacesBrokenBytes) {
    EXPECT_EQ(path_text_lossy(fs::path("/w/notes")), "/w/notes");
    // The lone 0xFF becomes U+FFFD, which is EF BF BD in UTF-8, and its neighbours stay. The
    // literals are split before b because a hex escape would take it as another digit.
    EXPECT_EQ(path_text_lossy(fs::path(std::string("/w/a\xff" "b"))), "/w/a\xEF\xBF\xBD" "b");
    EXPECT_EQ(path_text_lossy(fs::path("/w/Straße")), "/w/Straße");
}

}  // namespace
