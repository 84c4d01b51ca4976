/*
 * Turns typed commands into request JSON and response text back into a checked Response. A named
 * constructor pairs a CommandKind with its parameter record; the kind selects the tag and deadline
 * from one table, while the record's type selects the params_json overload that writes its
 * members. Responses go the other way: nesting is measured on the raw text, then the text is
 * parsed, then each known member is type-checked before it is read. JSON library exceptions raised
 * while writing or parsing text are caught and returned as error strings.
 */
#include "protocol.h"

#include <array>
#include <exception>
#include <string_view>


namespace orvane {

namespace {

using ojson = nlohmann::ordered_json;

// The table built from this record must follow the order of CommandKind, because lookup is by
// position. An extra row fails to compile, but a missing one does not: the rows after the gap
// shift up and the last kind gets an empty tag and a deadline of 0.
struct CommandInfo {
    std::string_view tag;
    std::uint64_t deadline_secs;
};

// Indexed by CommandKind.
constexpr std::array<CommandInfo, kCommandCount> kCommands{{
    {"handshake", kQuickDeadlineSecs},
    {"create_routine", kQuickDeadlineSecs},
    {"update_routine", kQuickDeadlineSecs},
    {"delete_routine", kQuickDeadlineSecs},
    {"set_enabled", kQuickDeadlineSecs},
    {"run_routine", kRunDeadlineSecs},
    {"run_todo", kRunDeadlineSecs},
    {"list_tools", kQuickDeadlineSecs},
    {"invoke_tool", kToolDeadlineSecs},
    {"run_claude_terminal", kToolDeadlineSecs},
    {"run_claude_browser", kToolDeadlineSecs},
    {"run_claude_goal", kToolDeadlineSecs},
    {"flows_list", kQuickDeadlineSecs},
    {"flows_show", kQuickDeadlineSecs},
    {"flows_create", kQuickDeadlineSecs},
    {"flows_delete", kQuickDeadlineSecs},
    {"flows_rename", kQuickDeadlineSecs},
    {"flows_add_step", kQuickDeadlineSecs},
    {"flows_remove_step", kQuickDeadlineSecs},
    {"flows_connect", kQuickDeadlineSecs},
    {"flows_disconnect", kQuickDeadlineSecs},
    {"flows_set_input", kQuickDeadlineSecs},
    {"flows_run", kRunDeadlineSecs},
    {"flows_trace", kQuickDeadlineSecs},
    {"snippets_list", kQuickDeadlineSecs},
    {"snippets_show", kQuickDeadlineSecs},
    {"snippets_add", kQuickDeadlineSecs},
    {"snippets_edit", kQuickDeadlineSecs},
    {"snippets_delete", kQuickDeadlineSecs},
    {"snippets_set_enabled", kQuickDeadlineSecs},
    {"snippets_set_master_enabled", kQuickDeadlineSecs},
}};

const CommandInfo& info(CommandKind kind) {
    auto i = static_cast<std::size_t>(kind);
    // A value outside the enum, such as 31 cast to CommandKind, falls back to row 0, the
    // handshake, rather than reading past the array.
    return kCommands[i < kCommands.size() ? i : 0];
}

// Member written as null when the value is missing.
template <class T>
void put_nullable(ojson& j, const char* key, const std::optional<T>& v) {
    // An ordered object appends new keys at its end, so the order of these calls is the order of
    // members in the text.
    if (v) j[key] = *v;
    else j[key] = nullptr;
}

// Member left out when the value is missing.
template <class T>
void put_omittable(ojson& j, const char* key, const std::optional<T>& v) {
    if (v) j[key] = *v;
}

// Being a plain function, this overload wins over the template for Intelligence, so the value goes
// out as its to_string text and not through the library's own enum conversion.
void put_nullable(ojson& j, const char* key, const std::optional<Intelligence>& v) {
    if (v) j[key] = std::string(to_string(*v));
    else j[key] = nullptr;
}

// Gives {} rather than null, so `params` is an object for commands without parameters too.
ojson params_json(const NoParams&) { return ojson::object(); }

ojson params_json(const HandshakeParams& p) {
    ojson j = ojson::object();
    j["protocol_version"] = p.protocol_version;
    j["cli_version"] = p.cli_version;
    return j;
}

// With only name "n", prompt "p" and cron "c" set, the result holds name, description null,
// system_prompt, cron_expr, then timezone, intelligence and engine as null; max_iterations and
// write_mode do not appear.
ojson params_json(const CreateRoutineParams& p) {
    ojson j = ojson::object();
    j["name"] = p.name;
    put_nullable(j, "description", p.description);
    j["system_prompt"] = p.system_prompt;
    j["cron_expr"] = p.cron_expr;
    put_nullable(j, "timezone", p.timezone);
    put_nullable(j, "intelligence", p.intelligence);
    put_nullable(j, "engine", p.engine);
    put_omittable(j, "max_iterations", p.max_iterations);
    put_omittable(j, "write_mode", p.write_mode);
    return j;
}

// Only `id` is certain to carry a value. To change just the name, the caller fills `name`; the six
// other nullable members are sent as null and the last two are absent.
ojson params_json(const UpdateRoutineParams& p) {
    ojson j = ojson::object();
    j["id"] = p.id;
    put_nullable(j, "name", p.name);
    put_nullable(j, "description", p.description);
    put_nullable(j, "system_prompt", p.system_prompt);
    put_nullable(j, "cron_expr", p.cron_expr);
    put_nullable(j, "timezone", p.timezone);
    put_nullable(j, "intelligence", p.intelligence);
    put_nullable(j, "engine", p.engine);
    put_omittable(j, "max_iterations", p.max_iterations);
    put_omittable(j, "write_mode", p.write_mode);
    return j;
}

// The outer braces hold one key/value pair, which the library reads as an object with one member,
// {"id": ...}. The other one-member records use the same form.
ojson params_json(const DeleteRoutineParams& p) { return ojson{{"id", p.id}}; }

ojson params_json(const SetEnabledParams& p) {
    ojson j = ojson::object();
    j["id"] = p.id;
    j["enabled"] = p.enabled;
    return j;
}

ojson params_json(const RunRoutineParams& p) {
    ojson j = ojson::object();
    j["id"] = p.id;
    put_nullable(j, "engine", p.engine);
    return j;
}

ojson params_json(const RunTodoParams& p) {
    ojson j = ojson::object();
    j["id"] = p.id;
    j["mark_done"] = p.mark_done;
    return j;
}

ojson params_json(const InvokeToolParams& p) {
    ojson j = ojson::object();
    j["name"] = p.name;
    // Converts from the sorted json type to the ordered one. The arguments' keys were already
    // sorted when stored, so they go out in alphabetical order, not in the order they were added.
    j["arguments"] = ojson(p.arguments);
    return j;
}

ojson params_json(const RunClaudeTerminalParams& p) {
    ojson j = ojson::object();
    put_nullable(j, "dir", p.dir);
    put_nullable(j, "prompt", p.prompt);
    j["tab"] = p.tab;
    return j;
}

ojson params_json(const RunClaudeBrowserParams& p) {
    ojson j = ojson::object();
    j["prompt"] = p.prompt;
    put_nullable(j, "url", p.url);
    j["ensure_panel"] = p.ensure_panel;
    return j;
}

ojson params_json(const RunClaudeGoalParams& p) {
    ojson j = ojson::object();
    j["goal"] = p.goal;
    put_nullable(j, "dir", p.dir);
    j["tab"] = p.tab;
    return j;
}

// Serves flows_show and flows_delete alike, so a member added here reaches both commands.
ojson params_json(const FlowsShowParams& p) { return ojson{{"flow", p.flow}}; }

ojson params_json(const FlowsCreateParams& p) {
    ojson j = ojson::object();
    j["name"] = p.name;
    put_nullable(j, "schedule", p.schedule);
    put_nullable(j, "timezone", p.timezone);
    return j;
}

ojson params_json(const FlowsRenameParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    j["name"] = p.name;
    return j;
}

ojson params_json(const FlowsAddStepParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    j["routine"] = p.routine;
    return j;
}

ojson params_json(const FlowsRemoveStepParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    j["step"] = p.step;
    return j;
}

ojson params_json(const FlowsConnectParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    j["from"] = p.from;
    j["to"] = p.to;
    // These three vanish when empty instead of becoming null, so a plain connection sends just
    // flow, from and to.
    put_omittable(j, "check", p.check);
    put_omittable(j, "on_fail", p.on_fail);
    put_omittable(j, "max_loops", p.max_loops);
    return j;
}

ojson params_json(const FlowsDisconnectParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    j["from"] = p.from;
    j["to"] = p.to;
    return j;
}

ojson params_json(const FlowsSetInputParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    j["ask"] = p.ask;
    put_nullable(j, "hint", p.hint);
    return j;
}

ojson params_json(const FlowsRunParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    // An engaged but empty string is still written as "", so it differs from having no input at
    // all.
    put_omittable(j, "input", p.input);
    return j;
}

ojson params_json(const FlowsTraceParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    put_nullable(j, "run", p.run);
    return j;
}

// Shared by snippets_show and snippets_delete; only the `cmd` tag tells the two requests apart.
ojson params_json(const SnippetsShowParams& p) { return ojson{{"snippet", p.snippet}}; }

ojson params_json(const SnippetsAddParams& p) {
    ojson j = ojson::object();
    j["name"] = p.name;
    j["keyword"] = p.keyword;
    j["content"] = p.content;
    return j;
}

// Absent members mark what the caller did not set: editing only the keyword gives {"snippet": ...,
// "keyword": ...}. An engaged empty string is sent as "" and is not the same as absent.
ojson params_json(const SnippetsEditParams& p) {
    ojson j = ojson::object();
    j["snippet"] = p.snippet;
    put_omittable(j, "name", p.name);
    put_omittable(j, "keyword", p.keyword);
    put_omittable(j, "content", p.content);
    return j;
}

ojson params_json(const SnippetsSetEnabledParams& p) {
    ojson j = ojson::object();
    j["snippet"] = p.snippet;
    j["enabled"] = p.enabled;
    return j;
}

ojson params_json(const SnippetsSetMasterEnabledParams& p) { return ojson{{"enabled", p.enabled}}; }

// Deeper nesting than any real answer has; refused before parsing so that later
// recursive walks over the value (printing it) cannot exhaust the stack.
constexpr std::size_t kMaxNesting = 512;

// Supplies the noun for parse_response's messages, as in "expected a JSON object, got an array".
// The three number types share one wording.
std::string_view type_word(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "a boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return "a number";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::object: return "an object";
        default: return "an unsupported value";
    }
}

}  // namespace

