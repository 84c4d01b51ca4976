#pragma once
// To-do changes: each one is a call of the app's "manage_todos" tool, built here so the
// commands and the MCP tools send exactly the same arguments in the same order.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli.h"
#include "errors.h"

namespace orvane {

inline constexpr const char* kManageTodos = "manage_todos";
inline constexpr const char* kTodoArgHelp = "To-do id, a unique id prefix, or a unique text substring";

// The arguments object of one "manage_todos" call. Keys print in byte order, and a value
// that was not given is left out rather than sent as null.
namespace todo_call {
nlohmann::json add(const std::string& text, const std::optional<std::string>& due_date,
                   const std::optional<unsigned>& priority);
// The actions that take only the id: complete, reopen, clear_prompt, generate_prompt, delete.
nlohmann::json by_id(const char* action, const std::string& id);
nlohmann::json update_text(const std::string& id, const std::string& text);
// No due date (or priority) removes it.
nlohmann::json set_due_date(const std::string& id, const std::optional<std::string>& due_date);
nlohmann::json set_priority(const std::string& id, const std::optional<unsigned>& priority);
nlohmann::json set_prompt(const std::string& id, const std::string& prompt);
}  // namespace todo_call

// Typed --due and --priority turned into what is sent; the error is the parser's message.
// Today's local date is read once, here, by the caller's single parse.
ActionResult<std::optional<std::string>> parse_due_option(const std::optional<std::string>& typed);
ActionResult<std::optional<unsigned>> parse_priority_option(const std::optional<std::string>& typed);

// What one edit changes, already parsed. An outer nothing leaves that field alone; an inner
// nothing removes it.
struct TodoEdit {
    std::optional<std::string> text;
    std::optional<std::optional<std::string>> due_date;
    std::optional<std::optional<unsigned>> priority;
};

// The calls of one edit, in the order they are sent: text, due date, priority.
std::vector<nlohmann::json> edit_calls(const std::string& id, const TodoEdit& edit);

// Sends the calls one after another, handing each answer to `on_answer`; the first failure
// stops and is returned, and the calls made before it stay applied. Gives the answers.
ActionResult<std::vector<nlohmann::json>> apply_calls(
    const std::vector<nlohmann::json>& calls, const std::function<void(const nlohmann::json&)>& on_answer = {});

// The options of `todos edit`.
struct TodoEditArgs {
    std::optional<std::string> text, due, priority;
    bool clear_due = false;
    bool clear_priority = false;
};

// The command handlers; `json` is the effective --json switch.
ActionResult<void> cmd_todos_add(const std::vector<std::string>& words, const std::optional<std::string>& due,
                                 const std::optional<std::string>& priority, bool json);
ActionResult<void> cmd_todos_set_done(const std::string& query, bool done, bool json);
ActionResult<void> cmd_todos_edit(const std::string& query, const TodoEditArgs& args, bool json);
// prompt --set, --clear or --generate; the first given wins.
ActionResult<void> cmd_todos_prompt_change(const std::string& query, const std::optional<std::string>& set,
                                           bool clear, bool generate, bool json);
ActionResult<void> cmd_todos_run(const std::string& query, bool mark_done, bool json);
ActionResult<void> cmd_todos_delete(const std::string& query, bool force, bool json);

// add, done, reopen and edit, under the `todos` group; `group_json` is the group's --json.
void add_todo_change_commands(Cli& cli, CLI::App& todos, const std::shared_ptr<bool>& group_json);
// run and delete, which the help lists after prompt.
void add_todo_run_delete_commands(Cli& cli, CLI::App& todos, const std::shared_ptr<bool>& group_json);

}  // namespace orvane
