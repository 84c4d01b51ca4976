#pragma once
// Text bound for a terminal: stored text made harmless to show, and its width in columns.
#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// Whether `s` holds anything visible_controls would change.
bool has_controls(std::string_view s);
// The text with C0 controls other than newline and tab, DEL, C1 controls (U+0080 to U+009F)
// and stray bytes 0x80 to 0x9F written as "\xHH", so stored text can neither move the cursor,
// recolour, retitle nor clear the screen. All other bytes are kept as they are.
std::string visible_controls(std::string_view s);

// Columns the text takes once shown through visible_controls: East Asian wide characters and
// emoji count 2, combining marks 0, a control 4 (its "\xHH"), a stray byte 1.
std::size_t display_width(std::string_view s);
// The text cut to at most `width` columns, ending in "…" when anything was cut.
std::string fit_to_width(std::string_view s, std::size_t width);

}  // namespace orvane
