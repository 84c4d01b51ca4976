/*
 * Writes JSON values and collected record members as text, appending straight to the caller's
 * string. append_result_json walks a parsed value by its type and calls itself for nested values,
 * while RecordMembers::append writes members in a cached key order. Both pass keys and strings
 * through append_result_string and line breaks through append_result_break, so the two paths spell
 * the same value alike. The `current` argument is the indentation of the line the value stands on;
 * members go two spaces deeper and the closing bracket returns to it.
 */
#include "mcp/result_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "json_text.h"

namespace orvane::mcp {

namespace {

// The JSON string of `s` escaped once more, quotes included.
void append_string_in_string(std::string& out, std::string_view s) {
    // The length before the attempt, so whatever a refused string has already appended can be cut
    // off again.
    const std::size_t start = out.size();
    if (!append_json_escaped(out, s, true, "\\\"")) {
        // Not UTF-8: the string as the compact writer spells it (replacement characters), escaped.
        out.resize(start);
        // Two passes give the same shape as the direct path: hi first becomes "hi" with its
        // quotes, and escaping that gives \"hi\".
        std::string once;
        append_json_string(once, s);
        append_json_escaped(out, once, false);
    }
}

// The JSON string of `s`, quotes included.
void append_compact_string(std::string& out, std::string_view s) {
    const std::size_t start = out.size();
    if (!append_json_escaped(out, s, false, "\"")) {
        out.resize(start);
        append_json_string(out, s);  // not UTF-8: the library's replacement characters
    }
}

}  // namespace

void append_result_string(std::string& out, std::string_view s, ResultForm form) {
    if (form == ResultForm::compact) append_compact_string(out, s);
    else append_string_in_string(out, s);
}

// The finite check has to come first: JSON has no spelling for infinity or NaN, and the library's
// to_chars accepts finite values only.
void append_result_number(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    // The library's own shortest form, so 1800 is "1800.0" and 1e20 "1e+20" as its dump has them.
    std::array<char, 64> buf{};
    // to_chars writes no terminating zero, so the length comes from the returned end pointer.
    const char* end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), v);
    out.append(buf.data(), static_cast<std::size_t>(end - buf.data()));
}

void append_result_number(std::string& out, std::int64_t v) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room and its error code is not looked at.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void append_result_number(std::string& out, std::uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void append_result_break(std::string& out, ResultForm form, int indent) {
    if (form == ResultForm::compact) return;
    // The escaped line break and the indentation in one append, for the depths results reach.
    static constexpr std::string_view kBreak =
        "\\n                                                                ";
    // `indent` must not be negative, as it becomes an unsigned length here. The 2 added below
    // counts the backslash and the letter n: an indent of 4 appends 6 characters.
    const auto n = static_cast<std::size_t>(indent);
    if (n + 2 <= kBreak.size()) {
        out.append(kBreak.data(), n + 2);
    } else {
        out += "\\n";
        out.append(n, ' ');
    }
}

// Pretty example for {"a":[1]} at current 0: the key goes on a line with 2 spaces, the array is
// written with current 2, its 1 gets 4 spaces, "]" gets 2 and "}" none.
void append_result_json(std::string& out, const nlohmann::json& j, ResultForm form, int current) {
    using V = nlohmann::json::value_t;
    switch (j.type()) {
        case V::object: {
            // An empty object stays on one line in both forms, as in the library's own dump.
            if (j.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            // The library's default object is a sorted map, so this loop already runs in key
            // order.
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!first) out += ',';
                first = false;
                append_result_break(out, form, current + 2);
                append_result_string(out, it.key(), form);
                out += form == ResultForm::compact ? ":" : ": ";
                append_result_json(out, it.value(), form, current + 2);
            }
            append_result_break(out, form, current);
            out += '}';
            return;
        }
        case V::array:
            append_result_list(out, j, form, current,
                               [&](const nlohmann::json& v, int inner) { append_result_json(out, v, form, inner); });
            return;
        case V::string:
            append_result_string(out, j.get_ref<const std::string&>(), form);
            return;
        case V::boolean:
            out += j.get<bool>() ? "true" : "false";
            return;
        case V::null:
            out += "null";
            return;
        case V::number_integer:
            append_result_number(out, j.get<std::int64_t>());
            return;
        // Kept apart from the signed case, since a value above 9223372036854775807 would not
        // survive a conversion to int64.
        case V::number_unsigned:
            append_result_number(out, j.get<std::uint64_t>());
            return;
        case V::number_float:
            append_result_number(out, j.get<double>());
            return;
        case V::binary:
        case V::discarded: {
            // What the library's writer gives for these, escaped when it stands in a string.
            std::string text;
            append_json(text, j, form == ResultForm::compact ? -1 : 2, current);
            if (form == ResultForm::compact) out += text;
            else append_json_escaped(out, text, false);
            return;
        }
    }
}

// Writes the object from the entries member() collected. `known` holds only key order and key
// text, never values, so it can serve the next record of the same kind.
void RecordMembers::append(std::string& out, ResultForm form, int current, KeyOrder& known) {
    if (count_ == 0) {
        out += "{}";
        return;
    }
    // Keys are compared by address, not by content. The same text at another address only costs a
    // rebuild, but an equal address is taken as equal text, so keys must be lasting strings such
    // as literals.
    bool same = known.keys.size() == count_;
    for (std::size_t i = 0; same && i < count_; ++i) same = known.keys[i] == entries_[i].key;
    if (!same) {
        known.keys.clear();
        known.order.clear();
        for (std::size_t i = 0; i < count_; ++i) {
            known.keys.push_back(entries_[i].key);
            // A position fits in a byte because the entry array holds 48 at most.
            known.order.push_back(static_cast<std::uint8_t>(i));
        }
        // Stability decides which of two equal keys survives. For members named b, a, b the sort
        // gives positions 1, 0, 2, and the unique step below drops 2, leaving the first b.
        std::stable_sort(known.order.begin(), known.order.end(), [&](std::uint8_t a, std::uint8_t b) {
            return std::strcmp(entries_[a].key, entries_[b].key) < 0;
        });
        auto equal = [&](std::uint8_t a, std::uint8_t b) { return std::strcmp(entries_[a].key, entries_[b].key) == 0; };
        known.order.erase(std::unique(known.order.begin(), known.order.end(), equal), known.order.end());
        // Indexed by entry position, dropped duplicates included, so keys[i] belongs to
        // entries_[i]. Both forms are built together, so a later call in the other form needs no
        // rebuild.
        known.compact_keys.assign(count_, {});
        known.pretty_keys.assign(count_, {});
        for (std::size_t i = 0; i < count_; ++i) {
            append_result_string(known.compact_keys[i], entries_[i].key, ResultForm::compact);
            known.compact_keys[i] += ':';
            append_result_string(known.pretty_keys[i], entries_[i].key, ResultForm::pretty_in_string);
            known.pretty_keys[i] += ": ";
        }
    }
    const auto& keys = form == ResultForm::compact ? known.compact_keys : known.pretty_keys;
    out += '{';
    bool first = true;
    for (std::uint8_t i : known.order) {
        const Entry& e = entries_[i];
        if (!first) out += ',';
        first = false;
        append_result_break(out, form, current + 2);
        out += keys[i];
        // `write` was chosen by member() for the value's type. `value` may point into the record
        // itself, so the record must still be alive here.
        e.write(out, e.value, form, current + 2);
    }
    append_result_break(out, form, current);
    out += '}';
}

}  // namespace orvane::mcp
