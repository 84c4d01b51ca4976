// `orvane mcp`: no options; the server's own exit status is the command's.
#include "commands.h"
#include "mcp/server.h"

namespace orvane {

void add_mcp_command(Cli& cli) {
    cli.add_command("mcp", "Start the stdio MCP server for AI agents (Claude Code, Claude Desktop)",
                    [] { return mcp::serve(); });
}

}  // namespace orvane
