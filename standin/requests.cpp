/*
 * Turns one line of JSON into one line of response. The line is checked for depth, parsed and
 * searched for its id; then its tag is looked up in a table of handlers, and the chosen handler
 * gets the database path and a reader over the parameters. Handlers return either data or an error
 * text, and only the outermost function wraps that into a response. The same table supplies the
 * list of known tags, so lookup and error text cannot drift apart.
 */
#include "requests.h"

#include "claude_requests.h"
#include "flow_requests.h"
#include "params.h"
#include "routine_requests.h"
#include "snippet_requests.h"
#include "todo_tools.h"
#include "tool_requests.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace orvane::standin {

namespace {

constexpr std::uint32_t kProtocolVersion = 1;
// The JSON library copies and writes values recursively; a limit keeps a hostile line from
// running the stack out. Real requests nest a handful of levels.
constexpr int kMaxDepth = 128;

// The deepest nesting of arrays and objects in `text`, brackets inside strings not counted.
int nesting_depth(std::string_view text) {
    // Runs on the raw text before parsing, so the brackets need not balance. For {"a":["[["]} the
    // result is 2: the brace and the outer bracket count, the two inside the string do not.
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Both members are checked for presence and type before the version is compared, so a malformed
// handshake is reported as such even when its version is also unsupported.
Answer handshake(const std::filesystem::path&, const Params& params) {
    auto version = params.u32("protocol_version");
    if (!version) return std::unexpected(version.error());
    auto cli = params.text("cli_version");
    if (!cli) return std::unexpected(cli.error());
    if (*version != kProtocolVersion)
        return std::unexpected(fmt::format("unsupported protocol version {} (this app speaks version {})", *version,
                                           kProtocolVersion));
    return Json{{"protocol_version", kProtocolVersion}, {"app", "orvane-standin"}};
}

// One row of the dispatch table. Handlers share this signature so that dispatch can call them
// without knowing which one it has.
struct Command {
    std::string_view tag;
    Answer (*run)(const std::filesystem::path& db_file, const Params& params);
};

// The order here is the order in which the unknown variant text and known_commands list the tags.
// list_tools takes no database path, so a captureless lambda adapts it to the common signature.
constexpr Command kCommands[] = {
    {"handshake", handshake},
    {"create_routine", create_routine},
    {"update_routine", update_routine},
    {"delete_routine", delete_routine},
    {"set_enabled", set_enabled},
    {"run_routine", run_routine},
    {"run_todo", run_todo},
    {"list_tools", [](const std::filesystem::path&, const Params& p) { return list_tools(p); }},
    {"invoke_tool", invoke_tool},
    {"run_claude_terminal", run_claude_terminal},
    {"run_claude_browser", run_claude_browser},
    {"run_claude_goal", run_claude_goal},
    {"flows_list", flows_list},
    {"flows_show", flows_show},
    {"flows_create", flows_create},
    {"flows_delete", flows_delete},
    {"flows_rename", flows_rename},
    {"flows_add_step", flows_add_step},
    {"flows_remove_step", flows_remove_step},
    {"flows_connect", flows_connect},
    {"flows_disconnect", flows_disconnect},
    {"flows_set_input", flows_set_input},
    {"flows_run", flows_run},
    {"flows_trace", flows_trace},
    {"snippets_list", snippets_list},
    {"snippets_show", snippets_show},
    {"snippets_add", snippets_add},
    {"snippets_edit", snippets_edit},
    {"snippets_delete", snippets_delete},
    {"snippets_set_enabled", snippets_set_enabled},
    {"snippets_set_master_enabled", snippets_set_master_enabled},
};

// Built at compile time from the table, so a new command needs no second entry. The array has
// static storage, which keeps the span handed out by known_commands valid.
constexpr auto kTags = [] {
    std::array<std::string_view, std::size(kCommands)> tags{};
    for (std::size_t i = 0; i < tags.size(); ++i) tags[i] = kCommands[i].tag;
    return tags;
}();

// An indent of -1 writes no line breaks, and those inside strings are escaped, so the response
// stays on one line. Invalid UTF-8 is replaced rather than thrown on.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Doubled braces are literal ones for fmt. Id 7 with an empty object gives
// {"id":7,"ok":true,"data":{}}.
std::string ok_line(std::uint64_t id, const Json& data) {
    return fmt::format("{{\"id\":{},\"ok\":true,\"data\":{}}}", id, dump(data));
}

// The text goes through the JSON writer so that quotes and line breaks in it come out escaped.
std::string error_line(std::uint64_t id, std::string_view error) {
    return fmt::format("{{\"id\":{},\"ok\":false,\"error\":{}}}", id, dump(Json(std::string(error))));
}

// Runs the request once its id is known; any refusal is answered under that id.
Answer dispatch(const Json& request, const std::filesystem::path& db_file) {
    auto cmd = request.find("cmd");
    if (cmd == request.end()) return std::unexpected("missing field `cmd`");
    if (!cmd->is_string()) return std::unexpected(invalid_type(*cmd, "a string", "cmd"));
    const std::string tag = cmd->get<std::string>();

    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (c.tag == tag) command = &c;
    if (!command) return std::unexpected(unknown_variant(tag, kTags));

    // Commands without parameters are sent with {}; a missing member reads the same.
    static const Json kEmpty = Json::object();
    auto found = request.find("params");
    // Both branches are const lvalues, so the reference binds without a copy. Params keeps that
    // reference during the call, which is why the empty object is static.
    const Json& params = found == request.end() || found->is_null() ? kEmpty : *found;
    if (!params.is_object()) return std::unexpected(invalid_type(params, "a map", "params"));
    return command->run(db_file, Params(params));
}

}  // namespace

std::span<const std::string_view> known_commands() { return kTags; }

std::string respond(std::string_view line, const std::filesystem::path& db_file) {
    // Must come before parsing. 128 levels still pass, 129 are refused.
    if (nesting_depth(line) > kMaxDepth)
        return error_line(0, fmt::format("invalid request: nested deeper than {} levels", kMaxDepth));
    Json request;
    try {
        request = Json::parse(line);
    } catch (const Json::exception& e) {
        return error_line(0, fmt::format("invalid request: {}", e.what()));
    }
    if (!request.is_object()) return error_line(0, invalid_type(request, "a request object", ""));
    auto id = request.find("id");
    if (id == request.end()) return error_line(0, "missing field `id`");
    // Until the id has been read, errors go out under id 0. Negative, fractional and string ids
    // are refused, as is an integer above the 64-bit range, which the parser stores as floating
    // point.
    if (!id->is_number_unsigned()) return error_line(0, invalid_type(*id, "u64", "id"));
    const std::uint64_t number = id->get<std::uint64_t>();

    // The lambda is called at once, so the try and the catch can both supply the value of answer.
    Answer answer = [&]() -> Answer {
        // A library failure inside one request must not take the app down with it.
        try {
            return dispatch(request, db_file);
        } catch (const std::exception& e) {
            return std::unexpected(fmt::format("internal error: {}", e.what()));
        }
    }();
    return answer ? ok_line(number, *answer) : error_line(number, answer.error());
}

}  // namespace orvane::standin
