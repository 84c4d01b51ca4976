#pragma once
// The value of --content: "-" reads the snippet's text from standard input, byte for byte.
#include <string>

#include "errors.h"

namespace orvane {

// `value` unchanged, or, when it is exactly "-", everything readable from `fd` to its end,
// which must be UTF-8. Nothing is trimmed or rewritten: line endings and blanks survive.
ActionResult<std::string> read_content(const std::string& value, int fd);
inline ActionResult<std::string> read_content(const std::string& value) { return read_content(value, 0); }

}  // namespace orvane
