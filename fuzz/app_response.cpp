// The app's answers: parse_response accepts exactly the objects with an unsigned id and a boolean
// ok, keeps what it read, and the field readers never hand back blank text or wrong types.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "answer_fields.h"
#include "fuzz_check.h"
#include "protocol.h"
#include "services/invoke_tool.h"
#include "utf8.h"

using nlohmann::json;

namespace {

void read_fields(const json& data) {
    if (!data.is_object()) return;
    for (const auto& [key, value] : data.items()) {
        if (auto text = orvane::str_field(data, key)) {
            FUZZ_CHECK(!text->empty(), "text field read as blank");
            FUZZ_CHECK(orvane::trim_whitespace(*text) == *text, "text field not trimmed");
        }
        if (auto n = orvane::uint_field(data, key)) FUZZ_CHECK(value.is_number(), "number read from a non-number");
        orvane::int_field(data, key);
        orvane::number_field(data, key);
        orvane::bool_field(data, key);
        orvane::int_or_zero(data, key);
        orvane::text_or(data, key, "-");
        orvane::object_field(data, key);
        orvane::array_field(data, key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto response = orvane::parse_response(text);
    if (!response) {
        FUZZ_CHECK(!response.error().empty(), "refused answer without a reason");
        return 0;
    }
    // What was accepted really is an object with these members.
    const json back = json::parse(text);
    FUZZ_CHECK(back.is_object(), "accepted an answer that is not an object");
    FUZZ_CHECK(back.at("id").get<std::uint64_t>() == response->id, "id read wrongly");
    FUZZ_CHECK(back.at("ok").get<bool>() == response->ok, "ok read wrongly");
    FUZZ_CHECK(back.contains("data") ? back["data"] == response->data : response->data.is_null(), "data read wrongly");

    read_fields(response->data);
    const std::string result = orvane::tool_result_text(response->data);
    if (orvane::is_valid_utf8(text)) FUZZ_CHECK(orvane::is_valid_utf8(result), "result text is not valid UTF-8");
    return 0;
}
