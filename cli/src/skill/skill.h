#pragma once
// orvane skill: print the skill document, or install it as <dir>/use-orvane/SKILL.md.
#include <optional>
#include <string>

namespace orvane {

// Prints the document (no install folder) or installs it; returns the exit status. The folder
// is used as typed: "~" is the shell's to expand.
int run_skill(const std::optional<std::string>& install_dir);

}  // namespace orvane
