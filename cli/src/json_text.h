#pragma once
// JSON text the way the library's own dump writes it (two-space pretty or compact, UTF-8 kept,
// invalid UTF-8 replaced), byte for byte, but without its character-at-a-time escaping: the
// program's main reads print little else, so this is where their time went.
#include <string>

#include <nlohmann/json.hpp>

namespace orvane {

// Appends `j` to `out`. `indent` < 0 writes compact text; otherwise `indent` spaces per level,
// with `current` spaces already before the value (its first line is not indented again).
void append_json(std::string& out, const nlohmann::ordered_json& j, int indent, int current = 0);
void append_json(std::string& out, const nlohmann::json& j, int indent, int current = 0);

// Appends `s` as a quoted JSON string.
void append_json_string(std::string& out, std::string_view s);

// Appends `s` escaped as the inside of a JSON string, once (`twice` false), or twice: the text of
// its JSON string as it stands inside another (a tool's pretty result inside its answer), with
// `quote` before and after it. False, with `out` partly written, when `s` is not UTF-8.
bool append_json_escaped(std::string& out, std::string_view s, bool twice, std::string_view quote = "");

}  // namespace orvane
