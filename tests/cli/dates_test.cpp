#include "dates.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace orvane;
using namespace date::literals;

namespace {

// Wednesday.
constexpr date::year_month_day kToday = 2026_y / date::July / 15;
// Shared by the expected messages for empty and misunderstood input, so a change to the accepted
// forms in the parser is matched here once.
const std::string kForms = "2026-07-15, today, tomorrow, +3d, in 3 days, monday (or next monday)";

std::string not_understood(const std::string& quoted) {
    return "could not understand due date \"" + quoted + "\" — accepted forms: " + kForms;
}
// Separate from the misunderstood message: the form was recognised and just the number is over the
// cap.
std::string too_far(const std::string& quoted) {
    return "due date \"" + quoted + "\" is too far out — relative offsets are capped at 36500 days";
}

struct DueCase {
    std::string typed;
    std::string expected;
};

// A day name counts forward to its next occurrence. From Wednesday the 15th, "friday" is two days
// on, the 17th, "monday" is five days on, the 20th, and "wednesday" is a full seven, the 22nd. The
// word "next" changes nothing, so "next monday" is the 20th too. Offsets of 0 and 36500 are the
// two ends of the accepted range.
TEST(ParseDueDate, AcceptedFormsRelativeToWednesday) {
    const std::vector<DueCase> cases = {
        {"Today", "2026-07-15"},
        {"tomorrow", "2026-07-16"},
        {"2026-08-01", "2026-08-01"},
        {"+3d", "2026-07-18"},
        {"+0d", "2026-07-15"},
        {"in 3 days", "2026-07-18"},
        {"10 days", "2026-07-25"},
        {"in 1 day", "2026-07-16"},
        {"friday", "2026-07-17"},
        {"next monday", "2026-07-20"},
        {"monday", "2026-07-20"},
        {"wednesday", "2026-07-22"},  // today's own day name means a week ahead
        {"tuesday", "2026-07-21"},
        {"sunday", "2026-07-19"},
        {"IN 2 DAYS", "2026-07-17"},
        {"Next Friday", "2026-07-17"},
        {"next   friday", "2026-07-17"},
        {"  tomorrow \t", "2026-07-16"},
        {"\xC2\xA0today\xE2\x80\x83", "2026-07-15"},  // no-break space and em space trim too
        {"+ 3 d", "2026-07-18"},
        {"++3d", "2026-07-18"},
        {"+36500d", "2126-06-21"},
        {"in 36500 days", "2126-06-21"},
        {"+30d", "2026-08-14"},  // crosses a month end
        {"+200d", "2027-01-31"},  // crosses a year end
        {"2028-02-29", "2028-02-29"},
        {"0000-01-01", "0000-01-01"},
    };
    for (const auto& c : cases) {
        auto got = parse_due_date(c.typed, kToday);
        // A failed assert leaves the test, so the value is not read from a result that holds an
        // error. The streamed error() is evaluated just on failure, when there is one.
        ASSERT_TRUE(got.has_value()) << "typed: '" << c.typed << "' error: " << got.error();
        EXPECT_EQ(*got, c.expected) << "typed: '" << c.typed << "'";
    }
}

TEST(ParseDueDate, DayNamesAreStrictlyAfterToday) {
    // On a Monday, "monday" is a week later; the day before it is tomorrow.
    constexpr date::year_month_day monday = 2026_y / date::July / 20;
    // value_or("?") turns an error into text that cannot equal a date, so a refusal fails the
    // comparison instead of reading an absent value.
    EXPECT_EQ(parse_due_date("monday", monday).value_or("?"), "2026-07-27");
    EXPECT_EQ(parse_due_date("next monday", monday).value_or("?"), "2026-07-27");
    EXPECT_EQ(parse_due_date("tuesday", monday).value_or("?"), "2026-07-21");
    EXPECT_EQ(parse_due_date("sunday", monday).value_or("?"), "2026-07-26");
    // Across a year end from a Thursday.
    EXPECT_EQ(parse_due_date("monday", 2026_y / date::December / 31).value_or("?"), "2027-01-04");
}

TEST(ParseDueDate, FailureMessagesQuoteTheTrimmedText) {
    // The cap starts at one past 36500. A number too long for 64 bits is still reported as too far
    // out, not as misunderstood, so overflow must not fall through to the other message. The short
    // form needs both its "+" and its "d": "3d" and "+3" are refused, while "10 days" without "in"
    // is accepted in the test above. A calendar date needs two-digit months and days and must
    // exist, which rules out 2026-02-30.
    const std::vector<DueCase> cases = {
        {"", "a due date is required — accepted forms: " + kForms},
        {"   ", "a due date is required — accepted forms: " + kForms},
        {"+36501d", too_far("+36501d")},
        {"in 40000 days", too_far("in 40000 days")},
        {"  In 40000 Days ", too_far("In 40000 Days")},
        {"+99999999999999999999999d", too_far("+99999999999999999999999d")},
        {"+-3d", not_understood("+-3d")},
        {"in -3 days", not_understood("in -3 days")},
        {"+d", not_understood("+d")},
        {"+", not_understood("+")},
        {"3d", not_understood("3d")},
        {"in3 days", not_understood("in3 days")},
        {"in 3", not_understood("in 3")},
        {"mon", not_understood("mon")},
        {"next week", not_understood("next week")},
        {"next", not_understood("next")},
        {"nextfriday", not_understood("nextfriday")},
        {"2026-7-15", not_understood("2026-7-15")},
        {"2026-02-30", not_understood("2026-02-30")},
        {"2026-13-01", not_understood("2026-13-01")},
        {" Next Week ", not_understood("Next Week")},  // quoted as typed, not lower-cased
        {"+3 days", not_understood("+3 days")},
        {"+3", not_understood("+3")},
        {"3.5 days", not_understood("3.5 days")},
        {"in days", not_understood("in days")},
        {"yesterday", not_understood("yesterday")},
    };
    for (const auto& c : cases) {
        auto got = parse_due_date(c.typed, kToday);
        // Reading *got in the message is allowed because it is evaluated just when the assert
        // fails, which means a value is present.
        ASSERT_FALSE(got.has_value()) << "typed: '" << c.typed << "' gave " << *got;
        EXPECT_EQ(got.error(), c.expected) << "typed: '" << c.typed << "'";
    }
}

// Starting on 9999-12-30, one day on is the last date of the calendar and is accepted. Two days on
// would be in year 10000, which needs a fifth digit and is refused. Day names meet the same limit:
// Friday is the 31st, but Monday is four days on and past the end.
TEST(ParseDueDate, ResultsPastYear9999AreOutsideTheCalendar) {
    constexpr date::year_month_day late = 9999_y / date::December / 30;
    EXPECT_EQ(parse_due_date("tomorrow", late).value_or("?"), "9999-12-31");
    auto got = parse_due_date("+2d", late);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), "due date \"+2d\" falls outside the supported calendar");
    EXPECT_EQ(parse_due_date("friday", late).value_or("?"), "9999-12-31");  // a Thursday
    EXPECT_FALSE(parse_due_date("monday", late).has_value());
}

