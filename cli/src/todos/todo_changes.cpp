// todos add, done, reopen, edit, prompt --set|--clear|--generate, run and delete: the options
// mapped into a to-do operation, and its answer printed.
#include "todos/todo_changes.h"

#include <unistd.h>

#include <memory>

#include <fmt/format.h>

#include "answer_fields.h"
#include "completion/offered_values.h"
#include "lookups.h"
#include "output.h"
#include "services/invoke_tool.h"
#include "todos/todo_operations.h"

namespace orvane {

using nlohmann::json;

namespace {

// Joins the words with single spaces, then trims the ends: {"Buy", "milk"} gives "Buy milk". A
// leading empty word adds no separator, because the space goes in only once `text` has something
// in it. Words that are all blank come out as an empty string, which add_todo refuses as
// BlankText.
std::string joined_words(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words) {
        if (!text.empty()) text += ' ';
        text += w;
    }
    // The trimmed result refers to the local `text`, so it has to be copied into a string of its
    // own before the function returns.
    return std::string(trim_whitespace(text));
}

// The command line's sentence for a broken rule.
ActionError command_error(const TodoError& error) {
    if (const auto* failure = std::get_if<ActionError>(&error)) return *failure;
    switch (std::get<TodoRefusal>(error)) {
        case TodoRefusal::BlankText:
            return ActionError::message("pass the to-do text, e.g. `orvane todos add \"Buy milk\"`");
        case TodoRefusal::NothingToChange:
            return ActionError::message(
                "nothing to change — pass at least one of --text, --due, --clear-due, --priority, --clear-priority");
        case TodoRefusal::BlankNewText:
            return ActionError::message("the new to-do text is empty — pass some text with --text");
    }
    return ActionError::message("refused");
}

// The answer as it is printed: the whole of it with --json, else its result text.
ActionResult<void> print_answer(const ActionResult<json>& answer, bool as_json) {
    // A failed answer is handed back unprinted, so nothing reaches the output before the error
    // does.
    if (!answer) return std::unexpected(answer.error());
    if (as_json) print_json(*answer);
    else out(tool_result_text(*answer) + "\n");
    return {};
}

}  // namespace

ActionResult<void> cmd_todos_add(const std::vector<std::string>& words, const std::optional<std::string>& due,
                                 const std::optional<std::string>& priority, bool json) {
    // Due date and priority go along as typed; add_todo parses them and reports what it cannot
    // read.
    auto answer = add_todo(running_app(), AddTodoRequest{joined_words(words), due, priority});
    if (!answer) return std::unexpected(command_error(answer.error()));
    return print_answer(*answer, json);
}

ActionResult<void> cmd_todos_set_done(const std::string& query, bool done, bool json) {
    return print_answer(set_todo_done(running_app(), query, done), json);
}

ActionResult<void> cmd_todos_edit(const std::string& query, const TodoEditArgs& args, bool json) {
    EditTodoRequest request{query, args.text, args.due, args.priority, args.clear_due, args.clear_priority};
    // The callback prints each answer as it arrives, so with --text and --due the user sees two
    // lines, the first before the second call is sent. With --json it stays silent and one object
    // follows at the end. The parameter `json` hides the type alias here, hence the full
    // nlohmann::json.
    auto edited = edit_todo(running_app(), request, [json](const nlohmann::json& answer) {
        if (!json) out(tool_result_text(answer) + "\n");
    });
    if (!edited) return std::unexpected(command_error(edited.error()));
    // Reached only when every call succeeded. `applied` holds the answers in the order they were
    // sent, so --text with --due gives an array of two.
    if (json) print_json(nlohmann::json{{"applied", edited->applied}, {"id", edited->id}});
    return {};
}

ActionResult<void> cmd_todos_prompt_change(const std::string& query, const std::optional<std::string>& set,
                                           bool clear, bool generate, bool json) {
    PromptChange change;
    // Tests whether --set was given, not what it holds: an empty string still becomes a SetPrompt.
    // The parse check in add_todo_commands refuses combined flags, so the order of these branches
    // matters only to a direct caller.
    if (set) change = SetPrompt{*set};
    else if (clear) change = ClearPrompt{};
    else if (generate) change = GeneratePrompt{};
    else return std::unexpected(ActionError::message("pass --set, --clear or --generate"));
    return print_answer(change_todo_prompt(running_app(), query, change), json);
}

