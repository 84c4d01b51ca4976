/*
 * Runs tools/call requests: the tool is found by name, its arguments are checked against its
 * schema, and its handler is called. The outcome is then written in one of two ways, as a JSON
 * value through handle_tools_call or straight into the answer's text through tools_call_line. Both
 * build the same result members separately, so a change to the result's shape has to be made on
 * both paths. A request that names no known tool gets a JSON-RPC error; what fails after that is a
 * normal result with isError true, which the agent can read.
 */
#include "mcp/tools.h"

#include <utility>

#include <fmt/format.h>

#include "answer_fields.h"
#include "json_text.h"
#include "mcp/argument_check.h"
#include "mcp/catalogue.h"
#include "mcp/result_text.h"
#include "mcp/server.h"
#include "output.h"
#include "services/invoke_tool.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

// Where the revision wants an object, a list of records is sent as text only; success_result
// applies the same rule to a plain JSON value.
bool carries_structured_content(const ToolValue& value, Revision revision) {
    return has_structured_content(revision) && (value.is_object() || !structured_content_must_be_object(revision));
}

json text_result(std::string text, bool is_error) {
    json content = json::object();
    content["text"] = std::move(text);
    content["type"] = "text";
    json result = json::object();
    result["content"] = json::array({std::move(content)});
    result["isError"] = is_error;
    return result;
}

// The result of a success whose value, as JSON, is `value`.
json success_result(json value, Revision revision) {
    std::string text;
    try {
        // Room for a typical answer at once: growing by doubling copies it several times over.
        text.reserve(kAnswerReserve);
        append_json(text, value, 2);
    } catch (const std::exception& e) {
        return text_result(fmt::format("failed to encode the result: {}", json_error_text(e)), true);
    }
    const bool structured =
        has_structured_content(revision) && (value.is_object() || !structured_content_must_be_object(revision));
    json result = text_result(std::move(text), false);
    // The value is moved only now, after the text was written from it and its type was tested.
    if (structured) result["structuredContent"] = std::move(value);
    return result;
}

// The text of the serverInfo _meta every modern result opens with, written once.
const std::string& modern_meta_text() {
    // Kept without surrounding braces, so it can be placed as the first member of a result object.
    static const std::string text = [] {
        std::string t = "\"_meta\":";
        append_json(t, modern_result_meta(), -1);
        return t;
    }();
    return text;
}

// Writes the members by hand in byte order, "_meta" first and "structuredContent" last, to match
// the key order of the JSON path. It can throw halfway and leave partial text in the output, so it
// is called through append_tool_result, which cuts that off.
void append_text_result(std::string& out, const ToolOutcome& outcome, const RequestEra& era) {
    out += '{';
    if (era.modern) {
        out += modern_meta_text();
        out += ',';
    }
    out += "\"content\":[{\"text\":";
    if (outcome) {
        out += '"';
        // The quotes around it are written here, so this form has to give text already escaped for
        // a JSON string.
        outcome->append_text(out, ResultForm::pretty_in_string);
        out += '"';
    } else {
        append_json_string(out, outcome.error());
    }
    out += outcome ? ",\"type\":\"text\"}],\"isError\":false" : ",\"type\":\"text\"}],\"isError\":true";
    if (era.modern) out += ",\"resultType\":\"complete\"";
    if (outcome && carries_structured_content(*outcome, era.revision)) {
        out += ",\"structuredContent\":";
        // The same value is written a second time, now as JSON itself rather than inside a string.
        outcome->append_text(out, ResultForm::compact);
    }
    out += '}';
}

