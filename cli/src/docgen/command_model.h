#pragma once
// The command tree as plain data, read from the same parser the program runs, so the man page
// and the shell completions are generated from it and cannot drift from the program.
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "option_facts.h"

namespace orvane::docgen {

struct OptionDoc {
    std::string name;                  // "--engine"
    std::string value_name;            // "ENGINE"; empty for a switch
    std::string help;
    std::vector<std::string> choices;  // the fixed values it takes, when it has such a list
    std::optional<WholeRange> range;   // the whole numbers it takes, when its check names them
    enum class Path { None, File, Folder } path = Path::None;  // a path is the value
    bool required = false;
    bool repeatable = false;
    bool inherited = false;            // accepted here because the command falls through to a parent

    // What a completion offers as the value: the fixed values, or the numbers of a short range.
    std::vector<std::string> offered() const;
    // The help's first line with the facts the help shows too, for the shells' descriptions.
    std::string described() const;
};

struct PositionalDoc {
    std::string name;
    std::string help;
    bool required = false;
    bool many = false;  // takes any number of words
};

struct CommandDoc {
    std::vector<std::string> path;  // {"flows", "add-step"}; empty for the program itself
    std::string help;
    std::vector<PositionalDoc> positionals;
    std::vector<OptionDoc> options;
    std::vector<CommandDoc> subcommands;

    std::string name() const { return path.empty() ? std::string() : path.back(); }
    // "flows add-step"; empty for the program.
    std::string joined() const;
};

// The fixed values an option's validators admit: sets and mappings the parser checks against,
// or the values offered for an option the command checks itself.
std::vector<std::string> choices_of(CLI::Option& option);
// Whether a file or folder path is the option's value.
OptionDoc::Path path_of(CLI::Option& option);
// Describes `app` and everything below it.
CommandDoc describe(CLI::App& app);
// The program's own tree, built as the program builds it.
CommandDoc describe_program();
// The first line of a help text: menus and example captions show one line.
inline std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }
// Every command below the root, depth first, in the tree's order.
std::vector<const CommandDoc*> all_commands(const CommandDoc& root);

}  // namespace orvane::docgen
