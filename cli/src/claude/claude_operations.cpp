/*
 * Checks and completes a launch request, then sends it through the given AppPort. Blank prompts
 * and goals are refused first, and folders are resolved in this process, whose current directory a
 * relative path refers to.
 */
#include "claude/claude_operations.h"

#include "answer_fields.h"
#include "local_paths.h"
#include "services/invoke_tool.h"

namespace orvane {

using nlohmann::json;

namespace {

// Widens the error type: send_to_app fails with an ActionError, while the callers return a
// ClaudeError that may also be a refusal.
ClaudeResult<json> sent_to_app(const RequestCommand& command, AppPort& app) {
    auto data = send_to_app(command, app);
    if (!data) return std::unexpected(data.error());
    return std::move(*data);
}

}  // namespace

ActionResult<json> open_claude_terminal(AppPort& app, const RunClaudeTerminalParams& request) {
    auto dir = path_from_here(request.dir);
    if (!dir) return std::unexpected(dir.error());
    RunClaudeTerminalParams sent = request;
    sent.dir = std::move(*dir);
    return send_to_app(RequestCommand::run_claude_terminal(sent), app);
}

ClaudeResult<json> ask_claude_in_browser(AppPort& app, const RunClaudeBrowserParams& request) {
    if (trim_whitespace(request.prompt).empty()) return std::unexpected(ClaudeRefusal::BlankPrompt);
    return sent_to_app(RequestCommand::run_claude_browser(request), app);
}

ClaudeResult<json> start_claude_goal(AppPort& app, const GoalRequest& request) {
    std::string joined;
    for (std::size_t i = 0; i < request.words.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += request.words[i];
    }
    std::string goal(trim_whitespace(joined));
    // Tested after the join, so an empty word followed by a single space, joined as two spaces,
    // counts as blank. It also comes before the folder check, whose error would otherwise win.
    if (goal.empty()) return std::unexpected(ClaudeRefusal::BlankGoal);
    auto dir = path_from_here(request.dir);
    if (!dir) return std::unexpected(dir.error());
    return sent_to_app(RequestCommand::run_claude_goal({std::move(goal), std::move(*dir), request.tab}), app);
}

}  // namespace orvane
