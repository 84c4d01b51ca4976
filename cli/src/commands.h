#pragma once
// Each group of commands adds itself to the tree; the tree's order is the help listing's.
#include "cli.h"

namespace orvane {

// list, show, outputs, create, edit, delete, enable, disable, run
void add_routine_commands(Cli& cli);
// create, edit, delete, enable, disable, run: changes sent to the app.
void add_routine_change_commands(Cli& cli);
// memory search
void add_memory_commands(Cli& cli);
// meetings list, meetings show
void add_meetings_commands(Cli& cli);
// library list, library show, library search
void add_library_commands(Cli& cli);
// todos (the open ones), todos list, today, overdue, show, prompt
void add_todo_commands(Cli& cli);
// connectors: the connected services from the database.
void add_connectors_command(Cli& cli);
// workspace, workspace path
void add_workspace_commands(Cli& cli);
// mcp: the stdio MCP server.
void add_mcp_command(Cli& cli);
// agent-docs: the setup text for AI coding agents.
void add_agent_docs_command(Cli& cli);
// skill: print or install the skill document.
void add_skill_command(Cli& cli);
// The parser's standard `help [command...]`.
void add_help_command(Cli& cli);

}  // namespace orvane
