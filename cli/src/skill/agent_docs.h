#pragma once
// The setup text `orvane agent-docs` prints for AI coding agents.
#include <string_view>

namespace orvane {

// cli/resources/agent-docs.md, compiled in: 22 lines, each ending in a line feed.
extern const std::string_view kAgentSetupText;

}  // namespace orvane
