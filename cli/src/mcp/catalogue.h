#pragma once
// The MCP tool catalogue: the 42 tools, each declared once with its definition served by
// tools/list and the handler tools/call runs, and small lookups over it.
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "mcp/protocol_era.h"
#include "mcp/tool_args.h"

namespace orvane::mcp {

// Runs one tool call with its arguments object.
using ToolHandler = ToolOutcome (*)(const nlohmann::json& args);

// What the server needs to know about a tool without building its schema.
struct ToolInfo {
    std::string_view name;
    std::string_view title;
    bool read_only = false;
    ToolHandler handler = nullptr;
};

// The definitions in list order, each {"annotations", "description",
// "inputSchema", "name"}. Built afresh on every call.
nlohmann::json tool_definitions();
// The same as a client of `revision` sees them.
nlohmann::json tool_definitions(Revision revision);

// The definition of one tool, matched by exact name.
std::optional<nlohmann::json> tool_definition(std::string_view name);

// The "inputSchema" of one tool's definition, matched by exact name; nullptr when none.
const nlohmann::json* tool_input_schema(std::string_view name);

// The tool names in list order.
std::vector<std::string_view> tool_names();

// Name, title and read-only flag of one tool, matched by exact name.
std::optional<ToolInfo> find_tool(std::string_view name);

// True for the tools that only read; false for the others and for unknown names.
bool is_read_only_tool(std::string_view name);

}  // namespace orvane::mcp
