#include "mcp/todo_tools.h"

#include <fmt/format.h>

#include "answer_fields.h"
#include "dates.h"
#include "knowledge_queries.h"
#include "lookups.h"
#include "mcp/tools.h"
#include "ops.h"

namespace orvane::mcp {

using nlohmann::json;

ToolOutcome tool_list_todos(const json& args) {
    std::string scope = optional_text(args, "scope").value_or("open");
    std::int64_t limit = count(args, "limit", 50);
    // The database comes first, so a missing one is reported even for a bad scope.
    auto db = open_db();
    if (!db) return std::unexpected(friendly(db.error()));
    DbResult<std::vector<Todo>> todos;
    if (scope == "open") todos = list_todos(*db, false, limit);
    else if (scope == "all") todos = list_todos(*db, true, limit);
    else if (scope == "today") todos = list_open_todos_due_on(*db, local_today(), limit);
    else if (scope == "overdue") todos = list_open_todos_overdue(*db, local_today(), limit);
    else
        return std::unexpected(
            fmt::format("scope must be \"open\", \"all\", \"today\", or \"overdue\", got \"{}\"", scope));
    if (!todos) return std::unexpected(friendly(OpsError::database(todos.error())));
    return sorted_list(*todos);
}

ToolOutcome tool_get_todo_prompt(const json& args) {
    auto typed = required_text(args, "todo");
    if (!typed) return std::unexpected(typed.error());
    auto db = open_db();
    if (!db) return std::unexpected(friendly(db.error()));
    auto todo = resolve_todo(*db, *typed, false);
    if (!todo) return std::unexpected(friendly(todo.error()));
    json result = json::object();
    result["id"] = todo->id;
    result["text"] = todo->text;
    std::string_view prompt = todo->prompt ? trim_whitespace(*todo->prompt) : std::string_view{};
    result["prompt"] = prompt.empty() ? json(nullptr) : json(std::string(prompt));
    return result;
}

}  // namespace orvane::mcp
