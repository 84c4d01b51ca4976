#pragma once
// Read-only queries over to-dos, recorded meetings and the Library. Lists keep the order of
// their SQL; a lookup by id that finds nothing is an empty optional, not an error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db.h"
#include "knowledge_records.h"

namespace orvane {

// For a LIKE whose escape character is the backslash: "\" -> "\\", then "%" -> "\%", "_" -> "\_".
std::string escape_like(std::string_view text);

// Every to-do list is ordered open before completed, dated before undated, earliest due date,
// then priority (high first, none last), then newest. Deleted to-dos are never read.
DbResult<std::vector<Todo>> list_todos(const Db& db, bool include_completed, std::int64_t limit);
DbResult<std::optional<Todo>> get_todo(const Db& db, const std::string& id);
// Case-insensitive substring of the text (ASCII letters), completed to-dos included.
DbResult<std::vector<Todo>> find_todos_by_text(const Db& db, const std::string& text, std::int64_t limit);
DbResult<std::vector<Todo>> find_todos_by_id_prefix(const Db& db, const std::string& prefix, std::int64_t limit);
// Open to-dos due on `date` / before `date` ("%Y-%m-%d" text).
DbResult<std::vector<Todo>> list_open_todos_due_on(const Db& db, const std::string& date, std::int64_t limit);
DbResult<std::vector<Todo>> list_open_todos_overdue(const Db& db, const std::string& date, std::int64_t limit);

DbResult<std::optional<Meeting>> get_meeting(const Db& db, const std::string& id);
// Up to `limit` meetings whose id starts with `prefix` (case-sensitive), newest start first.
DbResult<std::vector<Meeting>> find_meetings_by_id_prefix(const Db& db, const std::string& prefix, std::int64_t limit);
// Newest start first.
DbResult<std::vector<Meeting>> list_meetings(const Db& db, std::int64_t limit);

DbResult<std::optional<LibraryItem>> get_library_item(const Db& db, const std::string& id);
// Newest capture first; only items of `kind` when given.
DbResult<std::vector<LibraryItem>> list_library_items(const Db& db, std::int64_t limit,
                                                      const std::optional<std::string>& kind);
// Substring of the title (LIKE: ASCII case ignored), newest first, no limit.
// How many rows the listings above would give without their limit, for saying a list was cut.
DbResult<std::int64_t> count_todos(const Db& db, bool include_completed);
DbResult<std::int64_t> count_meetings(const Db& db);
DbResult<std::int64_t> count_library_items(const Db& db, const std::optional<std::string>& kind);
// The kinds the Library holds, in byte order.
DbResult<std::vector<std::string>> library_kinds(const Db& db);

DbResult<std::vector<LibraryItem>> find_library_items_by_title(const Db& db, const std::string& text);
DbResult<std::vector<LibraryItem>> find_library_items_by_id_prefix(const Db& db, const std::string& prefix);

}  // namespace orvane
