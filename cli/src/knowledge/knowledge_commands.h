#pragma once
// Pieces of the knowledge commands that other commands and the MCP tools share.
#include <cstdint>
#include <optional>
#include <string>

#include "cli.h"
#include "db.h"
#include "errors.h"
#include "knowledge_records.h"

namespace orvane {

// Opens the database and resolves what the user typed to one to-do, preferring the wanted
// completion state when the text matches several.
OpsResult<Todo> resolve_todo_handle(const std::string& query, bool want_completed);

// The Library item's enriched note from the workspace, or nothing when there is none to read
// (no note path, no workspace, a missing or unreadable file). Never an error.
std::optional<std::string> read_library_note(const Db& db, const LibraryItem& item);

// The sentences the to-do listings print when they have nothing to show.
inline constexpr const char* kNothingOpen =
    "Nothing open. Add a to-do with `orvane todos add \"...\"`, or see finished ones with `orvane todos list --all`.";
inline constexpr const char* kNoTodosYet = "No to-dos yet. Add one with `orvane todos add \"...\"`.";
inline constexpr const char* kNothingDueToday = "Nothing due today.";
inline constexpr const char* kNothingOverdue = "Nothing overdue.";

}  // namespace orvane
