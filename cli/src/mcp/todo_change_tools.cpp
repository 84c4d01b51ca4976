#include "mcp/todo_change_tools.h"

#include <fmt/format.h>

#include "lookups.h"
#include "mcp/tools.h"
#include "protocol.h"
#include "services/invoke_tool.h"
#include "todos/todo_changes.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

// The to-do named by the "todo" argument, resolved preferring `want_completed`.
std::expected<Todo, std::string> resolved(const json& args, bool want_completed) {
    auto typed = required_text(args, "todo");
    if (!typed) return std::unexpected(typed.error());
    auto todo = resolve_todo_handle(*typed, want_completed);
    if (!todo) return std::unexpected(friendly(todo.error()));
    return std::move(*todo);
}

ToolOutcome call_manage_todos(json call) {
    auto answer = invoke_tool(kManageTodos, std::move(call));
    if (!answer) return std::unexpected(friendly(answer.error()));
    return std::move(*answer);
}

// The due and priority arguments parsed, when given; the parsers' messages when not parsable.
struct DuePriority {
    std::optional<std::string> due_date;
    std::optional<unsigned> priority;
};

std::expected<DuePriority, std::string> due_and_priority(const json& args) {
    auto due = parse_due_option(optional_text(args, "due"));
    if (!due) return std::unexpected(friendly(due.error()));
    auto priority = parse_priority_option(optional_text(args, "priority"));
    if (!priority) return std::unexpected(friendly(priority.error()));
    return DuePriority{std::move(*due), *priority};
}

}  // namespace

ToolOutcome tool_add_todo(const json& args) {
    auto text = required_text(args, "text");
    if (!text) return std::unexpected(text.error());
    auto parsed = due_and_priority(args);
    if (!parsed) return std::unexpected(parsed.error());
    return call_manage_todos(todo_call::add(*text, parsed->due_date, parsed->priority));
}

ToolOutcome set_todo_done(const json& args, bool done) {
    auto todo = resolved(args, !done);
    if (!todo) return std::unexpected(todo.error());
    return call_manage_todos(todo_call::by_id(done ? "complete" : "reopen", todo->id));
}

ToolOutcome tool_complete_todo(const json& args) { return set_todo_done(args, true); }
ToolOutcome tool_reopen_todo(const json& args) { return set_todo_done(args, false); }

ToolOutcome tool_update_todo(const json& args) {
    auto typed = required_text(args, "todo");
    if (!typed) return std::unexpected(typed.error());
    TodoEdit edit;
    edit.text = optional_text(args, "text");
    if (!edit.text && !optional_text(args, "due") && !optional_text(args, "priority"))
        return std::unexpected("nothing to change — pass at least one of text, due, priority");
    auto parsed = due_and_priority(args);
    if (!parsed) return std::unexpected(parsed.error());
    // Over MCP a due date or priority is only ever set, never removed.
    if (parsed->due_date) edit.due_date.emplace(parsed->due_date);
    if (parsed->priority) edit.priority.emplace(parsed->priority);
    auto todo = resolve_todo_handle(*typed, false);
    if (!todo) return std::unexpected(friendly(todo.error()));
    auto answers = apply_calls(edit_calls(todo->id, edit));
    if (!answers) return std::unexpected(friendly(answers.error()));
    return json{{"applied", std::move(*answers)}, {"id", todo->id}};
}

ToolOutcome tool_delete_todo(const json& args) {
    auto typed = required_text(args, "todo");
    if (!typed) return std::unexpected(typed.error());
    if (!flag(args, "confirm"))
        return std::unexpected(fmt::format(
            "delete_todo is destructive and confirm was not true. Ask the user to confirm deleting \"{}\" — this "
            "cannot be undone — then call again with confirm: true.",
            *typed));
    auto todo = resolve_todo_handle(*typed, false);
    if (!todo) return std::unexpected(friendly(todo.error()));
    auto answer = call_manage_todos(todo_call::by_id("delete", todo->id));
    if (!answer) return answer;
    return json{{"deleted", true}, {"id", todo->id}, {"text", todo->text}};
}

ToolOutcome tool_set_todo_prompt(const json& args) {
    auto typed = required_text(args, "todo");
    if (!typed) return std::unexpected(typed.error());
    // Any string counts: the empty one removes the prompt.
    const json* prompt = member(args, "prompt");
    if (!prompt || !prompt->is_string()) return std::unexpected(missing_parameter("prompt"));
    auto todo = resolve_todo_handle(*typed, false);
    if (!todo) return std::unexpected(friendly(todo.error()));
    return call_manage_todos(todo_call::set_prompt(todo->id, prompt->get<std::string>()));
}

ToolOutcome tool_generate_todo_prompt(const json& args) {
    auto todo = resolved(args, false);
    if (!todo) return std::unexpected(todo.error());
    return call_manage_todos(todo_call::by_id("generate_prompt", todo->id));
}

ToolOutcome tool_run_todo(const json& args) {
    auto todo = resolved(args, false);
    if (!todo) return std::unexpected(todo.error());
    return mcp::send_to_app(RequestCommand::run_todo({todo->id, flag(args, "mark_done")}));
}

}  // namespace orvane::mcp
