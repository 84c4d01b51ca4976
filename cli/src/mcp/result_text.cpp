#include "mcp/result_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json_text.h"
#include "utf8.h"

namespace orvane::mcp {

namespace {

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
constexpr std::array<Escape, 128> kResultEscapes = [] {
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

// Appends `s` escaped as the inside of a JSON string, once (`twice` false) or twice: the text of
// its JSON string as it stands inside another. False, with `out` partly written, when `s` is not
// UTF-8. Short runs and escapes are gathered in a buffer on the stack and appended a kilobyte at
// a time: a transcript has an escape every line.
bool append_escaped_text(std::string& out, std::string_view s, bool twice, std::string_view quote = "") {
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
        const Escape& e = kResultEscapes[c];
        std::memcpy(buf + n, twice ? e.twice : e.once, 8);  // the room check left eight bytes
        n += twice ? e.twice_len : e.once_len;
    }
    // Each turn left room for it.
    std::memcpy(buf + n, quote.data(), quote.size());
    out.append(buf, n + quote.size());
    return true;
}

// The JSON string of `s` escaped once more, quotes included.
void append_string_in_string(std::string& out, std::string_view s) {
    const std::size_t start = out.size();
    if (!append_escaped_text(out, s, true, "\\\"")) {
        // Not UTF-8: the string as the compact writer spells it (replacement characters), escaped.
        out.resize(start);
        std::string once;
        append_json_string(once, s);
        append_escaped_text(out, once, false);
    }
}

// The JSON string of `s`, quotes included.
void append_compact_string(std::string& out, std::string_view s) {
    const std::size_t start = out.size();
    if (!append_escaped_text(out, s, false, "\"")) {
        out.resize(start);
        append_json_string(out, s);  // not UTF-8: the library's replacement characters
    }
}

}  // namespace

void append_result_string(std::string& out, std::string_view s, ResultForm form) {
    if (form == ResultForm::compact) append_compact_string(out, s);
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
    // The escaped line break and the indentation in one append, for the depths results reach.
    static constexpr std::string_view kBreak =
        "\\n                                                                ";
    const auto n = static_cast<std::size_t>(indent);
    if (n + 2 <= kBreak.size()) {
        out.append(kBreak.data(), n + 2);
    } else {
        out += "\\n";
        out.append(n, ' ');
    }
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

void RecordMembers::append(std::string& out, ResultForm form, int current, KeyOrder& known) {
    if (count_ == 0) {
        out += "{}";
        return;
    }
    bool same = known.keys.size() == count_;
    for (std::size_t i = 0; same && i < count_; ++i) same = known.keys[i] == entries_[i].key;
    if (!same) {
        known.keys.clear();
        known.order.clear();
        for (std::size_t i = 0; i < count_; ++i) {
            known.keys.push_back(entries_[i].key);
            known.order.push_back(static_cast<std::uint8_t>(i));
        }
        std::stable_sort(known.order.begin(), known.order.end(), [&](std::uint8_t a, std::uint8_t b) {
            return std::strcmp(entries_[a].key, entries_[b].key) < 0;
        });
        auto equal = [&](std::uint8_t a, std::uint8_t b) { return std::strcmp(entries_[a].key, entries_[b].key) == 0; };
        known.order.erase(std::unique(known.order.begin(), known.order.end(), equal), known.order.end());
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
        e.write(out, e.value, form, current + 2);
    }
    append_result_break(out, form, current);
    out += '}';
}

}  // namespace orvane::mcp
