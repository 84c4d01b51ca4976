#pragma once
// Reads the members of a request's `params` the way the app's strict request parser does:
// a missing required member or a value of the wrong type is refused with a text naming it,
// and an enumeration value outside its set gets the parser's "unknown variant" text.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane::standin {

using Json = nlohmann::ordered_json;

// What a request handler gives back: the response's `data`, or its `error` text.
using Answer = std::expected<Json, std::string>;

template <typename T>
using Read = std::expected<T, std::string>;

// "unknown variant `x`, expected one of `a`, `b`, `c`" (the wording for one or two choices
// follows the same parser: "expected `a`", "expected `a` or `b`").
std::string unknown_variant(std::string_view value, std::span<const std::string_view> expected);

// "invalid type: integer `5`, expected a string" plus the member's name, when there is one.
std::string invalid_type(const Json& found, std::string_view expected, std::string_view member);

class Params {
public:
    // `object` must be a JSON object and outlive this reader.
    explicit Params(const Json& object) : object_(object) {}

    Read<std::string> text(std::string_view key) const;
    // Missing and null both read as nothing.
    Read<std::optional<std::string>> opt_text(std::string_view key) const;
    Read<bool> flag(std::string_view key) const;
    Read<std::uint32_t> u32(std::string_view key) const;
    Read<std::optional<std::uint32_t>> opt_u32(std::string_view key) const;
    // Nothing, or one of `choices`.
    Read<std::optional<std::string>> opt_choice(std::string_view key, std::span<const std::string_view> choices) const;
    // Any JSON value, required.
    Read<Json> any(std::string_view key) const;

private:
    const Json* find(std::string_view key) const;
    const Json& object_;
};

}  // namespace orvane::standin
