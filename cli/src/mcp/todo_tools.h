#pragma once
// The to-do tools that only read: the list and a to-do's attached prompt.
#include <nlohmann/json.hpp>

#include "mcp/tool_args.h"

namespace orvane::mcp {

ToolOutcome tool_list_todos(const nlohmann::json& args);
ToolOutcome tool_get_todo_prompt(const nlohmann::json& args);

}  // namespace orvane::mcp