// The view points at a string literal in the static table, so it stays valid for the life of the
// program.
std::string_view command_tag(CommandKind kind) { return info(kind).tag; }
std::uint64_t command_deadline_secs(CommandKind kind) { return info(kind).deadline_secs; }

using RC = RequestCommand;
// Each constructor takes its record by value and moves it into the variant. The compiler does not
// check that kind and record match, so a new command needs the right pair here as well as an enum
// value, a table row and a params_json overload.
RC RC::handshake(HandshakeParams p) { return {CommandKind::Handshake, std::move(p)}; }
RC RC::create_routine(CreateRoutineParams p) { return {CommandKind::CreateRoutine, std::move(p)}; }
RC RC::update_routine(UpdateRoutineParams p) { return {CommandKind::UpdateRoutine, std::move(p)}; }
RC RC::delete_routine(DeleteRoutineParams p) { return {CommandKind::DeleteRoutine, std::move(p)}; }
RC RC::set_enabled(SetEnabledParams p) { return {CommandKind::SetEnabled, std::move(p)}; }
RC RC::run_routine(RunRoutineParams p) { return {CommandKind::RunRoutine, std::move(p)}; }
RC RC::run_todo(RunTodoParams p) { return {CommandKind::RunTodo, std::move(p)}; }
RC RC::list_tools() { return {CommandKind::ListTools, NoParams{}}; }
RC RC::invoke_tool(InvokeToolParams p) { return {CommandKind::InvokeTool, std::move(p)}; }
RC RC::run_claude_terminal(RunClaudeTerminalParams p) { return {CommandKind::RunClaudeTerminal, std::move(p)}; }
RC RC::run_claude_browser(RunClaudeBrowserParams p) { return {CommandKind::RunClaudeBrowser, std::move(p)}; }
RC RC::run_claude_goal(RunClaudeGoalParams p) { return {CommandKind::RunClaudeGoal, std::move(p)}; }
RC RC::flows_list() { return {CommandKind::FlowsList, NoParams{}}; }
RC RC::flows_show(FlowsShowParams p) { return {CommandKind::FlowsShow, std::move(p)}; }
RC RC::flows_create(FlowsCreateParams p) { return {CommandKind::FlowsCreate, std::move(p)}; }
// Same record type as flows_show, so the kind is all that separates deleting a flow from showing
// it.
RC RC::flows_delete(FlowsShowParams p) { return {CommandKind::FlowsDelete, std::move(p)}; }
RC RC::flows_rename(FlowsRenameParams p) { return {CommandKind::FlowsRename, std::move(p)}; }
RC RC::flows_add_step(FlowsAddStepParams p) { return {CommandKind::FlowsAddStep, std::move(p)}; }
RC RC::flows_remove_step(FlowsRemoveStepParams p) { return {CommandKind::FlowsRemoveStep, std::move(p)}; }
RC RC::flows_connect(FlowsConnectParams p) { return {CommandKind::FlowsConnect, std::move(p)}; }
RC RC::flows_disconnect(FlowsDisconnectParams p) { return {CommandKind::FlowsDisconnect, std::move(p)}; }
RC RC::flows_set_input(FlowsSetInputParams p) { return {CommandKind::FlowsSetInput, std::move(p)}; }
RC RC::flows_run(FlowsRunParams p) { return {CommandKind::FlowsRun, std::move(p)}; }
RC RC::flows_trace(FlowsTraceParams p) { return {CommandKind::FlowsTrace, std::move(p)}; }
RC RC::snippets_list() { return {CommandKind::SnippetsList, NoParams{}}; }
RC RC::snippets_show(SnippetsShowParams p) { return {CommandKind::SnippetsShow, std::move(p)}; }
RC RC::snippets_add(SnippetsAddParams p) { return {CommandKind::SnippetsAdd, std::move(p)}; }
RC RC::snippets_edit(SnippetsEditParams p) { return {CommandKind::SnippetsEdit, std::move(p)}; }
RC RC::snippets_delete(SnippetsShowParams p) { return {CommandKind::SnippetsDelete, std::move(p)}; }
RC RC::snippets_set_enabled(SnippetsSetEnabledParams p) { return {CommandKind::SnippetsSetEnabled, std::move(p)}; }
RC RC::snippets_set_master_enabled(SnippetsSetMasterEnabledParams p) {
    return {CommandKind::SnippetsSetMasterEnabled, std::move(p)};
}

