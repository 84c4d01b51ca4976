#pragma once
// claude sessions, claude terminal, claude browser and goal. Sessions are found on this
// machine; the launches are requests to the running app, which drives the other applications.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "claude_sessions.h"
#include "errors.h"

namespace orvane {

std::expected<void, SessionsError> cmd_claude_sessions(bool json);
ActionResult<void> cmd_claude_terminal(const std::optional<std::string>& dir, const std::optional<std::string>& prompt,
                                       bool tab);
ActionResult<void> cmd_claude_browser(const std::string& prompt, const std::optional<std::string>& url,
                                      bool open_panel);
// The words are joined with single spaces; nothing is sent when that leaves no goal.
ActionResult<void> cmd_goal(const std::vector<std::string>& words, const std::optional<std::string>& dir, bool tab);

}  // namespace orvane
