#pragma once
// What the claude commands print: the session listing and the one-line confirmations of the
// launches. Pure functions of what they are given, so tests need neither processes nor an app.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "claude_sessions.h"

namespace orvane {

// "{}d {}h" from a day up, "{}h {}m" from an hour up, else "{}m".
std::string session_age_text(std::int64_t seconds);
// The first non-blank line of a message, trimmed, cut to 99 characters and "…" when it is
// longer than 100.
std::string message_preview(std::string_view text);
// One line per session (pid, age, processor use, folder), then its last message and the
// shared-folder note; or the sentence saying none are running.
std::string sessions_text(const std::vector<ClaudeSession>& sessions);

// "Sent to {app}.\n", "terminal" standing in for a missing app (claude terminal, goal).
std::string terminal_sent_line(const nlohmann::json& answer);
// The browser's confirmation: verified or not, with the screenshot to check when it is not.
std::string browser_sent_line(const nlohmann::json& answer);

}  // namespace orvane
