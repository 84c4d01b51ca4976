#pragma once
// The schedule language: short English phrases to five-field cron, cron
// validation, and cron back to words for listings and confirmations.
// Everything here is a pure function of its arguments.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "timezone.h"  // system_timezone(), the default zone of a new schedule

namespace orvane {

// Why a schedule was refused. message() is the text users see.
struct ScheduleError {
    enum class Kind {
        Unrecognized,  // text: the phrase exactly as the caller gave it
        TooFrequent,   // text: the phrase exactly as the caller gave it
        InvalidTime,   // text: the trimmed time part after the last " at ", normalised
        InvalidCron,   // text: the expression as given; reason: what is wrong with it
    };

    Kind kind;
    std::string text;
    std::string reason;  // only for InvalidCron

    static ScheduleError unrecognized(std::string phrase);
    static ScheduleError too_frequent(std::string phrase);
    static ScheduleError invalid_time(std::string time);
    static ScheduleError invalid_cron(std::string expr, std::string reason);

    std::string message() const;
    bool operator==(const ScheduleError&) const = default;
};

// Reasons validate_cron gives that other parts may want to recognise.
inline constexpr const char* kCronEmptyReason = "CronPattern cannot be an empty string.";
inline constexpr const char* kCronFieldCountReason =
    "Invalid pattern: Pattern must consist of five or six fields (minute, hour, day, month, day of "
    "week, and optional second).";

// "every weekday at 9:30am" -> "30 9 * * 1-5". Accepts "hourly", "every hour",
// "every minute", "every N minutes|hours" and "<days> at <time>". The result
// always has five fields and has passed validate_cron.
std::expected<std::string, ScheduleError> natural_to_cron(std::string_view phrase);

// Checks a cron expression. Five fields (minute hour day-of-month month
// day-of-week) are accepted; so are six whose first field is seconds.
// Month and weekday names (JAN..DEC, SUN..SAT, any case) are accepted.
// Fails with ScheduleError::Kind::InvalidCron quoting `expr` as given.
std::expected<void, ScheduleError> validate_cron(std::string_view expr);
// Whether a valid expression names only days its months never have ("0 0 31 2 *", 31
// February), so it is accepted but never runs. False for an invalid expression.
bool cron_never_fires(std::string_view expr);

// "30 9 * * 1-5" -> "Weekdays at 9:30 AM". Never fails: anything it cannot
// put into words comes back unchanged.
std::string cron_to_human(std::string_view expr);

// Day-of-week field in words: "1-5" -> "Weekdays", "1,3,5" -> "Every Monday,
// Wednesday and Friday". Nothing for forms it does not describe (names,
// other ranges, empty items, digits above 7).
std::optional<std::string> describe_days(std::string_view dow_field);

// 12-hour clock text: (9, 5) -> "9:05 AM", (0, 0) -> "12:00 AM".
std::string format_time(std::uint32_t hour, std::uint32_t minute);

// Picks the schedule of a command or tool call: a given phrase wins and is
// converted with natural_to_cron (the cron text is then ignored); else a given
// cron text is validated and returned exactly as given; else nothing.
// Callers that report to the user wrap the error with their line of examples.
std::expected<std::optional<std::string>, ScheduleError> resolve_schedule(
    const std::optional<std::string>& phrase, const std::optional<std::string>& cron);

}  // namespace orvane
