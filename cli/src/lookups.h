#pragma once
// Turning what the user typed (an id, a piece of an id, some text or a title) into exactly one
// to-do or Library item, and finding the workspace folder.
#include <optional>
#include <string>
#include <vector>

#include "db.h"
#include "errors.h"
#include "knowledge_records.h"
#include "workspace.h"

namespace orvane {

// Tries the exact id, then a case-insensitive substring of the text, then (for queries made of
// hex digits and "-") an id prefix. Several text matches are narrowed to the one whose completion
// state is `want_completed`, if exactly one is.
OpsResult<Todo> resolve_todo(const Db& db, const std::string& query, bool want_completed);
// The "multiple to-dos" error listing every candidate in order.
OpsError ambiguous_todo(const std::string& query, const std::vector<Todo>& candidates);
// Opens the database and resolves what the user typed to one to-do, as resolve_todo does.
OpsResult<Todo> resolve_todo_handle(const std::string& query, bool want_completed);

// Tries the exact id, then an id prefix, then a substring of the title.
OpsResult<LibraryItem> resolve_library_item(const Db& db, const std::string& query);
// The "multiple library items" error; items without a title are listed as "(untitled)".
OpsError ambiguous_library_item(const std::string& query, const std::vector<LibraryItem>& candidates);
// The Library item's enriched note from the workspace, or nothing when there is none to read
// (no note path, no workspace, a missing or unreadable file). Never an error.
std::optional<std::string> read_library_note(const Db& db, const LibraryItem& item);

// The workspace root from the app's settings, defaulting to the data directory's "memory" folder.
OpsResult<WorkspaceRoot> resolve_workspace(const Db& db);

}  // namespace orvane
