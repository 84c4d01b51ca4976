/*
 * Builds stable texts from numbers and words: ids from a seeded generator, timestamps from Unix
 * seconds, and names folded to plain ASCII. The UTC forms share one breakdown of the seconds,
 * while local_date depends on the machine's time zone. The only state kept between calls is the
 * one inside an Rng, so the same seed and the same order of draws give the same ids.
 */
#include "seed_util.h"

#include <chrono>

#include <fmt/format.h>

#include <ctime>

namespace orvane::standin {

// Each call moves the state on by a fixed odd step and scrambles a copy, so the state runs through
// all 2^64 values before it repeats. Unsigned wrap-around is part of the method.
std::uint64_t Rng::next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::string make_uuid(Rng& rng) {
    // Separate statements fix the order of the two draws. As arguments of one call their order
    // would be unspecified, and ids could differ between compilers.
    std::uint64_t hi = rng.next();
    std::uint64_t lo = rng.next();
    hi = (hi & 0xffffffffffff0fffULL) | 0x0000000000004000ULL;  // version 4
    lo = (lo & 0x3fffffffffffffffULL) | 0x8000000000000000ULL;  // RFC 4122 variant
    return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", hi >> 32, (hi >> 16) & 0xffff, hi & 0xffff,
                       lo >> 48, lo & 0xffffffffffffULL);
}

namespace {
std::tm utc_tm(std::int64_t unix_seconds) {
    std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}
}  // namespace

std::string rfc3339_utc(std::int64_t unix_seconds, int millis, char separator) {
    std::tm tm = utc_tm(unix_seconds);
    std::string out = fmt::format("{:04}-{:02}-{:02}{}{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                                  tm.tm_mday, separator, tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (millis >= 0) out += fmt::format(".{:03}", millis % 1000);
    return out + "Z";
}

std::string rfc3339_offset(std::int64_t unix_seconds, int offset_minutes) {
    std::tm tm = utc_tm(unix_seconds + offset_minutes * kMinute);
    // The sign is printed on its own, so hours and minutes need the absolute value: -330 at
    // 08:00:00Z gives 02:30:00-05:30.
    int off = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                       tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, offset_minutes < 0 ? '-' : '+', off / 60,
                       off % 60);
}

std::string local_date(std::int64_t unix_seconds, int days) {
    std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Noon keeps a daylight-saving change from moving the normalised date.
    tm.tm_hour = 12;
    tm.tm_min = tm.tm_sec = 0;
    // The day may leave its month: January 30 plus 3 is day 33, which mktime turns into February
    // 2.
    tm.tm_mday += days;
    tm.tm_isdst = -1;
    std::mktime(&tm);
    return fmt::format("{:04}-{:02}-{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string slugify(std::string_view text) {
    std::string out;
    // A separator is only remembered here and written before the next letter or digit, so runs
    // collapse and none leads or trails: " Q3 -- budget!" gives "q3-budget".
    bool dash = false;
    for (char c : text) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
        if (alnum) {
            if (dash && !out.empty()) out += '-';
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            dash = false;
        } else {
            dash = true;
        }
    }
    return out;
}

std::string now_text() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return rfc3339_utc(ms / 1000, static_cast<int>(ms % 1000));
}

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace orvane::standin
