/*
 * Converts between RFC 3339 text and UTC instants held in nanoseconds. The parser reads fixed
 * positions from left to right, takes an optional fraction and a required offset, then subtracts
 * that offset to reach UTC. The writer does the reverse and picks the shortest fraction, and the
 * form check accepts just the text that writer would produce, so those two have to change
 * together. Display helpers shift an instant by an offset before formatting it.
 */
#include "timestamp.h"

#include <date/date.h>

#include <ctime>
#include <sstream>

namespace orvane {

namespace {
// Reads exactly n ASCII digits at pos, with no sign or blank allowed. The length test comes first
// so the loop stays inside s. On failure out may be unset or half built, so callers use it after
// true alone.
bool digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
    if (pos + n > s.size()) return false;
    out = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}
}  // namespace

std::optional<ParsedTime> parse_rfc3339(std::string_view s, bool relaxed) {
    int y, mo, d, h, mi, sec;
    // The size test has to precede s[4]: once 19 bytes are known to exist, the fixed indexes up to
    // 18 here and below are in range.
    if (!digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d))
        return std::nullopt;
    char sep = s[10];
    if (!(sep == 'T' || sep == 't' || (relaxed && sep == ' '))) return std::nullopt;
    if (!digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, sec))
        return std::nullopt;
    std::size_t pos = 19;
    std::int64_t nanos = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        std::size_t start = pos;
        int scale = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            // Digits past the ninth are read but dropped, so a longer fraction is cut to whole
            // nanoseconds, not rounded.
            if (scale < 9) {
                nanos = nanos * 10 + (s[pos] - '0');
                ++scale;
            }
            ++pos;
        }
        // A dot must be followed by at least one digit.
        if (pos == start) return std::nullopt;
        // Scales a short fraction up to nanoseconds: ".5" leaves nanos 5 and scale 1, and eight
        // more factors of ten make 500000000.
        for (; scale < 9; ++scale) nanos *= 10;
    }
    // The offset is mandatory: text that ends after the seconds or the fraction names no instant
    // and is refused.
    if (pos >= s.size()) return std::nullopt;
    int offset = 0;
    if (s[pos] == 'Z' || s[pos] == 'z') {
        ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
        int oh, om;
        // The colon is required, so "+0530" fails where "+05:30" passes.
        if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' || !digits(s, pos + 4, 2, om))
            return std::nullopt;
        if (oh > 23 || om > 59) return std::nullopt;
        offset = (oh * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
        pos += 6;
    } else {
        return std::nullopt;
    }
    // Anything left after the offset, even a blank, refuses the whole text.
    if (pos != s.size()) return std::nullopt;
    // A seconds value of 60 is refused, so a leap second does not parse.
    if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
    auto ymd = date::year{y} / date::month{static_cast<unsigned>(mo)} / date::day{static_cast<unsigned>(d)};
    // Catches a month outside 1 to 12 and a day its month lacks, such as 30 February.
    if (!ymd.ok()) return std::nullopt;
    using namespace std::chrono;
    Timestamp local = date::sys_days{ymd} + hours{h} + minutes{mi} + seconds{sec} + nanoseconds{nanos};
    // Local time is ahead of UTC for a positive offset, so it is subtracted: 10:00 at +02:00 has
    // offset 7200 and gives 08:00 UTC.
    return ParsedTime{local - seconds{offset}, offset};
}

Timestamp timestamp_or_now(std::string_view text) {
    if (auto p = parse_rfc3339(text, true)) return p->utc;
    return now_utc();
}

