#include "mcp/tools.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "answer_fields.h"
#include "mcp/decide_tool.h"
#include "mcp/flow_tools.h"
#include "mcp/knowledge_tools.h"
#include "mcp/routine_tools.h"
#include "mcp/server.h"
#include "mcp/snippet_tools.h"
#include "mcp/todo_change_tools.h"
#include "mcp/todo_tools.h"
#include "output.h"
#include "services/invoke_tool.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

struct Entry {
    std::string_view name;
    ToolHandler handler;
};

// The tools whose handlers exist, by the catalogue's names. A catalogue name missing here is
// answered as an unknown tool.
constexpr std::array kDispatch{
    Entry{"list_routines", tool_list_routines},
    Entry{"get_routine", tool_get_routine},
    Entry{"get_outputs", tool_get_outputs},
    Entry{"search_memory", tool_search_memory},
    Entry{"list_meetings", tool_list_meetings},
    Entry{"get_meeting", tool_get_meeting},
    Entry{"search_library", tool_search_library},
    Entry{"get_library_item", tool_get_library_item},
    Entry{"list_todos", tool_list_todos},
    Entry{"get_todo_prompt", tool_get_todo_prompt},
    Entry{"add_todo", tool_add_todo},
    Entry{"complete_todo", tool_complete_todo},
    Entry{"reopen_todo", tool_reopen_todo},
    Entry{"update_todo", tool_update_todo},
    Entry{"delete_todo", tool_delete_todo},
    Entry{"set_todo_prompt", tool_set_todo_prompt},
    Entry{"generate_todo_prompt", tool_generate_todo_prompt},
    Entry{"run_todo", tool_run_todo},
    Entry{"create_routine", tool_create_routine},
    Entry{"update_routine", tool_update_routine},
    Entry{"delete_routine", tool_delete_routine},
    Entry{"run_routine", tool_run_routine},
    Entry{"decide", tool_decide},
    Entry{"list_flows", tool_list_flows},
    Entry{"get_flow", tool_get_flow},
    Entry{"create_flow", tool_create_flow},
    Entry{"delete_flow", tool_delete_flow},
    Entry{"rename_flow", tool_rename_flow},
    Entry{"add_flow_step", tool_add_flow_step},
    Entry{"remove_flow_step", tool_remove_flow_step},
    Entry{"connect_flow_steps", tool_connect_flow_steps},
    Entry{"disconnect_flow_steps", tool_disconnect_flow_steps},
    Entry{"set_flow_input", tool_set_flow_input},
    Entry{"run_flow", tool_run_flow},
    Entry{"get_flow_trace", tool_get_flow_trace},
    Entry{"snippets_list", tool_snippets_list},
    Entry{"snippets_show", tool_snippets_show},
    Entry{"snippets_add", tool_snippets_add},
    Entry{"snippets_edit", tool_snippets_edit},
    Entry{"snippets_delete", tool_snippets_delete},
    Entry{"snippets_set_enabled", tool_snippets_set_enabled},
    Entry{"snippets_set_master_enabled", tool_snippets_set_master_enabled},
};

json text_result(std::string text, bool is_error) {
    json content = json::object();
    content["text"] = std::move(text);
    content["type"] = "text";
    json result = json::object();
    result["content"] = json::array({std::move(content)});
    result["isError"] = is_error;
    return result;
}

}  // namespace

ToolHandler find_handler(std::string_view name) {
    for (const auto& e : kDispatch)
        if (e.name == name) return e.handler;
    return nullptr;
}

json tool_result(const ToolOutcome& outcome) {
    if (!outcome) return text_result(outcome.error(), true);
    std::string text;
    try {
        text = dump_pretty(*outcome);
    } catch (const std::exception& e) {
        return text_result(fmt::format("failed to encode the result: {}", json_error_text(e)), true);
    }
    return text_result(std::move(text), false);
}

json handle_tools_call(const json& id, const json* params) {
    if (!params) return rpc_error(id, kInvalidParams, "tools/call requires params");
    const json* name = find_field(*params, "name");
    if (!name || !name->is_string()) return rpc_error(id, kInvalidParams, "tools/call params require a tool name");
    const std::string& tool = name->get_ref<const std::string&>();
    ToolHandler handler = find_handler(tool);
    if (!handler) return rpc_error(id, kInvalidParams, fmt::format("unknown tool: {}", tool));

    static const json kNoArguments = json::object();
    const json* args = object_field(*params, "arguments");
    ToolOutcome outcome;
    try {
        outcome = handler(args ? *args : kNoArguments);
    } catch (const std::exception& e) {
        // Handlers return their failures; a library fault still must not end the server.
        outcome = std::unexpected(fmt::format("internal error: {}", e.what()));
    }
    return rpc_result(id, tool_result(outcome));
}

std::string friendly(const ActionError& error) { return error.message(); }
std::string friendly(const OpsError& error) { return error.message(); }
std::string friendly(const ClientError& error) { return error.message(); }

ToolOutcome send_to_app(const RequestCommand& command) {
    auto data = orvane::send_to_app(command);
    if (!data) return std::unexpected(friendly(data.error()));
    return std::move(*data);
}

}  // namespace orvane::mcp
