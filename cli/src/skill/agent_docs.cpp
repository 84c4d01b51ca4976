/*
 * Registers the agent-docs command, whose handler takes no options and writes the compiled-in
 * setup text to the output.
 */
#include "agent_docs.h"

#include "cli.h"
#include "commands.h"
#include "output.h"

namespace orvane {

void add_agent_docs_command(Cli& cli) {
    cli.add_command("agent-docs", "Print setup instructions and a CLAUDE.md snippet for AI coding agents", [] {
        out(kAgentSetupText);
        // The setup text already ends in a line feed, so this one adds an empty line after it.
        out("\n");
        return 0;
    });
}

}  // namespace orvane
