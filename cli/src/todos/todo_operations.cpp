/*
 * Carries out the to-do operations behind the commands: it checks a request, finds the to-do in
 * the local database and sends the change to the app. Typed text is resolved to a to-do first, and
 * the app is then given its id. Changes are built as argument objects and sent through one tool
 * call helper, while running a to-do uses a request command of its own. Checks and lookups come
 * before the first send, so a request refused here has changed nothing. Listing and reading a
 * prompt use the database alone.
 */
#include "todos/todo_operations.h"

#include "answer_fields.h"
#include "dates.h"
#include "knowledge_queries.h"
#include "lookups.h"
#include "protocol.h"
#include "services/invoke_tool.h"

namespace orvane {

using nlohmann::json;

namespace {

constexpr const char* kManageTodos = "manage_todos";

// The arguments object of one "manage_todos" call. Keys print in byte order, and a value that
// was not given is left out rather than sent as null.
namespace todo_call {

// `text` is sent as given. With neither option set, "Buy milk" becomes {"action":"add","text":"Buy
// milk"}; the priority, when there is one, goes as a number, not as the typed word.
json add(const std::string& text, const std::optional<std::string>& due_date, const std::optional<unsigned>& priority) {
    json args = {{"action", "add"}, {"text", text}};
    if (due_date) args["due_date"] = *due_date;
    if (priority) args["priority"] = *priority;
    return args;
}

// The actions that take only the id: complete, reopen, clear_prompt, generate_prompt, delete.
json by_id(const char* action, const std::string& id) { return {{"action", action}, {"id", id}}; }

json update_text(const std::string& id, const std::string& text) {
    return {{"action", "update_text"}, {"id", id}, {"text", text}};
}

// No due date (or priority) removes it.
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

std::unexpected<TodoError> refused(TodoRefusal refusal) { return std::unexpected<TodoError>(refusal); }
std::unexpected<TodoError> todo_failure(ActionError error) { return std::unexpected<TodoError>(std::move(error)); }

// Typed due date and priority turned into what is sent; the error is the parser's message.
// Today's local date is read once, here, by the single parse.
ActionResult<std::optional<std::string>> parse_due(const std::optional<std::string>& typed) {
    // Two kinds of "no date" are kept apart: an empty optional means nothing was typed, an error
    // means the typed text could not be read.
    if (!typed) return std::nullopt;
    auto due = parse_due_date(*typed, local_today_date());
    if (!due) return std::unexpected(ActionError::message(due.error()));
    return std::optional<std::string>(std::move(*due));
}

ActionResult<std::optional<unsigned>> parse_level(const std::optional<std::string>& typed) {
    if (!typed) return std::nullopt;
    auto priority = parse_priority(*typed);
    if (!priority) return std::unexpected(ActionError::message(priority.error()));
    return std::optional<unsigned>(*priority);
}

// The to-do the typed text names; several text matches are narrowed to the one whose completion
// state is `want_completed`.
LookupResult<Todo> find_todo(const std::string& query, bool want_completed) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    return resolve_todo(*db, query, want_completed);
}

ActionResult<json> manage(AppPort& app, json call) { return invoke_tool(kManageTodos, std::move(call), app); }

}  // namespace

TodoResult<json> add_todo(AppPort& app, const AddTodoRequest& request) {
    // Only the check trims. It comes before the parsing, so a blank text is reported even when the
    // due date is wrong as well.
    if (trim_whitespace(request.text).empty()) return refused(TodoRefusal::BlankText);
    auto due = parse_due(request.due);
    if (!due) return todo_failure(due.error());
    auto priority = parse_level(request.priority);
    if (!priority) return todo_failure(priority.error());
    auto answer = manage(app, todo_call::add(request.text, *due, *priority));
    if (!answer) return todo_failure(answer.error());
    return std::move(*answer);
}

ActionResult<json> set_todo_done(AppPort& app, const std::string& query, bool done) {
    // Completing wants an open to-do, reopening a completed one.
    auto todo = find_todo(query, !done);
    if (!todo) return std::unexpected(todo.error());
    return manage(app, todo_call::by_id(done ? "complete" : "reopen", todo->id));
}

TodoResult<EditedTodo> edit_todo(AppPort& app, const EditTodoRequest& request,
                                 const std::function<void(const json&)>& on_answer) {
    const auto& r = request;
    // A clearing flag alone is a change, so `--clear-due` without any value passes.
    if (!r.text && !r.due && !r.clear_due && !r.priority && !r.clear_priority)
        return refused(TodoRefusal::NothingToChange);
    // A blank text would leave a to-do that nothing can name or show.
    if (r.text && trim_whitespace(*r.text).empty()) return refused(TodoRefusal::BlankNewText);
    // With only --clear-due there is nothing to parse and `due` holds an empty optional, which is
    // exactly what makes set_due_date leave out the key and so remove the date. Priority works the
    // same way.
    auto due = parse_due(r.due);
    if (!due) return todo_failure(due.error());
    auto priority = parse_level(r.priority);
    if (!priority) return todo_failure(priority.error());
    // Comes after both parses and before any call, so a mistyped priority cannot leave the text
    // already changed.
    auto todo = find_todo(r.todo, false);
    if (!todo) return todo_failure(todo.error());

    // Text, due date, priority: always in this order.
    std::vector<json> calls;
    if (r.text) calls.push_back(todo_call::update_text(todo->id, *r.text));
    if (r.due || r.clear_due) calls.push_back(todo_call::set_due_date(todo->id, *due));
    if (r.priority || r.clear_priority) calls.push_back(todo_call::set_priority(todo->id, *priority));
    EditedTodo edited{{}, todo->id};
    // One call per changed field, stopping at the first failure. Calls that already succeeded are
    // not undone, and the error carries no list of them; `on_answer` is how a caller hears of each
    // one as it happens.
    for (json& call : calls) {
        auto answer = manage(app, std::move(call));
        if (!answer) return todo_failure(answer.error());
        // Has to run before the next line, which moves the answer away.
        if (on_answer) on_answer(*answer);
        edited.applied.push_back(std::move(*answer));
    }
    return edited;
}

ActionResult<json> change_todo_prompt(AppPort& app, const std::string& query, const PromptChange& change) {
    auto todo = find_todo(query, false);
    if (!todo) return std::unexpected(todo.error());
    json call;
    // Generating is the final `else`, so a new kind of PromptChange would end up there unless it
    // gets its own branch.
    if (const auto* set = std::get_if<SetPrompt>(&change)) call = todo_call::set_prompt(todo->id, set->prompt);
    else if (std::holds_alternative<ClearPrompt>(change)) call = todo_call::by_id("clear_prompt", todo->id);
    else call = todo_call::by_id("generate_prompt", todo->id);
    return manage(app, std::move(call));
}

ActionResult<RanTodo> run_todo(AppPort& app, const std::string& query, bool mark_done,
                               const std::function<void(const Todo&)>& on_started) {
    auto todo = find_todo(query, false);
    if (!todo) return std::unexpected(todo.error());
    auto command = RequestCommand::run_todo({todo->id, mark_done});
    auto data = app.send_once_connected(command, command.deadline_secs(), [&] {
        if (on_started) on_started(*todo);
    });
    if (!data) return std::unexpected(data.error());
    return RanTodo{std::move(*data), std::move(*todo)};
}

ActionResult<DeletedTodo> delete_todo(AppPort& app, const std::string& query, const ConfirmTodoDelete& confirm) {
    auto todo = find_todo(query, false);
    if (!todo) return std::unexpected(todo.error());
    // An empty function means no question. A no returns with an empty `answer` before anything is
    // sent, and a failed confirmation is passed on as an error.
    if (confirm) {
        auto go_on = confirm(*todo);
        if (!go_on) return std::unexpected(go_on.error());
        if (!*go_on) return DeletedTodo{std::move(*todo), std::nullopt};
    }
    auto answer = manage(app, todo_call::by_id("delete", todo->id));
    if (!answer) return std::unexpected(answer.error());
    return DeletedTodo{std::move(*todo), std::move(*answer)};
}

// `today` matters only to the two due scopes. It comes from the caller, so the date used in the
// query is the one the caller labels rows with.
DbResult<std::vector<Todo>> read_todos(const Db& db, TodoScope scope, std::int64_t limit, const std::string& today) {
    switch (scope) {
        case TodoScope::Open: return list_todos(db, false, limit);
        case TodoScope::All: return list_todos(db, true, limit);
        case TodoScope::DueToday: return list_open_todos_due_on(db, today, limit);
        case TodoScope::Overdue: return list_open_todos_overdue(db, today, limit);
    }
    return list_todos(db, false, limit);
}

LookupResult<TodoPrompt> read_todo_prompt(const std::string& query) {
    auto todo = find_todo(query, false);
    if (!todo) return std::unexpected(todo.error());
    std::optional<std::string> prompt;
    if (todo->prompt) {
        std::string_view trimmed = trim_whitespace(*todo->prompt);
        // The copy is needed because `trimmed` looks into the to-do's own prompt, and the to-do is
        // moved into the result below. The returned to-do keeps its prompt untrimmed.
        if (!trimmed.empty()) prompt = std::string(trimmed);
    }
    return TodoPrompt{std::move(*todo), std::move(prompt)};
}

}  // namespace orvane
