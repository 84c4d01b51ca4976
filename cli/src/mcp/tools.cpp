#include "mcp/tools.h"

#include <utility>

#include <fmt/format.h>

#include "answer_fields.h"
#include "json_text.h"
#include "mcp/argument_check.h"
#include "mcp/catalogue.h"
#include "mcp/server.h"
#include "output.h"
#include "services/invoke_tool.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

json text_result(std::string text, bool is_error) {
    json content = json::object();
    content["text"] = std::move(text);
    content["type"] = "text";
    json result = json::object();
    result["content"] = json::array({std::move(content)});
    result["isError"] = is_error;
    return result;
}

template <class Outcome>
json outcome_result(Outcome&& outcome, Revision revision) {
    if (!outcome) return text_result(outcome.error(), true);
    std::string text;
    try {
        // Room for a typical answer at once: growing by doubling copies it several times over.
        text.reserve(kAnswerReserve);
        append_json(text, *outcome, 2);
    } catch (const std::exception& e) {
        return text_result(fmt::format("failed to encode the result: {}", json_error_text(e)), true);
    }
    json result = text_result(std::move(text), false);
    if (has_structured_content(revision) && (outcome->is_object() || !structured_content_must_be_object(revision)))
        result["structuredContent"] = std::forward<Outcome>(outcome).value();
    return result;
}

}  // namespace

json sorted_form(nlohmann::ordered_json&& form) {
    switch (form.type()) {
        case json::value_t::object: {
            json out = json::object();
            // The first of two equal keys wins, as in the library's conversion.
            for (auto& [key, value] : form.items()) out.emplace(key, sorted_form(std::move(value)));
            return out;
        }
        case json::value_t::array: {
            json out = json::array();
            out.get_ref<json::array_t&>().reserve(form.size());
            for (auto& value : form) out.push_back(sorted_form(std::move(value)));
            return out;
        }
        case json::value_t::string:
            return json(std::move(form.get_ref<std::string&>()));
        default:
            return json(form);  // a number keeps its kind, a null, a boolean
    }
}

ToolHandler find_handler(std::string_view name) {
    auto tool = find_tool(name);
    return tool ? tool->handler : nullptr;
}

json tool_result(const ToolOutcome& outcome) { return tool_result(outcome, RequestEra{}); }

json tool_result(const ToolOutcome& outcome, const RequestEra& era) {
    json result = outcome_result(outcome, era.revision);
    return era.modern ? modern_result(std::move(result)) : result;
}

json tool_result(ToolOutcome&& outcome, const RequestEra& era) {
    json result = outcome_result(std::move(outcome), era.revision);
    return era.modern ? modern_result(std::move(result)) : result;
}

json handle_tools_call(const json& id, const json* params) { return handle_tools_call(id, params, RequestEra{}); }

json handle_tools_call(const json& id, const json* params, const RequestEra& era) {
    if (!params) return rpc_error(id, kInvalidParams, "tools/call requires params");
    const json* name = find_field(*params, "name");
    if (!name || !name->is_string()) return rpc_error(id, kInvalidParams, "tools/call params require a tool name");
    const std::string& tool = name->get_ref<const std::string&>();
    ToolHandler handler = find_handler(tool);
    if (!handler) return rpc_error(id, kInvalidParams, fmt::format("unknown tool: {}", tool));

    static const json kNoArguments = json::object();
    const json* args = object_field(*params, "arguments");
    const json& given = args ? *args : kNoArguments;
    ToolOutcome outcome;
    try {
        // Arguments that break the tool's schema are the agent's to correct: a tool error.
        if (auto fault = argument_fault(*tool_input_schema(tool), given))
            outcome = std::unexpected(std::move(*fault));
        else outcome = handler(given);
    } catch (const std::exception& e) {
        // Handlers return their failures; a library fault still must not end the server.
        outcome = std::unexpected(fmt::format("internal error: {}", e.what()));
    }
    return rpc_result(id, tool_result(std::move(outcome), era));
}

std::string friendly(const ActionError& error) { return error.message(); }
std::string friendly(const LookupError& error) { return error.message(); }
std::string friendly(const ClientError& error) { return error.message(); }

}  // namespace orvane::mcp
