#include "cli.h"

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "command_suggestions.h"
#include "commands.h"
#include "completion/complete.h"
#include "io.h"
#include "option_facts.h"
#include "output.h"
#include "output_status.h"

namespace orvane {

Cli::Cli() : app_(std::make_unique<CLI::App>("Companion CLI for the Orvane macOS app", "orvane")) {
    app_->set_help_flag("--help", "Print help");
    app_->set_version_flag("--version", std::string("orvane ") + kVersion, "Print version");
    // Subcommands accept the program's --version only when they fall through to it.
    app_->fallthrough();
    app_->require_subcommand(1);
    app_->option_defaults()->always_capture_default(false);
    // Every command below inherits it when added.
    app_->formatter(std::make_shared<FactsFormatter>());
}

CLI::App* Cli::add_command(CLI::App& parent, const std::string& name, const std::string& help,
                           std::function<int()> handler) {
    CLI::App* sub = parent.add_subcommand(name, help);
    sub->fallthrough();
    sub->callback([this, h = std::move(handler)] {
        if (!command_.handler) command_.handler = h;
    });
    return sub;
}

CLI::App* Cli::add_group(const std::string& name, const std::string& help) {
    auto self = std::make_shared<CLI::App*>(nullptr);
    CLI::App* group = add_command(name, help, [self] {
        out(help_of(**self));
        return 0;
    });
    *self = group;
    return group;
}

std::string help_of(const CLI::App& app) {
    std::string above;
    for (const CLI::App* p = app.get_parent(); p; p = p->get_parent())
        if (!p->get_name().empty()) above = above.empty() ? p->get_name() : p->get_name() + " " + above;
    return app.help(above);
}

namespace {

// The parser's own texts (help, usage errors) go out byte for byte, not through out()/err(),
// which would show a typed control character as "\xHH".
void write_raw(std::FILE* f, const std::string& text) {
    const Io& io = current_io();
    if (f == io.out) {
        if (stdout_failed()) return;
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0) note_stdout_failure(errno);
        return;
    }
    std::fflush(io.out);  // keep the order of writes across the two streams
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
}

// The commands under `app`: option groups are nameless subcommands to the parser, not commands.
std::vector<CLI::App*> commands_under(CLI::App* app) {
    return app->get_subcommands([](CLI::App* sub) { return !sub->get_name().empty(); });
}

// The names to suggest: hidden commands (no group) are left out.
std::vector<std::string> visible_subcommand_names(CLI::App* app) {
    std::vector<std::string> names;
    for (CLI::App* sub : commands_under(app))
        if (!sub->get_group().empty()) names.push_back(sub->get_name());
    return names;
}

// A mistyped command name, at the top or inside a group, answered before the parser sees it:
// the parser's own message ("A subcommand is required") does not say what went wrong.
std::optional<int> refuse_unknown_command(CLI::App* root, int argc, char** argv) {
    CLI::App* at = root;
    std::string path = root->get_name();
    for (int i = 1; i < argc; ++i) {
        std::string_view typed = argv[i];
        if (typed.empty() || typed.starts_with('-')) return std::nullopt;
        auto subs = commands_under(at);
        if (subs.empty()) return std::nullopt;
        CLI::App* next = nullptr;
        for (CLI::App* sub : subs)
            if (sub->check_name(std::string(typed))) next = sub;
        if (next) {
            at = next;
            path += " " + next->get_name();
            continue;
        }
        // A group with arguments of its own takes the word as one of them.
        for (const CLI::Option* opt : at->get_options())
            if (!opt->nonpositional()) return std::nullopt;
        // In the parser's form, as its other usage errors: no "Error: " prefix.
        write_raw(current_io().err, unknown_command_message(typed, path, visible_subcommand_names(at)) + "\n");
        return 2;
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> Cli::parse(int argc, char** argv) {
    raw_args_.assign(argv, argv + argc);
    if (argc <= 1) {
        write_raw(current_io().out, app_->help());
        return 0;
    }
    if (auto status = refuse_unknown_command(app_.get(), argc, argv)) return status;
    try {
        app_->parse(argc, argv);
        for (const auto& check : checks_) check();
    } catch (const CLI::ParseError& e) {
        std::ostringstream out_text, err_text;
        int code = app_->exit(e, out_text, err_text);
        if (!out_text.str().empty()) write_raw(current_io().out, out_text.str());
        if (!err_text.str().empty()) write_raw(current_io().err, err_text.str());
        return code == 0 ? 0 : 2;
    }
    if (!command_.handler) {
        write_raw(current_io().err, app_->help());
        return 2;
    }
    return std::nullopt;
}

void add_help_command(Cli& cli) {
    auto path = std::make_shared<std::vector<std::string>>();
    CLI::App* root = &cli.app();
    auto* cmd = cli.add_command("help", "Print this message or the help of the given subcommand(s)", [root, path] {
        CLI::App* target = root;
        std::string parent = root->get_name();
        for (const auto& name : *path) {
            CLI::App* next = nullptr;
            try {
                next = target->get_subcommand(name);
            } catch (const CLI::OptionNotFound&) {
            }
            if (!next || name == "help") {
                write_raw(current_io().err, unknown_command_message(name, parent, visible_subcommand_names(target)) + "\n");
                return 2;
            }
            target = next;
            parent += " " + name;
        }
        write_raw(current_io().out, help_of(*target));
        return 0;
    });
    cmd->add_option("COMMAND", *path, "The subcommand whose help to print");
}

int run(const Command& command) { return command.handler(); }

const std::vector<CommandFamily>& command_families() {
    // In the order the program's help lists them.
    static const std::vector<CommandFamily> families = {
        {{"list", "show", "outputs"}, add_routine_commands},
        {{"create", "edit", "delete", "enable", "disable", "run"}, add_routine_change_commands},
        {{"notify"}, add_notify_command},
        {{"flows"}, add_flows_commands},
        {{"snippets"}, add_snippets_commands},
        {{"memory"}, add_memory_commands},
        {{"meetings"}, add_meetings_commands},
        {{"library"}, add_library_commands},
        {{"todos"}, add_todo_commands},
        {{"tools"}, add_tools_commands},
        {{"connectors"}, add_connectors_command},
        {{"workspace"}, add_workspace_commands},
        {{"email", "calendar", "slack"}, add_service_commands},
        {{"claude"}, add_claude_commands},
        {{"goal"}, add_goal_command},
        {{"agent-docs"}, add_agent_docs_command},
        {{"mcp"}, add_mcp_command},
        {{"decide"}, add_decide_command},
        {{"skill"}, add_skill_command},
        {{"help"}, add_help_command},
    };
    return families;
}

void build_command_tree(Cli& cli) {
    for (const auto& family : command_families()) family.add(cli);
}

void build_command_tree_for(Cli& cli, std::string_view first_arg) {
    for (const auto& family : command_families()) {
        // help walks the whole tree.
        if (first_arg == "help") break;
        for (std::string_view name : family.names) {
            if (name != first_arg) continue;
            family.add(cli);
            return;
        }
    }
    build_command_tree(cli);
}

int cli_main(int argc, char** argv) { return cli_main(argc, argv, Io::process()); }

int cli_main(int argc, char** argv, const Io& io) {
    IoScope scope(io);
    reset_output_status();
    // The shell completions' entry point: hidden, not a command of the tree.
    if (argc >= 2 && std::string_view(argv[1]) == completion::kCompleteArg)
        return completion::complete_main({argv + 2, argv + argc});
    Cli cli;
    // Only the family of the command asked for: building all 28 commands' parsers costs more
    // than most reads. `--version` alone needs no command at all.
    const bool version_only = argc == 2 && std::string_view(argv[1]) == "--version";
    if (argc <= 1) build_command_tree(cli);
    else if (!version_only) build_command_tree_for(cli, argv[1]);
    if (auto status = cli.parse(argc, argv)) return finish_output(*status);
    return finish_output(run(cli.command()));
}

}  // namespace orvane
