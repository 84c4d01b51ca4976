#include "todo_tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cctype>
#include <optional>
#include <string>

#include "routine_requests.h"
#include "rows.h"
#include "seed_util.h"
#include "sqlite_db.h"

namespace orvane::standin {

namespace {

// The to-do as the app sees it; deleted rows are gone for every action.
struct TodoState {
    std::string text;
    // True only when the column reads back as the text "1"; NULL or another value counts as open.
    bool completed = false;
    // Empty when the column is NULL.
    std::optional<std::string> prompt;
};

// Owns the connection for one call and keeps the lookup and the timestamped updates in one place.
class TodoDb {
public:
    explicit TodoDb(const std::filesystem::path& file) : db_(file) {
        // Another process may hold the database, so a locked table is retried for up to about five
        // seconds before it counts as an error.
        if (db_.ok()) sqlite3_busy_timeout(db_.handle(), 5000);
    }
    Db& db() { return db_; }
    // Call only after `ok()` has returned false: it reads the recorded error, which doesn't exist
    // before a failure.
    Answer failed() { return std::unexpected(fmt::format("database error: {}", db_.error())); }

    // Gives nothing both when no live row has this id and when the query failed, so callers must
    // look at `ok()` before reporting the to-do as not found.
    std::optional<TodoState> find(const std::string& id) {
        Stmt s(db_, "SELECT text, completed, prompt FROM todos WHERE id = ?1 AND deleted = 0");
        auto row = s.first_row(id);
        if (!row || row->size() != 3 || !(*row)[0]) return std::nullopt;
        return TodoState{*(*row)[0], (*row)[1] == std::optional<std::string>("1"), (*row)[2]};
    }

