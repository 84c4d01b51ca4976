#pragma once
// Reading members of the app's answers by key. A missing key or a value of the wrong type
// counts as absent; text is trimmed of white space and empty text counts as absent.
// Work on nlohmann::json and nlohmann::ordered_json alike.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane {

// Unicode white space (ASCII blanks and controls \t..\r, U+0085, no-break and the other
// wide spaces) removed from both ends, or from the end only.
std::string_view trim_whitespace(std::string_view s);
std::string_view trim_end_whitespace(std::string_view s);

// A value read as text: a string whose trimmed form is not empty.
template <class Json>
std::optional<std::string> str_value(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    std::string_view t = trim_whitespace(v.template get_ref<const std::string&>());
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

// The member `key` of an object, or nullptr when `obj` is not an object or has no such key.
template <class Json>
const Json* find_field(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    // Looked up by the view itself where the object's keys compare with one (a copy of a long
    // key, as the modern _meta names are, costs an allocation on every look-up).
    auto it = [&] {
        if constexpr (requires { obj.find(key); }) return obj.find(key);
        else return obj.find(std::string(key));
    }();
    return it == obj.end() ? nullptr : &*it;
}

template <class Json>
std::optional<std::string> str_field(const Json& obj, std::string_view key) {
    const Json* v = find_field(obj, key);
    return v ? str_value(*v) : std::nullopt;
}

template <class Json>
std::optional<bool> bool_field(const Json& obj, std::string_view key) {
    const Json* v = find_field(obj, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->template get<bool>();
}

// Whole numbers only; a fraction or a value out of range counts as absent.
template <class Json>
std::optional<std::int64_t> int_field(const Json& obj, std::string_view key) {
    const Json* v = find_field(obj, key);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
        auto u = v->template get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->template get<std::int64_t>();
    return std::nullopt;
}

// The whole number, or 0 when absent, not whole or out of the signed 64-bit range.
template <class Json>
std::int64_t int_or_zero(const Json& obj, std::string_view key) {
    return int_field(obj, key).value_or(0);
}

// The text of `key`, or `fallback` when absent.
template <class Json>
std::string text_or(const Json& obj, std::string_view key, std::string_view fallback) {
    auto v = str_field(obj, key);
    return v ? std::move(*v) : std::string(fallback);
}

// Whole numbers of zero or more; negative values count as absent.
template <class Json>
std::optional<std::uint64_t> uint_field(const Json& obj, std::string_view key) {
    const Json* v = find_field(obj, key);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) return v->template get<std::uint64_t>();
    if (v->is_number_integer()) {
        auto i = v->template get<std::int64_t>();
        if (i < 0) return std::nullopt;
        return static_cast<std::uint64_t>(i);
    }
    return std::nullopt;
}

// Any number, whole or not.
template <class Json>
std::optional<double> number_field(const Json& obj, std::string_view key) {
    const Json* v = find_field(obj, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->template get<double>();
}

// The member when it is an object (object_field) or an array (array_field), else nullptr.
template <class Json>
const Json* object_field(const Json& obj, std::string_view key) {
    const Json* v = find_field(obj, key);
    return (v && v->is_object()) ? v : nullptr;
}

template <class Json>
const Json* array_field(const Json& obj, std::string_view key) {
    const Json* v = find_field(obj, key);
    return (v && v->is_array()) ? v : nullptr;
}

// Whether the answer to a run (a routine's, a to-do's or a flow's) says the run ended failed:
// its `status` reads "failed".
template <class Json>
bool answer_reports_failed_run(const Json& answer) {
    return str_field(answer, "status") == "failed";
}

}  // namespace orvane
