#include "lookups.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "knowledge_queries.h"
#include "ops.h"
#include "paths.h"
#include "utf8.h"

namespace orvane {

namespace {

// Lookups consider this many text or prefix matches; more only lengthen the ambiguity list.
constexpr std::int64_t kTodoCandidateLimit = 50;

bool looks_like_id_piece(const std::string& query) {
    if (query.empty()) return false;
    return std::all_of(query.begin(), query.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
    });
}

OpsError todo_not_found(const std::string& query) { return OpsError{OpsError::Kind::TodoNotFound, query, {}}; }

}  // namespace

OpsError ambiguous_todo(const std::string& query, const std::vector<Todo>& candidates) {
    std::string list;
    for (const Todo& t : candidates) {
        if (!list.empty()) list += "\n";
        list += candidate_line(t.id, t.text);
    }
    return OpsError{OpsError::Kind::AmbiguousTodo, query, std::move(list)};
}

OpsResult<Todo> resolve_todo(const Db& db, const std::string& query, bool want_completed) {
    auto exact = get_todo(db, query);
    if (!exact) return std::unexpected(OpsError::database(exact.error()));
    if (*exact) return std::move(**exact);

    auto by_text = find_todos_by_text(db, query, kTodoCandidateLimit);
    if (!by_text) return std::unexpected(OpsError::database(by_text.error()));
    std::vector<Todo> candidates = std::move(*by_text);

    if (looks_like_id_piece(query)) {
        auto by_prefix = find_todos_by_id_prefix(db, query, kTodoCandidateLimit);
        if (!by_prefix) return std::unexpected(OpsError::database(by_prefix.error()));
        const bool prefix_matched = !by_prefix->empty();
        for (Todo& t : *by_prefix) {
            const bool known =
                std::any_of(candidates.begin(), candidates.end(), [&](const Todo& c) { return c.id == t.id; });
            if (!known) candidates.push_back(std::move(t));
        }
        if (candidates.empty()) return std::unexpected(todo_not_found(query));
        if (candidates.size() == 1) return std::move(candidates.front());
        // A typed id piece that names some to-do must not be settled by completion state.
        if (prefix_matched) return std::unexpected(ambiguous_todo(query, candidates));
    } else {
        if (candidates.empty()) return std::unexpected(todo_not_found(query));
        if (candidates.size() == 1) return std::move(candidates.front());
    }

    const Todo* wanted = nullptr;
    int wanted_count = 0;
    for (const Todo& t : candidates) {
        if (t.completed != want_completed) continue;
        wanted = &t;
        ++wanted_count;
    }
    if (wanted_count == 1) return *wanted;
    return std::unexpected(ambiguous_todo(query, candidates));
}

OpsResult<Todo> resolve_todo_handle(const std::string& query, bool want_completed) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    return resolve_todo(*db, query, want_completed);
}

OpsError ambiguous_library_item(const std::string& query, const std::vector<LibraryItem>& candidates) {
    std::string list;
    for (const LibraryItem& i : candidates) {
        if (!list.empty()) list += "\n";
        list += candidate_line(i.id, i.title.value_or("(untitled)"));
    }
    return OpsError{OpsError::Kind::AmbiguousLibraryItem, query, std::move(list)};
}

OpsResult<LibraryItem> resolve_library_item(const Db& db, const std::string& query) {
    auto exact = get_library_item(db, query);
    if (!exact) return std::unexpected(OpsError::database(exact.error()));
    if (*exact) return std::move(**exact);

    auto by_prefix = find_library_items_by_id_prefix(db, query);
    if (!by_prefix) return std::unexpected(OpsError::database(by_prefix.error()));
    if (by_prefix->size() == 1) return std::move(by_prefix->front());
    if (by_prefix->size() > 1) return std::unexpected(ambiguous_library_item(query, *by_prefix));

    auto by_title = find_library_items_by_title(db, query);
    if (!by_title) return std::unexpected(OpsError::database(by_title.error()));
    if (by_title->size() == 1) return std::move(by_title->front());
    if (by_title->size() > 1) return std::unexpected(ambiguous_library_item(query, *by_title));
    return std::unexpected(OpsError{OpsError::Kind::LibraryItemNotFound, query, {}});
}

std::optional<std::string> read_library_note(const Db& db, const LibraryItem& item) {
    if (!item.note_path || item.note_path->empty()) return std::nullopt;
    std::filesystem::path relative(*item.note_path);
    // Joining an absolute path would drop the workspace root and read a file outside it.
    if (relative.is_absolute()) return std::nullopt;
    auto root = resolve_workspace(db);
    if (!root) return std::nullopt;
    std::error_code ec;
    std::filesystem::path file = root->path / relative;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    std::string note = std::move(text).str();
    // A note is text; bytes that are not UTF-8 mean it is not a note we can show.
    if (!is_valid_utf8(note)) return std::nullopt;
    return note;
}

OpsResult<WorkspaceRoot> resolve_workspace(const Db& db) {
    auto dir = data_dir();
    if (!dir) return std::unexpected(OpsError::paths(dir.error()));
    auto root = resolve_workspace_root(db, *dir / "memory");
    if (!root) return std::unexpected(OpsError::database(root.error()));
    return std::move(*root);
}

}  // namespace orvane