// The tool's outcome for a call with these params, or the error envelope when no tool runs.
std::expected<ToolOutcome, json> run_tools_call(const json& id, const json* params) {
    if (!params) return std::unexpected(rpc_error(id, kInvalidParams, "tools/call requires params"));
    const json* name = find_field(*params, "name");
    if (!name || !name->is_string())
        return std::unexpected(rpc_error(id, kInvalidParams, "tools/call params require a tool name"));
    const std::string& tool = name->get_ref<const std::string&>();
    ToolHandler handler = find_handler(tool);
    if (!handler) return std::unexpected(rpc_error(id, kInvalidParams, fmt::format("unknown tool: {}", tool)));

    // Stands in when the call has no arguments object, so the schema check still runs and can
    // report a missing required argument. It is static, so the reference below stays valid.
    static const json kNoArguments = json::object();
    const json* args = object_field(*params, "arguments");
    const json& given = args ? *args : kNoArguments;
    // The schema check is inside the try too, so a throw from it also ends as a tool error.
    try {
        // Arguments that break the tool's schema are the agent's to correct: a tool error.
        if (auto fault = argument_fault(*tool_input_schema(tool), given))
            return ToolOutcome(std::unexpected(std::move(*fault)));
        return handler(given);
    } catch (const std::exception& e) {
        // Handlers return their failures; a library fault still must not end the server.
        return ToolOutcome(std::unexpected(fmt::format("internal error: {}", e.what())));
    }
}

}  // namespace

ToolHandler find_handler(std::string_view name) {
    auto tool = find_tool(name);
    return tool ? tool->handler : nullptr;
}

json tool_result(const ToolOutcome& outcome) { return tool_result(outcome, RequestEra{}); }

json tool_result(const ToolOutcome& outcome, const RequestEra& era) {
    json result = outcome ? success_result(outcome->to_json(), era.revision) : text_result(outcome.error(), true);
    return era.modern ? modern_result(std::move(result)) : result;
}

// For an outcome the caller is done with: the JSON value is moved out, where the overload above
// copies it.
json tool_result(ToolOutcome&& outcome, const RequestEra& era) {
    json result =
        outcome ? success_result(std::move(*outcome).to_json(), era.revision) : text_result(outcome.error(), true);
    return era.modern ? modern_result(std::move(result)) : result;
}

void append_tool_result(std::string& out, const ToolOutcome& outcome, const RequestEra& era) {
    // Marks where this result begins, so a failure removes only its own partial text and keeps the
    // envelope opening that tools_call_line has already written.
    const std::size_t start = out.size();
    try {
        append_text_result(out, outcome, era);
    } catch (const std::exception& e) {
        out.resize(start);
        // The second attempt carries a message in place of the value, so the encoding that failed
        // is not repeated.
        append_text_result(out, std::unexpected(fmt::format("failed to encode the result: {}", json_error_text(e))),
                           era);
    }
}

json handle_tools_call(const json& id, const json* params) { return handle_tools_call(id, params, RequestEra{}); }

json handle_tools_call(const json& id, const json* params, const RequestEra& era) {
    auto outcome = run_tools_call(id, params);
    // The error is already a full envelope with the request's id, so it is returned without
    // rpc_result.
    if (!outcome) return std::move(outcome.error());
    return rpc_result(id, tool_result(*outcome, era));
}

std::expected<std::string, json> tools_call_line(const json& id, const std::optional<std::string>& id_text,
                                                 const json* params, const RequestEra& era) {
    auto outcome = run_tools_call(id, params);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    std::string line;
    // Room for a typical answer at once: growing by doubling copies it several times over.
    line.reserve(kAnswerReserve);
    // {"id":…,"jsonrpc":"2.0","result":…}, keys in byte order as the envelope's dump has them.
    line += "{\"id\":";
    // The id's text is copied in unchanged, so it must already be valid JSON: a string id has to
    // come with its quotes.
    if (id_text) line += *id_text;
    else append_json(line, id, -1);
    line += ",\"jsonrpc\":\"2.0\",\"result\":";
    append_tool_result(line, *outcome, era);
    line += '}';
    return line;
}

// One overload for each error type lets generic callers such as answered get the text without
// knowing which error they hold.
std::string friendly(const ActionError& error) { return error.message(); }
std::string friendly(const LookupError& error) { return error.message(); }
std::string friendly(const ClientError& error) { return error.message(); }

}  // namespace orvane::mcp
