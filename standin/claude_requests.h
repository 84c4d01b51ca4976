#pragma once
// The Claude Code launches. The stand-in drives no application: it answers with the names of
// the ones the app would have driven, the way the app does.
#include "params.h"

#include <filesystem>

namespace orvane::standin {

// {"app": "Terminal", ...}: opened in a window, or a tab with `tab`.
Answer run_claude_terminal(const std::filesystem::path& db_file, const Params& params);
// Verified and read back, unless the prompt contains "unverified": then submitted without
// read-back, with a screenshot to check.
Answer run_claude_browser(const std::filesystem::path& db_file, const Params& params);
// The terminal for the session and the browser it works with.
Answer run_claude_goal(const std::filesystem::path& db_file, const Params& params);

}  // namespace orvane::standin
