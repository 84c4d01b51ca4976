// Our JSON text writer must print exactly what the library's dump prints, for any value,
// including strings that are not valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "json_text.h"

namespace {

constexpr auto kReplace = nlohmann::detail::error_handler_t::replace;

template <class J>
void check_all_layouts(const J& j) {
    for (int indent : {-1, 0, 2}) {
        std::string ours;
        orvane::append_json(ours, j, indent);
        FUZZ_CHECK(ours == j.dump(indent, ' ', false, kReplace), "text differs from the library's dump");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // The bytes as a document when they parse, and always as one raw string (in an array and
    // as a key, where escaping and invalid UTF-8 handling matter most).
    auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!parsed.is_discarded()) {
        check_all_layouts(parsed);
        check_all_layouts(nlohmann::json(parsed));
    }
    nlohmann::ordered_json raw = nlohmann::ordered_json::array({text});
    raw.push_back(nlohmann::ordered_json::object({{text, text}}));
    check_all_layouts(raw);
    return 0;
}
