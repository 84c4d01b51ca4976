#pragma once
// To-do due dates and priorities: the loose forms people type, the stored forms the app keeps
// ("%Y-%m-%d" date text, priority 1..3), and the labels that show them again.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <date/date.h>

namespace orvane {

// Listed in the messages of parse_due_date so the user sees what would have worked.
inline constexpr std::string_view kAcceptedDueDateForms =
    "2026-07-15, today, tomorrow, +3d, in 3 days, monday (or next monday)";
// "+Nd" and "in N days" stop here; anything further out is almost certainly a typo.
inline constexpr int kMaxDueDateOffsetDays = 36500;

// "%Y-%m-%d", zero-padded.
std::string format_date(date::year_month_day day);

// Today's calendar date in the system's local time zone. Reads the clock; callers read it once
// per command and pass it on, so everything below stays a pure function of its arguments.
date::year_month_day local_today_date();
// The same date as date text.
std::string local_today();

// Turns what the user typed ("tomorrow", "+3d", "in 3 days", "next friday", "2026-08-01", ...)
// into date text, relative to `today`. The error is the message to show the user.
std::expected<std::string, std::string> parse_due_date(std::string_view typed, date::year_month_day today);

// "high"/"h"/"1" -> 1, "medium"/"med"/"m"/"2" -> 2, "low"/"l"/"3" -> 3 (case and surrounding
// blanks ignored). The error is the message to show the user.
std::expected<unsigned, std::string> parse_priority(std::string_view typed);

// "high", "medium", "low" for a stored 1, 2, 3; "-" for none or anything else.
std::string_view priority_name(std::optional<std::int64_t> priority);

// The due column of a to-do: "-" without a due date, "{date} (overdue)" for an open to-do due
// before `today` (both date texts, compared byte-wise), else the stored due date.
std::string todo_due_label(const std::optional<std::string>& due_date, bool completed, std::string_view today);

}  // namespace orvane
