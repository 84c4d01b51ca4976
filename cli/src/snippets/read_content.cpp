/*
 * Resolves a content argument into text: a literal passes straight through unchecked, while "-"
 * drains a descriptor in chunks and validates the result, with failures returned as ActionError.
 */
#include "snippets/read_content.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "utf8.h"

namespace orvane {

ActionResult<std::string> read_content(const std::string& value, int fd) {
    if (value != "-") return value;
    std::string text;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return std::unexpected(
                ActionError::message(fmt::format("could not read the snippet text from stdin: {}", std::strerror(errno))));
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    // Checked once on the whole text, because a multi-byte character can be split between two
    // chunks.
    if (!is_valid_utf8(text))
        return std::unexpected(ActionError::message(
            "the text on stdin is not valid UTF-8. Pipe text, or pass it with --content \"...\"."));
    return text;
}

}  // namespace orvane
