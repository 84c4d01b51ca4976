// orvane todos: listing, showing and printing a to-do's prompt, all from the database; the
// changes live in todo_changes.cpp.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "commands.h"
#include "dates.h"
#include "knowledge/knowledge_commands.h"
#include "knowledge/knowledge_printers.h"
#include "knowledge_queries.h"
#include "lookups.h"
#include "option_conflicts.h"
#include "output.h"
#include "todos/todo_changes.h"
#include "todos/todo_operations.h"

namespace orvane {

namespace {

// The listings of today's and overdue to-dos stop here; `todos list` has its own --limit.
constexpr std::int64_t kDueListLimit = 50;
constexpr std::uint64_t kDefaultListLimit = 50;

// Picks the query, the line shown for an empty list and the wording of the cut note. A new value
// needs a case in both switches of cmd_todos_list.
enum class TodoListing { Open, All, DueToday, Overdue };

LookupResult<void> cmd_todos_list(TodoListing listing, std::uint64_t limit, bool json, bool from_group = false) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    // Read once, so the query and the overdue labels agree even across midnight.
    const std::string today = local_today();
    DbResult<std::vector<Todo>> todos;
    const char* empty_line = kNothingOpen;
    std::optional<std::uint64_t> total;
    bool more = false;
    switch (listing) {
        case TodoListing::Open:
        case TodoListing::All: {
            // The page and the count it is cut from read one commit, so they agree.
            auto snapshot = ReadTransaction::begin(*db);
            if (!snapshot) return std::unexpected(LookupError::database(snapshot.error()));
            // SQLite's LIMIT is signed; anything larger means "all of them".
            todos = read_todos(*db, listing == TodoListing::All ? TodoScope::All : TodoScope::Open,
                               static_cast<std::int64_t>(std::min<std::uint64_t>(limit, INT64_MAX)), today);
            if (listing == TodoListing::All) empty_line = kNoTodosYet;
            // The count is queried only when the page is full. With a limit of 50, 12 rows prove
            // the list complete and `total` stays empty, while 50 rows could be all of them or the
            // first of 120. A limit of 0 is always full, so it always counts. A failed read skips
            // this and is reported after the switch.
            if (todos && todos->size() >= limit) {
                auto count = count_todos(*db, listing == TodoListing::All);
                if (!count) return std::unexpected(LookupError::database(count.error()));
                total = static_cast<std::uint64_t>(*count);
            }
            break;
        }
        case TodoListing::DueToday:
            todos = read_todos(*db, TodoScope::DueToday, kDueListLimit + 1, today);
            empty_line = kNothingDueToday;
            break;
        case TodoListing::Overdue:
            todos = read_todos(*db, TodoScope::Overdue, kDueListLimit + 1, today);
            empty_line = kNothingOverdue;
            break;
    }
    // One check covers the reads of every case, and it has to come before the size and the rows
    // are used below.
    if (!todos) return std::unexpected(LookupError::database(todos.error()));
    // The due listings read one past their limit to learn whether they were cut.
    const bool due_listing = listing == TodoListing::DueToday || listing == TodoListing::Overdue;
    // 51 rows read means the list was cut: the extra row is dropped and `more` set. Exactly 50
    // rows leave `more` false, as nothing lies beyond them.
    if (due_listing && todos->size() > static_cast<std::size_t>(kDueListLimit)) {
        todos->resize(static_cast<std::size_t>(kDueListLimit));
        more = true;
    }
    if (json) print_json_list(*todos);
    else print_todos_table(*todos, today, empty_line);
    // This second switch runs after the list is printed, in JSON mode too. Open and All pass the
    // counted `total`, with `more` left false.
    switch (listing) {
        case TodoListing::Open:
        case TodoListing::All:
            note_cut_list(todos->size(), total, false, listing == TodoListing::All ? CountedNoun{"to-do", "to-dos"} : CountedNoun{"open to-do", "open to-dos"},
                          from_group ? "run `orvane todos list --limit {}` to see them all"
                                     : "pass --limit {} to see them all");
            break;
        case TodoListing::DueToday:
            // No count is made for the due listings, so the note learns only from `more` that
            // further rows exist, not how many.
            note_cut_list(todos->size(), std::nullopt, more, {"to-do due today", "to-dos due today"},
                          "`orvane todos list` shows every open one");
            break;
        case TodoListing::Overdue:
            note_cut_list(todos->size(), std::nullopt, more, {"overdue to-do", "overdue to-dos"},
                          "`orvane todos list` shows every open one");
            break;
    }
    return {};
}

LookupResult<void> cmd_todos_show(const std::string& query, bool json) {
    auto todo = resolve_todo_handle(query, false);
    if (!todo) return std::unexpected(todo.error());
    if (json) print_json(to_json(*todo));
    else print_todo_details(*todo, local_today());
    return {};
}

// Printing only: changing the prompt is the app's job.
LookupResult<void> cmd_todos_prompt(const std::string& query, bool json) {
    auto read = read_todo_prompt(query);
    if (!read) return std::unexpected(read.error());
    // Points into `read`, which must stay alive and unmoved until the printing is done.
    const Todo* todo = &read->todo;
    const std::optional<std::string>& prompt = read->prompt;
    if (json) {
        // Keys in alphabetical order.
        ojson j = ojson::object();
        // The object prints its keys in the order they are assigned, so these three lines must
        // keep their sequence.
        j["id"] = todo->id;
        // The key is there even without a prompt, as null, so a reader of the JSON can tell "none"
        // from a missing member. A prompt of blanks alone counts as none, since read_todo_prompt
        // has already trimmed it.
        j["prompt"] = prompt ? ojson(*prompt) : ojson(nullptr);
        j["text"] = todo->text;
        print_json(j);
    } else if (prompt) {
        out(*prompt + "\n");
    } else {
        // Goes to the error stream and the command still succeeds: a script capturing standard
        // output gets nothing, not a sentence it could take for a prompt.
        err("No prompt attached yet. Draft one with `orvane todos prompt " + todo->id + " --generate`.\n");
    }
    return {};
}

}  // namespace

