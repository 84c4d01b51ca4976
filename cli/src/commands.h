#pragma once
// Each group of commands adds itself to the tree; the tree's order is the help listing's.
#include "cli.h"

namespace orvane {

// list, show, outputs: read from the database.
void add_routine_commands(Cli& cli);
// create, edit, delete, enable, disable, run: changes sent to the app.
void add_routine_change_commands(Cli& cli);
// notify: a push notification to the user's iPhone.
void add_notify_command(Cli& cli);
// flows list, show, create, delete, rename, add-step, remove-step, connect, disconnect, set-input, run, trace
void add_flows_commands(Cli& cli);
// snippets list, show, add, edit, delete, enable, disable, on, off, status
void add_snippets_commands(Cli& cli);
// memory search
void add_memory_commands(Cli& cli);
// meetings list, meetings show
void add_meetings_commands(Cli& cli);
// library list, library show, library search
void add_library_commands(Cli& cli);
// todos (the open ones), todos list, today, overdue, show, add, done, reopen, edit, prompt, run, delete
void add_todo_commands(Cli& cli);
// tools list, tools call: the app's tools by name.
void add_tools_commands(Cli& cli);
// connectors: the connected services from the database.
void add_connectors_command(Cli& cli);
// workspace, workspace path
void add_workspace_commands(Cli& cli);
// email search|send|attachment, calendar today|week, slack read: the connected services.
void add_service_commands(Cli& cli);
// claude sessions, claude terminal, claude browser
void add_claude_commands(Cli& cli);
// goal: a Claude Code session that works until the goal is done.
void add_goal_command(Cli& cli);
// mcp: the stdio MCP server.
void add_mcp_command(Cli& cli);
// decide: typed questions about a text, answered by the app's decide tool.
void add_decide_command(Cli& cli);
// agent-docs: the setup text for AI coding agents.
void add_agent_docs_command(Cli& cli);
// skill: print or install the skill document.
void add_skill_command(Cli& cli);
// The parser's standard `help [command...]`.
void add_help_command(Cli& cli);

}  // namespace orvane