// Surrounding spaces, tabs and line breaks are trimmed and case is ignored, so "\tLow\n" gives 3.
// The number 1 is the highest priority.
TEST(ParsePriority, NamesLettersAndDigits) {
    const std::vector<std::pair<std::string, unsigned>> accepted = {
        {"1", 1}, {"h", 1}, {"high", 1}, {"High", 1}, {"HIGH", 1},
        {"2", 2}, {"m", 2}, {"med", 2}, {"medium", 2}, {" 2 ", 2},
        {"3", 3}, {"l", 3}, {"L", 3}, {"low", 3}, {"\tLow\n", 3},
    };
    for (const auto& [typed, expected] : accepted) {
        auto got = parse_priority(typed);
        ASSERT_TRUE(got.has_value()) << "typed: '" << typed << "'";
        EXPECT_EQ(*got, expected) << "typed: '" << typed << "'";
    }
}

// Unlike the due date messages, which quote the text in the case it was typed, these quote it
// lower-cased: " URGENT " comes back as "urgent". Abbreviations are matched whole, so "hi" is not
// taken for "high".
TEST(ParsePriority, RejectsOthersQuotingTrimmedLowerCasedText) {
    const std::vector<std::pair<std::string, std::string>> rejected = {
        {"urgent", "urgent"}, {"4", "4"}, {"0", "0"}, {" URGENT ", "urgent"}, {"", ""}, {"hi", "hi"}, {"1.0", "1.0"},
    };
    for (const auto& [typed, quoted] : rejected) {
        auto got = parse_priority(typed);
        ASSERT_FALSE(got.has_value()) << "typed: '" << typed << "'";
        EXPECT_EQ(got.error(), "priority must be high, medium, or low (or 1, 2, 3), got \"" + quoted + "\"");
    }
}

TEST(PriorityName, StoredValues) {
    EXPECT_EQ(priority_name(1), "high");
    EXPECT_EQ(priority_name(2), "medium");
    EXPECT_EQ(priority_name(3), "low");
    EXPECT_EQ(priority_name(0), "-");
    EXPECT_EQ(priority_name(5), "-");
    EXPECT_EQ(priority_name(-1), "-");
    EXPECT_EQ(priority_name(std::nullopt), "-");
}

TEST(TodoDueLabel, OverdueOnlyWhenOpenAndBeforeToday) {
    struct Case {
        std::optional<std::string> due;
        bool completed;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false, "-"},
        {"", false, "-"},
        {"2026-07-14", false, "2026-07-14 (overdue)"},
        {"2026-07-14", true, "2026-07-14"},
        {"2026-07-15", false, "2026-07-15"},  // due today is not overdue
        {"2026-07-16", false, "2026-07-16"},
        {"2025-12-31", false, "2025-12-31 (overdue)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(todo_due_label(c.due, c.completed, "2026-07-15"), c.expected) << c.due.value_or("<none>");
}

// Padding to four, two and two digits keeps the length fixed, so comparing two such texts as
// strings gives the same order as comparing the dates.
TEST(FormatDate, ZeroPadsEveryField) {
    EXPECT_EQ(format_date(2026_y / date::July / 5), "2026-07-05");
    EXPECT_EQ(format_date(date::year{987} / 1 / 2), "0987-01-02");
}

TEST(LocalToday, IsDateTextWithinADayOfUtc) {
    const std::string today = local_today();
    ASSERT_EQ(today.size(), 10u);
    // A date text round-trips through the calendar form of the parser.
    ASSERT_EQ(parse_due_date(today, 2000_y / 1 / 1).value_or("?"), today);

    // Local time zones are at most 14 hours off UTC.
    const date::sys_days utc = date::floor<date::days>(std::chrono::system_clock::now());
    // Both dates are taken as plain day counts, so subtracting them gives whole days. At 23:00 UTC
    // a zone 14 hours ahead is already at 13:00 the next day, a difference of 1; a zone behind UTC
    // can give -1, hence the absolute value.
    const date::sys_days local{local_today_date()};
    EXPECT_LE(std::chrono::abs(local - utc).count(), 1);
}

}  // namespace
