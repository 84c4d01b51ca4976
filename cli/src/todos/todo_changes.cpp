// todos add, done, reopen, edit, prompt --set|--clear|--generate, run and delete: every change
// is sent to the running app; the database is only read to find the to-do.
#include "todos/todo_changes.h"

#include <unistd.h>

#include <memory>

#include <fmt/format.h>

#include "answer_fields.h"
#include "completion/offered_values.h"
#include "client.h"
#include "dates.h"
#include "lookups.h"
#include "output.h"
#include "protocol.h"
#include "services/invoke_tool.h"

namespace orvane {

using nlohmann::json;

namespace todo_call {

json add(const std::string& text, const std::optional<std::string>& due_date, const std::optional<unsigned>& priority) {
    json args = {{"action", "add"}, {"text", text}};
    if (due_date) args["due_date"] = *due_date;
    if (priority) args["priority"] = *priority;
    return args;
}

json by_id(const char* action, const std::string& id) { return {{"action", action}, {"id", id}}; }

json update_text(const std::string& id, const std::string& text) {
    return {{"action", "update_text"}, {"id", id}, {"text", text}};
}

json set_due_date(const std::string& id, const std::optional<std::string>& due_date) {
    json args = by_id("set_due_date", id);
    if (due_date) args["due_date"] = *due_date;
    return args;
}

json set_priority(const std::string& id, const std::optional<unsigned>& priority) {
    json args = by_id("set_priority", id);
    if (priority) args["priority"] = *priority;
    return args;
}

json set_prompt(const std::string& id, const std::string& prompt) {
    return {{"action", "set_prompt"}, {"id", id}, {"prompt", prompt}};
}

}  // namespace todo_call

ActionResult<std::optional<std::string>> parse_due_option(const std::optional<std::string>& typed) {
    if (!typed) return std::nullopt;
    auto due = parse_due_date(*typed, local_today_date());
    if (!due) return std::unexpected(ActionError::message(due.error()));
    return std::optional<std::string>(std::move(*due));
}

ActionResult<std::optional<unsigned>> parse_priority_option(const std::optional<std::string>& typed) {
    if (!typed) return std::nullopt;
    auto priority = parse_priority(*typed);
    if (!priority) return std::unexpected(ActionError::message(priority.error()));
    return std::optional<unsigned>(*priority);
}

std::vector<json> edit_calls(const std::string& id, const TodoEdit& edit) {
    std::vector<json> calls;
    if (edit.text) calls.push_back(todo_call::update_text(id, *edit.text));
    if (edit.due_date) calls.push_back(todo_call::set_due_date(id, *edit.due_date));
    if (edit.priority) calls.push_back(todo_call::set_priority(id, *edit.priority));
    return calls;
}

ActionResult<std::vector<json>> apply_calls(const std::vector<json>& calls,
                                            const std::function<void(const json&)>& on_answer) {
    std::vector<json> answers;
    for (const json& call : calls) {
        auto answer = invoke_tool(kManageTodos, call);
        if (!answer) return std::unexpected(answer.error());
        if (on_answer) on_answer(*answer);
        answers.push_back(std::move(*answer));
    }
    return answers;
}

namespace {

std::string joined_words(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words) {
        if (!text.empty()) text += ' ';
        text += w;
    }
    return std::string(trim_whitespace(text));
}

}  // namespace

ActionResult<void> cmd_todos_add(const std::vector<std::string>& words, const std::optional<std::string>& due,
                                 const std::optional<std::string>& priority, bool json) {
    std::string text = joined_words(words);
    if (text.empty()) return std::unexpected(ActionError::message("pass the to-do text, e.g. `orvane todos add \"Buy milk\"`"));
    auto due_date = parse_due_option(due);
    if (!due_date) return std::unexpected(due_date.error());
    auto level = parse_priority_option(priority);
    if (!level) return std::unexpected(level.error());
    return invoke_tool_and_print(kManageTodos, todo_call::add(text, *due_date, *level), json);
}

ActionResult<void> cmd_todos_set_done(const std::string& query, bool done, bool json) {
    // Completing wants an open to-do, reopening a completed one.
    auto todo = resolve_todo_handle(query, !done);
    if (!todo) return std::unexpected(todo.error());
    return invoke_tool_and_print(kManageTodos, todo_call::by_id(done ? "complete" : "reopen", todo->id), json);
}

