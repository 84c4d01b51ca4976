/*
 * Pairs each argument of a call with the property of the same name in the tool's schema and
 * returns the first mismatch as one sentence. argument_fault passes the object to check_members,
 * which picks the schema for each name; check_value then tests type, enum and bounds in that
 * order. The wording helpers run only once a fault is found and build "must be ...; got ..." from
 * the schema and the sent value. No state is kept between calls.
 */
#include "mcp/argument_check.h"

#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "answer_fields.h"
#include "output.h"
#include "utf8.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

// How much of a sent string a message quotes.
constexpr std::size_t kQuotedBytes = 60;

// Text is trimmed first, so "" sent for a choice is not refused by its enum, and "  " sent for a
// count is not refused for being a string.
bool counts_as_absent(const json& value) {
    return value.is_null() || (value.is_string() && trim_whitespace(value.get_ref<const std::string&>()).empty());
}

// A type word outside this list fits no value. 3.0 parses as a floating-point number, so it fits
// "number" but not "integer".
bool has_type(const json& value, std::string_view type) {
    if (type == "string") return value.is_string();
    if (type == "integer") return value.is_number_integer();  // unsigned included
    if (type == "number") return value.is_number();
    if (type == "boolean") return value.is_boolean();
    if (type == "object") return value.is_object();
    if (type == "array") return value.is_array();
    if (type == "null") return value.is_null();
    return false;
}

std::string quoted(const json& value) { return dump_compact(value); }

// "a", "b" or "c"
std::string alternatives(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? " or " : ", ";
        out += items[i];
    }
    return out;
}

std::string type_words(std::string_view type, const json& schema) {
    if (type == "string") return "a string";
    if (type == "boolean") return "true or false";
    if (type == "object") return "an object";
    if (type == "array") return "an array";
    if (type == "number") return "a number";
    // Bounds become part of the words: 1 and 20 give "an integer from 1 to 20", while a minimum of
    // 0 alone gives "a non-negative integer".
    if (type == "integer") {
        const json* min = find_field(schema, "minimum");
        const json* max = find_field(schema, "maximum");
        if (min && max) return fmt::format("an integer from {} to {}", dump_compact(*min), dump_compact(*max));
        if (min && *min == 0) return "a non-negative integer";
        if (min) return fmt::format("an integer of at least {}", dump_compact(*min));
        return "an integer";
    }
    return std::string(type);
}

// What a property must be, from its schema.
std::string expected_words(const json& schema) {
    // Listed values say more than the type, so they come first. Two read as "on" or "off"; three
    // read as one of "high", "medium" or "low".
    if (const json* values = find_field(schema, "enum")) {
        std::vector<std::string> items;
        for (const auto& v : *values) items.push_back(quoted(v));
        if (items.size() <= 2) return alternatives(items);
        return "one of " + alternatives(items);
    }
    const json* type = find_field(schema, "type");
    if (!type) return "any JSON value";
    if (type->is_string()) return type_words(type->get_ref<const std::string&>(), schema);
    std::vector<std::string> items;
    for (const auto& t : *type)
        if (t.is_string()) items.push_back(type_words(t.get_ref<const std::string&>(), schema));
    return alternatives(items);
}

// What was sent, briefly.
std::string sent_words(const json& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.size() <= kQuotedBytes) return "the string " + quoted(value);
        // The text is cut before it is quoted, so escapes added by the JSON dump neither count
        // towards the 60 bytes nor get split.
        return "the string " + quoted(json(text.substr(0, byte_prefix(text, kQuotedBytes)))) + "…";
    }
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number()) return "the number " + dump_compact(value);
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array";
    return "null";
}

std::string fault(const std::string& path, const json& schema, const json& value) {
    return fmt::format("\"{}\" must be {}; got {}", path, expected_words(schema), sent_words(value));
}

std::optional<std::string> check_value(const std::string& path, const json& schema, const json& value) {
    if (counts_as_absent(value)) return std::nullopt;
    // With an array of types one match is enough. A schema without "type" skips this test.
    if (const json* type = find_field(schema, "type")) {
        bool fits = false;
        if (type->is_string()) fits = has_type(value, type->get_ref<const std::string&>());
        else
            for (const auto& t : *type) fits = fits || (t.is_string() && has_type(value, t.get_ref<const std::string&>()));
        if (!fits) return fault(path, schema, value);
    }
    if (const json* values = find_field(schema, "enum")) {
        bool listed = false;
        for (const auto& v : *values) listed = listed || v == value;
        if (!listed) return fault(path, schema, value);
    }
    // Both bounds are inclusive. Only numbers are compared, because nlohmann orders values of
    // different types by their type, which would make a bound meaningless for text.
    if (value.is_number()) {
        const json* min = find_field(schema, "minimum");
        const json* max = find_field(schema, "maximum");
        if ((min && value < *min) || (max && value > *max)) return fault(path, schema, value);
    }
    return std::nullopt;
}

// A name missing from "properties" falls to "additionalProperties": absent or true lets it pass,
// false refuses it, and a schema there checks its value.
std::optional<std::string> check_members(const json& schema, const json& object) {
    const json* properties = object_field(schema, "properties");
    const json* extra = find_field(schema, "additionalProperties");
    for (const auto& [name, value] : object.items()) {
        const std::string& path = name;
        const json* property = properties ? find_field(*properties, name) : nullptr;
        if (property) {
            if (auto f = check_value(path, *property, value)) return f;
            continue;
        }
        if (!extra) continue;
        if (extra->is_boolean()) {
            if (extra->get<bool>()) continue;
            // The known names come out in alphabetical order, as the JSON object stores them.
            // Sending "date" to add_todo gives: unknown argument "date"; the arguments are "due",
            // "priority" or "text".
            std::vector<std::string> names;
            if (properties)
                for (const auto& [known, unused] : properties->items()) names.push_back(quoted(json(known)));
            if (names.empty())
                return fmt::format("unknown argument \"{}\"; this tool takes no arguments", path);
            return fmt::format("unknown argument \"{}\"; the arguments are {}", path, alternatives(names));
        }
        if (auto f = check_value(path, *extra, value)) return f;
    }
    return std::nullopt;
}

}  // namespace

// Arguments that are not a JSON object have no members to check and yield no fault here.
std::optional<std::string> argument_fault(const json& schema, const json& args) {
    if (!args.is_object()) return std::nullopt;
    return check_members(schema, args);
}

}  // namespace orvane::mcp
