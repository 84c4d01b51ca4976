/*
 * Answers the read-only to-do tools: the list comes from a database opened for the call, the
 * prompt from a lookup by the typed to-do.
 */
#include "mcp/todo_tools.h"

#include <fmt/format.h>

#include "dates.h"
#include "mcp/tool_results.h"
#include "mcp/tools.h"
#include "lookups.h"
#include "todos/todo_operations.h"

namespace orvane::mcp {

using nlohmann::json;

ToolOutcome tool_list_todos(const json& args) {
    // A missing, blank or non-string scope means "open". Given text must match exactly, so "Open"
    // is refused.
    std::string scope = optional_text(args, "scope").value_or("open");
    // A limit of -5, 2.5 or "10" falls back to 50, while 0 is passed on as 0.
    std::int64_t limit = count(args, "limit", 50);
    // The database comes first, so a missing one is reported even for a bad scope.
    auto db = open_db();
    if (!db) return std::unexpected(friendly(db.error()));
    TodoScope listing;
    if (scope == "open") listing = TodoScope::Open;
    else if (scope == "all") listing = TodoScope::All;
    else if (scope == "today") listing = TodoScope::DueToday;
    else if (scope == "overdue") listing = TodoScope::Overdue;
    else
        return std::unexpected(
            fmt::format("scope must be \"open\", \"all\", \"today\", or \"overdue\", got \"{}\"", scope));
    auto todos = read_todos(*db, listing, limit, local_today());
    if (!todos) return std::unexpected(friendly(LookupError::database(todos.error())));
    // The to-dos stay typed records, so the answer's text can be written without building JSON for
    // them.
    return ToolValue::records(std::move(*todos));
}

ToolOutcome tool_get_todo_prompt(const json& args) {
    auto typed = required_text(args, "todo");
    if (!typed) return std::unexpected(typed.error());
    auto read = read_todo_prompt(*typed);
    if (!read) return std::unexpected(friendly(read.error()));
    return result_json(AttachedPrompt{read->todo.id, read->todo.text, read->prompt}, todo_prompt_members<ResultJson>);
}

}  // namespace orvane::mcp