ActionResult<void> cmd_todos_edit(const std::string& query, const TodoEditArgs& args, bool json) {
    if (!args.text && !args.due && !args.clear_due && !args.priority && !args.clear_priority)
        return std::unexpected(ActionError::message(
            "nothing to change — pass at least one of --text, --due, --clear-due, --priority, --clear-priority"));
    // A blank text would leave a to-do that nothing can name or show.
    if (args.text && trim_whitespace(*args.text).empty())
        return std::unexpected(ActionError::message("the new to-do text is empty — pass some text with --text"));
    TodoEdit edit;
    edit.text = args.text;
    auto due_date = parse_due_option(args.due);
    if (!due_date) return std::unexpected(due_date.error());
    // emplace: an empty inner value (removing it) must still count as a change.
    if (args.due || args.clear_due) edit.due_date.emplace(*due_date);
    auto priority = parse_priority_option(args.priority);
    if (!priority) return std::unexpected(priority.error());
    if (args.priority || args.clear_priority) edit.priority.emplace(*priority);

    auto todo = resolve_todo_handle(query, false);
    if (!todo) return std::unexpected(todo.error());
    auto answers = apply_calls(edit_calls(todo->id, edit), [json](const nlohmann::json& answer) {
        if (!json) out(tool_result_text(answer) + "\n");
    });
    if (!answers) return std::unexpected(answers.error());
    if (json) print_json(nlohmann::json{{"applied", *answers}, {"id", todo->id}});
    return {};
}

ActionResult<void> cmd_todos_prompt_change(const std::string& query, const std::optional<std::string>& set,
                                           bool clear, bool generate, bool json) {
    auto todo = resolve_todo_handle(query, false);
    if (!todo) return std::unexpected(todo.error());
    nlohmann::json call;
    if (set) call = todo_call::set_prompt(todo->id, *set);
    else if (clear) call = todo_call::by_id("clear_prompt", todo->id);
    else if (generate) call = todo_call::by_id("generate_prompt", todo->id);
    else return std::unexpected(ActionError::message("pass --set, --clear or --generate"));
    return invoke_tool_and_print(kManageTodos, std::move(call), json);
}

ActionResult<void> cmd_todos_run(const std::string& query, bool mark_done, bool json) {
    auto todo = resolve_todo_handle(query, false);
    if (!todo) return std::unexpected(todo.error());
    // Connect before the notice, so a missing app is reported without a "Running" line first.
    auto client = Client::connect();
    if (!client) return std::unexpected(client.error());
    if (!json && current_io().err_is_terminal)
        err(fmt::format("Running \"{}\", this can take a little while...\n", todo->text));
    auto answer = client->call(RequestCommand::run_todo({todo->id, mark_done}));
    if (!answer) return std::unexpected(answer.error());
    if (json) {
        print_json(*answer);
        return {};
    }
    const auto* text = find_field(*answer, "text");
    out((text && text->is_string() ? text->get<std::string>() : std::string()) + "\n");
    if (mark_done && bool_field(*answer, "completed").value_or(false))
        out(fmt::format("\n\"{}\" is marked done.\n", todo->text));
    return {};
}

ActionResult<void> cmd_todos_delete(const std::string& query, bool force, bool json) {
    auto todo = resolve_todo_handle(query, false);
    if (!todo) return std::unexpected(todo.error());
    if (!force) {
        auto answer =
            confirm(fmt::format("Delete \"{}\" (id: {})? This cannot be undone. [y/N] ", todo->text, todo->id),
                    fmt::format("deleting \"{}\" needs confirmation — rerun with --force", todo->text));
        if (!answer) return std::unexpected(answer.error());
        if (*answer == Answer::No) {
            if (json) print_json(nlohmann::json{{"deleted", false}, {"id", todo->id}});
            else out("Cancelled — nothing was deleted.\n");
            return {};
        }
    }
    return invoke_tool_and_print(kManageTodos, todo_call::by_id("delete", todo->id), json);
}

namespace {

// The to-do argument every change but add takes.
CLI::Option* add_todo_arg(CLI::App* cmd, std::string& target) {
    return cmd->add_option("TODO", target, kTodoArgHelp)->required();
}

}  // namespace