ActionResult<RunVerdict> cmd_todos_run(const std::string& query, bool mark_done, bool json) {
    // The notice comes once the app is reached, so a missing app is reported without it.
    auto ran = run_todo(running_app(), query, mark_done, [json](const Todo& todo) {
        // The notice goes to the error stream, and only when that is a terminal, so the run's text
        // on standard output stays free of it.
        if (!json && current_io().err_is_terminal)
            err(fmt::format("Running \"{}\", this can take a little while...\n", todo.text));
    });
    if (!ran) return std::unexpected(ran.error());
    // A run that went wrong still arrives as a successful answer. The verdict is therefore read
    // from the data and returned as a value, while the error path above is kept for requests that
    // got no answer.
    const RunVerdict verdict = answer_reports_failed_run(ran->data) ? RunVerdict::Failed : RunVerdict::Succeeded;
    if (json) {
        print_json(ran->data);
        return verdict;
    }
    const auto* text = find_field(ran->data, "text");
    // A missing or non-text `text` member prints as an empty line instead of failing.
    out((text && text->is_string() ? text->get<std::string>() : std::string()) + "\n");
    // Asking for --done is not enough: the line appears only when the answer also reports
    // `completed` as true. A missing member counts as false.
    if (mark_done && bool_field(ran->data, "completed").value_or(false))
        out(fmt::format("\n\"{}\" is marked done.\n", ran->todo.text));
    return verdict;
}

ActionResult<void> cmd_todos_delete(const std::string& query, bool force, bool json) {
    // Stays empty with --force, and delete_todo takes an empty function to mean that no question
    // is asked.
    ConfirmTodoDelete ask;
    if (!force)
        ask = [](const Todo& todo) -> ActionResult<bool> {
            auto answer =
                confirm(fmt::format("Delete \"{}\" (id: {})? This cannot be undone. [y/N] ", todo.text, todo.id),
                        fmt::format("deleting \"{}\" needs confirmation — rerun with --force", todo.text));
            if (!answer) return std::unexpected(answer.error());
            // Only an explicit yes goes ahead; every other answer counts as a no. A confirmation
            // that fails is an error instead, returned above.
            return *answer == Answer::Yes;
        };
    auto deleted = delete_todo(running_app(), query, ask);
    if (!deleted) return std::unexpected(deleted.error());
    // No answer means the user declined and nothing was sent. That is a normal outcome, so the
    // command still returns success, with `deleted` false in the JSON form.
    if (!deleted->answer) {
        if (json) print_json(nlohmann::json{{"deleted", false}, {"id", deleted->todo.id}});
        else out("Cancelled — nothing was deleted.\n");
        return {};
    }
    return print_answer(*deleted->answer, json);
}

namespace {

// The to-do argument every change but add takes.
CLI::Option* add_todo_arg(CLI::App* cmd, std::string& target) {
    return cmd->add_option("TODO", target, kTodoArgHelp)->required();
}

}  // namespace

// Option values live in shared objects because parsing happens after this function has returned.
// The options are bound to the objects themselves, and the handlers' copies of the pointers keep
// them alive. A handler must read through the pointers when it runs; at registration they still
// hold their defaults.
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
        // Bound to a vector, so an unquoted `add Buy milk` arrives as two words for joined_words
        // to put together.
        add->add_option("TEXT", *words, "What to do, e.g. `orvane todos add Buy milk`")->required();
        add_text_option(add, "--due", *due, "When it is due: a date, \"today\", \"tomorrow\", \"+3d\", or a weekday")
            ->option_text("DUE");
        offer_values(add_text_option(add, "--priority", *priority, "How important it is")
                         ->option_text("PRIORITY"),
                     {"high", "medium", "low"});
        add_json_flag(add, *json);
    }
    // Each pass makes its own `query` and `json`, so `done` and `reopen` share no storage, and the
    // handler captures `done` by value to remember which of the two it serves.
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
        // One shared struct backs all the edit options, so the handler passes it on whole.
        auto args = std::make_shared<TodoEditArgs>();
        auto json = std::make_shared<bool>(false);
        auto* edit = cli.add_command(
            todos, "edit", "Change a to-do's text, due date, or priority (requires the Orvane app to be running)", [=] {
                bool as_json = *json || *group_json;
                return report(as_json, cmd_todos_edit(*query, *args, as_json));
            });
        add_todo_arg(edit, *query);
        add_text_option(edit, "--text", args->text, "New text")->option_text("TEXT");
        auto* due = add_text_option(edit, "--due", args->due,
                                     "New due date: a date, \"today\", \"tomorrow\", \"+3d\", or a weekday")
                        ->option_text("DUE");
        auto* clear_due = edit->add_flag("--clear-due", args->clear_due, "Remove the due date");
        auto* priority = offer_values(
            add_text_option(edit, "--priority", args->priority, "New priority")->option_text("PRIORITY"),
            {"high", "medium", "low"});
        auto* clear_priority = edit->add_flag("--clear-priority", args->clear_priority, "Remove the priority");
        // The parser refuses a value together with its clearing flag. Without these two rules
        // edit_todo would let the typed value win and the clearing flag would have no effect.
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
                // report_run takes the place of report because this handler yields a RunVerdict,
                // which lets a failed run be told apart from a failed command.
                return report_run(as_json, cmd_todos_run(*query, *mark_done, as_json));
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
        // Leaves cmd_todos_delete's `ask` empty, so the deletion is sent as soon as the to-do is
        // found.
        del->add_flag("--force", *force, "Skip the confirmation prompt");
        add_json_flag(del, *json);
    }
}

}  // namespace orvane
