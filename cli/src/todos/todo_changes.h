#pragma once
// The to-do change commands: each maps its options into a to-do operation's request and prints
// the answer; the operations (todo_operations.h) hold the rules and build what is sent.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "errors.h"
#include "output.h"

namespace orvane {

inline constexpr const char* kTodoArgHelp = "To-do id, a unique id prefix, or a unique text substring";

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
ActionResult<RunVerdict> cmd_todos_run(const std::string& query, bool mark_done, bool json);
ActionResult<void> cmd_todos_delete(const std::string& query, bool force, bool json);

// add, done, reopen and edit, under the `todos` group; `group_json` is the group's --json.
void add_todo_change_commands(Cli& cli, CLI::App& todos, const std::shared_ptr<bool>& group_json);
// run and delete, which the help lists after prompt.
void add_todo_run_delete_commands(Cli& cli, CLI::App& todos, const std::shared_ptr<bool>& group_json);

}  // namespace orvane
