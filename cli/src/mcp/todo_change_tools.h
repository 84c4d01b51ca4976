#pragma once
// The to-do tools that change something: each change is a "manage_todos" call of the app,
// built and sent the same way as the `orvane todos` commands do it; run_todo is a request of
// its own.
#include <nlohmann/json.hpp>

#include "mcp/tool_args.h"

namespace orvane::mcp {

ToolOutcome tool_add_todo(const nlohmann::json& args);
// complete_todo (done true) and reopen_todo (done false).
ToolOutcome set_todo_done(const nlohmann::json& args, bool done);
ToolOutcome tool_complete_todo(const nlohmann::json& args);
ToolOutcome tool_reopen_todo(const nlohmann::json& args);
ToolOutcome tool_update_todo(const nlohmann::json& args);
ToolOutcome tool_delete_todo(const nlohmann::json& args);
ToolOutcome tool_set_todo_prompt(const nlohmann::json& args);
ToolOutcome tool_generate_todo_prompt(const nlohmann::json& args);
ToolOutcome tool_run_todo(const nlohmann::json& args);

}  // namespace orvane::mcp
