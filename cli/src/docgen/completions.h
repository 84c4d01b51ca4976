#pragma once
// Shell completion scripts for bash, zsh and fish, from the command tree: commands,
// subcommands, options and the fixed values of options that have them.
#include <string>

#include "docgen/command_model.h"

namespace orvane::docgen {

std::string bash_completion(const CommandDoc& root);
std::string zsh_completion(const CommandDoc& root);
std::string fish_completion(const CommandDoc& root);

// Every command with its path, the root first: what each script's tables are built from.
std::vector<const CommandDoc*> with_root(const CommandDoc& root);
// Names joined by single spaces.
std::string spaced(const std::vector<std::string>& words);

}  // namespace orvane::docgen
