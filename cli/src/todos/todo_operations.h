#pragma once
// What can be done to to-dos, whichever face asks: the `orvane todos` commands and the MCP to-do
// tools map their input into the same request and hand it to the same operation. Every change is
// a "manage_todos" call of the app (running one is a request of its own); the database is only
// read, to find the to-do the typed text names.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_port.h"
#include "errors.h"
#include "db.h"
#include "knowledge_records.h"

namespace orvane {

// A rule the request broke; the face turns it into its own sentence.
enum class TodoRefusal {
    BlankText,        // a new to-do with no text
    NothingToChange,  // an edit that names no change
    BlankNewText,     // an edit to a text that is only white space
};

// A broken rule, or a failure both faces report in the same words (lookup, date, app).
using TodoError = std::variant<TodoRefusal, ActionError>;
template <class T>
using TodoResult = std::expected<T, TodoError>;

struct AddTodoRequest {
    std::string text{};
    std::optional<std::string> due{}, priority{};  // as typed: parsed here
};

// A value left out is left alone; a clear flag removes the due date or priority.
struct EditTodoRequest {
    std::string todo{};  // id, id prefix or text, as typed
    std::optional<std::string> text{}, due{}, priority{};
    bool clear_due = false, clear_priority = false;
};

struct EditedTodo {
    std::vector<nlohmann::json> applied;  // the app's answers, one a change, in the order sent
    std::string id;
};

// A new prompt's text (the empty one removes it), removing it, or drafting one.
struct SetPrompt {
    std::string prompt;
};
struct ClearPrompt {};
struct GeneratePrompt {};
using PromptChange = std::variant<SetPrompt, ClearPrompt, GeneratePrompt>;

struct RanTodo {
    nlohmann::json data;
    Todo todo;
};

struct DeletedTodo {
    Todo todo;
    std::optional<nlohmann::json> answer;  // nothing when the confirmation said no
};

// The app's answer to each.
TodoResult<nlohmann::json> add_todo(AppPort& app, const AddTodoRequest& request);
ActionResult<nlohmann::json> set_todo_done(AppPort& app, const std::string& query, bool done);
// The calls go one after another, each answer handed to `on_answer` as it comes; the first
// failure stops the rest, and the changes made before it stay applied.
TodoResult<EditedTodo> edit_todo(AppPort& app, const EditTodoRequest& request,
                                 const std::function<void(const nlohmann::json&)>& on_answer = {});
ActionResult<nlohmann::json> change_todo_prompt(AppPort& app, const std::string& query, const PromptChange& change);
// `on_started` is called once the app has been reached, before the wait for the run.
ActionResult<RanTodo> run_todo(AppPort& app, const std::string& query, bool mark_done,
                               const std::function<void(const Todo&)>& on_started = {});
// Asked once the to-do is found and before anything is sent: true to go on.
using ConfirmTodoDelete = std::function<ActionResult<bool>(const Todo&)>;
ActionResult<DeletedTodo> delete_todo(AppPort& app, const std::string& query, const ConfirmTodoDelete& confirm = {});

// The reads both faces share.
enum class TodoScope { Open, All, DueToday, Overdue };
// At most `limit` to-dos of the scope; `today` is the local date the due scopes compare with.
DbResult<std::vector<Todo>> read_todos(const Db& db, TodoScope scope, std::int64_t limit, const std::string& today);

struct TodoPrompt {
    Todo todo;
    std::optional<std::string> prompt;  // trimmed; nothing when none or blank
};
LookupResult<TodoPrompt> read_todo_prompt(const std::string& query);

}  // namespace orvane
