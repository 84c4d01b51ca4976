#pragma once
// The routine tools: reads from the app's database, changes sent to the running app.
#include <nlohmann/json.hpp>

#include "mcp/tool_args.h"

namespace orvane::mcp {

ToolOutcome tool_list_routines(const nlohmann::json& args);
ToolOutcome tool_get_routine(const nlohmann::json& args);
ToolOutcome tool_get_outputs(const nlohmann::json& args);
ToolOutcome tool_create_routine(const nlohmann::json& args);
ToolOutcome tool_update_routine(const nlohmann::json& args);
ToolOutcome tool_delete_routine(const nlohmann::json& args);
ToolOutcome tool_run_routine(const nlohmann::json& args);

}  // namespace orvane::mcp
