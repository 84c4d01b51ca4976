#pragma once
// Reading one request line into a JSON value. The library's parser spends more on a short
// request line than the whole rest of the dispatch, so the shapes requests come in (objects,
// arrays, strings without escapes, whole numbers of up to 18 digits, true, false, null) are read
// here, and any other text goes to the library's parser, which gives the same value and words
// every fault; the value is the one that parser gives either way, number kinds included.
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::mcp {

// The value of `text`, which must be valid UTF-8 nested no deeper than the server allows.
// Throws what json::parse throws for text that is not JSON.
nlohmann::json read_request(std::string_view text);

}  // namespace orvane::mcp
