#pragma once
// The knowledge tools: shared memory, meetings and the Library, read from the app's database.
#include <nlohmann/json.hpp>

#include "mcp/tool_args.h"

namespace orvane::mcp {

ToolOutcome tool_search_memory(const nlohmann::json& args);
ToolOutcome tool_list_meetings(const nlohmann::json& args);
ToolOutcome tool_get_meeting(const nlohmann::json& args);
ToolOutcome tool_search_library(const nlohmann::json& args);
ToolOutcome tool_get_library_item(const nlohmann::json& args);

}  // namespace orvane::mcp
