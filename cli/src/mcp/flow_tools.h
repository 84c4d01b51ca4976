#pragma once
// The flow tools: every one, the reading ones included, is one request to the running app,
// whose answer's data is the result unchanged.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "mcp/tool_args.h"

namespace orvane::mcp {

// max_loops as sent: a text of decimal digits (one leading "+" allowed, blanks around it
// trimmed) within the unsigned 32-bit range; nothing when absent, blank or not a string.
std::expected<std::optional<std::uint32_t>, std::string> parse_max_loops(const nlohmann::json& args);

ToolOutcome tool_list_flows(const nlohmann::json& args);
ToolOutcome tool_get_flow(const nlohmann::json& args);
ToolOutcome tool_create_flow(const nlohmann::json& args);
ToolOutcome tool_delete_flow(const nlohmann::json& args);
ToolOutcome tool_rename_flow(const nlohmann::json& args);
ToolOutcome tool_add_flow_step(const nlohmann::json& args);
ToolOutcome tool_remove_flow_step(const nlohmann::json& args);
ToolOutcome tool_connect_flow_steps(const nlohmann::json& args);
ToolOutcome tool_disconnect_flow_steps(const nlohmann::json& args);
ToolOutcome tool_set_flow_input(const nlohmann::json& args);
ToolOutcome tool_run_flow(const nlohmann::json& args);
ToolOutcome tool_get_flow_trace(const nlohmann::json& args);

}  // namespace orvane::mcp