void add_todo_commands(Cli& cli) {
    // The group's --json, given before the subcommand, counts as the subcommand's own.
    auto group_json = std::make_shared<bool>(false);
    auto* todos = cli.add_command("todos", "Work with the user's to-dos (no subcommand lists the open ones)", [=] {
        return report(*group_json, cmd_todos_list(TodoListing::Open, kDefaultListLimit, *group_json, true));
    });
    add_json_flag(todos, *group_json);

    {
        auto all = std::make_shared<bool>(false);
        // Starts at the default, so the handler needs no separate case for a missing --limit.
        auto limit = std::make_shared<std::uint64_t>(kDefaultListLimit);
        auto json = std::make_shared<bool>(false);
        auto* list = cli.add_command(*todos, "list", "List to-dos, open ones first", [=] {
            bool as_json = *json || *group_json;
            return report(as_json, cmd_todos_list(*all ? TodoListing::All : TodoListing::Open, *limit, as_json));
        });
        list->add_flag("--all", *all, "Include completed to-dos");
        add_limit_option(list, *limit, "Maximum number of to-dos to show", "50");
        add_json_flag(list, *json);
    }
    {
        auto json = std::make_shared<bool>(false);
        auto* today = cli.add_command(*todos, "today", "Open to-dos due today", [=] {
            bool as_json = *json || *group_json;
            // The 0 is a filler: the due listings never read `limit`.
            return report(as_json, cmd_todos_list(TodoListing::DueToday, 0, as_json));
        });
        add_json_flag(today, *json);
    }
    {
        auto json = std::make_shared<bool>(false);
        auto* overdue = cli.add_command(*todos, "overdue", "Open to-dos whose due date has passed", [=] {
            bool as_json = *json || *group_json;
            return report(as_json, cmd_todos_list(TodoListing::Overdue, 0, as_json));
        });
        add_json_flag(overdue, *json);
    }
    {
        auto query = std::make_shared<std::string>();
        auto json = std::make_shared<bool>(false);
        auto* show = cli.add_command(*todos, "show", "Show one to-do in full, including its attached prompt", [=] {
            bool as_json = *json || *group_json;
            return report(as_json, cmd_todos_show(*query, as_json));
        });
        show->add_option("TODO", *query, kTodoArgHelp)->required();
        add_json_flag(show, *json);
    }
    // Registration order shows in the help, which is why the changing commands come in two calls,
    // one before `prompt` and one after it.
    add_todo_change_commands(cli, *todos, group_json);
    {
        struct PromptFlags {
            std::optional<std::string> set;
            bool clear = false, generate = false, json = false;
        };
        auto query = std::make_shared<std::string>();
        // The flags share one object, reached by the options, the handler and the parse check's
        // options alike.
        auto f = std::make_shared<PromptFlags>();
        auto* prompt = cli.add_command(*todos, "prompt", "Print a to-do's attached prompt, or change it with a flag", [=] {
            bool as_json = f->json || *group_json;
            // With no change flag the prompt is read from the database and the app is not needed;
            // any of the three goes through the app instead. `f->set` tests presence, so `--set
            // ""` counts as a change.
            if (f->set || f->clear || f->generate)
                return report(as_json, cmd_todos_prompt_change(*query, f->set, f->clear, f->generate, as_json));
            return report(as_json, cmd_todos_prompt(*query, as_json));
        });
        prompt->add_option("TODO", *query, kTodoArgHelp)->required();
        auto* set =
            add_text_option(prompt, "--set", f->set, "Replace the prompt with this text (requires the Orvane app to be running)")
                ->option_text("SET");
        auto* clear =
            prompt->add_flag("--clear", f->clear, "Remove the attached prompt (requires the Orvane app to be running)");
        auto* generate = prompt->add_flag(
            "--generate", f->generate,
            "Draft a new prompt from the to-do and recent notes, and attach it (requires the Orvane app to be running)");
        // One change at a time: the parser refuses any two rather than picking one. Checked once
        // parsing ends rather than with excludes(), whose help lists the options in memory order.
        cli.add_parse_check([set, clear, generate] { refuse_together({set, clear, generate}); });
        add_json_flag(prompt, f->json);
    }
    add_todo_run_delete_commands(cli, *todos, group_json);
}

}  // namespace orvane
