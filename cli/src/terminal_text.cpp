/*
 * Measures, shortens and escapes text for a terminal. next_glyph does the decoding: it classifies
 * the character at a byte offset and says how many bytes to advance, and the public functions walk
 * the string with it. Width and escaping agree because both rest on the same Glyph.
 */
#include "terminal_text.h"

#include <string>

#include <utf8proc.h>

namespace orvane {

namespace {

struct Glyph {
    std::size_t bytes;  // how many bytes of the text it takes
    bool control;       // shown as "\xHH"
    unsigned code;      // the byte or code point shown when it is a control
    std::size_t width;  // columns on the terminal
};

// Newline and tab are left out, so they pass through unescaped and next_glyph counts them as one
// column each.
bool is_c0_or_del(unsigned char c) { return (c < 0x20 && c != '\n' && c != '\t') || c == 0x7f; }

// Needs `i` below the size of `s`. Every result takes at least one byte, so the loops below always
// advance. The width 4 for controls matches the four characters of "\xHH".
Glyph next_glyph(std::string_view s, std::size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        if (is_c0_or_del(c)) return {1, true, c, 4};
        return {1, false, c, 1};
    }
    utf8proc_int32_t cp = -1;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0 || cp < 0) {
        // A stray byte: in an 8-bit terminal 0x80-0x9F are the C1 controls themselves.
        if (c <= 0x9f) return {1, true, c, 4};
        return {1, false, c, 1};
    }
    if (cp >= 0x80 && cp <= 0x9f) return {static_cast<std::size_t>(n), true, static_cast<unsigned>(cp), 4};
    // utf8proc may report 0 for combining marks and 2 for wide characters.
    int w = utf8proc_charwidth(cp);
    return {static_cast<std::size_t>(n), false, static_cast<unsigned>(cp), w < 0 ? 0u : static_cast<std::size_t>(w)};
}

// Two digits are enough, as controls lie below 0x100: escape, 0x1b, becomes "\x1b".
void append_escape(std::string& out, unsigned code) {
    constexpr char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[(code >> 4) & 0xf];
    out += hex[code & 0xf];
}

}  // namespace

bool has_controls(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (is_c0_or_del(c)) return true;
            ++i;
            continue;
        }
        Glyph g = next_glyph(s, i);
        if (g.control) return true;
        i += g.bytes;
    }
    return false;
}

std::string visible_controls(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 16);
    for (std::size_t i = 0; i < s.size();) {
        Glyph g = next_glyph(s, i);
        if (g.control) append_escape(out, g.code);
        else out.append(s.substr(i, g.bytes));
        i += g.bytes;
    }
    return out;
}

std::size_t display_width(std::string_view s) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < s.size();) {
        Glyph g = next_glyph(s, i);
        w += g.width;
        i += g.bytes;
    }
    return w;
}

// With width 4, "abcdef" leaves room for 3 columns and becomes "abc…". Controls are measured at
// their escaped width but copied unchanged.
std::string fit_to_width(std::string_view s, std::size_t width) {
    if (display_width(s) <= width) return std::string(s);
    if (width == 0) return {};
    const std::size_t room = width - 1;  // the ellipsis takes one column
    std::size_t used = 0, i = 0;
    while (i < s.size()) {
        Glyph g = next_glyph(s, i);
        // A wide character that would cross the limit is dropped whole, so the result can be a
        // column narrower than `width`.
        if (used + g.width > room) break;
        used += g.width;
        i += g.bytes;
    }
    return std::string(s.substr(0, i)) + "…";
}

}  // namespace orvane
