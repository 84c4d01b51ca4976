#include "cli.h"

#include <iostream>

#include "commands.h"

namespace orvane {

Cli::Cli() : app_(std::make_unique<CLI::App>("Companion CLI for the Orvane macOS app", "orvane")) {
    app_->set_help_flag("--help", "Print help");
    app_->set_version_flag("--version", std::string("orvane ") + kVersion, "Print version");
    // Subcommands accept the program's --version only when they fall through to it.
    app_->fallthrough();
    app_->require_subcommand(1);
    app_->option_defaults()->always_capture_default(false);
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

std::optional<int> Cli::parse(int argc, char** argv) {
    raw_args_.assign(argv, argv + argc);
    if (argc <= 1) {
        std::cout << app_->help() << std::flush;
        return 0;
    }
    try {
        app_->parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app_->exit(e);
        return code == 0 ? 0 : 2;
    }
    if (!command_.handler) {
        std::cerr << app_->help() << std::flush;
        return 2;
    }
    return std::nullopt;
}

void add_help_command(Cli& cli) {
    auto path = std::make_shared<std::vector<std::string>>();
    CLI::App* root = &cli.app();
    auto* cmd = cli.add_command("help", "Print this message or the help of the given subcommand(s)", [root, path] {
        CLI::App* target = root;
        for (const auto& name : *path) {
            CLI::App* next = nullptr;
            try {
                next = target->get_subcommand(name);
            } catch (const CLI::OptionNotFound&) {
            }
            if (!next || name == "help") {
                std::cerr << "error: unrecognized subcommand '" << name << "'\n";
                return 2;
            }
            target = next;
        }
        std::cout << target->help() << std::flush;
        return 0;
    });
    cmd->add_option("COMMAND", *path, "The subcommand whose help to print");
}

int run(const Command& command) { return command.handler(); }

void build_command_tree(Cli& cli) {
    add_routine_commands(cli);
    add_notify_command(cli);
    add_flows_commands(cli);
    add_snippets_commands(cli);
    add_memory_commands(cli);
    add_meetings_commands(cli);
    add_library_commands(cli);
    add_todo_commands(cli);
    add_tools_commands(cli);
    add_connectors_command(cli);
    add_workspace_commands(cli);
    add_service_commands(cli);
    add_claude_commands(cli);
    add_goal_command(cli);
    add_agent_docs_command(cli);
    add_mcp_command(cli);
    add_decide_command(cli);
    add_skill_command(cli);
    add_help_command(cli);
}

int cli_main(int argc, char** argv) {
    Cli cli;
    build_command_tree(cli);
    if (auto status = cli.parse(argc, argv)) return *status;
    int status = run(cli.command());
    std::fflush(stdout);
    return status;
}

}  // namespace orvane
