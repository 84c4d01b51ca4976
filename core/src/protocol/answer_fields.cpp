/*
 * Trims white space from UTF-8 text by matching whole encoded characters against one table, so a
 * multi-byte space goes as a unit. The strip helpers drop one character per call and the public
 * functions repeat them until nothing matches; results are views into the caller's text, which
 * must outlive them.
 */
#include "answer_fields.h"

#include <array>

namespace orvane {

namespace {

// UTF-8 forms of the Unicode White_Space characters.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t", "\n", "\v", "\f", "\r", " ",
    "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

bool strip_front(std::string_view& s) {
    for (std::string_view ws : kWhiteSpace)
        if (s.starts_with(ws)) { s.remove_prefix(ws.size()); return true; }
    return false;
}

// Table entries start with an ASCII or lead byte, so in valid UTF-8 none can match just the tail
// of a longer character.
bool strip_back(std::string_view& s) {
    for (std::string_view ws : kWhiteSpace)
        if (s.ends_with(ws)) { s.remove_suffix(ws.size()); return true; }
    return false;
}

}  // namespace

std::string_view trim_end_whitespace(std::string_view s) {
    while (strip_back(s)) {}
    return s;
}

std::string_view trim_whitespace(std::string_view s) {
    while (strip_front(s)) {}
    return trim_end_whitespace(s);
}

}  // namespace orvane
