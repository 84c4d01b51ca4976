// claude sessions|terminal|browser and goal.
#include "claude/claude_commands.h"

#include <memory>

#include "claude/claude_operations.h"
#include "claude/claude_printers.h"
#include "commands.h"
#include "completion/offered_values.h"
#include "output.h"

namespace orvane {

// Takes no part in the app exchange the three launches below share, hence SessionsError here and
// not ActionError.
std::expected<void, SessionsError> cmd_claude_sessions(bool json) {
    auto sessions = list_sessions();
    if (!sessions) return std::unexpected(sessions.error());
    if (json) print_json_list(*sessions);
    else out(sessions_text(*sessions));
    return {};
}

namespace {

// The command's words for a refusal; the app's own failures pass as they are.
ActionError claude_error_text(const ClaudeError& error) {
    if (const auto* e = std::get_if<ActionError>(&error)) return *e;
    // With ActionError ruled out above, the variant holds a refusal and this get finds it.
    switch (std::get<ClaudeRefusal>(error)) {
        case ClaudeRefusal::BlankPrompt: return ActionError::message("There is nothing to send.");
        case ClaudeRefusal::BlankGoal: return ActionError::message("There is no goal to work on.");
    }
    // Both named refusals return above; this covers the path where the switch matches nothing, so
    // the function still returns a value.
    return ActionError::message("There is nothing to send.");
}

}  // namespace

ActionResult<void> cmd_claude_terminal(const std::optional<std::string>& dir, const std::optional<std::string>& prompt,
                                       bool tab) {
    // The folder goes in as typed, since open_claude_terminal makes it absolute. Its errors are
    // ActionErrors already and need no rewording.
    auto answer = open_claude_terminal(running_app(), {dir, prompt, tab});
    if (!answer) return std::unexpected(answer.error());
    out(terminal_sent_line(*answer));
    return {};
}

ActionResult<void> cmd_claude_browser(const std::string& prompt, const std::optional<std::string>& url,
                                      bool open_panel) {
    auto answer = ask_claude_in_browser(running_app(), {prompt, url, open_panel});
    // The error is either a refusal made before sending or a failure from the app, so it is turned
    // into one ActionError here.
    if (!answer) return std::unexpected(claude_error_text(answer.error()));
    out(browser_sent_line(*answer));
    return {};
}

ActionResult<void> cmd_goal(const std::vector<std::string>& words, const std::optional<std::string>& dir, bool tab) {
    // The words go on unjoined: fix, the, tests typed without quotes arrive as three entries and
    // start_claude_goal makes them "fix the tests".
    auto answer = start_claude_goal(running_app(), {words, dir, tab});
    if (!answer) return std::unexpected(claude_error_text(answer.error()));
    out(terminal_sent_line(*answer));
    return {};
}

namespace {

// Binds dir and tab by reference. The parser fills them after this function has returned, so they
// must outlive the parse; both callers pass fields of an Options object that their handler keeps
// alive.
void add_dir_and_tab(CLI::App* cmd, std::optional<std::string>& dir, bool& tab) {
    offer_folders(add_text_option(cmd, "--dir", dir, "Folder to start in (defaults to the one set in Settings)"))->option_text("DIR");
    cmd->add_flag("--tab", tab, "Open a tab instead of a new window, where the terminal supports it");
}

}  // namespace

// Each block adds one subcommand in the same way: the parser writes into a shared options object,
// and the handler reads it once parsing is done. The handler's captured pointer keeps that object
// alive after this function returns, so capturing a local by reference instead would dangle.
void add_claude_commands(Cli& cli) {
    auto* group = cli.add_group("claude", "Start Claude Code in a terminal or the browser, and see what is running");
    {
        struct Options {
            std::optional<std::string> prompt, dir;
            bool tab = false;
        };
        auto o = std::make_shared<Options>();
        auto* cmd = cli.add_command(*group, "terminal", "Open a Claude Code session in your terminal",
                                    [o] { return report(false, cmd_claude_terminal(o->dir, o->prompt, o->tab)); });
        add_text_option(cmd, "PROMPT", o->prompt, "Prompt to start the session with");
        add_dir_and_tab(cmd, o->dir, o->tab);
    }
    {
        struct Options {
            std::string prompt;
            std::optional<std::string> url;
            bool open_panel = false;
        };
        auto o = std::make_shared<Options>();
        auto* cmd = cli.add_command(*group, "browser", "Send a prompt to Claude in the browser",
                                    [o] { return report(false, cmd_claude_browser(o->prompt, o->url, o->open_panel)); });
        // A missing prompt is a usage error from the parser. One of blanks only still parses, and
        // ask_claude_in_browser refuses it.
        cmd->add_option("PROMPT", o->prompt, "Prompt to send")->required();
        add_text_option(cmd, "--url", o->url, "Page to open first")->option_text("URL");
        cmd->add_flag("--open-panel", o->open_panel,
                      "Open the Claude side panel first, in browsers where it is a blind toggle with no readable "
                      "state. Ignored for Dia, which reports whether its Claude session view is open and is opened "
                      "for you");
    }
    {
        auto json = std::make_shared<bool>(false);
        // The flag is read when the handler runs, so it has the parsed value and not the false set
        // above.
        auto* cmd = cli.add_command(*group, "sessions", "List the Claude Code sessions running on this Mac",
                                    [json] { return report(*json, cmd_claude_sessions(*json)); });
        add_json_flag(cmd, *json);
    }
}

void add_goal_command(Cli& cli) {
    struct Options {
        std::vector<std::string> words;
        std::optional<std::string> dir;
        bool tab = false;
    };
    auto o = std::make_shared<Options>();
    auto* cmd = cli.add_command("goal", "Open a Claude Code session that keeps working until a goal is done",
                                [o] { return report(false, cmd_goal(o->words, o->dir, o->tab)); });
    // Not marked required, so the command with no words still parses; the empty list then ends in
    // the BlankGoal message rather than a parser usage error.
    cmd->add_option("GOAL", o->words, "The goal, in plain words (quotes optional)");
    add_dir_and_tab(cmd, o->dir, o->tab);
}

}  // namespace orvane
