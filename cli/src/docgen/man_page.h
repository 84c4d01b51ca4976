#pragma once
// The man page orvane(1), in roff, from the command tree.
#include <string>

#include "docgen/command_model.h"

namespace orvane::docgen {

// `examples` are command lines shown under EXAMPLES.
std::string man_page(const CommandDoc& root, const std::string& version, const std::vector<std::string>& examples);
// Text made safe for a roff line: backslashes, leading dots and quotes, hyphens, non-ASCII.
std::string roff_escape(const std::string& text);

}  // namespace orvane::docgen
