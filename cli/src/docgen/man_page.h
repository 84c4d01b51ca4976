#pragma once
// The man page orvane(1), in roff, from the command tree.
#include <string>

#include "docgen/command_model.h"
#include "docgen/man_examples.h"

namespace orvane::docgen {

// `date` ("2026-12-15") is the release's, for the title line; `examples` are shown under EXAMPLES.
std::string man_page(const CommandDoc& root, const std::string& version, const std::string& date,
                     const std::vector<ManExample>& examples);
// Text made safe for a roff line: backslashes, leading dots and quotes, hyphens, non-ASCII.
std::string roff_escape(const std::string& text);
// A line of help text for roff: escaped, with its Markdown code spans (`orvane list`) in bold,
// and a fence opener (```html) read as the bare word, since the page shows no Markdown.
std::string roff_line(const std::string& text);

}  // namespace orvane::docgen
