/*
 * Looks up single arguments by name and checks their JSON type without converting them. A value of
 * the wrong type mostly reads as if it were not given: text is absent, a flag is false and a count
 * takes its fallback.
 */
#include "mcp/tool_args.h"

#include <limits>

#include <fmt/format.h>

#include "answer_fields.h"

namespace orvane::mcp {

using nlohmann::json;

std::string missing_parameter(std::string_view name) {
    return fmt::format("missing required parameter \"{}\"", name);
}

const json* member(const json& args, std::string_view name) { return find_field(args, name); }

bool is_given_text(const json& value) {
    return value.is_string() && !trim_whitespace(value.get_ref<const std::string&>()).empty();
}

std::expected<std::string, std::string> required_text(const json& args, std::string_view name) {
    auto text = optional_text(args, name);
    if (!text) return std::unexpected(missing_parameter(name));
    return std::move(*text);
}

std::optional<std::string> optional_text(const json& args, std::string_view name) {
    const json* v = member(args, name);
    if (!v || !is_given_text(*v)) return std::nullopt;
    return v->get<std::string>();
}

bool flag(const json& args, std::string_view name) {
    const json* v = member(args, name);
    return v && v->is_boolean() && v->get<bool>();
}

bool confirmed(const json& args) {
    const json* v = member(args, "confirm");
    // The string must be exactly "yes"; "Yes" and "true" do not confirm.
    return v && ((v->is_boolean() && v->get<bool>()) || (v->is_string() && v->get_ref<const std::string&>() == "yes"));
}

std::int64_t count(const json& args, std::string_view name, std::int64_t fallback) {
    const json* v = member(args, name);
    if (!v) return fallback;
    // Tested before is_number_integer, which also holds for unsigned values: read as signed,
    // 18446744073709551615 would turn negative and give the fallback instead of the largest limit.
    if (v->is_number_unsigned()) {
        // Beyond what a query limit can hold, and no table is that large anyway.
        auto u = v->get<std::uint64_t>();
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        return static_cast<std::int64_t>(u > kMax ? kMax : u);
    }
    if (v->is_number_integer()) {
        auto i = v->get<std::int64_t>();
        // -3 gives the fallback. A value built in code from a signed integer also comes this way,
        // so 7 is returned as 7.
        return i < 0 ? fallback : i;
    }
    return fallback;
}

}  // namespace orvane::mcp
