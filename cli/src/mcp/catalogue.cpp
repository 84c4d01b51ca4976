/*
 * Holds the MCP tools as one static table and derives everything else about them from its rows:
 * the definitions a client lists, the schemas calls are checked against, the names, and the
 * handler to run. property_schema and object_schema turn a row's parameters into JSON Schema, and
 * both definition and tool_input_schema go through them with the same "closed" setting, so the
 * advertised and the checked schema agree. The table and the checking schemas are built on first
 * use and only read afterwards. find_tool hands out a handler without calling it.
 */
#include "mcp/catalogue.h"

#include <algorithm>
#include <initializer_list>

#include "mcp/decide_tool.h"
#include "mcp/flow_tools.h"
#include "mcp/output_schemas.h"
#include "mcp/knowledge_tools.h"
#include "mcp/routine_tools.h"
#include "mcp/snippet_tools.h"
#include "mcp/todo_change_tools.h"
#include "mcp/todo_tools.h"

namespace orvane::mcp {
namespace {

using nlohmann::json;

// How a property is typed in its schema.
enum class Kind {
    // Also used for arguments with a fixed set of values: those stay strings in the schema and
    // gain an "enum" from one_of.
    text,         // "string"
    // The builders give this kind its bounds: count_param sets only a minimum of 0, bounded_count
    // sets both ends.
    count,        // "integer"
    flag,         // "boolean"
    // The member names are the caller's own, so the nested schema goes under
    // "additionalProperties" instead of "properties".
    map,          // "object" whose every member follows a nested object schema
    text_or_data, // ["string", "object", "array"]
    // With no "type" in the schema the argument check has nothing to compare, so the tool's
    // handler receives whatever was sent.
    any,          // no "type" at all
    confirm,      // true or the string "yes": the delete tools take either
};

// One argument of a tool, or one member of a map's nested object. The builders below use
// designated initializers, which C++ requires in declaration order, so moving a field here means
// reordering them too. The views do not own their text: they must point at storage that lives as
// long as the table, as string literals do.
struct Param {
    std::string_view name;
    Kind kind = Kind::text;
    bool required = false;
    std::string_view description;
    std::vector<std::string_view> one_of = {};
    std::optional<int> minimum = {};
    std::optional<int> maximum = {};
    std::vector<Param> each_member = {};  // only for Kind::map
};

// The two annotation hints; a tool carries exactly one of them.
enum class Access { reads, changes };

// One catalogue row, filled by position, so the order of these fields is the order of values in
// each row. Inserting a field in the middle shifts what follows it in every row; a new one with a
// default belongs at the end, where existing rows can leave it out as they do with "closed".
struct Tool {
    std::string_view name;
    std::string_view title;
    Access access;
    ToolHandler handler;
    std::string_view description;
    std::vector<Param> params;
    // Only decide accepts members beyond its listed ones.
    bool closed = true;
};

// Row builders, so each catalogue row reads like its argument table.
Param required_text_param(std::string_view name, std::string_view description) {
    // The required mark only puts the name into the schema's "required" list. The argument check
    // does not read that list, so the handler still has to deal with a missing value.
    return {.name = name, .kind = Kind::text, .required = true, .description = description};
}
Param text(std::string_view name, std::string_view description) {
    return {.name = name, .kind = Kind::text, .description = description};
}
// For an argument that must be given and has a fixed set of values. The values are matched
// exactly, letter case included: for "ask" the text "On" is refused with: "ask" must be "on" or
// "off"; got the string "On".
Param required_choice(std::string_view name, std::string_view description,
                      std::initializer_list<std::string_view> values) {
    // Assigning to one_of copies the values into a vector. That matters because the array behind
    // an initializer_list ends with the expression that made it, while the row lives on.
    return {.name = name, .kind = Kind::text, .required = true, .description = description,
            .one_of = values};
}
// Leaving the argument out, or sending null or blank text, passes the check even though none of
// these is a listed value; the handler then decides what the default is.
Param choice(std::string_view name, std::string_view description,
             std::initializer_list<std::string_view> values) {
    return {.name = name, .kind = Kind::text, .description = description, .one_of = values};
}
// Zero is accepted and there is no upper bound in the schema. For "limit", -1 is refused with:
// "limit" must be a non-negative integer; got the number -1.
Param count_param(std::string_view name, std::string_view description) {
    return {.name = name, .kind = Kind::count, .description = description, .minimum = 0};
}
// Both ends are allowed values. With 1 and 20 for "max_iterations", 20 passes and 21 is refused
// with: "max_iterations" must be an integer from 1 to 20; got the number 21.
Param bounded_count(std::string_view name, std::string_view description, int minimum, int maximum) {
    return {.name = name, .kind = Kind::count, .description = description,
            .minimum = minimum, .maximum = maximum};
}
// The name is fixed here so that the delete tools ask for the same argument; only the description
// varies. The schema takes any boolean or string, so false or "no" passes the argument check and
// it is the handler that has to refuse it.
Param required_confirm(std::string_view description) {
    return {.name = "confirm", .kind = Kind::confirm, .required = true, .description = description};
}
// Takes a JSON boolean only. Text is not converted: the string "true" for "full" is refused with:
// "full" must be true or false; got the string "true".
Param flag(std::string_view name, std::string_view description) {
    return {.name = name, .kind = Kind::flag, .description = description};
}
// Strings, objects and arrays pass; what is inside an object or array is not looked at. The number
// 5 for "state" is refused with: "state" must be a string, an object or an array; got the number
// 5.
Param required_text_or_data(std::string_view name, std::string_view description) {
    return {.name = name, .kind = Kind::text_or_data, .required = true, .description = description};
}
// each_member describes the fields of the object stored under each name the caller makes up, not
// the names themselves. It is taken by value and moved into the row, so a temporary list costs no
// extra copy here.
Param required_map(std::string_view name, std::string_view description, std::vector<Param> each_member) {
    return {.name = name, .kind = Kind::map, .required = true, .description = description,
            .each_member = std::move(each_member)};
}
// Used where the accepted shape depends on another argument and one type cannot express it: the
// "criteria" of a decide question is an object or an array according to the question's "type". The
// description has to carry the rule, since the schema does not.
Param any_value(std::string_view name, std::string_view description) {
    return {.name = name, .kind = Kind::any, .description = description};
}

// Argument descriptions shared by several tools.
constexpr std::string_view kRoutineHandle = "Routine name or id";
// These shared texts appear in several tools' schemas, so a change of wording reaches each tool
// that uses the constant. They name the list tool that supplies the handle, which has to stay in
// step with the row names below.
constexpr std::string_view kTodoHandle =
    "To-do id, a unique id prefix, or a unique text substring (from list_todos)";
constexpr std::string_view kFlowHandle = "Flow name or id (from list_flows)";
// A step can be named by the routine it runs, so the text also points to the step id, the handle
// that does not depend on a routine's name.
constexpr std::string_view kStepHandle =
    "Step name — the routine that step runs — or the step id (from get_flow)";
constexpr std::string_view kSnippetHandle = "Snippet name, keyword or id (from snippets_list)";
// The two engines named here are repeated as the listed values in each row that uses this text; a
// new engine needs both places changed.
constexpr std::string_view kEngine =
    "Execution engine: claude (Claude Code subscription) or api (the app's API key). Omit for the app default.";
// Used for deleting to-dos and routines, while flows and snippets use the other wording. Both go
// with the same kind of argument, so the two differ in the value they recommend and not in what
// the schema accepts.
constexpr std::string_view kConfirmTrue =
    "Must be true (the string \"yes\" is taken too). Only set after the user explicitly confirmed the deletion.";
constexpr std::string_view kConfirmYes =
    "Must be \"yes\" (true is taken too). Only set after the user explicitly confirmed the deletion.";
// The values are the strings "true" and "false", not JSON booleans. A boolean fails the "string"
// type before the enum is reached, giving: "enabled" must be "true" or "false"; got true.
constexpr std::string_view kEnabled = "\"true\" turns it on, \"false\" turns it off";

constexpr Access kReads = Access::reads;
constexpr Access kChanges = Access::changes;

// The catalogue in list order. A row is the whole tool: its name, title, annotation,
// handler, description and arguments.
const std::vector<Tool>& catalogue() {
    // A function-local static is built once, on the first call, and C++ makes other threads wait
    // until it is complete. Names must be unique, since lookup stops at the first match. Row order
    // is the order in which tools are listed, and it also links each row to its prebuilt schema in
    // tool_input_schema; that list is built from this one, so rows can be moved freely.
    static const std::vector<Tool> tools = {
        // Routines, shared memory, meetings and the Library (reading).
        {"list_routines", "List Routines", kReads, tool_list_routines,
         "List every routine in the user's Orvane app with status, schedule, and id. Reads local data directly — the Orvane desktop app does not need to be running.",
         {}},
        {"get_routine", "Show Routine", kReads, tool_get_routine,
         "Get one routine's full details (prompt, schedule, timezone, intelligence, connectors) by name or id. Reads local data directly — the Orvane desktop app does not need to be running.",
         {required_text_param("name_or_id", kRoutineHandle)}},
        {"get_outputs", "Read Routine Outputs", kReads, tool_get_outputs,
         "Recent run outputs of a routine, newest first. Long content is truncated to ~2000 characters unless full is true. Reads local data directly — the Orvane desktop app does not need to be running.",
         {required_text_param("name_or_id", kRoutineHandle),
          flag("full", "Return full untruncated content (default false)"),
          count_param("limit", "Maximum number of outputs to return (default 5)")}},
        {"search_memory", "Search Shared Memory", kReads, tool_search_memory,
         "Full-text search over the shared memory that routines read and write. Reads local data directly — the Orvane desktop app does not need to be running.",
         {required_text_param("query", "Search terms"),
          count_param("limit", "Maximum number of results (default 10)")}},
        {"list_meetings", "List Meetings", kReads, tool_list_meetings,
         "List recorded meetings, newest first. Reads local data directly — the Orvane desktop app does not need to be running.",
         {count_param("limit", "Maximum number of meetings (default 20)")}},
        {"get_meeting", "Read Meeting", kReads, tool_get_meeting,
         "Get a recorded meeting's transcript, notes, and attendees by meeting id. The transcript is truncated to ~2000 characters unless full is true. Reads local data directly — the Orvane desktop app does not need to be running.",
         {required_text_param("id", "Meeting id (from list_meetings)"),
          flag("full", "Return the full untruncated transcript (default false)")}},
        {"search_library", "Search Library", kReads, tool_search_library,
         "Full-text search the user's Library of captured articles, pages, and notes (matches title, summary, and tags). Returns ranked hits with id, title, url, and a snippet. Reads local data directly — the Orvane desktop app does not need to be running.",
         {required_text_param("query", "Search terms"),
          count_param("limit", "Maximum number of results (default 10)")}},
        {"get_library_item", "Read Library Item", kReads, tool_get_library_item,
         "Get one Library item's full details (title, url, author, summary, key points, tags) by id, a unique id prefix, or a unique title substring. Reads local data directly — the Orvane desktop app does not need to be running.",
         {required_text_param("id_or_title",
                        "Library item id, a unique id prefix, or a unique title substring (from search_library)")}},

        // To-dos.
        {"list_todos", "List To-Dos", kReads, tool_list_todos,
         "List the user's to-dos, open ones first, then by soonest due date and highest priority. Use scope to pick open items (default), everything including completed, what is due today, or what is overdue. Reads local data directly — the Orvane desktop app does not need to be running.",
         {count_param("limit", "Maximum number of to-dos (default 50)"),
          choice("scope", "Which to-dos to return (default open)", {"open", "all", "today", "overdue"})}},
        {"add_todo", "Add To-Do", kChanges, tool_add_todo,
         "Add a to-do to the user's real task list. This is the list they see in the app, so only add what the user asked for. The Orvane desktop app MUST be running — if it is not, this fails with a message to relay to the user.",
         {required_text_param("text", "What to do"),
          text("due", "When it is due: a date like \"2026-07-15\", \"today\", \"tomorrow\", \"+3d\", \"in 3 days\", or a weekday like \"monday\""),
          choice("priority", "How important it is", {"high", "medium", "low"})}},
        {"complete_todo", "Complete To-Do", kChanges, tool_complete_todo,
         "Mark a to-do done, by id, a unique id prefix, or a unique text substring. When several to-dos share the text and only one is still open, that one is used. The Orvane desktop app MUST be running.",
         {required_text_param("todo", kTodoHandle)}},
        {"reopen_todo", "Reopen To-Do", kChanges, tool_reopen_todo,
         "Mark a completed to-do open again, by id, a unique id prefix, or a unique text substring. When several to-dos share the text and only one is completed, that one is used. The Orvane desktop app MUST be running.",
         {required_text_param("todo", kTodoHandle)}},
        {"update_todo", "Update To-Do", kChanges, tool_update_todo,
         "Change a to-do's text, due date, or priority; omitted fields stay unchanged. Pass at least one of them. The Orvane desktop app MUST be running.",
         {required_text_param("todo", kTodoHandle),
          text("due", "New due date: a date like \"2026-07-15\", \"today\", \"tomorrow\", \"+3d\", or a weekday like \"monday\""),
          choice("priority", "New priority", {"high", "medium", "low"}),
          text("text", "New text")}},
        {"delete_todo", "Delete To-Do", kChanges, tool_delete_todo,
         "Permanently delete a to-do. Destructive and irreversible: always ask the user for confirmation first, then call with confirm set to true. The Orvane desktop app MUST be running.",
         {required_text_param("todo", kTodoHandle),
          required_confirm(kConfirmTrue)}},
        {"get_todo_prompt", "Read To-Do Prompt", kReads, tool_get_todo_prompt,
         "Get the prompt attached to a to-do: the instructions the user wants an assistant to follow for that task. Returns null when nothing is attached yet. Reads local data directly — the Orvane desktop app does not need to be running.",
         {required_text_param("todo", kTodoHandle)}},
        {"set_todo_prompt", "Set To-Do Prompt", kChanges, tool_set_todo_prompt,
         "Attach your own prompt to a to-do, replacing any prompt already there. Pass an empty prompt to remove it. The prompt stays on the user's Mac and is never sent to their phone. The Orvane desktop app MUST be running.",
         {required_text_param("todo", kTodoHandle),
          required_text_param("prompt", "The instructions to attach. Empty removes the prompt.")}},
        {"generate_todo_prompt", "Draft a To-Do Prompt", kChanges, tool_generate_todo_prompt,
         "Have the app draft a prompt for a to-do from its title and the user's recent notes and clipboard, attach it, and return the drafted text. Replaces any prompt already attached. The Orvane desktop app MUST be running.",
         {required_text_param("todo", kTodoHandle)}},
        {"run_todo", "Run To-Do", kChanges, tool_run_todo,
         "Run a to-do's attached prompt through the user's own assistant, which can reach their connected services, and return the reply. This starts a real agent turn, so it can take minutes. Do not call it in a loop or to poll. Fails when the to-do has no prompt yet; draft one with generate_todo_prompt first. Set mark_done to also complete the to-do afterwards. Cancelling the call only stops the wait: the app may already have started the run, and list_todos shows what it did. The Orvane desktop app MUST be running.",
         {required_text_param("todo", kTodoHandle),
          flag("mark_done", "Mark the to-do done once the run finishes (default false)")}},

        // Routine changes and runs.
        {"create_routine", "Create Routine", kChanges, tool_create_routine,
         "Create a new scheduled routine. Pass exactly one of schedule (natural language, e.g. \"every weekday at 9am\") or cron (a 5-field cron expression). The Orvane desktop app MUST be running — if it is not, this fails with a message to relay to the user.",
         {required_text_param("name", "Routine name"),
          required_text_param("prompt", "What the routine should do (its prompt)"),
          text("cron", "Exact cron expression, e.g. \"0 9 * * 1-5\". Exactly one of schedule or cron."),
          text("description", "Optional description"),
          choice("engine", kEngine, {"claude", "api"}),
          choice("intelligence", "Intelligence level (default fast)", {"fast", "smart"}),
          bounded_count("max_iterations",
                        "Retry cap for goal routines (default 5): how many times the routine retries until its success criteria are met. New routines are scheduled and ignore this until they are switched to Goal mode in the app.",
                        1, 20),
          text("schedule", "Natural-language schedule, e.g. \"every weekday at 9am\". Exactly one of schedule or cron."),
          text("timezone", "IANA timezone, e.g. \"Europe/Bucharest\" (defaults to the system timezone)"),
          choice("write_mode",
                 "How the routine handles emails, messages, file writes and commands: draft (default) queues them for the user's approval, autonomous runs them straight away.",
                 {"draft", "autonomous"})}},
        {"update_routine", "Update Routine", kChanges, tool_update_routine,
         "Update fields on an existing routine; omitted fields stay unchanged. Pass at most one of schedule or cron. The Orvane desktop app MUST be running — if it is not, this fails with a message to relay to the user.",
         {required_text_param("name_or_id", kRoutineHandle),
          text("cron", "New cron expression"),
          text("description", "New description"),
          choice("engine", kEngine, {"claude", "api"}),
          choice("intelligence", "New intelligence level", {"fast", "smart"}),
          bounded_count("max_iterations",
                        "Retry cap for goal routines: how many times the routine retries until its success criteria are met. Scheduled routines ignore it.",
                        1, 20),
          text("name", "New routine name"),
          text("prompt", "New prompt"),
          text("schedule", "New natural-language schedule"),
          text("timezone", "New IANA timezone"),
          choice("write_mode",
                 "How the routine handles emails, messages, file writes and commands: draft queues them for the user's approval, autonomous runs them straight away. Omit to leave it unchanged.",
                 {"draft", "autonomous"})}},
        {"delete_routine", "Delete Routine", kChanges, tool_delete_routine,
         "Permanently delete a routine. Destructive and irreversible: always ask the user for confirmation first, then call with confirm set to true. The Orvane desktop app MUST be running.",
         {required_text_param("name_or_id", kRoutineHandle),
          required_confirm(kConfirmTrue)}},
        {"run_routine", "Run Routine", kChanges, tool_run_routine,
         "Run a routine immediately and wait for it to finish (this can take minutes). Cancelling the call only stops the wait: the app may already have started the run, and get_outputs shows it once it ends. The Orvane desktop app MUST be running — if it is not, this fails with a message to relay to the user.",
         {required_text_param("name_or_id", kRoutineHandle),
          choice("engine", kEngine, {"claude", "api"})}},

        // Flows.
        {"list_flows", "List Flows", kReads, tool_list_flows,
         "List the user's flows: routines chained into one graph, with their schedule, whether they are active, and when each last ran. The Orvane desktop app MUST be running.",
         {}},
        {"get_flow", "Show Flow", kReads, tool_get_flow,
         "One flow in full: its steps, the connections between them with any checks, whether it asks for input before running, its last run, and any problems that stop it running. The Orvane desktop app MUST be running.",
         {required_text_param("flow", kFlowHandle)}},
        {"create_flow", "Create Flow", kChanges, tool_create_flow,
         "Create an empty flow, then add steps with add_flow_step and connect them with connect_flow_steps. Without a schedule the flow only runs when someone runs it. The Orvane desktop app MUST be running.",
         {required_text_param("name", "Name for the new flow"),
          text("schedule", "Cron expression, e.g. \"0 8 * * 1-5\". Omit for a flow that only runs on demand."),
          text("timezone", "IANA timezone for the schedule, e.g. \"Europe/Bucharest\". Defaults to this Mac's.")}},
        {"delete_flow", "Delete Flow", kChanges, tool_delete_flow,
         "Permanently delete a flow and its run history. The routines it runs are NOT deleted. Destructive: ask the user first, then call with confirm set to \"yes\". The Orvane desktop app MUST be running.",
         {required_text_param("flow", kFlowHandle),
          required_confirm(kConfirmYes)}},
        {"rename_flow", "Rename Flow", kChanges, tool_rename_flow,
         "Rename a flow. Everything else about it is left exactly as it was. The Orvane desktop app MUST be running.",
         {required_text_param("flow", kFlowHandle),
          required_text_param("name", "The new name")}},
        {"add_flow_step", "Add Flow Step", kChanges, tool_add_flow_step,
         "Add one of the user's routines to a flow as a step. The routine keeps working on its own; the flow just gains a step that runs it. The Orvane desktop app MUST be running.",
         {required_text_param("flow", kFlowHandle),
          required_text_param("routine", "Routine name or id (from list_routines)")}},
        {"remove_flow_step", "Remove Flow Step", kChanges, tool_remove_flow_step,
         "Remove a step from a flow. The routine it ran is left alone. The Orvane desktop app MUST be running.",
         {required_text_param("flow", kFlowHandle),
          required_text_param("step", kStepHandle)}},
        {"connect_flow_steps", "Connect Flow Steps", kChanges, tool_connect_flow_steps,
         "Connect one step to another so the second runs after the first, optionally only when a plain-language check passes. Connecting steps into a loop is refused. The Orvane desktop app MUST be running.",
         {required_text_param("flow", kFlowHandle),
          required_text_param("from", kStepHandle),
          required_text_param("to", kStepHandle),
          text("check", "Plain-language condition the connection is gated on, e.g. \"the draft has a headline\". Omit to always continue."),
          text("max_loops", "How many times a retry may send the earlier step back, as a number in text. Needs on_fail retry."),
          choice("on_fail",
                 "What happens when the check says no: halt stops this branch, retry sends the earlier step back with the critique. Needs check.",
                 {"halt", "retry"})}},
        {"disconnect_flow_steps", "Disconnect Flow Steps", kChanges, tool_disconnect_flow_steps,
         "Remove the connection between two steps of a flow. Both steps stay. The Orvane desktop app MUST be running.",
         {required_text_param("flow", kFlowHandle),
          required_text_param("from", kStepHandle),
          required_text_param("to", kStepHandle)}},
        {"set_flow_input", "Set Flow Input", kChanges, tool_set_flow_input,
         "Turn the \"what should I work on?\" question on or off for a flow, and set the example shown in that box. The Orvane desktop app MUST be running.",
         {required_text_param("flow", kFlowHandle),
          required_choice("ask", "Whether running the flow asks for a sentence first", {"on", "off"}),
          text("hint", "Example shown in the input box, e.g. \"Describe the story to write\"")}},
        {"run_flow", "Run Flow", kChanges, tool_run_flow,
         "Start a flow now and return its run id. The flow keeps running in the app; read what happened with get_flow_trace. Cancelling the call only stops the wait: the app may already have started the run, and get_flow_trace shows it. The Orvane desktop app MUST be running.",
         {required_text_param("flow", kFlowHandle),
          text("input", "What this run should work on. Only flows that ask for input use it.")}},
        {"get_flow_trace", "Read Flow Run Trace", kReads, tool_get_flow_trace,
         "What happened in one run of a flow, step by step, as that run recorded it: every attempt, the checks that judged it and their critiques, and the input the run was given. Defaults to the most recent run. The Orvane desktop app MUST be running.",
         {required_text_param("flow", kFlowHandle),
          text("run", "Run id, or the start of one. Omit for the most recent run.")}},

        // Snippets.
        {"snippets_list", "List Snippets", kReads, tool_snippets_list,
         "List the user's snippets: the keywords they type and the text each one expands into, whether each is on, and whether snippet expansion is switched on at all. The Orvane desktop app MUST be running.",
         {}},
        {"snippets_show", "Show Snippet", kReads, tool_snippets_show,
         "One snippet in full, including its complete text exactly as it is stored. The Orvane desktop app MUST be running.",
         {required_text_param("snippet", kSnippetHandle)}},
        {"snippets_add", "Add Snippet", kChanges, tool_snippets_add,
         "Add a snippet: a keyword the user types anywhere, and the text the app pastes in its place. The app normalizes the keyword to a \";\" prefix and refuses one that is already taken, so use the keyword it returns when telling the user what to type. The Orvane desktop app MUST be running.",
         {required_text_param("name", "What to call the snippet, e.g. \"Signature\""),
          required_text_param("keyword", "The trigger the user types, e.g. \";sig\". No spaces, 30 characters at most."),
          required_text_param("content", "The text it expands into, stored exactly as sent, newlines included")}},
        {"snippets_edit", "Edit Snippet", kChanges, tool_snippets_edit,
         "Change a snippet's name, keyword or text. Anything left out is kept as it is, and at least one of the three has to be given. The Orvane desktop app MUST be running.",
         {required_text_param("snippet", kSnippetHandle),
          text("content", "New text, stored exactly as sent, newlines included"),
          text("keyword", "New trigger to type, e.g. \";sig\""),
          text("name", "New name for the snippet")}},
        {"snippets_delete", "Delete Snippet", kChanges, tool_snippets_delete,
         "Permanently delete a snippet. Destructive: ask the user first, then call with confirm set to \"yes\". The Orvane desktop app MUST be running.",
         {required_text_param("snippet", kSnippetHandle),
          required_confirm(kConfirmYes)}},
        {"snippets_set_enabled", "Turn a Snippet On or Off", kChanges, tool_snippets_set_enabled,
         "Turn one snippet on or off. A snippet that is off keeps its text and stops expanding. The Orvane desktop app MUST be running.",
         {required_text_param("snippet", kSnippetHandle),
          required_choice("enabled", kEnabled, {"true", "false"})}},
        {"snippets_set_master_enabled", "Turn Snippet Expansion On or Off", kChanges, tool_snippets_set_master_enabled,
         "Turn snippet expansion on or off everywhere. This is the master switch: with it off no snippet expands, whatever each one is set to individually. The Orvane desktop app MUST be running.",
         {required_choice("enabled", kEnabled, {"true", "false"})}},

        // Decide.
        {"decide", "Decide", kReads, tool_decide,
         "Ask typed questions about a piece of text and get typed answers with calibrated probabilities: a yes/no probability, a pick-one choice with its whole distribution, or a score against ordered levels. It cannot write prose and never answers outside the schema, so use it for triage, routing, classification and scoring rather than drafting. The text you ask about is sent to the decision provider the user has a key for. The Orvane desktop app MUST be running.",
         {required_text_or_data("state",
                                "The thing to decide about: a string of text, or an object or array of structured values. Text only, so no images, audio or video."),
          required_map("questions",
                       "Question name to question. The name is yours and the answer comes back under it; it is never shown to the model.",
                       {required_choice("type",
                                        "\"noul\" is yes/no, \"choice\" picks one option, \"score\" rates against ordered levels",
                                        {"noul", "choice", "score"}),
                        required_text_or_data("instructions", "What you want decided, in plain words"),
                        any_value("criteria",
                                  "noul: optional {\"true\": \"what a yes means\", \"false\": \"what a no means\"}. choice: required object of option name to description or null, at least two options. score: required array of level descriptions, lowest first, at least two levels.")}),
          text("model", "Model id to send. Leave it out to use the app's configured default.")},
         /*closed=*/false},
    };
    // Returned by reference so that every caller sees the same rows. lookup gives out addresses
    // inside this vector, which stay valid because it is const and lives until the program ends.
    return tools;
}

// Declared ahead because the two builders call each other: an object schema needs a schema for
// each property, and a map property needs an object schema for its members. The recursion ends
// because each row nests a finite list of parameters.
json object_schema(const std::vector<Param>& params, bool closed);

// Turns one parameter into its JSON Schema by adding only the keywords that apply. The on_fail
// choice becomes type "string", its description, and enum ["halt", "retry"], with no bounds. The
// argument check reads these same keywords, so one added here has no effect on calls until that
// check handles it too.
json property_schema(const Param& param) {
    json schema = json::object();
    switch (param.kind) {
        case Kind::text: schema["type"] = "string"; break;
        case Kind::count: schema["type"] = "integer"; break;
        case Kind::flag: schema["type"] = "boolean"; break;
        case Kind::map: schema["type"] = "object"; break;
        case Kind::text_or_data: schema["type"] = json::array({"string", "object", "array"}); break;
        // Leaving "type" out is what permits any value; an empty type list would match nothing and
        // refuse whatever was sent.
        case Kind::any: break;
        // No enum: any other value reaches the tool, whose refusal tells the agent to ask the user.
        case Kind::confirm: schema["type"] = json::array({"boolean", "string"}); break;
    }
    schema["description"] = param.description;
    // Written only when there are values to list. An empty "enum" would match nothing, so the
    // argument check would refuse any value that is not null or blank.
    if (!param.one_of.empty()) {
        json values = json::array();
        for (auto value : param.one_of) values.push_back(value);
        schema["enum"] = std::move(values);
    }
    // Tests whether a bound was set, not whether it is non-zero. A minimum of 0 is therefore still
    // written, and without it negative limits would pass the check.
    if (param.minimum) schema["minimum"] = *param.minimum;
    if (param.maximum) schema["maximum"] = *param.maximum;
    // Members of a map carry open object schemas: no "additionalProperties" of their own.
    if (param.kind == Kind::map) schema["additionalProperties"] = object_schema(param.each_member, false);
    return schema;
}

// Builds the schema for a whole argument list, or for the members of a map. With "closed" set, a
// name outside the list is refused by the argument check; without it such a name passes unchecked,
// as decide needs. A tool without parameters, such as list_routines, still gets an empty
// "properties" object and, being closed, refuses any argument.
json object_schema(const std::vector<Param>& params, bool closed) {
    // Starts as an explicit object because a default json value is null: a tool without parameters
    // would otherwise advertise "properties": null, which is not valid JSON Schema.
    json properties = json::object();
    json required = json::array();
    for (const auto& param : params) {
        // The JSON object sorts its keys, so clients see properties alphabetically whatever the
        // row's order; only "required" keeps that order. Two parameters with one name in a row
        // would leave just the later schema here.
        properties[std::string(param.name)] = property_schema(param);
        if (param.required) required.push_back(param.name);
    }
    json schema = {{"type", "object"}, {"properties", std::move(properties)}};
    // Omitted when empty, since older JSON Schema drafts demand at least one name in "required".
    if (!required.empty()) schema["required"] = std::move(required);
    if (closed) schema["additionalProperties"] = false;
    return schema;
}

// Builds the entry a client sees for one tool under a given protocol revision. Name, description,
// input schema and annotations do not depend on the revision; only "outputSchema" does. It is
// added when the revision has structured results, the tool has an output schema, and that schema
// describes an object or the revision also permits other values. An output schema must carry a
// "type", because at() throws when the key is missing.
json definition(const Tool& tool, Revision revision) {
    json annotations = {{"title", tool.title}};
    // Writes exactly one hint, set to true, and leaves the other out instead of sending false. The
    // choice follows the row's access alone, so add_todo, which only adds something, is marked
    // destructive just like delete_todo, and decide is marked read-only.
    annotations[tool.access == Access::reads ? "readOnlyHint" : "destructiveHint"] = true;
    json out = {
        {"name", tool.name},
        {"description", tool.description},
        {"inputSchema", object_schema(tool.params, tool.closed)},
        {"annotations", std::move(annotations)},
    };
    // Typed results exist from 2025-06-18 on; before 2026-07-28 only for object values.
    if (has_structured_content(revision))
        if (auto schema = output_schema(tool.name);
            schema && (schema->at("type") == "object" || !structured_content_must_be_object(revision)))
            out["outputSchema"] = std::move(*schema);
    return out;
}

// The single place where a tool name is matched, shared by the functions below that take a name.
// The comparison is exact and case-sensitive, with no prefixes or aliases: "get_flow" is found,
// "Get_Flow" gives null. The scan is linear, which is enough for a table this short. The pointer
// refers to the row itself and must not be freed.
const Tool* lookup(std::string_view name) {
    const auto& tools = catalogue();
    auto it = std::find_if(tools.begin(), tools.end(), [&](const Tool& tool) { return tool.name == name; });
    return it == tools.end() ? nullptr : &*it;
}

}  // namespace

// For callers that have no negotiated revision at hand: they get the list as the default legacy
// revision would see it, including its rules for output schemas.
json tool_definitions() { return tool_definitions(kDefaultLegacyRevision); }

// Gives the definitions in catalogue order, built afresh on each call. The caller owns the result
// and can change it without affecting the table or the schemas used for checking.
json tool_definitions(Revision revision) {
    json definitions = json::array();
    for (const auto& tool : catalogue()) definitions.push_back(definition(tool, revision));
    return definitions;
}

// Gives one tool's definition, or nothing for a name that is not in the catalogue. It is fixed to
// the default legacy revision, so its "outputSchema" can differ from the one in a list built for
// another revision; the input schema is the same in both.
std::optional<json> tool_definition(std::string_view name) {
    const Tool* tool = lookup(name);
    if (tool == nullptr) return std::nullopt;
    return definition(*tool, kDefaultLegacyRevision);
}

// Gives the schema to check a call against, or null when no tool has that name, so the result has
// to be tested before it is dereferenced. The pointer leads into a static list, stays valid until
// the program ends, and is not the caller's to free.
const json* tool_input_schema(std::string_view name) {
    // Every call is checked against its schema: built once, then only read, so the threads of
    // the long calls may read it too.
    static const std::vector<json> schemas = [] {
        std::vector<json> out;
        // Keeps one schema per row in the same order, which the index computed below relies on.
        // Skipping or reordering rows here would check calls against another tool's schema.
        // Passing on "closed" keeps each schema equal to the "inputSchema" that definition sends.
        for (const auto& tool : catalogue()) out.push_back(object_schema(tool.params, tool.closed));
        return out;
    }();
    const Tool* tool = lookup(name);
    if (tool == nullptr) return nullptr;
    // The distance from the start of the table is the row's index: get_routine is the second row,
    // so it is 1 and selects schemas[1]. This holds only while lookup returns an address inside
    // that same vector; a pointer to a copied row would make the subtraction undefined.
    return &schemas[static_cast<std::size_t>(tool - catalogue().data())];
}

// Lists the names in catalogue order. The vector belongs to the caller, but the views in it point
// at the table's string literals, so they remain valid after the vector is gone.
std::vector<std::string_view> tool_names() {
    std::vector<std::string_view> names;
    for (const auto& tool : catalogue()) names.push_back(tool.name);
    return names;
}

// Gives the parts of a row that are needed to run a tool, without exposing the row type, which is
// private to this source. An unknown name gives an empty optional, which has to be tested before
// the handler is used. Arguments are not checked here; that takes the schema from
// tool_input_schema.
std::optional<ToolInfo> find_tool(std::string_view name) {
    const Tool* tool = lookup(name);
    if (tool == nullptr) return std::nullopt;
    // Filled by position, so the values must follow the field order of ToolInfo. The two-way
    // access becomes a boolean here: true for a tool that reads, false for one that changes
    // something.
    return ToolInfo{tool->name, tool->title, tool->access == Access::reads, tool->handler};
}

// An unknown name gives false, so it is treated like a tool that changes something. True says
// nothing about whether the desktop app is needed: get_flow and decide are read-only, yet their
// descriptions require it to be running.
bool is_read_only_tool(std::string_view name) {
    auto info = find_tool(name);
    // The presence test has to come first, because reading a member through an empty optional is
    // undefined behaviour.
    return info && info->read_only;
}

}  // namespace orvane::mcp
