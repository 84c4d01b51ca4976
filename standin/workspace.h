#pragma once
// The sample workspace: the Markdown knowledge base the app keeps in a folder, plus the
// clutter a real one has (hidden editor folders, images, empty folders).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace orvane::standin {

struct NoteSection {
    std::string_view heading;  // empty: the text before the first heading
    std::string_view text;
};

struct WorkspaceNote {
    std::string_view path;         // relative to the workspace root
    std::string_view title;        // the "# " line
    std::string_view source_type;  // how the app's memory index labels its chunks
    std::int64_t age_seconds;      // modification time, as seconds before the seed time
    std::span<const NoteSection> sections;
};

// The notes written to the workspace and indexed as memory chunks, one chunk per section.
std::span<const WorkspaceNote> workspace_notes();

// The file text of a note: its title line, then each section under a "## " heading.
std::string note_text(const WorkspaceNote& note);

// Writes `text` to `file` (creating its folders) and sets its modification time.
std::expected<void, std::string> write_text_file(const std::filesystem::path& file, std::string_view text,
                                                 std::int64_t mtime_unix);

// Writes every workspace note and the clutter under `root`; `now` is the seed time.
std::expected<void, std::string> write_workspace(const std::filesystem::path& root, std::int64_t now);

}  // namespace orvane::standin
