#pragma once
// The workspace: the folder of Markdown notes the app keeps beside its database. Finding it and
// summarising it section by section; missing or unreadable folders, files and metadata only leave
// things out, they never fail the listing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db.h"
#include "models.h"
#include "timestamp.h"

namespace orvane {

enum class WorkspaceSource { CustomRoot, Workspace, Default };

// "custom_root", "workspace", "default".
std::string_view to_string(WorkspaceSource s);

struct WorkspaceRoot {
    std::filesystem::path path;
    WorkspaceSource source = WorkspaceSource::Default;
};

// The first usable setting of "memory_custom_root" and "workspace_path" (trimmed, naming an
// existing directory), else `default_root` whether or not it exists.
DbResult<WorkspaceRoot> resolve_workspace_root(const Db& db, const std::filesystem::path& default_root);

struct WorkspaceSectionSummary {
    std::string id;  // the top-level folder's name, "." for files directly in the root
    std::string path;
    std::uint64_t file_count = 0;
    std::uint64_t total_size_bytes = 0;
    std::string last_modified;               // RFC 3339, UTC, "+00:00"
    std::vector<std::string> recent_files;  // at most three, newest first, relative to `path`
};

ojson to_json(const WorkspaceSectionSummary& s);
inline void to_json(ojson& j, const WorkspaceSectionSummary& s) { j = to_json(s); }

struct MarkdownFile {
    std::string relative_path;
    std::uint64_t size_bytes = 0;
    Timestamp modified;  // the Unix epoch when it cannot be read
};

// A Markdown file: a regular file whose lower-cased name ends in ".md".
bool is_markdown_name(std::string_view name);

// Root section first (when it has files), then one per top-level folder with files, by id.
std::vector<WorkspaceSectionSummary> workspace_sections(const std::filesystem::path& root);

// Appends every Markdown file below `folder`, at any depth, named `prefix` + its relative path.
// Hidden entries and names that are not UTF-8 are skipped; symbolic links are not followed.
void collect_md_files(const std::filesystem::path& folder, const std::string& prefix, std::vector<MarkdownFile>& out);

// Nothing for a section without files.
std::optional<WorkspaceSectionSummary> summarize_section(const std::string& id, const std::filesystem::path& folder,
                                                         const std::vector<MarkdownFile>& files);

// RFC 3339 in UTC written with "+00:00"; fraction digits in groups of 3 only when needed.
std::string workspace_time_text(Timestamp t);

// The path as UTF-8 text, each byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string path_text_lossy(const std::filesystem::path& p);

}  // namespace orvane
