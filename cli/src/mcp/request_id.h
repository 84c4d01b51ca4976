#pragma once
// Echoing request ids byte for byte. The JSON reader holds a number it cannot keep as a 64-bit
// integer (123456789012345678901234567890, 1.50, 1e3) as a double, and writing that double back
// gives another text, so a client would never match the answer to its request. For such ids the
// text as sent is kept and written in place of the parsed value.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::mcp {

// True when writing `id` back may not reproduce the text it was read from.
bool id_needs_exact_text(const nlohmann::json& id);

// The compact text of the "id" member of the request in `text` (a whole message: one request
// object, or a batch array of them, one entry per element), with every number as sent and
// object members in key order. An entry is nothing where the element has no id. `text` must
// already have parsed.
std::vector<std::optional<std::string>> exact_id_texts(std::string_view text);

// The envelope as one compact JSON line without its newline, the top-level "id" written as
// `id_text` when one is given.
std::string envelope_text(const nlohmann::json& envelope, const std::optional<std::string>& id_text);

}  // namespace orvane::mcp
