#include "agent_docs.h"

#include "cli.h"
#include "commands.h"
#include "output.h"

namespace orvane {

const std::string_view kAgentSetupText =
    "# Orvane CLI — agent setup\n"
    "\n"
    "The full, versioned reference for AI agents ships inside the binary as a\n"
    "skill. Install it once (Claude Code reads skills from ~/.claude/skills):\n"
    "\n"
    "    orvane skill --install ~/.claude/skills\n"
    "\n"
    "Or print it to stdout:\n"
    "\n"
    "    orvane skill\n"
    "\n"
    "If your agent uses a CLAUDE.md instead of skills, paste this snippet:\n"
    "\n"
    "---\n"
    "\n"
    "## Orvane CLI\n"
    "\n"
    "The `orvane` CLI is the gateway to the user's Orvane macOS app: scheduled\n"
    "AI routines, run outputs, shared memory, recorded meetings, and connected\n"
    "services (Gmail, Google Calendar, Slack, custom MCP servers). Run\n"
    "`orvane skill` for the full command reference, or `orvane tools list` to\n"
    "discover every available tool with schemas.\n";

void add_agent_docs_command(Cli& cli) {
    cli.add_command("agent-docs", "Print setup instructions and a CLAUDE.md snippet for AI coding agents", [] {
        out(kAgentSetupText);
        out("\n");
        return 0;
    });
}

}  // namespace orvane