nlohmann::ordered_json request_to_json(const Request& request) {
    ojson j = ojson::object();
    j["id"] = request.id;
    j["cmd"] = std::string(request.command.tag());
    // The visitor resolves params_json for every alternative of the variant at compile time, so a
    // record type added without an overload breaks the build here instead of failing at run time.
    j["params"] = std::visit([](const auto& p) { return params_json(p); }, request.command.params());
    return j;
}

std::expected<std::string, std::string> serialize_request(const Request& request) {
    try {
        // Compact, non-ASCII kept as UTF-8; invalid UTF-8 throws and is reported.
        return request_to_json(request).dump();
    } catch (const std::exception& e) {
        return std::unexpected(json_error_text(e));
    }
}

// Stops at the first problem found, in the order nesting, syntax, top-level type, `id`, `ok`,
// `error`. `ok` and `error` are read independently: an answer with ok false and no error text is
// accepted and leaves `error` empty.
std::expected<Response, std::string> parse_response(std::string_view text) {
    if (!json_nesting_within(text, kMaxNesting))
        return std::unexpected(std::string("nesting deeper than ") + std::to_string(kMaxNesting) + " levels");
    nlohmann::json j;
    try {
        // Empty or truncated text throws here too and comes back as an error string.
        j = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        return std::unexpected(json_error_text(e));
    }
    if (!j.is_object())
        return std::unexpected("expected a JSON object, got " + std::string(type_word(j)));

    Response r;
    auto id = j.find("id");
    if (id == j.end()) return std::unexpected(std::string("missing member `id`"));
    // The sign is tested before the conversion, because a negative number would wrap to a huge id.
    // So 7 passes, while -1 and 7.0 are both refused with "member `id` is a number, expected an
    // unsigned integer".
    if (!id->is_number_unsigned() && !(id->is_number_integer() && id->get<std::int64_t>() >= 0))
        return std::unexpected("member `id` is " + std::string(type_word(*id)) + ", expected an unsigned integer");
    r.id = id->get<std::uint64_t>();

    auto ok = j.find("ok");
    if (ok == j.end()) return std::unexpected(std::string("missing member `ok`"));
    if (!ok->is_boolean())
        return std::unexpected("member `ok` is " + std::string(type_word(*ok)) + ", expected a boolean");
    r.ok = ok->get<bool>();

    // Moving avoids copying a large payload. It empties only this member, so reading `error` from
    // the same object afterwards still works. Any JSON type is accepted for `data`.
    if (auto data = j.find("data"); data != j.end()) r.data = std::move(*data);

    if (auto err = j.find("error"); err != j.end() && !err->is_null()) {
        if (!err->is_string())
            return std::unexpected("member `error` is " + std::string(type_word(*err)) + ", expected a string");
        r.error = err->get<std::string>();
    }
    return r;
}

// "[json.exception.parse_error.101] parse error at ..." becomes "parse error at ...". Text without
// that prefix, such as another exception's message, is returned unchanged.
std::string json_error_text(const std::exception& e) {
    std::string_view what = e.what();
    if (what.starts_with("[json.exception.")) {
        if (auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return std::string(what);
}

// One pass over the bytes with a counter and no recursion, so the check itself uses constant stack
// at whatever depth. It does not validate: mismatched or unclosed brackets are left for the parser
// to report. For [{"a":"]"}] the depth peaks at 2, so limit 2 passes and limit 1 fails at the
// brace.
bool json_nesting_within(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            // The character after a backslash is skipped, so \" does not end the string, while in
            // \\" the second backslash is used up and the quote does end it.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            // Counts before comparing, so depth equal to the limit is still allowed. The depth > 0
            // test on closing brackets keeps a stray one from wrapping the unsigned counter.
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    return true;
}

}  // namespace orvane
