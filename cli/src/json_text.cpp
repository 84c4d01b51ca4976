#include "json_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "utf8.h"

namespace orvane {

namespace {

constexpr auto kReplace = nlohmann::detail::error_handler_t::replace;

// Text the library's own serializer writes for `j`: for what this writer does not spell
// itself (floating-point numbers, binary values, strings that are not valid UTF-8).
template <class J>
void append_by_library(std::string& out, const J& j, int indent = -1, int current = 0) {
    nlohmann::detail::serializer<J> s(std::make_shared<nlohmann::detail::output_string_adapter<char, std::string>>(out),
                                      ' ', kReplace);
    // The serializer takes unsigned widths, so a negative indent is turned into the compact flag
    // and clamped to 0 instead of wrapping to a huge number.
    s.dump(j, indent >= 0, false, static_cast<unsigned>(std::max(indent, 0)), static_cast<unsigned>(current));
}

void append_spaces(std::string& out, int n) { out.append(static_cast<std::size_t>(n), ' '); }

// Where among the sixteen bytes at `p` the first one is that a JSON string cannot hold as it is
// (a control, a quote, a backslash) or that is looked at as UTF-8 (from 0x80 up); 16 for none.
int first_special16(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Bytes outside 0x20..0x7f are those whose distance from 0x20, as an unsigned byte, is 0x60 up.
    const __m128i from_space = _mm_sub_epi8(v, _mm_set1_epi8(0x20));
    const __m128i outside = _mm_cmpeq_epi8(_mm_max_epu8(from_space, _mm_set1_epi8(0x60)), from_space);
    const __m128i marks = _mm_or_si128(outside, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                             _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(marks));
    return mask ? std::countr_zero(mask) : 16;
#elif defined(__GNUC__) || defined(__clang__)
    using Bytes16 = unsigned char __attribute__((vector_size(16)));
    Bytes16 v;
    std::memcpy(&v, p, 16);
    const auto special = (v < 0x20) | (v >= 0x80) | (v == '"') | (v == '\\');
    std::uint64_t halves[2];
    std::memcpy(halves, &special, 16);
    if (halves[0]) return std::countr_zero(halves[0]) >> 3;
    if (halves[1]) return 8 + (std::countr_zero(halves[1]) >> 3);
    return 16;
#else
    for (int i = 0; i < 16; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return i;
    }
    return 16;
#endif
}

// The first byte at or after `p` (before `end`) that first_special16 looks for, or `end`.
// Sixteen bytes a look; the last few are copied into a block padded with plain bytes, as a
// byte-at-a-time loop over them cost more than the copy (keys, ids and times are short).
const char* next_special(const char* p, const char* end) {
    while (end - p >= 16) {
        const int at = first_special16(p);
        if (at < 16) return p + at;
        p += 16;
    }
    if (p == end) return end;
    char block[16];
    std::memset(block, 'a', sizeof block);
    std::memcpy(block, p, static_cast<std::size_t>(end - p));
    return p + std::min<std::ptrdiff_t>(first_special16(block), end - p);
}

// The escape of each byte below 0x80 that has one, written once and twice, padded to eight
// bytes so each is copied in one fixed-size move.
struct Escape {
    char once[8] = {};
    char twice[8] = {};
    std::uint8_t once_len = 0, twice_len = 0;
};
constexpr std::array<Escape, 128> kEscapes = [] {
    std::array<Escape, 128> t{};
    auto set = [&](unsigned char c, std::string_view once) {
        Escape e;
        for (std::size_t i = 0; i < once.size(); ++i) e.once[i] = once[i];
        e.once_len = static_cast<std::uint8_t>(once.size());
        // The second pass doubles the backslash each escape begins with, and escapes a quote.
        std::size_t n = 0;
        for (char ch : once) {
            if (ch == '\\' || ch == '"') e.twice[n++] = '\\';
            e.twice[n++] = ch;
        }
        e.twice_len = static_cast<std::uint8_t>(n);
        t[c] = e;
    };
    constexpr char kHex[] = "0123456789abcdef";
    for (int c = 0; c < 0x20; ++c) {
        const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        set(static_cast<unsigned char>(c), std::string_view(u, 6));
    }
    set('\b', "\\b");
    set('\t', "\\t");
    set('\n', "\\n");
    set('\f', "\\f");
    set('\r', "\\r");
    set('"', "\\\"");
    set('\\', "\\\\");
    return t;
}();

template <class J>
void append_value(std::string& out, const J& j, int indent, int current) {
    using V = nlohmann::detail::value_t;
    switch (j.type()) {
        case V::object: {
            if (j.empty()) {
                out += "{}";
                return;
            }
            // With indent 2 and current 0 the members sit at column 2, those of a nested object at
            // 4, and each closing brace returns to its own `current`. Compact text leaves the
            // depth unchanged.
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

// Appends `s` escaped as the inside of a JSON string, once (`twice` false) or twice: the text of
// its JSON string as it stands inside another. False, with `out` partly written, when `s` is not
// UTF-8. Short runs and escapes are gathered in a buffer on the stack and appended a kilobyte at
// a time: a transcript has an escape every line.
bool append_json_escaped(std::string& out, std::string_view s, bool twice, std::string_view quote) {
    constexpr std::size_t kRoom = 1024;
    char buf[kRoom];
    // The quote opens the text and closes it, in the same appends as the text (most are short).
    std::memcpy(buf, quote.data(), quote.size());
    std::size_t n = quote.size();
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p < end) {
        const char* special = next_special(p, end);
        const auto run = static_cast<std::size_t>(special - p);
        // Room for the run, the longest escape after it (eight bytes copied) and the closing quote.
        constexpr std::size_t kTurn = 8 + 2;
        if (n + run + kTurn > kRoom) {
            out.append(buf, n);
            n = 0;
            if (run + kTurn > kRoom) {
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
        const Escape& e = kEscapes[c];
        std::memcpy(buf + n, twice ? e.twice : e.once, 8);  // the room check left eight bytes
        n += twice ? e.twice_len : e.once_len;
    }
    // Each turn left room for it.
    std::memcpy(buf + n, quote.data(), quote.size());
    out.append(buf, n + quote.size());
    return true;
}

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
    if (append_json_escaped(out, s, false, "\"")) return;
    // Not UTF-8: the library's replacement characters, as its own dump writes them.
    out.resize(start);
    append_by_library(out, nlohmann::json(std::string(s)));
}

}  // namespace orvane
