#pragma once
// The man page's examples, taken from the skill document (whose examples a test parses against
// the tree): the first one-line example of each top-level command, in the tree's order.
#include <string>
#include <vector>

#include "docgen/command_model.h"

namespace orvane::docgen {

std::vector<std::string> man_examples(const CommandDoc& root, std::string_view skill_document);

}  // namespace orvane::docgen
