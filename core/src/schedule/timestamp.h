#pragma once
// Instants as the app stores them: RFC 3339 text in the database, UTC in memory.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;

struct ParsedTime {
    Timestamp utc;
    int offset_seconds = 0;  // the offset the text was written in
};

// RFC 3339 date-time with an offset ("Z" or ±hh:mm). `relaxed` also accepts a blank
// instead of the T between date and time, as the app's older rows have.
std::optional<ParsedTime> parse_rfc3339(std::string_view text, bool relaxed = false);

// The database's timestamp text; text that does not parse becomes the current time.
Timestamp timestamp_or_now(std::string_view text);

// RFC 3339 in UTC with a "Z" suffix; fractional seconds only when present, in 3, 6 or 9 digits.
std::string to_rfc3339_utc(Timestamp t);
// The same text written at `buf`, which has room for kRfc3339Room bytes; returns its length. The
// listings write one for every timestamp of every row, without a string each.
inline constexpr std::size_t kRfc3339Room = 32;  // "YYYY-MM-DDTHH:MM:SS.nnnnnnnnnZ" and more
std::size_t put_rfc3339_utc(Timestamp t, char* buf);

// Whether `text` is already what put_rfc3339_utc writes for the instant it names: a writer may then
// copy it as it stands instead of reading and writing the instant again.
bool is_rfc3339_utc_form(std::string_view text);

// strftime-style formatting of the instant shifted by offset_seconds.
std::string format_time_point(Timestamp t, const char* fmt, int offset_seconds = 0);

// The local zone's offset from UTC at that instant (POSIX localtime).
int local_offset_seconds(Timestamp t);

Timestamp now_utc();

}  // namespace orvane