void add_todo_change_commands(Cli& cli, CLI::App& todos, const std::shared_ptr<bool>& group_json) {
    {
        auto words = std::make_shared<std::vector<std::string>>();
        auto due = std::make_shared<std::optional<std::string>>();
        auto priority = std::make_shared<std::optional<std::string>>();
        auto json = std::make_shared<bool>(false);
        auto* add = cli.add_command(todos, "add", "Add a to-do (requires the Orvane app to be running)", [=] {
            bool as_json = *json || *group_json;
            return report(as_json, cmd_todos_add(*words, *due, *priority, as_json));
        });
        add->add_option("TEXT", *words, "What to do, e.g. `orvane todos add Buy milk`")->required();
        add->add_option("--due", *due, "When it is due: a date, \"today\", \"tomorrow\", \"+3d\", or a weekday")
            ->option_text("DUE");
        offer_values(add->add_option("--priority", *priority, "How important it is: high, medium, or low")
                         ->option_text("PRIORITY"),
                     {"high", "medium", "low"});
        add_json_flag(add, *json);
    }
    for (bool done : {true, false}) {
        auto query = std::make_shared<std::string>();
        auto json = std::make_shared<bool>(false);
        auto* cmd = cli.add_command(
            todos, done ? "done" : "reopen",
            done ? "Mark a to-do done (requires the Orvane app to be running)"
                 : "Mark a completed to-do open again (requires the Orvane app to be running)",
            [=] {
                bool as_json = *json || *group_json;
                return report(as_json, cmd_todos_set_done(*query, done, as_json));
            });
        add_todo_arg(cmd, *query);
        add_json_flag(cmd, *json);
    }
    {
        auto query = std::make_shared<std::string>();
        auto args = std::make_shared<TodoEditArgs>();
        auto json = std::make_shared<bool>(false);
        auto* edit = cli.add_command(
            todos, "edit", "Change a to-do's text, due date, or priority (requires the Orvane app to be running)", [=] {
                bool as_json = *json || *group_json;
                return report(as_json, cmd_todos_edit(*query, *args, as_json));
            });
        add_todo_arg(edit, *query);
        edit->add_option("--text", args->text, "New text")->option_text("TEXT");
        auto* due = edit->add_option("--due", args->due,
                                     "New due date: a date, \"today\", \"tomorrow\", \"+3d\", or a weekday")
                        ->option_text("DUE");
        auto* clear_due = edit->add_flag("--clear-due", args->clear_due, "Remove the due date");
        auto* priority = offer_values(
            edit->add_option("--priority", args->priority, "New priority: high, medium, or low")->option_text("PRIORITY"),
            {"high", "medium", "low"});
        auto* clear_priority = edit->add_flag("--clear-priority", args->clear_priority, "Remove the priority");
        due->excludes(clear_due);
        priority->excludes(clear_priority);
        add_json_flag(edit, *json);
    }
}

void add_todo_run_delete_commands(Cli& cli, CLI::App& todos, const std::shared_ptr<bool>& group_json) {
    {
        auto query = std::make_shared<std::string>();
        auto mark_done = std::make_shared<bool>(false);
        auto json = std::make_shared<bool>(false);
        auto* run = cli.add_command(
            todos, "run",
            "Run a to-do's attached prompt through the app's assistant (requires the Orvane app to be running)", [=] {
                bool as_json = *json || *group_json;
                return report(as_json, cmd_todos_run(*query, *mark_done, as_json));
            });
        add_todo_arg(run, *query);
        run->add_flag("--done", *mark_done, "Mark the to-do done once the run finishes");
        add_json_flag(run, *json);
    }
    {
        auto query = std::make_shared<std::string>();
        auto force = std::make_shared<bool>(false);
        auto json = std::make_shared<bool>(false);
        auto* del = cli.add_command(todos, "delete", "Delete a to-do (requires the Orvane app to be running)", [=] {
            bool as_json = *json || *group_json;
            return report(as_json, cmd_todos_delete(*query, *force, as_json));
        });
        add_todo_arg(del, *query);
        del->add_flag("--force", *force, "Skip the confirmation prompt");
        add_json_flag(del, *json);
    }
}

}  // namespace orvane
