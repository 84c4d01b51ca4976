/*
 * Turns tool arguments into to-do operations on the running app, and their answers or errors into
 * tool outcomes. Each handler checks its required arguments first and returns the failure text
 * before the app is asked for anything. Most hand the app's JSON on through answered, while update
 * and delete build a fixed-shape result of their own.
 */
#include "mcp/todo_change_tools.h"

#include <fmt/format.h>

#include "app_port.h"
#include "mcp/tool_results.h"
#include "mcp/tools.h"
#include "todos/todo_operations.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

// The agent's sentence for a broken rule. Blank text never reaches the operation from here: a
// blank "text" is a missing one, so an edit of nothing else has nothing to change.
std::string tool_error(const TodoError& error) {
    if (const auto* failure = std::get_if<ActionError>(&error)) return friendly(*failure);
    switch (std::get<TodoRefusal>(error)) {
        case TodoRefusal::BlankText: return missing_parameter("text");
        case TodoRefusal::NothingToChange: return "nothing to change — pass at least one of text, due, priority";
        case TodoRefusal::BlankNewText: return "nothing to change — pass at least one of text, due, priority";
    }
    // The switch has no default, so a compiler that checks enum switches can point out a refusal
    // added without a sentence here.
    return "refused";
}

template <class E>
ToolOutcome answered(std::expected<json, E> answer) {
    if (!answer) {
        if constexpr (std::is_same_v<E, TodoError>) return std::unexpected(tool_error(answer.error()));
        else return std::unexpected(friendly(answer.error()));
    }
    return std::move(*answer);
}

}  // namespace

ToolOutcome tool_add_todo(const json& args) {
    auto text = required_text(args, "text");
    if (!text) return std::unexpected(text.error());
    return answered(add_todo(running_app(),
                             AddTodoRequest{std::move(*text), optional_text(args, "due"), optional_text(args, "priority")}));
}

ToolOutcome set_todo_done(const json& args, bool done) {
    auto typed = required_text(args, "todo");
    if (!typed) return std::unexpected(typed.error());
    // The qualifier picks the operation in the outer namespace rather than this function of the
    // same name.
    return answered(orvane::set_todo_done(running_app(), *typed, done));
}

ToolOutcome tool_complete_todo(const json& args) { return set_todo_done(args, true); }
ToolOutcome tool_reopen_todo(const json& args) { return set_todo_done(args, false); }

ToolOutcome tool_update_todo(const json& args) {
    auto typed = required_text(args, "todo");
    if (!typed) return std::unexpected(typed.error());
    // Over MCP a due date or priority is only ever set, never removed.
    EditTodoRequest request{std::move(*typed), optional_text(args, "text"), optional_text(args, "due"),
                            optional_text(args, "priority")};
    auto edited = edit_todo(running_app(), request);
    if (!edited) return std::unexpected(tool_error(edited.error()));
    return result_json(UpdatedTodo{std::move(edited->applied), edited->id}, updated_todo_members<ResultJson>);
}

ToolOutcome tool_delete_todo(const json& args) {
    auto typed = required_text(args, "todo");
    if (!typed) return std::unexpected(typed.error());
    // Checked after the to-do is known to be given, since the refusal quotes it, and before the
    // app is called, so an unconfirmed call deletes nothing.
    if (!confirmed(args))
        return std::unexpected(fmt::format(
            "delete_todo is destructive and confirm was not true. Ask the user to confirm deleting \"{}\" — this "
            "cannot be undone — then call again with confirm: true.",
            *typed));
    auto deleted = delete_todo(running_app(), *typed);
    if (!deleted) return std::unexpected(friendly(deleted.error()));
    return result_json(DeletedTodo{deleted->todo.id, deleted->todo.text}, deleted_todo_members<ResultJson>);
}

ToolOutcome tool_set_todo_prompt(const json& args) {
    auto typed = required_text(args, "todo");
    if (!typed) return std::unexpected(typed.error());
    // Any string counts: the empty one removes the prompt.
    const json* prompt = member(args, "prompt");
    // required_text would report "" as missing, so this member is tested by type alone; a null or
    // a number is still refused.
    if (!prompt || !prompt->is_string()) return std::unexpected(missing_parameter("prompt"));
    return answered(change_todo_prompt(running_app(), *typed, SetPrompt{prompt->get<std::string>()}));
}

// Shares change_todo_prompt with tool_set_todo_prompt; the type of the change passed in tells
// generating from setting.
ToolOutcome tool_generate_todo_prompt(const json& args) {
    auto typed = required_text(args, "todo");
    if (!typed) return std::unexpected(typed.error());
    return answered(change_todo_prompt(running_app(), *typed, GeneratePrompt{}));
}

ToolOutcome tool_run_todo(const json& args) {
    auto typed = required_text(args, "todo");
    if (!typed) return std::unexpected(typed.error());
    // Only the JSON value true marks the to-do done: with "mark_done" absent, or sent as the
    // string "true", it is run with false.
    auto ran = run_todo(running_app(), *typed, flag(args, "mark_done"));
    if (!ran) return std::unexpected(friendly(ran.error()));
    return std::move(ran->data);
}

}  // namespace orvane::mcp
