#pragma once
// The text of a tool's result value in the two forms an answer carries it: compact (its
// "structuredContent"), and pretty, two spaces a level, as it stands inside the answer's "text"
// string, that is escaped once more. The pretty text is escaped as it is written, never put
// together first and escaped after. Records are written straight from their member lists, their
// members in key order: the same bytes as their JSON value (the one `sorted` gives) written so.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "models.h"
#include "timestamp.h"

namespace orvane::mcp {

enum class ResultForm { compact, pretty_in_string };

// Appends `j` in `form`; `current` is the indentation already before it (pretty only).
void append_result_json(std::string& out, const nlohmann::json& j, ResultForm form, int current = 0);
// Appends `s` as a JSON string in `form`.
void append_result_string(std::string& out, std::string_view s, ResultForm form);
// Appends a JSON number as the library writes it (a non-finite one as null).
void append_result_number(std::string& out, double v);
void append_result_number(std::string& out, std::int64_t v);
void append_result_number(std::string& out, std::uint64_t v);
// Appends a line break and `indent` spaces (pretty), nothing (compact).
void append_result_break(std::string& out, ResultForm form, int indent);

// The members a record's member list hands over, collected so they can be written in key
// order (a list names them in its own order). A value small and trivially copied is kept in
// the entry, as `to_string(status)` is a temporary; any other is an lvalue of the record.
class RecordMembers {
public:
    template <class V>
    RecordMembers& member(const char* key, const V& value) {
        if (count_ == entries_.size()) throw std::length_error("a record with more members than a result writes");
        Entry& e = entries_[count_++];
        e.key = key;
        e.write = &write_member<V>;
        if constexpr (kept_inline<V>) {
            new (e.inline_value) V(value);
            e.value = e.inline_value;
        } else {
            e.value = &value;
        }
        return *this;
    }

    // The order a member list's keys are written in, found once: a list names the same keys in
    // the same order every time, so a record of a kind seen before is only checked against it.
    struct KeyOrder {
        std::vector<const char*> keys;     // as the list named them
        std::vector<std::uint8_t> order;   // the positions to write, duplicates left out
        std::vector<std::string> compact_keys, pretty_keys;  // each key written, with its colon
    };

    // Writes the object: members in key order, the first of two equal keys kept.
    void append(std::string& out, ResultForm form, int current, KeyOrder& known);

    template <class V>
    static void append_value(std::string& out, const V& v, ResultForm form, int current);

private:
    template <class V>
    static constexpr bool kept_inline = std::is_trivially_copyable_v<V> && sizeof(V) <= 16 && alignof(V) <= 8;

    // Left unset until member() fills one: only the first count_ are ever read, and setting all
    // of them for every record written cost more than the record's members.
    struct Entry {
        const char* key;
        const void* value;
        void (*write)(std::string&, const void*, ResultForm, int);
        alignas(8) unsigned char inline_value[16];
    };

    template <class V>
    static void write_member(std::string& out, const void* v, ResultForm form, int current) {
        append_value(out, *static_cast<const V*>(v), form, current);
    }

    std::array<Entry, 48> entries_;
    std::size_t count_ = 0;
};

// Writes one record through its member list (`members(rec, record)`).
template <class T, class Members>
void append_record_result(std::string& out, const T& record, Members members, ResultForm form, int current) {
    // One for each kind of record and thread (long calls write on threads of their own).
    thread_local RecordMembers::KeyOrder known;
    RecordMembers rec;
    members(rec, record);
    rec.append(out, form, current, known);
}

// A list of values, one element a line when pretty.
template <class List, class Each>
void append_result_list(std::string& out, const List& list, ResultForm form, int current, Each each) {
    if (list.empty()) {
        out += "[]";
        return;
    }
    out += '[';
    bool first = true;
    for (const auto& v : list) {
        if (!first) out += ',';
        first = false;
        append_result_break(out, form, current + 2);
        each(v, current + 2);
    }
    append_result_break(out, form, current);
    out += ']';
}

template <class V>
void RecordMembers::append_value(std::string& out, const V& v, ResultForm form, int current) {
    if constexpr (is_optional_v<V>) {
        if (v) append_value(out, *v, form, current);
        else out += "null";
    } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>) {
        append_result_string(out, v, form);
    } else if constexpr (std::is_same_v<V, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_same_v<V, std::nullptr_t>) {
        out += "null";
    } else if constexpr (std::is_floating_point_v<V>) {
        append_result_number(out, static_cast<double>(v));
    } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
        append_result_number(out, static_cast<std::int64_t>(v));
    } else if constexpr (std::is_integral_v<V>) {
        append_result_number(out, static_cast<std::uint64_t>(v));
    } else if constexpr (std::is_same_v<V, Timestamp>) {
        append_result_string(out, to_rfc3339_utc(v), form);
    } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
        append_result_list(out, v, form, current,
                           [&](const std::string& s, int) { append_result_string(out, s, form); });
    } else if constexpr (std::is_same_v<V, std::vector<RoutineConnector>>) {
        append_result_list(out, v, form, current, [&](const RoutineConnector& c, int inner) {
            append_record_result(out, c, [](auto& j, const RoutineConnector& x) { connector_members(j, x); }, form,
                                 inner);
        });
    } else if constexpr (std::is_same_v<V, nlohmann::ordered_json>) {
        append_result_json(out, nlohmann::json(v), form, current);  // its objects' members in key order
    } else {
        static_assert(std::is_same_v<V, nlohmann::json>, "a member value the result writer does not know");
        append_result_json(out, v, form, current);
    }
}

}  // namespace orvane::mcp