namespace {
// `v` as exactly `n` decimal digits, zero-padded, at `p`.
void put_timestamp_digits(char* p, unsigned long long v, int n) {
    // Fills from the right, so 7 in two places becomes "07"; digits that do not fit in n places
    // are lost.
    for (int i = n - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}
}  // namespace

// Writes at most 30 bytes and no terminating zero, so the caller must go by the returned length.
std::size_t put_rfc3339_utc(Timestamp t, char* buf) {
    using namespace std::chrono;
    // Rounds down, not towards zero, so an instant before 1970 still gets a time of day that is
    // not negative.
    auto day = floor<days>(t);
    date::year_month_day ymd{day};
    date::hh_mm_ss<nanoseconds> tod{t - day};
    auto frac = tod.subseconds().count();
    // Written digit by digit: this runs for every timestamp of every listing, where a
    // formatted print cost a sixth of a long list's time. Nanoseconds since 1970 in 64 bits
    // reach the years 1677 to 2262, so a year is always four digits.
    put_timestamp_digits(buf, static_cast<unsigned>(static_cast<int>(ymd.year())), 4);
    buf[4] = '-';
    put_timestamp_digits(buf + 5, static_cast<unsigned>(ymd.month()), 2);
    buf[7] = '-';
    put_timestamp_digits(buf + 8, static_cast<unsigned>(ymd.day()), 2);
    buf[10] = 'T';
    put_timestamp_digits(buf + 11, static_cast<unsigned long long>(tod.hours().count()), 2);
    buf[13] = ':';
    put_timestamp_digits(buf + 14, static_cast<unsigned long long>(tod.minutes().count()), 2);
    buf[16] = ':';
    put_timestamp_digits(buf + 17, static_cast<unsigned long long>(tod.seconds().count()), 2);
    std::size_t n = 19;
    if (frac != 0) {
        buf[n++] = '.';
        auto v = static_cast<unsigned long long>(frac);
        int digits = 9;
        // Picks the shortest lossless width: 120000000 becomes "120", 120500000 becomes "120500",
        // and 120500001 keeps nine digits.
        if (frac % 1000000 == 0) v /= 1000000, digits = 3;
        else if (frac % 1000 == 0) v /= 1000, digits = 6;
        put_timestamp_digits(buf + n, v, digits);
        n += static_cast<std::size_t>(digits);
    }
    buf[n++] = 'Z';
    return n;
}

bool is_rfc3339_utc_form(std::string_view s) {
    const std::size_t n = s.size();
    // "YYYY-MM-DDTHH:MM:SSZ", or with 3, 6 or 9 digits of fraction.
    if (n != 20 && n != 24 && n != 27 && n != 30) return false;
    // The accepted lengths are all at least 20, so these indexes exist. A lowercase "t" or "z" and
    // a numeric offset parse elsewhere but fail here, since the writer never produces them.
    if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[n - 1] != 'Z') return false;
    if (n > 20 && s[19] != '.') return false;
    // A character below '0' wraps to a huge unsigned value, so the single test against 9 rejects
    // both sides.
    auto digit = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(s[i]) - '0'); };
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (digit(i) > 9) return false;
    for (std::size_t i = 20; i + 1 < n; ++i)
        if (digit(i) > 9) return false;
    auto number = [&](std::size_t at, std::size_t len) {
        unsigned v = 0;
        for (std::size_t i = at; i < at + len; ++i) v = v * 10 + digit(i);
        return v;
    };
    // Years whose every instant nanoseconds since 1970 hold; the rest take the long way.
    const unsigned year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (year < 1678 || year > 2261 || month < 1 || month > 12 || day < 1) return false;
    // The month's last day depends on the year, so 29 February passes in leap years alone.
    const auto last = date::year_month_day_last{date::year{static_cast<int>(year)}, date::month_day_last{date::month{month}}};
    if (day > static_cast<unsigned>(last.day())) return false;
    if (number(11, 2) > 23 || number(14, 2) > 59 || number(17, 2) > 59) return false;
    // A fraction is written in the fewest of 3, 6 or 9 digits that hold it, and never as zero.
    return n == 20 || s.substr(n - 4, 3) != "000";
}

std::string to_rfc3339_utc(Timestamp t) {
    char buf[32];
    return std::string(buf, put_rfc3339_utc(t, buf));
}

std::string format_time_point(Timestamp t, const char* fmt, int offset_seconds) {
    using namespace std::chrono;
    // Drops the fraction, then moves the clock by the offset, so formatting the result as if it
    // were UTC prints the local wall time.
    auto shifted = floor<seconds>(t) + seconds{offset_seconds};
    return date::format(fmt, shifted);
}

int local_offset_seconds(Timestamp t) {
    using namespace std::chrono;
    std::time_t tt = static_cast<std::time_t>(floor<seconds>(t).time_since_epoch().count());
    std::tm tm{};
    // A failed conversion counts as UTC.
    if (!localtime_r(&tt, &tm)) return 0;
    return static_cast<int>(tm.tm_gmtoff);
}

Timestamp now_utc() { return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()); }

}  // namespace orvane
