/*
 * Picks the folder of notes from the settings, then scans it and summarises its Markdown files by
 * top-level folder. workspace_sections lists the root once: each real directory is walked by
 * collect_md_files, loose files gather in a list for the root, and summarize_section turns each
 * list into totals and recent names. Both listings go through for_each_visible_entry, so they
 * share one name filter. Database errors are returned to the caller, while filesystem failures are
 * taken through error_code and do not reach it.
 */
#include "workspace.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <utf8proc.h>

#include "connectors.h"
#include "routine_queries.h"
#include "utf8.h"

namespace orvane {

namespace fs = std::filesystem;

namespace {

// Hidden entries (".git", ".obsidian", ".DS_Store") and names that are not text are never notes.
bool visible_name(const std::string& name) { return !name.empty() && name[0] != '.' && is_valid_utf8(name); }

// A usable root setting: present, not blank once trimmed, naming an existing directory.
DbResult<std::optional<fs::path>> setting_dir(const Db& db, const std::string& key) {
    // Only a failed read is an error. A missing, blank or unusable value comes back as an empty
    // optional, which lets the caller try its next choice.
    auto value = get_setting(db, key);
    if (!value) return std::unexpected(value.error());
    if (!*value) return std::optional<fs::path>{};
    std::string trimmed = trim(**value);
    if (trimmed.empty()) return std::optional<fs::path>{};
    fs::path p(trimmed);
    std::error_code ec;
    // is_directory follows links, so a root may itself be a link to a folder even though links
    // inside it are not walked.
    if (!fs::is_directory(p, ec) || ec) return std::optional<fs::path>{};
    return std::optional<fs::path>(std::move(p));
}

// The file's size and modification time; nothing when the entry is not a regular file (a link is
// not) or its size cannot be read.
std::optional<MarkdownFile> markdown_file(const fs::directory_entry& entry, std::string relative_path) {
    std::error_code ec;
    // symlink_status describes the entry itself; status would follow a link and report the
    // target's type instead.
    const auto status = entry.symlink_status(ec);
    if (ec || status.type() != fs::file_type::regular) return std::nullopt;
    const auto size = entry.file_size(ec);
    if (ec) return std::nullopt;
    MarkdownFile f{std::move(relative_path), static_cast<std::uint64_t>(size), Timestamp{}};
    const auto mtime = entry.last_write_time(ec);
    // file_clock may count from another epoch than system_clock, so the time is converted first.
    // On failure the file is still listed, and its default time places it behind files dated after
    // 1970.
    if (!ec)
        f.modified = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::file_clock::to_sys(mtime));
    return f;
}

// Calls `visit` for every listed entry of `folder` that may hold notes; a folder that cannot be
// listed visits nothing, and listing stops at the first entry that cannot be read.
template <class F>
void for_each_visible_entry(const fs::path& folder, F&& visit) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const fs::directory_entry& entry = *it;
        std::string name = entry.path().filename().string();
        // The name is tested before the visitor runs, so a hidden folder is left out together with
        // everything below it.
        if (!visible_name(name)) continue;
        visit(entry, std::move(name));
    }
}

// A linked folder is not walked: a link back up the tree would never end.
bool is_real_directory(const fs::directory_entry& entry) {
    std::error_code ec;
    const auto status = entry.symlink_status(ec);
    return !ec && status.type() == fs::file_type::directory;
}

}  // namespace

std::string_view to_string(WorkspaceSource s) {
    switch (s) {
        case WorkspaceSource::CustomRoot: return "custom_root";
        case WorkspaceSource::Workspace: return "workspace";
        case WorkspaceSource::Default: return "default";
    }
    // Reached only by a value outside the enumerators.
    return "default";
}

DbResult<WorkspaceRoot> resolve_workspace_root(const Db& db, const fs::path& default_root) {
    auto custom = setting_dir(db, "memory_custom_root");
    if (!custom) return std::unexpected(custom.error());
    // A usable custom root wins at once, and workspace_path is then not read.
    if (*custom) return WorkspaceRoot{std::move(**custom), WorkspaceSource::CustomRoot};
    auto workspace = setting_dir(db, "workspace_path");
    if (!workspace) return std::unexpected(workspace.error());
    if (*workspace) return WorkspaceRoot{std::move(**workspace), WorkspaceSource::Workspace};
    return WorkspaceRoot{default_root, WorkspaceSource::Default};
}

bool is_markdown_name(std::string_view name) {
    // For a shorter name, size() - 3 would wrap around and substr would throw.
    if (name.size() < 3) return false;
    // Only a copy of the last three bytes is lower-cased, and only A to Z, so the result does not
    // depend on the locale: README.MD gives ".md".
    std::string tail(name.substr(name.size() - 3));
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == ".md";
}

