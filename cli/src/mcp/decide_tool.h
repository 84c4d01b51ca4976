#pragma once
// The decide tool: an agent's typed questions, passed to the app's decide tool as given.
#include <nlohmann/json.hpp>

#include "mcp/tool_args.h"

namespace orvane::mcp {

ToolOutcome tool_decide(const nlohmann::json& args);

}  // namespace orvane::mcp
