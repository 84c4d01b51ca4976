/*
 * Returns a typed value untouched, or drains a descriptor and accepts the bytes only when they are
 * valid UTF-8.
 */
#include "snippets/read_content.h"

#include <fmt/format.h>

#include "input_reader.h"
#include "utf8.h"

namespace orvane {

ActionResult<std::string> read_content(const std::string& value, int fd) {
    // Only a lone dash reads `fd`; an empty string or "-x" is ordinary text.
    if (value != "-") return value;
    auto read = read_capped(fd);
    if (!read)
        return std::unexpected(ActionError::message(fmt::format("could not read the snippet text from stdin: {}", read.error())));
    std::string text = std::move(*read);
    if (!is_valid_utf8(text))
        return std::unexpected(ActionError::message(
            "the text on stdin is not valid UTF-8. Pipe text, or pass it with --content \"...\"."));
    return text;
}

}  // namespace orvane
