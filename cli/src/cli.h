#pragma once
// The command tree and dispatch: parse the arguments into one Command, run it, turn its
// outcome into the exit status.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "io.h"
#include "option_checks.h"

namespace orvane {

// Set once, in the top-level CMakeLists.txt.
inline constexpr const char* kVersion = ORVANE_VERSION;

// The parsed command: the handler of whichever command the arguments chose.
struct Command {
    std::function<int()> handler;
};

class Cli {
public:
    Cli();
    CLI::App& app() { return *app_; }

    // Adds a command under `parent`; its handler runs when the arguments choose it (a
    // parent's handler runs only when none of its subcommands was chosen).
    CLI::App* add_command(CLI::App& parent, const std::string& name, const std::string& help,
                          std::function<int()> handler);
    CLI::App* add_command(const std::string& name, const std::string& help, std::function<int()> handler) {
        return add_command(*app_, name, help, std::move(handler));
    }
    // A top-level group of subcommands. Alone it prints its own help and succeeds, as the
    // program does without arguments: every group behaves alike.
    CLI::App* add_group(const std::string& name, const std::string& help);

    // The exit status when parsing ends the program (help, version, usage error), else nothing.
    std::optional<int> parse(int argc, char** argv);
    const Command& command() const { return command_; }
    // A check run once the whole command line is parsed, after --help and --version had their
    // say (a subcommand's own parse-complete callback would run before them); it refuses with a
    // CLI::ParseError, reported as a usage error.
    void add_parse_check(std::function<void()> check) { checks_.push_back(std::move(check)); }
    // The process's arguments as typed, for commands whose meaning depends on the order of
    // their flags (the parser keeps each repeatable flag's values, not how they interleave).
    const std::vector<std::string>& raw_args() const { return raw_args_; }

private:
    std::unique_ptr<CLI::App> app_;
    Command command_;
    std::vector<std::function<void()>> checks_;
    std::vector<std::string> raw_args_;
};

// The help text of `app` with its whole path in the usage line ("orvane flows"), however it was
// reached (the parser's --help, `orvane help flows`, a bare group).
std::string help_of(const CLI::App& app);

int run(const Command& command);
// The top-level commands, grouped by the function that adds them.
struct CommandFamily {
    std::vector<std::string_view> names;
    void (*add)(Cli& cli);
};
const std::vector<CommandFamily>& command_families();
// Builds the whole tree; tests use it to check the parser's rules.
void build_command_tree(Cli& cli);
// Builds only the family whose command `first_arg` names, or the whole tree when it names none.
void build_command_tree_for(Cli& cli, std::string_view first_arg);
// Runs the program: the process's own streams, or, given an Io, that Io's streams only.
int cli_main(int argc, char** argv);
int cli_main(int argc, char** argv, const Io& io);

// Every command's own --json switch.
inline CLI::Option* add_json_flag(CLI::App* cmd, bool& target) {
    return cmd->add_flag("--json", target, "Output as JSON");
}

// An option whose text is kept in an optional: a typed "" is a text given empty (clear it,
// search for nothing), not an option left out. Bound to the optional itself, newer parser
// releases turn "" into nothing; setting it from a callback keeps the two apart with all of them.
inline CLI::Option* add_text_option(CLI::App* cmd, std::string name, std::optional<std::string>& target,
                                    std::string help = "") {
    return cmd->add_option_function<std::string>(
        std::move(name), [&target](const std::string& text) { target = text; }, std::move(help));
}

// A --limit option: a whole number of at least 0. The parser refuses "-1" rather than letting it
// wrap around to the largest unsigned value, and says so in words.
inline CLI::Option* add_limit_option(CLI::App* cmd, std::uint64_t& target, const std::string& help,
                                     const std::string& default_text) {
    return cmd->add_option("--limit", target, help)
        ->option_text("LIMIT")
        ->default_str(default_text)
        ->transform(whole_number(0));
}

}  // namespace orvane
