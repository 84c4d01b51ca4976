#include "mcp/result_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "json_text.h"
#include "utf8.h"

namespace orvane::mcp {

namespace {

// The first byte at or after `p` (before `end`) that a JSON string cannot hold as it is: a
// control, a quote, a backslash, or one from 0x80 up (which is looked at as UTF-8). Sixteen
// bytes a look where the compiler has vectors: a transcript is thousands of bytes.
const char* next_special(const char* p, const char* end) {
#if defined(__GNUC__) || defined(__clang__)
    using Bytes16 = unsigned char __attribute__((vector_size(16)));
    while (end - p >= 16) {
        Bytes16 v;
        std::memcpy(&v, p, 16);
        const auto special = (v < 0x20) | (v >= 0x80) | (v == '"') | (v == '\\');
        std::uint64_t halves[2];
        std::memcpy(halves, &special, 16);
        if (halves[0]) return p + (std::countr_zero(halves[0]) >> 3);
        if (halves[1]) return p + 8 + (std::countr_zero(halves[1]) >> 3);
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return p;
    }
    return end;
}

// The escape of each byte below 0x80 that has one, written once and twice ("" for none).
struct Escape {
    const char* once = "";
    const char* twice = "";
};
constexpr std::array<Escape, 128> kResultEscapes = [] {
    std::array<Escape, 128> t{};
    constexpr const char* kOnce[32] = {
        "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
        "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
        "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
        "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
    constexpr const char* kTwice[32] = {
        "\\\\u0000", "\\\\u0001", "\\\\u0002", "\\\\u0003", "\\\\u0004", "\\\\u0005", "\\\\u0006",
        "\\\\u0007", "\\\\b",     "\\\\t",     "\\\\n",     "\\\\u000b", "\\\\f",     "\\\\r",
        "\\\\u000e", "\\\\u000f", "\\\\u0010", "\\\\u0011", "\\\\u0012", "\\\\u0013", "\\\\u0014",
        "\\\\u0015", "\\\\u0016", "\\\\u0017", "\\\\u0018", "\\\\u0019", "\\\\u001a", "\\\\u001b",
        "\\\\u001c", "\\\\u001d", "\\\\u001e", "\\\\u001f"};
    for (int c = 0; c < 32; ++c) t[static_cast<std::size_t>(c)] = {kOnce[c], kTwice[c]};
    t['"'] = {"\\\"", "\\\\\\\""};
    t['\\'] = {"\\\\", "\\\\\\\\"};
    return t;
}();

// Appends `s` escaped as the inside of a JSON string, once (`twice` false) or twice: the text of
// its JSON string as it stands inside another. False, with `out` partly written, when `s` is not
// UTF-8. Short runs and escapes are gathered in a buffer on the stack and appended a kilobyte at
// a time: a transcript has an escape every line.
bool append_escaped_text(std::string& out, std::string_view s, bool twice) {
    constexpr std::size_t kRoom = 1024;
    char buf[kRoom];
    std::size_t n = 0;
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p < end) {
        const char* special = next_special(p, end);
        const auto run = static_cast<std::size_t>(special - p);
        if (n + run + 8 > kRoom) {  // room for the run and the longest escape after it
            out.append(buf, n);
            n = 0;
            if (run + 8 > kRoom) {
                out.append(p, run);
                p = special;
                continue;
            }
        }
        std::memcpy(buf + n, p, run);
        n += run;
        p = special;
        if (p == end) break;
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            const std::size_t len = utf8_char_length({p, static_cast<std::size_t>(end - p)});
            if (len == 0) return false;
            std::memcpy(buf + n, p, len);  // at most four bytes
            n += len;
            p += len;
            continue;
        }
        ++p;
        const char* e = twice ? kResultEscapes[c].twice : kResultEscapes[c].once;
        const std::size_t len = std::strlen(e);
        std::memcpy(buf + n, e, len);
        n += len;
    }
    out.append(buf, n);
    return true;
}

// The JSON string of `s` escaped once more, quotes included.
void append_string_in_string(std::string& out, std::string_view s) {
    const std::size_t start = out.size();
    out += "\\\"";
    if (!append_escaped_text(out, s, true)) {
        // Not UTF-8: the string as the compact writer spells it (replacement characters), escaped.
        out.resize(start);
        std::string once;
        append_json_string(once, s);
        append_escaped_text(out, once, false);
        return;
    }
    out += "\\\"";
}

}  // namespace

void append_result_string(std::string& out, std::string_view s, ResultForm form) {
    if (form == ResultForm::compact) append_json_string(out, s);
    else append_string_in_string(out, s);
}

void append_result_number(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    // The library's own shortest form, so 1800 is "1800.0" and 1e20 "1e+20" as its dump has them.
    std::array<char, 64> buf{};
    const char* end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), v);
    out.append(buf.data(), static_cast<std::size_t>(end - buf.data()));
}

void append_result_number(std::string& out, std::int64_t v) {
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
    out += "\\n";
    out.append(static_cast<std::size_t>(indent), ' ');
}

void append_result_json(std::string& out, const nlohmann::json& j, ResultForm form, int current) {
    using V = nlohmann::json::value_t;
    switch (j.type()) {
        case V::object: {
            if (j.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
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
            else append_escaped_text(out, text, false);
            return;
        }
    }
}

void RecordMembers::append(std::string& out, ResultForm form, int current) {
    if (count_ == 0) {
        out += "{}";
        return;
    }
    // Few members: sorting them in place costs less than any look-up table would save.
    std::array<const Entry*, 48> order;
    for (std::size_t i = 0; i < count_; ++i) order[i] = &entries_[i];
    std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count_),
                     [](const Entry* a, const Entry* b) { return std::strcmp(a->key, b->key) < 0; });
    out += '{';
    const char* previous = nullptr;
    for (std::size_t i = 0; i < count_; ++i) {
        const Entry& e = *order[i];
        if (previous && std::strcmp(previous, e.key) == 0) continue;
        if (previous) out += ',';
        previous = e.key;
        append_result_break(out, form, current + 2);
        append_result_string(out, e.key, form);
        out += form == ResultForm::compact ? ":" : ": ";
        e.write(out, e.value, form, current + 2);
    }
    append_result_break(out, form, current);
    out += '}';
}

}  // namespace orvane::mcp
