#include "dates.h"

#include <array>
#include <chrono>
#include <ctime>

#include <fmt/format.h>

#include "answer_fields.h"

namespace orvane {

namespace {

// Bytes outside A to Z pass unchanged, so UTF-8 text survives and the locale has no say.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A plain range test takes negative char values, which std::isdigit must not be given without a
// cast.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads "2026-07-15"-shaped text; nullopt for any other shape and for dates that do not exist.
std::optional<date::year_month_day> read_calendar_date(std::string_view s) {
    // The length test comes first, since s[4] and s[7] would read past the end of shorter text.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (i != 4 && i != 7 && !is_digit(s[i])) return std::nullopt;
    auto num = [&](std::size_t from, std::size_t len) {
        int v = 0;
        for (std::size_t i = from; i < from + len; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    date::year_month_day ymd{date::year{num(0, 4)}, date::month{static_cast<unsigned>(num(5, 2))},
                             date::day{static_cast<unsigned>(num(8, 2))}};
    // The shape alone lets 2026-02-30 through; ok() turns it down by month length and leap year.
    if (!ymd.ok()) return std::nullopt;
    return ymd;
}

enum class OffsetKind { days, not_a_number, negative, too_far };
struct Offset {
    OffsetKind kind;
    int days = 0;
};

// A decimal day count with an optional sign. Digits beyond the cap are still a number, just too
// far out, so a long run of digits gets the "too far out" message rather than "could not understand".
Offset read_offset(std::string_view s) {
    s = trim_whitespace(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // A bare sign is empty by now too, so it counts as no number rather than as zero.
    if (s.empty()) return {OffsetKind::not_a_number};
    long value = 0;
    bool beyond_cap = false;
    for (char c : s) {
        if (!is_digit(c)) return {OffsetKind::not_a_number};
        // Adding stops at the first value over the cap, so a long run of digits cannot overflow.
        // The loop still goes on, because "99999x" has to come out as not_a_number.
        if (!beyond_cap) {
            value = value * 10 + (c - '0');
            beyond_cap = value > kMaxDueDateOffsetDays;
        }
    }
    // Minus zero passes as zero days. The sign is tested before the cap, so -99999 is negative,
    // not too_far, and parse_due_date reports it as not understood.
    if (negative && (beyond_cap || value != 0)) return {OffsetKind::negative};
    if (beyond_cap) return {OffsetKind::too_far};
    return {OffsetKind::days, static_cast<int>(value)};
}

std::optional<date::weekday> read_day_name(std::string_view s) {
    static constexpr std::array<std::string_view, 7> kNames = {"sunday",   "monday", "tuesday", "wednesday",
                                                              "thursday", "friday", "saturday"};
    // The array index is the weekday number, with Sunday as 0, so the order of the names matters.
    for (unsigned i = 0; i < kNames.size(); ++i)
        if (s == kNames[i]) return date::weekday{i};
    return std::nullopt;
}

// Every date text must have a four-digit year, so that is the calendar this module supports.
constexpr date::sys_days kFirstDay = date::sys_days{date::year{0} / 1 / 1};
constexpr date::sys_days kLastDay = date::sys_days{date::year{9999} / 12 / 31};

}  // namespace

std::string format_date(date::year_month_day day) {
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                       static_cast<unsigned>(day.day()));
}

date::year_month_day local_today_date() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the local conversion fails, the result is the current day in UTC.
    if (localtime_r(&now, &local) == nullptr)
        return date::year_month_day{date::floor<date::days>(std::chrono::system_clock::now())};
    return date::year_month_day{date::year{local.tm_year + 1900}, date::month{static_cast<unsigned>(local.tm_mon + 1)},
                                date::day{static_cast<unsigned>(local.tm_mday)}};
}

std::string local_today() { return format_date(local_today_date()); }

std::expected<std::string, std::string> parse_due_date(std::string_view typed, date::year_month_day today) {
    // Messages show `quoted`, with the user's own capitals. Matching uses the lowercased copy,
    // which has to outlive `text`, a view into it.
    const std::string_view quoted = trim_whitespace(typed);
    const std::string lowered = ascii_lower(quoted);
    const std::string_view text = trim_whitespace(lowered);

    auto not_understood = [&] {
        return std::unexpected(
            fmt::format("could not understand due date \"{}\" — accepted forms: {}", quoted, kAcceptedDueDateForms));
    };

    if (text.empty()) return std::unexpected(fmt::format("a due date is required — accepted forms: {}", kAcceptedDueDateForms));

    // Stays empty when no counted form matches, which leads on to the day names below.
    std::optional<Offset> offset;
    if (text == "today") {
        offset = Offset{OffsetKind::days, 0};
    } else if (text == "tomorrow") {
        offset = Offset{OffsetKind::days, 1};
    } else if (auto day = read_calendar_date(text)) {
        // Skips the calendar bounds below, since four digits cannot leave the supported years.
        // Past dates are accepted.
        return format_date(*day);
    } else if (text.starts_with('+') && text.size() > 1) {
        // "+3d", "+ 3 d"
        if (text.ends_with('d')) offset = read_offset(text.substr(1, text.size() - 2));
    } else if (text.size() > 2 && !text.starts_with('+')) {
        // "3 days", "in 3 days", "in 1 day"
        std::string_view rest = text;
        // "in 3 days" becomes "3 days" here, and cutting the suffix leaves "3" for read_offset.
        if (rest.starts_with("in ")) rest.remove_prefix(3);
        for (std::string_view suffix : {std::string_view{" days"}, std::string_view{" day"}}) {
            if (rest.ends_with(suffix)) {
                offset = read_offset(rest.substr(0, rest.size() - suffix.size()));
                break;
            }
        }
    }

    if (offset && offset->kind == OffsetKind::too_far)
        return std::unexpected(fmt::format("due date \"{}\" is too far out — relative offsets are capped at {} days",
                                           quoted, kMaxDueDateOffsetDays));
    // Negative and unreadable offsets land here as well, so "-3 days" is tried as a day name and
    // ends in the general message.
    if (!offset || offset->kind != OffsetKind::days) {
        // Day names: the next such day strictly after today; "next" is only a filler word.
        std::string_view name = text;
        if (name.size() >= 5 && name.starts_with("next ")) name = trim_whitespace(name.substr(5));
        auto wanted = read_day_name(name);
        if (!wanted) return not_understood();
        // Weekday subtraction wraps around the week and gives 0 to 6. From a Wednesday, monday is
        // (1 - 3) mod 7 = 5 days ahead; wednesday gives 0, which becomes 7.
        const unsigned ahead = (*wanted - date::weekday{date::sys_days{today}}).count();
        offset = Offset{OffsetKind::days, ahead == 0 ? 7 : static_cast<int>(ahead)};
    }

    // sys_days counts single days, so month ends carry over: 2026-01-30 plus 3 is 2026-02-02.
    const date::sys_days due = date::sys_days{today} + date::days{offset->days};
    if (due < kFirstDay || due > kLastDay)
        return std::unexpected(fmt::format("due date \"{}\" falls outside the supported calendar", quoted));
    return format_date(date::year_month_day{due});
}

std::expected<unsigned, std::string> parse_priority(std::string_view typed) {
    const std::string text = ascii_lower(trim_whitespace(typed));
    if (text == "1" || text == "h" || text == "high") return 1u;
    if (text == "2" || text == "m" || text == "med" || text == "medium") return 2u;
    if (text == "3" || text == "l" || text == "low") return 3u;
    return std::unexpected(fmt::format("priority must be high, medium, or low (or 1, 2, 3), got \"{}\"", text));
}

// The result views a string literal, so it does not depend on the argument's lifetime.
std::string_view priority_name(std::optional<std::int64_t> priority) {
    if (!priority) return "-";
    switch (*priority) {
        case 1: return "high";
        case 2: return "medium";
        case 3: return "low";
        default: return "-";
    }
}

std::string todo_due_label(const std::optional<std::string>& due_date, bool completed, std::string_view today) {
    if (!due_date || due_date->empty()) return "-";
    // Byte order equals date order because both texts are zero-padded and run from year to day. A
    // to-do due today is not overdue, as equal texts are not less.
    if (!completed && std::string_view{*due_date} < today) return fmt::format("{} (overdue)", *due_date);
    return *due_date;
}

}  // namespace orvane
