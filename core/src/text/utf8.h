#pragma once
// Counting and checking UTF-8 text by Unicode scalar values rather than bytes.
#include <cstddef>
#include <string_view>

namespace orvane {

// Whether the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing past U+10FFFF).
bool is_valid_utf8(std::string_view s);
// Byte length of the well-formed character `s` starts with (1 for ASCII), 0 when it does not
// start with one: for a reader that checks the text as it goes over it anyway.
std::size_t utf8_char_length(std::string_view s);
// Whether `s` is ASCII without controls, quotes or backslashes: text that goes into a JSON
// string, and onto a terminal, as it is.
bool is_plain_text(std::string_view s);

// Text known to be well-formed UTF-8, with whether it is also plain (above), found in the same
// look: a writer of many columns then looks at each text once.
struct CheckedText {
    std::string_view text;
    bool plain = false;
};
struct TextCheck {
    bool valid = false;
    bool plain = false;
};
inline TextCheck check_text(std::string_view s) {
    if (is_plain_text(s)) return {true, true};
    return {is_valid_utf8(s), false};
}

// Number of Unicode scalar values in valid UTF-8 text.
std::size_t char_count(std::string_view s);
// Byte length of the first n scalar values (the whole text when it is shorter).
std::size_t byte_prefix(std::string_view s, std::size_t n);

}  // namespace orvane
