#pragma once
// Text from outside the program (another program's output, the tail of a file) made safe to
// handle as UTF-8.
#include <string>
#include <string_view>

namespace orvane {

// The bytes as UTF-8, each byte that is not part of a well-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace orvane
