#pragma once
// The snippet tools: each sends one request to the running app and returns its data as is.
#include <nlohmann/json.hpp>

#include "mcp/tool_args.h"

namespace orvane::mcp {

ToolOutcome tool_snippets_list(const nlohmann::json& args);
ToolOutcome tool_snippets_show(const nlohmann::json& args);
ToolOutcome tool_snippets_add(const nlohmann::json& args);
ToolOutcome tool_snippets_edit(const nlohmann::json& args);
ToolOutcome tool_snippets_delete(const nlohmann::json& args);
ToolOutcome tool_snippets_set_enabled(const nlohmann::json& args);
ToolOutcome tool_snippets_set_master_enabled(const nlohmann::json& args);

}  // namespace orvane::mcp
