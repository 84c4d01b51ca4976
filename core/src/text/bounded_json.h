#pragma once
// Reading JSON text with a bound on its nesting. Every JSON text the program parses (the app's
// answer lines and the strings inside them, stored columns, request lines, files) is held to
// one limit, because the walks over a parsed value (printing, copying) recurse, and a text
// nested 100,000 deep would exhaust the stack.
#include <cstddef>
#include <exception>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane {

// Deeper than any real record, answer or request is.
inline constexpr std::size_t kMaxJsonNesting = 512;

// False when arrays and objects (outside strings) nest deeper than `limit` in JSON text.
// Checked before parsing: for JSON text the count is exact, and text that is not JSON fails
// the parse anyway.
bool json_nesting_within(std::string_view text, std::size_t limit);

struct JsonReadError {
    bool too_deep = false;  // nested past the limit; otherwise not JSON at all
    std::string message;    // what is wrong, in the parser's words or ours
};

// `text` as JSON, nested at most kMaxJsonNesting deep.
std::expected<nlohmann::json, JsonReadError> read_json(std::string_view text);
std::expected<nlohmann::ordered_json, JsonReadError> read_ordered_json(std::string_view text);
// The same as read_json without saying why it failed, and without raising anything on the way:
// for stored columns read by the thousand, where a broken text is common and an exception
// thrown and caught for each one costs more than reading the row.
std::optional<nlohmann::json> read_json_quietly(std::string_view text);

// nlohmann's exception text without its "[json.exception.xxx.nnn] " prefix.
std::string json_error_text(const std::exception& e);

}  // namespace orvane
