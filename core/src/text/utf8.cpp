#include "utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstdint>
#include <cstring>

namespace orvane {

std::size_t utf8_char_length(std::string_view s) {
    if (s.empty()) return 0;
    auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return 1;
    std::size_t len;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return 0;
    if (len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(s[k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return 0;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

namespace {

// Whether every byte is ASCII, thirty-two then eight at a time; the last eight are read as one
// word, overlapping the ones before, so a short column costs a word or two, not a loop over its
// bytes.
bool is_ascii(std::string_view s) {
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const char* p = s.data();
    const std::size_t n = s.size();
    if (n < 8) {
        unsigned char any = 0;
        for (std::size_t i = 0; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
        return any < 0x80;
    }
    std::size_t i = 0;
    // Four words a turn, tested together: a transcript is thousands of bytes, all looked at.
    for (; i + 32 <= n; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, 32);
        if ((w[0] | w[1] | w[2] | w[3]) & kHighs) return false;
    }
    std::uint64_t w;
    for (; i + 8 <= n; i += 8) {
        std::memcpy(&w, p + i, 8);
        if (w & kHighs) return false;
    }
    std::memcpy(&w, p + n - 8, 8);
    return (w & kHighs) == 0;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    if (is_ascii(s)) return true;
    std::size_t i = 0, n = s.size();
    while (i < n) {
        // Most text is ASCII: skip it eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            if (w & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = utf8_char_length(s.substr(i));
        if (len == 0) return false;
        i += len;
    }
    return true;
}

namespace {

constexpr std::uint64_t kByteOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kByteHighs = 0x8080808080808080ULL;
// Marks, by their high bits, the bytes of `v` that are zero (only whether any is marked is used).
constexpr std::uint64_t zero_byte_marks(std::uint64_t v) { return (v - kByteOnes) & ~v & kByteHighs; }
// The same for the bytes that are not plain: controls, quotes, backslashes, and from 0x80 up.
constexpr std::uint64_t unplain_marks(std::uint64_t w) {
    return ((w - kByteOnes * 0x20) & ~w & kByteHighs) | zero_byte_marks(w ^ (kByteOnes * '"')) |
           zero_byte_marks(w ^ (kByteOnes * '\\')) | (w & kByteHighs);
}

#if defined(__GNUC__) || defined(__clang__)
using SignedBytes16 = signed char __attribute__((vector_size(16)));
// The bytes of the sixteen at `p` that are not plain, as all-ones bytes. Read as signed, the
// bytes from 0x80 up are below zero, so one comparison finds them and the controls together.
SignedBytes16 unplain16(const char* p) {
    SignedBytes16 v;
    std::memcpy(&v, p, 16);
    return (v < 0x20) | (v == '"') | (v == '\\');
}
bool any16(SignedBytes16 marks) {
#if defined(__SSE2__)
    return _mm_movemask_epi8(std::bit_cast<__m128i>(marks)) != 0;
#else
    std::uint64_t halves[2];
    std::memcpy(halves, &marks, 16);
    return (halves[0] | halves[1]) != 0;
#endif
}
bool has_unplain16(const char* p) { return any16(unplain16(p)); }
#endif

}  // namespace

// Its last bytes are read as one word (or vector), overlapping the ones before, so a short
// value costs a look or two.
bool is_plain_text(std::string_view s) {
    const char* p = s.data();
    const std::size_t n = s.size();
    std::uint64_t w;
    if (n < 8) {
        if (n >= 4) {
            // Two four-byte looks, overlapping, as one word.
            std::uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + n - 4, 4);
            return unplain_marks(lo | std::uint64_t{hi} << 32) == 0;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return false;
        }
        return true;
    }
#if defined(__GNUC__) || defined(__clang__)
    if (n >= 16) {
        // Sixteen bytes a look where the compiler has vectors (SSE2, NEON): a prompt is a few
        // hundred bytes, and every value of every record is looked at.
        std::size_t i = 0;
        for (; i + 32 <= n; i += 32)
            if (any16(unplain16(p + i) | unplain16(p + i + 16))) return false;
        if (i + 16 <= n && has_unplain16(p + i)) return false;
        return !has_unplain16(p + n - 16);
    }
#endif
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::memcpy(&w, p + i, 8);
        if (unplain_marks(w)) return false;
    }
    std::memcpy(&w, p + n - 8, 8);
    return unplain_marks(w) == 0;
}

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::size_t byte_prefix(std::string_view s, std::size_t n) {
    std::size_t i = 0, seen = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Stops where character n + 1 starts, so the nth keeps its continuation bytes: for
            // "aéb" and n = 2 the result is 3.
            if (seen == n) return i;
            ++seen;
        }
    }
    return i;
}

}  // namespace orvane
