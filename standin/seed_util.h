#pragma once
// Deterministic pseudo-random numbers, ids and the timestamp texts the app writes.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvane::standin {

// splitmix64: the same sequence on every platform and standard library, unlike the
// distributions of <random>.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // Uniform in [0, n); n == 0 gives 0.
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }
    template <typename T>
    const T& pick(std::span<const T> items) { return items[below(items.size())]; }

private:
    std::uint64_t state_;
};

// A version-4 style UUID in lower case, drawn from `rng`.
std::string make_uuid(Rng& rng);

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;

// RFC 3339 in UTC with a "Z" suffix, e.g. 2026-03-01T08:00:00Z. millis >= 0 adds ".mmm";
// a blank separator gives the "2026-03-01 08:00:00Z" form some older rows carry.
std::string rfc3339_utc(std::int64_t unix_seconds, int millis = -1, char separator = 'T');
// RFC 3339 with a numeric offset, e.g. 2026-03-01T10:00:00+02:00 (same instant, shifted).
std::string rfc3339_offset(std::int64_t unix_seconds, int offset_minutes);
// The local calendar date `days` days after the local date of `unix_seconds`, "YYYY-MM-DD".
std::string local_date(std::int64_t unix_seconds, int days);

// Now, as the app stamps a change: RFC 3339 in UTC with milliseconds.
std::string now_text();

// ASCII letters in lower case; other bytes as they are (the app compares names this way).
std::string ascii_lower(std::string_view s);

// Empty or only whitespace.
bool blank(std::string_view s);

// Words joined into a lower-case, hyphenated file name part.
std::string slugify(std::string_view text);

}  // namespace orvane::standin