void collect_md_files(const fs::path& folder, const std::string& prefix, std::vector<MarkdownFile>& out) {
    for_each_visible_entry(folder, [&](const fs::directory_entry& entry, std::string name) {
        if (is_real_directory(entry)) {
            // The prefix grows by one folder per level: starting from an empty prefix, b.md in
            // folder a is recorded as a/b.md.
            collect_md_files(entry.path(), prefix + name + "/", out);
            return;
        }
        if (!is_markdown_name(name)) return;
        if (auto f = markdown_file(entry, prefix + name)) out.push_back(std::move(*f));
    });
}

std::optional<WorkspaceSectionSummary> summarize_section(const std::string& id, const fs::path& folder,
                                                         const std::vector<MarkdownFile>& files) {
    if (files.empty()) return std::nullopt;
    WorkspaceSectionSummary s;
    s.id = id;
    s.path = path_text_lossy(folder);
    s.file_count = files.size();
    // Starting from a real file rather than a default Timestamp keeps the maximum right even when
    // all files are dated before 1970.
    Timestamp newest = files.front().modified;
    for (const MarkdownFile& f : files) {
        s.total_size_bytes += f.size_bytes;
        newest = std::max(newest, f.modified);
    }
    s.last_modified = workspace_time_text(newest);

    // Pointers are sorted instead of the files, so no paths are copied and `files` keeps its
    // order. The stable sort leaves files with equal times in the order they were listed.
    std::vector<const MarkdownFile*> by_time;
    by_time.reserve(files.size());
    for (const MarkdownFile& f : files) by_time.push_back(&f);
    std::stable_sort(by_time.begin(), by_time.end(),
                     [](const MarkdownFile* a, const MarkdownFile* b) { return a->modified > b->modified; });
    for (std::size_t i = 0; i < by_time.size() && i < 3; ++i) s.recent_files.push_back(by_time[i]->relative_path);
    return s;
}

std::vector<WorkspaceSectionSummary> workspace_sections(const fs::path& root) {
    std::vector<WorkspaceSectionSummary> sections;
    std::vector<MarkdownFile> root_files;
    for_each_visible_entry(root, [&](const fs::directory_entry& entry, std::string name) {
        if (is_real_directory(entry)) {
            std::vector<MarkdownFile> files;
            collect_md_files(entry.path(), "", files);
            if (auto s = summarize_section(name, entry.path(), files)) sections.push_back(std::move(*s));
            return;
        }
        if (!is_markdown_name(name)) return;
        if (auto f = markdown_file(entry, name)) root_files.push_back(std::move(*f));
    });
    std::sort(sections.begin(), sections.end(),
              [](const WorkspaceSectionSummary& a, const WorkspaceSectionSummary& b) { return a.id < b.id; });
    // Inserted after the sort because "." does not sort before every folder name: "+inbox" would
    // come ahead of it.
    if (auto s = summarize_section(".", root, root_files)) sections.insert(sections.begin(), std::move(*s));
    return sections;
}

std::string workspace_time_text(Timestamp t) {
    std::string text = to_rfc3339_utc(t);  // ends in "Z"
    // Dropping the "Z" makes room for the numeric offset: 2025-03-01T08:00:00Z becomes
    // 2025-03-01T08:00:00+00:00.
    text.pop_back();
    return text + "+00:00";
}

std::string path_text_lossy(const fs::path& p) {
    // Binding to std::string relies on POSIX, where a path's native form is a byte string.
    const std::string& raw = p.native();
    std::string out;
    out.reserve(raw.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(raw.data());
    std::size_t pos = 0;
    while (pos < raw.size()) {
        utf8proc_int32_t cp = -1;
        const auto len = utf8proc_iterate(bytes + pos, static_cast<utf8proc_ssize_t>(raw.size() - pos), &cp);
        // utf8proc_iterate returns a negative value for an invalid sequence. Moving on by one byte
        // guarantees progress and keeps valid text right after a bad byte: the bytes 61 FF 62 give
        // a, U+FFFD, b.
        if (len <= 0) {
            out += "\xEF\xBF\xBD";
            ++pos;
            continue;
        }
        out.append(raw, pos, static_cast<std::size_t>(len));
        pos += static_cast<std::size_t>(len);
    }
    return out;
}

ojson to_json(const WorkspaceSectionSummary& s) {
    ojson j = ojson::object();
    j["id"] = s.id;
    j["path"] = s.path;
    j["file_count"] = s.file_count;
    j["total_size_bytes"] = s.total_size_bytes;
    j["last_modified"] = s.last_modified;
    j["recent_files"] = s.recent_files;
    return j;
}

}  // namespace orvane
