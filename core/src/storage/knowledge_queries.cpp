/*
 * Builds SQL text from fixed column lists and clauses, binds the caller's values as parameters,
 * and hands both to query_rows, which steps the statement and turns rows into records. Lookups of
 * one record pass the resulting vector through first_of, and counts pass it through single_count,
 * so a database or row error reaches the caller unchanged. LIKE searches run their input through
 * escape_like first and name the backslash in the ESCAPE clause; the two must stay together.
 * Arguments to query_rows are bound by position, so their order has to follow ?1, ?2 in the SQL.
 */
#include "knowledge_queries.h"

#include <fmt/format.h>

namespace orvane {

namespace {

// Every to-do statement carries the filter, so deleted to-dos are invisible everywhere.
constexpr const char* kTodoFilter = "deleted = 0";
// SQLite sorts NULL before other values in ascending order, so the IS NULL term is what puts
// undated to-dos last. COALESCE does the same for priority: a missing one sorts as 9, after 1, 2
// or 3.
constexpr const char* kTodoOrder =
    "ORDER BY completed ASC, (due_date IS NULL) ASC, due_date ASC, COALESCE(priority, 9) ASC, created_at DESC";

// Takes the rows by value so the first record can be moved out. Rows after the first are dropped,
// which suits lookups by id.
template <class T>
DbResult<std::optional<T>> first_of(DbResult<std::vector<T>> rows) {
    if (!rows) return std::unexpected(rows.error());
    if (rows->empty()) return std::optional<T>{};
    return std::optional<T>(std::move(rows->front()));
}

}  // namespace

std::string escape_like(std::string_view text) {
    std::string out;
    // The input size is a lower bound: each escaped character adds one byte, and the string grows
    // if needed.
    out.reserve(text.size());
    // One pass gives the same result as the three replacements in turn: only characters of the
    // input are ever escaped, never the backslashes added for them.
    for (char c : text) {
        // "50%_a" becomes "50\%_a" after the percent sign and "50\%\_a" at the end, so LIKE
        // matches those characters literally.
        if (c == '\\' || c == '%' || c == '_') out += '\\';
        out += c;
    }
    return out;
}

DbResult<std::vector<Todo>> list_todos(const Db& db, bool include_completed, std::int64_t limit) {
    // A limit of 0 gives no rows, and SQLite treats a negative one as no limit.
    const std::string sql = fmt::format("SELECT {} FROM todos WHERE {} {} {} LIMIT ?1", kTodoColumns, kTodoFilter,
                                        include_completed ? "" : "AND completed = 0", kTodoOrder);
    return query_rows(db, sql, todo_from_row, limit);
}

// The shared filter applies here too, so the id of a deleted to-do gives an empty optional.
DbResult<std::optional<Todo>> get_todo(const Db& db, const std::string& id) {
    const std::string sql = fmt::format("SELECT {} FROM todos WHERE {} AND id = ?1", kTodoColumns, kTodoFilter);
    return first_of(query_rows(db, sql, todo_from_row, id));
}

DbResult<std::vector<Todo>> find_todos_by_text(const Db& db, const std::string& text, std::int64_t limit) {
    const std::string sql = fmt::format(
        "SELECT {} FROM todos\n         WHERE {} AND LOWER(text) LIKE LOWER(?1) ESCAPE '\\'\n         {} LIMIT ?2",
        kTodoColumns, kTodoFilter, kTodoOrder);
    // The outer percent signs are added after escaping, so they stay wildcards. Empty text gives
    // "%%", which matches any text that is not NULL.
    const std::string pattern = fmt::format("%{}%", escape_like(text));
    return query_rows(db, sql, todo_from_row, pattern, limit);
}

DbResult<std::vector<Todo>> find_todos_by_id_prefix(const Db& db, const std::string& prefix, std::int64_t limit) {
    const std::string sql = fmt::format("SELECT {} FROM todos WHERE {} AND id LIKE ?1 ESCAPE '\\' {} LIMIT ?2",
                                        kTodoColumns, kTodoFilter, kTodoOrder);
    // With the prefix "a_1" the pattern is "a\_1%". LIKE ignores ASCII case by default, unlike the
    // meeting prefix search below.
    const std::string pattern = fmt::format("{}%", escape_like(prefix));
    return query_rows(db, sql, todo_from_row, pattern, limit);
}

DbResult<std::vector<Todo>> list_open_todos_due_on(const Db& db, const std::string& date, std::int64_t limit) {
    const std::string sql = fmt::format(
        "SELECT {} FROM todos\n         WHERE {} AND completed = 0 AND due_date IS NOT NULL AND due_date = ?1\n"
        "         {} LIMIT ?2",
        kTodoColumns, kTodoFilter, kTodoOrder);
    return query_rows(db, sql, todo_from_row, date, limit);
}

DbResult<std::vector<Todo>> list_open_todos_overdue(const Db& db, const std::string& date, std::int64_t limit) {
    // Dates are compared as text, which follows calendar order because the parts are zero-padded,
    // year first: "2024-09-30" sorts before "2024-10-01".
    const std::string sql = fmt::format(
        "SELECT {} FROM todos\n         WHERE {} AND completed = 0 AND due_date IS NOT NULL AND due_date < ?1\n"
        "         {} LIMIT ?2",
        kTodoColumns, kTodoFilter, kTodoOrder);
    return query_rows(db, sql, todo_from_row, date, limit);
}

DbResult<std::optional<Meeting>> get_meeting(const Db& db, const std::string& id) {
    const std::string sql = fmt::format("SELECT {} FROM meeting_recordings WHERE id = ?1", kMeetingColumns);
    return first_of(query_rows(db, sql, meeting_from_row, id));
}

DbResult<std::vector<Meeting>> find_meetings_by_id_prefix(const Db& db, const std::string& prefix, std::int64_t limit) {
    // Both uses of ?1 share one bound value, so the limit is ?2. An empty prefix compares two
    // empty strings and matches every id.
    const std::string sql = fmt::format(
        "SELECT {} FROM meeting_recordings WHERE substr(id, 1, length(?1)) = ?1 ORDER BY start_time DESC LIMIT ?2",
        kMeetingColumns);
    return query_rows(db, sql, meeting_from_row, prefix, limit);
}

DbResult<std::vector<Meeting>> list_meetings(const Db& db, std::int64_t limit) {
    // Made once: an MCP session lists meetings again and again.
    static const std::string sql =
        fmt::format("SELECT {} FROM meeting_recordings ORDER BY start_time DESC LIMIT ?1", kMeetingColumns);
    return query_rows(db, sql, meeting_from_row, limit);
}

DbResult<std::optional<LibraryItem>> get_library_item(const Db& db, const std::string& id) {
    const std::string sql = fmt::format("SELECT {} FROM library_items WHERE id = ?1", kLibraryColumns);
    return first_of(query_rows(db, sql, library_item_from_row, id));
}

DbResult<std::vector<LibraryItem>> list_library_items(const Db& db, std::int64_t limit,
                                                      const std::optional<std::string>& kind) {
    // The limit is ?2 with a kind and ?1 without, so each branch binds its own arguments. Items
    // whose kind is NULL appear only in the unfiltered list.
    if (kind) {
        const std::string sql = fmt::format(
            "SELECT {} FROM library_items WHERE kind = ?1 ORDER BY captured_at DESC LIMIT ?2", kLibraryColumns);
        return query_rows(db, sql, library_item_from_row, *kind, limit);
    }
    const std::string sql =
        fmt::format("SELECT {} FROM library_items ORDER BY captured_at DESC LIMIT ?1", kLibraryColumns);
    return query_rows(db, sql, library_item_from_row, limit);
}

namespace {
DbResult<std::int64_t> single_count(DbResult<std::vector<std::int64_t>> rows) {
    if (!rows) return std::unexpected(rows.error());
    // COUNT(*) without GROUP BY yields one row even for an empty table, so the 0 is just a
    // fallback that keeps front() off an empty vector.
    return rows->empty() ? 0 : rows->front();
}
std::int64_t count_of(Row& r) { return r.integer(0); }
}  // namespace

DbResult<std::int64_t> count_todos(const Db& db, bool include_completed) {
    // Uses the same conditions as list_todos; change them together or the count no longer matches
    // the list.
    const std::string sql =
        fmt::format("SELECT COUNT(*) FROM todos WHERE {} {}", kTodoFilter, include_completed ? "" : "AND completed = 0");
    return single_count(query_rows(db, sql, count_of));
}

DbResult<std::int64_t> count_meetings(const Db& db) {
    return single_count(query_rows(db, "SELECT COUNT(*) FROM meeting_recordings", count_of));
}

DbResult<std::int64_t> count_library_items(const Db& db, const std::optional<std::string>& kind) {
    if (kind) return single_count(query_rows(db, "SELECT COUNT(*) FROM library_items WHERE kind = ?1", count_of, *kind));
    return single_count(query_rows(db, "SELECT COUNT(*) FROM library_items", count_of));
}

// NULL kinds are excluded because text() treats the column as required: one NULL would fail the
// whole query.
DbResult<std::vector<std::string>> library_kinds(const Db& db) {
    return query_rows(db, "SELECT DISTINCT kind FROM library_items WHERE kind IS NOT NULL ORDER BY kind",
                      [](Row& r) { return r.text(0); });
}

DbResult<std::vector<LibraryItem>> find_library_items_by_title(const Db& db, const std::string& text) {
    const std::string sql = fmt::format(
        "SELECT {} FROM library_items WHERE title LIKE ?1 ESCAPE '\\' ORDER BY captured_at DESC", kLibraryColumns);
    const std::string pattern = fmt::format("%{}%", escape_like(text));
    return query_rows(db, sql, library_item_from_row, pattern);
}

DbResult<std::vector<LibraryItem>> find_library_items_by_id_prefix(const Db& db, const std::string& prefix) {
    const std::string sql = fmt::format(
        "SELECT {} FROM library_items WHERE id LIKE ?1 ESCAPE '\\' ORDER BY captured_at DESC", kLibraryColumns);
    const std::string pattern = fmt::format("{}%", escape_like(prefix));
    return query_rows(db, sql, library_item_from_row, pattern);
}

}  // namespace orvane
