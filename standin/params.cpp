/*
 * Reads typed values out of a JSON object and reports an absent or ill-typed member as an error
 * text instead of throwing. The typed readers look a key up through find, test its JSON type and
 * only then convert it. Two readers build on others: u32 on opt_u32 and opt_choice on opt_text,
 * passing their errors on unchanged. Results are copies, while the object itself is only
 * referenced.
 */
#include "params.h"

#include <fmt/format.h>

#include <limits>

namespace orvane::standin {

namespace {

std::string missing(std::string_view key) { return fmt::format("missing field `{}`", key); }

// How the parser names the value it did not expect.
std::string describe(const Json& v) {
    // The replace handler writes U+FFFD for invalid UTF-8, where the default handler would throw
    // while the error text is being built.
    auto dumped = [&] { return v.dump(-1, ' ', false, Json::error_handler_t::replace); };
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return fmt::format("boolean `{}`", dumped());
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return fmt::format("integer `{}`", dumped());
        case Json::value_t::number_float: return fmt::format("floating point `{}`", dumped());
        // No backticks here, because dump already puts the text in double quotes.
        case Json::value_t::string: return fmt::format("string {}", dumped());
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

}  // namespace

std::string unknown_variant(std::string_view value, std::span<const std::string_view> expected) {
    std::string text = fmt::format("unknown variant `{}`, expected ", value);
    if (expected.size() == 1) return text + fmt::format("`{}`", expected[0]);
    if (expected.size() == 2) return text + fmt::format("`{}` or `{}`", expected[0], expected[1]);
    text += "one of ";
    for (std::size_t i = 0; i < expected.size(); ++i) text += fmt::format("{}`{}`", i ? ", " : "", expected[i]);
    return text;
}

// For the value 5, "a string" and the member name, the result is: invalid type: integer `5`,
// expected a string (field `name`). An empty member leaves the suffix off.
std::string invalid_type(const Json& found, std::string_view expected, std::string_view member) {
    std::string text = fmt::format("invalid type: {}, expected {}", describe(found), expected);
    return member.empty() ? text : fmt::format("{} (field `{}`)", text, member);
}

// The pointer leads into the caller's object. Null means the key is absent; a member holding JSON
// null still gives a pointer, so callers can tell the two apart.
const Json* Params::find(std::string_view key) const {
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

Read<std::string> Params::text(std::string_view key) const {
    const Json* v = find(key);
    if (!v) return std::unexpected(missing(key));
    if (!v->is_string()) return std::unexpected(invalid_type(*v, "a string", key));
    return v->get<std::string>();
}

Read<std::optional<std::string>> Params::opt_text(std::string_view key) const {
    const Json* v = find(key);
    if (!v || v->is_null()) return std::optional<std::string>{};
    if (!v->is_string()) return std::unexpected(invalid_type(*v, "a string", key));
    return std::optional<std::string>{v->get<std::string>()};
}

Read<bool> Params::flag(std::string_view key) const {
    const Json* v = find(key);
    if (!v) return std::unexpected(missing(key));
    if (!v->is_boolean()) return std::unexpected(invalid_type(*v, "a boolean", key));
    return v->get<bool>();
}

Read<std::uint32_t> Params::u32(std::string_view key) const {
    auto v = opt_u32(key);
    if (!v) return std::unexpected(v.error());
    // opt_u32 gives nothing for an absent key and for null alike, so a second lookup picks the
    // text. A key that is present can only hold null at this point, which is what a default-built
    // Json stands for.
    if (!*v) return std::unexpected(find(key) ? invalid_type(Json(), "u32", key) : missing(key));
    return **v;
}

Read<std::optional<std::uint32_t>> Params::opt_u32(std::string_view key) const {
    const Json* v = find(key);
    if (!v || v->is_null()) return std::optional<std::uint32_t>{};
    // The range is tested on 64 bits before the cast: 4294967295 passes, while 4294967296 is
    // refused instead of wrapping to 0. Negative and floating point numbers already fail the first
    // test.
    bool fits = v->is_number_unsigned() && v->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max();
    if (!fits) return std::unexpected(invalid_type(*v, "u32", key));
    return std::optional<std::uint32_t>{static_cast<std::uint32_t>(v->get<std::uint64_t>())};
}

Read<std::optional<std::string>> Params::opt_choice(std::string_view key,
                                                    std::span<const std::string_view> choices) const {
    auto v = opt_text(key);
    // An error or an absent value goes back as it came; only a present string is compared, exactly
    // and with regard to case.
    if (!v || !*v) return v;
    for (std::string_view c : choices)
        if (c == **v) return v;
    return std::unexpected(unknown_variant(**v, choices));
}

Read<Json> Params::any(std::string_view key) const {
    const Json* v = find(key);
    if (!v) return std::unexpected(missing(key));
    // Null counts as a value here; only an absent key is refused.
    return *v;
}

}  // namespace orvane::standin
