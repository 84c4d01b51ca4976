#pragma once
// Starting Claude Code through the running app: typed values in, the rules checked once, the one
// request, the app's answer (which application it reached) out. The command words the refusals
// and prints; listing the sessions already running is core's `list_sessions`, which needs no app.
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_port.h"
#include "errors.h"
#include "protocol.h"

namespace orvane {

// A rule broken before anything is sent; the command words it.
enum class ClaudeRefusal {
    BlankPrompt,  // a browser prompt with nothing but white space
    BlankGoal,    // a goal whose words leave nothing once joined and trimmed
};
using ClaudeError = std::variant<ClaudeRefusal, ActionError>;
template <class T>
using ClaudeResult = std::expected<T, ClaudeError>;

// The prompt is sent as typed and a relative folder made absolute against the current one;
// either may be left for the app's settings.
ActionResult<nlohmann::json> open_claude_terminal(AppPort& app, const RunClaudeTerminalParams& request);
// The prompt is sent as typed (leading blanks may matter to whatever reads it) unless blank.
ClaudeResult<nlohmann::json> ask_claude_in_browser(AppPort& app, const RunClaudeBrowserParams& request);

struct GoalRequest {
    std::vector<std::string> words;  // joined with single spaces, then trimmed
    std::optional<std::string> dir;
    bool tab = false;
};
ClaudeResult<nlohmann::json> start_claude_goal(AppPort& app, const GoalRequest& request);

}  // namespace orvane
