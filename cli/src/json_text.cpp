#include "json_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "utf8.h"

namespace orvane {

namespace {

constexpr auto kReplace = nlohmann::detail::error_handler_t::replace;

// Bytes a JSON string cannot hold as they are: the escape each gets, or "" for \u00XX.
constexpr std::array<const char*, 128> kEscapes = [] {
    std::array<const char*, 128> t{};
    for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = "";
    t['\b'] = "\\b";
    t['\t'] = "\\t";
    t['\n'] = "\\n";
    t['\f'] = "\\f";
    t['\r'] = "\\r";
    t['"'] = "\\\"";
    t['\\'] = "\\\\";
    return t;
}();

// Text the library's own serializer writes for `j`: for what this writer does not spell
// itself (floating-point numbers, binary values, strings that are not valid UTF-8).
template <class J>
void append_by_library(std::string& out, const J& j, int indent = -1, int current = 0) {
    nlohmann::detail::serializer<J> s(std::make_shared<nlohmann::detail::output_string_adapter<char, std::string>>(out),
                                      ' ', kReplace);
    s.dump(j, indent >= 0, false, static_cast<unsigned>(std::max(indent, 0)), static_cast<unsigned>(current));
}

void append_spaces(std::string& out, int n) { out.append(static_cast<std::size_t>(n), ' '); }

// Marks, by their high bits, the bytes of `w` that are zero. Only the lowest mark is sure (a
// borrow may mark bytes above it), and the lowest is all the loop below asks for.
constexpr std::uint64_t kByteOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kByteHighs = 0x8080808080808080ULL;
constexpr std::uint64_t zero_byte_marks(std::uint64_t v) { return (v - kByteOnes) & ~v & kByteHighs; }
// The same for the bytes a JSON string cannot hold as they are: controls, quotes, backslashes.
constexpr std::uint64_t escape_marks(std::uint64_t w) {
    return ((w - kByteOnes * 0x20) & ~w & kByteHighs) | zero_byte_marks(w ^ (kByteOnes * '"')) |
           zero_byte_marks(w ^ (kByteOnes * '\\'));
}

// Writes `s` quoted and escaped, checking on the way that it is UTF-8 (bytes from 0x80 up pass
// through unchanged); false, with `out` partly written, when it is not. Eight bytes are looked at
// a time, and the first that needs a look is found at once. The text is put together in a buffer
// on the stack and appended a kilobyte at a time: text written as JSON already (a tool's pretty
// result inside its envelope) has an escape every few bytes, each of which was an append.
bool append_escaped(std::string& out, std::string_view s) {
    constexpr std::size_t kRoom = 1024;
    char buf[kRoom];
    std::size_t n = 0;
    buf[n++] = '"';
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p < end) {
        if (n > kRoom - 16) {  // room for the most one turn writes: a word, then a six-byte escape
            out.append(buf, n);
            n = 0;
        }
        if constexpr (std::endian::native == std::endian::little) {
            if (end - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                const std::uint64_t marks = escape_marks(w) | (w & kByteHighs);
                const std::size_t plain = marks == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(marks) >> 3);
                std::memcpy(buf + n, p, 8);  // the bytes past `plain` are written over next
                n += plain;
                p += plain;
                if (plain == 8) continue;
            }
        }
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 128) {
            const std::size_t len = utf8_char_length({p, static_cast<std::size_t>(end - p)});
            if (len == 0) return false;
            std::memcpy(buf + n, p, len);
            n += len;
            p += len;
            continue;
        }
        ++p;
        if (!kEscapes[c]) {
            buf[n++] = static_cast<char>(c);
        } else if (*kEscapes[c]) {
            std::memcpy(buf + n, kEscapes[c], 2);  // every short escape is two bytes
            n += 2;
        } else {
            constexpr char kHex[] = "0123456789abcdef";
            const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            std::memcpy(buf + n, u, 6);
            n += 6;
        }
    }
    buf[n++] = '"';  // a turn leaves at least eight bytes free
    out.append(buf, n);
    return true;
}

template <class J>
void append_value(std::string& out, const J& j, int indent, int current) {
    using V = nlohmann::detail::value_t;
    switch (j.type()) {
        case V::object: {
            if (j.empty()) {
                out += "{}";
                return;
            }
            const int inner = current + (indent < 0 ? 0 : indent);
            out += indent < 0 ? "{" : "{\n";
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!first) out += indent < 0 ? "," : ",\n";
                first = false;
                if (indent >= 0) append_spaces(out, inner);
                append_json_string(out, it.key());
                out += indent < 0 ? ":" : ": ";
                append_value(out, it.value(), indent, inner);
            }
            if (indent >= 0) {
                out += '\n';
                append_spaces(out, current);
            }
            out += '}';
            return;
        }
        case V::array: {
            if (j.empty()) {
                out += "[]";
                return;
            }
            const int inner = current + (indent < 0 ? 0 : indent);
            out += indent < 0 ? "[" : "[\n";
            bool first = true;
            for (const auto& v : j) {
                if (!first) out += indent < 0 ? "," : ",\n";
                first = false;
                if (indent >= 0) append_spaces(out, inner);
                append_value(out, v, indent, inner);
            }
            if (indent >= 0) {
                out += '\n';
                append_spaces(out, current);
            }
            out += ']';
            return;
        }
        case V::string:
            append_json_string(out, j.template get_ref<const std::string&>());
            return;
        case V::boolean:
            out += j.template get<bool>() ? "true" : "false";
            return;
        case V::null:
            out += "null";
            return;
        case V::number_integer:
            out += std::to_string(j.template get<std::int64_t>());
            return;
        case V::number_unsigned:
            out += std::to_string(j.template get<std::uint64_t>());
            return;
        case V::number_float:
        case V::binary:
        case V::discarded:
            append_by_library(out, j, indent, current);
            return;
    }
}

}  // namespace

void append_json(std::string& out, const nlohmann::ordered_json& j, int indent, int current) {
    append_value(out, j, indent, current);
}
void append_json(std::string& out, const nlohmann::json& j, int indent, int current) {
    append_value(out, j, indent, current);
}

void append_json_string(std::string& out, std::string_view s) {
    if (is_plain_text(s)) {
        // Most values: quoted in one write, the quotes laid first and the text over them.
        const std::size_t at = out.size();
        out.append(s.size() + 2, '"');
        if (!s.empty()) std::memcpy(out.data() + at + 1, s.data(), s.size());
        return;
    }
    const std::size_t start = out.size();
    if (append_escaped(out, s)) return;
    // Not UTF-8: the library's replacement characters, as its own dump writes them.
    out.resize(start);
    append_by_library(out, nlohmann::json(std::string(s)));
}

}  // namespace orvane
