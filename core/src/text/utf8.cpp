#include "utf8.h"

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

// Whether every byte is ASCII, thirty-two then eight at a time; the last eight are read as one word, overlapping
// the ones before, so a short column costs a word or two, not a loop over its bytes.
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
            if (seen == n) return i;
            ++seen;
        }
    }
    return i;
}

}  // namespace orvane