    // Runs `sql` with the id as ?1 and the time as ?2.
    void update(const std::string& id, std::string_view sql) {
        Stmt s(db_, sql);
        s.run(id, now_text());
    }
    // Same, with `value` as ?3.
    template <typename T>
    void update(const std::string& id, std::string_view sql, const T& value) {
        // An empty optional passed as `value` is bound as NULL, which is how a due date, priority
        // or prompt gets removed.
        Stmt s(db_, sql);
        s.run(id, now_text(), value);
    }

private:
    Db db_;
};

// Reading the tool's arguments: a missing or mistyped member is refused with a plain sentence.
Read<std::string> text_arg(const Json& args, std::string_view key) {
    auto it = args.find(key);
    if (it == args.end() || !it->is_string())
        return std::unexpected(fmt::format("manage_todos: \"{}\" must be a string", key));
    return it->get<std::string>();
}

// Checks the shape only: ten characters, dashes at positions 4 and 7, digits elsewhere.
// "2026-07-15" passes; "2026-7-15" has nine characters and fails.
bool is_date(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// Absent means "none"; anything present must be a date text.
Read<std::optional<std::string>> due_arg(const Json& args) {
    auto it = args.find("due_date");
    // The result has two layers: an error means the argument was refused, while a value holding an
    // empty optional means no date was given. A JSON null counts as absent.
    if (it == args.end() || it->is_null()) return std::nullopt;
    if (!it->is_string() || !is_date(it->get<std::string>()))
        return std::unexpected("manage_todos: \"due_date\" must be a date like 2026-07-15");
    return it->get<std::string>();
}

Read<std::optional<std::int64_t>> priority_arg(const Json& args) {
    auto it = args.find("priority");
    if (it == args.end() || it->is_null()) return std::nullopt;
    // A number written as 2.0 is refused too, because only JSON integers pass; the type test has
    // to come before the reads.
    if (!it->is_number_integer() || it->get<std::int64_t>() < 1 || it->get<std::int64_t>() > 3)
        return std::unexpected("manage_todos: \"priority\" must be 1 (high), 2 (medium) or 3 (low)");
    return it->get<std::int64_t>();
}

// Anything other than 1 or 2 reads as "low", so this relies on `priority_arg` having limited the
// range to 1 to 3.
std::string_view priority_word(std::int64_t p) { return p == 1 ? "high" : p == 2 ? "medium" : "low"; }

std::string todo_not_found(const std::string& id) { return fmt::format("To-do not found: {}", id); }

// A prompt drafted from the to-do and the notes of the latest meetings, as the app's
// assistant would write one.
std::string drafted_prompt(TodoDb& app, const std::string& id, const TodoState& todo) {
    std::string due;
    {
        Stmt s(app.db(), "SELECT due_date FROM todos WHERE id = ?1");
        if (auto row = s.first_row(id); row && !row->empty() && (*row)[0]) due = *(*row)[0];
    }
    std::string notes;
    {
        // The limit sits in the inner query so that it picks the two latest meetings before their
        // titles are joined; on the outer query it would apply to the single joined row. With no
        // matching meetings the joined value is NULL and `notes` stays empty.
        Stmt s(app.db(),
               "SELECT group_concat(meeting_title, '; ') FROM (SELECT meeting_title FROM meeting_recordings "
               "WHERE notes IS NOT NULL AND notes <> '' ORDER BY start_time DESC LIMIT 2)");
        if (auto row = s.first_row(); row && !row->empty() && (*row)[0]) notes = *(*row)[0];
    }
    // For a to-do "Send report" due 2026-07-15 with no notes, this builds: Help me get this done:
    // "Send report". It is due 2026-07-15. Check my email, calendar and recent notes for anything
    // related, then tell me the next concrete step, and so on.
    std::string prompt = fmt::format("Help me get this done: \"{}\".", todo.text);
    if (!due.empty()) prompt += fmt::format(" It is due {}.", due);
    prompt += " Check my email, calendar and recent notes for anything related";
    if (!notes.empty()) prompt += fmt::format(" (especially the notes from {})", notes);
    prompt += ", then tell me the next concrete step and draft whatever message or document it needs.";
    return prompt;
}

Answer add(TodoDb& app, const Json& args) {
    auto text = text_arg(args, "text");
    if (!text) return std::unexpected(text.error());
    if (blank(*text)) return std::unexpected("A to-do needs some text.");
    auto due = due_arg(args);
    if (!due) return std::unexpected(due.error());
    auto priority = priority_arg(args);
    if (!priority) return std::unexpected(priority.error());
    TodoRow t;
    t.id = random_uuid();
    t.text = *text;
    t.created_at = now_text();
    t.due_date = *due;
    t.priority = *priority;
    t.source_type = "manual";
    {
        RowWriter w(app.db());
        w.add(t, t.created_at);
    }
    if (!app.db().ok()) return app.failed();
    std::string result = fmt::format("Added \"{}\"", t.text);
    // The outer star tests whether a value was given, the double star reads it. With both present
    // the sentence becomes: Added "Send report", due 2026-07-15, high priority.
    if (*due && *priority) result += fmt::format(", due {}, {} priority", **due, priority_word(**priority));
    else if (*due) result += fmt::format(", due {}", **due);
    else if (*priority) result += fmt::format(", {} priority", priority_word(**priority));
    return Json{{"result", result + "."}, {"id", t.id}};
}

// Every action but add names an existing to-do.
Answer change(TodoDb& app, const std::string& action, const Json& args) {
    auto id = text_arg(args, "id");
    if (!id) return std::unexpected(id.error());
    auto todo = app.find(*id);
    if (!app.db().ok()) return app.failed();
    if (!todo) return std::unexpected(todo_not_found(*id));
    // Refers to the text loaded before any update, so the rename sentence can still quote the old
    // name.
    const std::string& text = todo->text;
    std::string result;
    std::optional<std::string> drafted;

    if (action == "complete") {
        // A finished to-do is left untouched, which keeps its original `completed_at`.
        if (todo->completed) {
            result = fmt::format("\"{}\" was already done.", text);
        } else {
            app.update(*id, "UPDATE todos SET completed = 1, completed_at = ?2, updated_at = ?2 WHERE id = ?1");
            result = fmt::format("Marked \"{}\" done.", text);
        }
    } else if (action == "reopen") {
        app.update(*id, "UPDATE todos SET completed = 0, completed_at = NULL, updated_at = ?2 WHERE id = ?1");
        // The wording follows the state read before the update; the update itself runs even when
        // the to-do was already open.
        result = todo->completed ? fmt::format("Reopened \"{}\".", text) : fmt::format("\"{}\" is already open.", text);
    } else if (action == "update_text") {
        auto new_text = text_arg(args, "text");
        if (!new_text) return std::unexpected(new_text.error());
        if (blank(*new_text)) return std::unexpected("A to-do needs some text.");
        app.update(*id, "UPDATE todos SET text = ?3, updated_at = ?2 WHERE id = ?1", *new_text);
        result = fmt::format("Renamed \"{}\" to \"{}\".", text, *new_text);
    } else if (action == "set_due_date") {
        auto due = due_arg(args);
        if (!due) return std::unexpected(due.error());
        app.update(*id, "UPDATE todos SET due_date = ?3, updated_at = ?2 WHERE id = ?1", *due);
        result = *due ? fmt::format("\"{}\" is now due {}.", text, **due)
                      : fmt::format("Removed the due date of \"{}\".", text);
    } else if (action == "set_priority") {
        auto priority = priority_arg(args);
        if (!priority) return std::unexpected(priority.error());
        app.update(*id, "UPDATE todos SET priority = ?3, updated_at = ?2 WHERE id = ?1", *priority);
        result = *priority ? fmt::format("\"{}\" is now {} priority.", text, priority_word(**priority))
                           : fmt::format("Removed the priority of \"{}\".", text);
    } else if (action == "set_prompt" || action == "clear_prompt") {
        // Stays empty for `clear_prompt`, so both actions share one update and an empty value
        // stores NULL.
        std::optional<std::string> prompt;
        if (action == "set_prompt") {
            auto given = text_arg(args, "prompt");
            if (!given) return std::unexpected(given.error());
            // An empty prompt removes it, as clearing does.
            if (!blank(*given)) prompt = *given;
        }
        app.update(*id, "UPDATE todos SET prompt = ?3, updated_at = ?2 WHERE id = ?1", prompt);
        result = prompt ? fmt::format("Attached a prompt to \"{}\".", text)
                        : fmt::format("Removed the prompt of \"{}\".", text);
    } else if (action == "generate_prompt") {
        // Replaces whatever prompt was attached. If a read inside the drafting fails, the sticky
        // error turns this update into a no-op and the check at the end reports it.
        std::string prompt = drafted_prompt(app, *id, *todo);
        app.update(*id, "UPDATE todos SET prompt = ?3, updated_at = ?2 WHERE id = ?1", prompt);
        result = fmt::format("Drafted and attached a prompt to \"{}\":\n\n{}", text, prompt);
        drafted = prompt;
    } else if (action == "delete") {
        // The row stays in the table with its flag set; `find` skips it, so a later action on the
        // same id answers that the to-do was not found.
        app.update(*id, "UPDATE todos SET deleted = 1, updated_at = ?2 WHERE id = ?1");
        result = fmt::format("Deleted \"{}\".", text);
    } else {
        return std::unexpected(fmt::format("manage_todos: unknown action \"{}\"", action));
    }
    // One check covers the update of whichever branch ran; on failure the prepared success
    // sentence is dropped.
    if (!app.db().ok()) return app.failed();
    Json answer{{"result", result}, {"id", *id}};
    if (drafted) answer["prompt"] = *drafted;
    return answer;
}

}  // namespace

// The action names in the schema must stay in step with `kActions` and the branches of `change`.
// Only "action" is required there because the other arguments depend on it.
const Tool kTodoTools[1] = {
    {"manage_todos",
     "Add, complete, reopen, edit, delete the user's to-dos, and attach, clear or draft the prompt a to-do runs.",
     R"({"type":"object","properties":{"action":{"type":"string","enum":["add","complete","reopen","update_text","set_due_date","set_priority","set_prompt","clear_prompt","generate_prompt","delete"]},"id":{"type":"string"},"text":{"type":"string"},"due_date":{"type":"string","description":"YYYY-MM-DD; leave out to remove"},"priority":{"type":"integer","minimum":1,"maximum":3,"description":"1 high, 2 medium, 3 low; leave out to remove"},"prompt":{"type":"string"}},"required":["action"]})",
     manage_todos},
};

Answer manage_todos(const std::filesystem::path& db_file, const Json& args) {
    auto action = text_arg(args, "action");
    if (!action) return std::unexpected(action.error());
    static constexpr std::string_view kActions[] = {"add", "complete", "reopen", "update_text", "set_due_date",
                                                    "set_priority", "set_prompt", "clear_prompt", "generate_prompt",
                                                    "delete"};
    // Checked before the database is opened, since opening creates the file if it is missing.
    if (std::find(std::begin(kActions), std::end(kActions), *action) == std::end(kActions))
        return std::unexpected(fmt::format("manage_todos: unknown action \"{}\"", *action));
    TodoDb app(db_file);
    if (!app.db().ok()) return app.failed();
    if (*action == "add") return add(app, args);
    return change(app, *action, args);
}

Answer run_todo(const std::filesystem::path& db_file, const Params& params) {
    auto id = params.text("id");
    if (!id) return std::unexpected(id.error());
    auto mark_done = params.flag("mark_done");
    if (!mark_done) return std::unexpected(mark_done.error());

    TodoDb app(db_file);
    auto todo = app.find(*id);
    // Covers both a failed open and a failed lookup.
    if (!app.db().ok()) return app.failed();
    if (!todo) return std::unexpected(todo_not_found(*id));
    if (!todo->prompt || blank(*todo->prompt))
        return std::unexpected(fmt::format(
            "\"{}\" has no prompt attached yet. Draft one first (orvane todos prompt {} --generate).", todo->text, *id));

    // The stand-in's assistant does no real work: it answers at once with a short report on
    // the prompt it was given.
    std::string ask = *todo->prompt;
    // Only the prompt's first line is quoted in the report.
    if (auto nl = ask.find('\n'); nl != std::string::npos) ask = ask.substr(0, nl);
    if (ask.size() > 160) {
        // Sizes are in bytes: 157 plus the three dots makes at most 160. If byte 157 continues a
        // UTF-8 character that starts at 156, the cut moves back to 156 and the result is 159
        // bytes.
        std::size_t cut = 157;
        while (cut > 0 && (static_cast<unsigned char>(ask[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
        ask = ask.substr(0, cut) + "...";
    }
    std::string text = fmt::format(
        "Worked on \"{}\".\n\nAsked: {}\n\nI checked your email, calendar and recent notes: nothing else is "
        "blocking it, and the next step is ready for you to review.",
        todo->text, ask);
    // Either way `updated_at` moves and the prompt stays attached, so the to-do can be run again.
    if (*mark_done)
        app.update(*id, "UPDATE todos SET completed = 1, completed_at = ?2, updated_at = ?2 WHERE id = ?1");
    else
        app.update(*id, "UPDATE todos SET updated_at = ?2 WHERE id = ?1");
    if (!app.db().ok()) return app.failed();
    return Json{{"text", text}, {"completed", *mark_done}, {"todo_id", *id}};
}

}  // namespace orvane::standin
