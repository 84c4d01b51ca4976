#pragma once
// The hidden entry point the shell completion scripts call, `orvane __complete WORD... CURRENT`:
// it prints, one a line, what may stand at the cursor. The tree's commands, options and fixed
// values come from the command model; routine names from the database; flow and snippet names
// from the app, only when it answers at once.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "docgen/command_model.h"

namespace orvane::completion {

// The first argument that selects the entry point; not a command, so neither the help, the man
// page nor the completions list it.
inline constexpr std::string_view kCompleteArg = "__complete";

// Where names that are not part of the command tree come from.
struct NameSources {
    std::function<std::vector<std::string>()> routines;
    std::function<std::vector<std::string>()> flows;
    std::function<std::vector<std::string>()> snippets;
};

// The positionals whose values are names the entry point knows, by the names the tree gives
// them: the scripts ask the program for these and offer nothing for other positionals.
bool names_positional(const docgen::CommandDoc& command, const docgen::PositionalDoc& positional);

// What may stand at the cursor: `words` are the words after the program's name, the last one
// the word being completed (empty when nothing is typed yet). Only candidates that start with
// that word, in the order found.
std::vector<std::string> complete(const docgen::CommandDoc& root, const std::vector<std::string>& words,
                                  const NameSources& sources);

// The sources the program uses: the database, read-only, and the app with a short deadline.
NameSources program_sources();

// Runs the entry point on the words after "__complete"; always exits 0, printing nothing
// rather than an error, since a shell shows whatever it is given.
int complete_main(const std::vector<std::string>& words);

}  // namespace orvane::completion
