/*
 * Checks schedule handling in both directions, English phrases into cron text and cron text back
 * into a readable description, together with the choice between a phrase and a raw expression and
 * the lookup of the machine's time zone name. Tables of fixed cases pin exact outputs and exact
 * error texts. Two seeded sweeps then throw random text at the same functions and check only what
 * must hold for every input, such as each expression made from a phrase passing validation. The
 * time zone tests go through a fixture that clears TZ first and keeps the answer found without it
 * as the value to compare against.
 */
#include "schedule.h"
#include "timezone.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

using Kind = ScheduleError::Kind;

// ---------------------------------------------------------------------------
// natural_to_cron

struct PhraseCase {
    std::string phrase;
    std::string cron;
    std::string human;  // cron_to_human of the result
};

TEST(NaturalToCron, WorkedPhrasesAndTheirDescriptions) {
    // The days named in a phrase form a set: duplicates vanish, the order is numeric from Sunday
    // as 0, and the shortest form wins. So all seven days become "*", Monday to Friday becomes
    // "1-5", and "weekdays and saturday" is written out as "1,2,3,4,5,6". Intervals fold at the
    // edge of their field: 60 minutes turns into "0 * * * *" and 24 hours into "0 0 * * *",
    // because a step cannot span a whole hour or day.
    const std::vector<PhraseCase> cases = {
        {"every day at 9am", "0 9 * * *", "Every day at 9:00 AM"},
        {"daily at noon", "0 12 * * *", "Every day at 12:00 PM"},
        {"every weekday at 9:30am", "30 9 * * 1-5", "Weekdays at 9:30 AM"},
        {"every monday at 8", "0 8 * * 1", "Every Monday at 8:00 AM"},
        {"mondays at 8am", "0 8 * * 1", "Every Monday at 8:00 AM"},
        {"every monday and thursday at 17:00", "0 17 * * 1,4", "Every Monday and Thursday at 5:00 PM"},
        {"weekly on friday at 4pm", "0 16 * * 5", "Every Friday at 4:00 PM"},
        {"every hour", "0 * * * *", "Every hour"},
        {"every 30 minutes", "*/30 * * * *", "Every 30 minutes"},
        {"Every 2 Hours", "0 */2 * * *", "Every 2 hours"},
        {"every 24 hours", "0 0 * * *", "Every day at 12:00 AM"},
        {"Sat, Sun at 10:30 a.m.", "30 10 * * 0,6", "Weekends at 10:30 AM"},
        {"every morning at 7", "0 7 * * *", "Every day at 7:00 AM"},
        {"tue thurs at 6 pm", "0 18 * * 2,4", "Every Tuesday and Thursday at 6:00 PM"},
        // The other fixed phrases and interval edges.
        {"hourly", "0 * * * *", "Every hour"},
        {"  HOURLY. ", "0 * * * *", "Every hour"},
        {"every minute", "* * * * *", "Every minute"},
        {"every 1 minute", "* * * * *", "Every minute"},
        {"every 2 mins", "*/2 * * * *", "Every 2 minutes"},
        {"every 59 min", "*/59 * * * *", "Every 59 minutes"},
        {"every 60 minutes", "0 * * * *", "Every hour"},
        {"every 1 hour", "0 * * * *", "Every hour"},
        {"every +5 minutes", "*/5 * * * *", "Every 5 minutes"},
        {"every 05 minutes", "*/5 * * * *", "Every 5 minutes"},
        {"every 23 hrs", "0 */23 * * *", "Every 23 hours"},
        {"every 3 hr", "0 */3 * * *", "Every 3 hours"},
        // Day sets.
        {"weekdays and weekends at 9", "0 9 * * *", "Every day at 9:00 AM"},
        {"monday and monday at 9", "0 9 * * 1", "Every Monday at 9:00 AM"},
        {"mon tue wed thu fri at 9", "0 9 * * 1-5", "Weekdays at 9:00 AM"},
        {"sundays and saturdays at 9", "0 9 * * 0,6", "Weekends at 9:00 AM"},
        {"every weekend at 9", "0 9 * * 0,6", "Weekends at 9:00 AM"},
        {"weekdays and saturday at 9", "0 9 * * 1,2,3,4,5,6",
         "Every Monday, Tuesday, Wednesday, Thursday, Friday and Saturday at 9:00 AM"},
        {"friday, wednesday and monday at 9", "0 9 * * 1,3,5", "Every Monday, Wednesday and Friday at 9:00 AM"},
        {"each tuess and thurss at 9", "0 9 * * 2,4", "Every Tuesday and Thursday at 9:00 AM"},
        {"every day each week at 9", "0 9 * * *", "Every day at 9:00 AM"},
        {"every evening at 18:15", "15 18 * * *", "Every day at 6:15 PM"},
        // Times.
        {"every day at midnight", "0 0 * * *", "Every day at 12:00 AM"},
        {"every day at midday", "0 12 * * *", "Every day at 12:00 PM"},
        {"every day at 12am", "0 0 * * *", "Every day at 12:00 AM"},
        {"every day at 12pm", "0 12 * * *", "Every day at 12:00 PM"},
        {"every day at 0:00", "0 0 * * *", "Every day at 12:00 AM"},
        {"every day at 23:59", "59 23 * * *", "Every day at 11:59 PM"},
        {"every day at 9:30 a.m.", "30 9 * * *", "Every day at 9:30 AM"},
        {"every day at 9:05", "5 9 * * *", "Every day at 9:05 AM"},
        {"every day at 09:05", "5 9 * * *", "Every day at 9:05 AM"},
        {"every day at 11 PM", "0 23 * * *", "Every day at 11:00 PM"},
        // Lower-casing is ASCII only; wide spaces separate words like blanks.
        {"Every\xC2\xA0" "Day\tAT\xE2\x80\x83" "9AM", "0 9 * * *", "Every day at 9:00 AM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase);
        auto cron = natural_to_cron(c.phrase);
        // GoogleTest evaluates what is streamed after the macro only when the check fails, so
        // error() is not reached on a result that holds a value. ASSERT also leaves the test at
        // once, which keeps the dereference below from running without a value; the phrases after
        // a failing one are then not tried.
        ASSERT_TRUE(cron.has_value()) << cron.error().message();
        EXPECT_EQ(*cron, c.cron);
        // Describes the expression just produced, not the one in the table, so this covers the two
        // functions chained as phrase to cron to text.
        EXPECT_EQ(cron_to_human(*cron), c.human);
    }
}

// Every hour of the day on the 12-hour clock lands on the right 24-hour hour.
TEST(NaturalToCron, TwelveHourClockCoversEveryHour) {
    for (unsigned h = 0; h < 24; ++h) {
        // Hours 0 and 12 both read 12 on this clock: h = 0 gives "12:07am" and must return as hour
        // 0, while h = 13 gives "1:07pm" and must return as 13. The minute is typed as 07 but
        // expected as a plain 7.
        const unsigned h12 = h % 12 == 0 ? 12 : h % 12;
        const std::string phrase = "every day at " + std::to_string(h12) + ":07" + (h < 12 ? "am" : "pm");
        SCOPED_TRACE(phrase);
        auto cron = natural_to_cron(phrase);
        ASSERT_TRUE(cron.has_value());
        EXPECT_EQ(*cron, "7 " + std::to_string(h) + " * * *");
    }
}

struct ErrorCase {
    std::string phrase;
    Kind kind;
    // For Unrecognized and TooFrequent this is the whole phrase exactly as typed. For InvalidTime
    // it is only the part after "at", lower-cased and with dots turned into blanks, so "10.30am"
    // is quoted as "10 30am".
    std::string text;  // what the error carries
};

TEST(NaturalToCron, Failures) {
    // The kind depends on what could be read. A zero count or a unit of seconds is understood but
    // refused as TooFrequent, while 90 minutes or 25 hours has no single cron step and is
    // Unrecognized. The number has to fit too: "every 10 secs" is TooFrequent, but with
    // 4294967296, one more than 32 unsigned bits hold, the same kind of phrase is Unrecognized.
    const std::vector<ErrorCase> cases = {
        {"every 0 minutes", Kind::TooFrequent, "every 0 minutes"},
        {"Every 0 Hours", Kind::TooFrequent, "Every 0 Hours"},
        {"every second", Kind::TooFrequent, "every second"},
        {"every 10 secs", Kind::TooFrequent, "every 10 secs"},
        {"every 1 seconds", Kind::TooFrequent, "every 1 seconds"},
        {"every 0 sec", Kind::TooFrequent, "every 0 sec"},
        {"every 90 minutes", Kind::Unrecognized, "every 90 minutes"},
        {"every 25 hours", Kind::Unrecognized, "every 25 hours"},
        {"every 4294967295 minutes", Kind::Unrecognized, "every 4294967295 minutes"},
        {"every 4294967296 seconds", Kind::Unrecognized, "every 4294967296 seconds"},
        {"every five minutes", Kind::Unrecognized, "every five minutes"},
        {"every 2 h", Kind::Unrecognized, "every 2 h"},
        {"every -5 minutes", Kind::Unrecognized, "every -5 minutes"},
        {"every monday", Kind::Unrecognized, "every monday"},
        {"daily", Kind::Unrecognized, "daily"},
        {"at 9am", Kind::Unrecognized, "at 9am"},
        {"", Kind::Unrecognized, ""},
        {" , . ", Kind::Unrecognized, " , . "},
        {"every day at 9am at 10am", Kind::Unrecognized, "every day at 9am at 10am"},
        {"every weekday morning at 7", Kind::Unrecognized, "every weekday morning at 7"},
        {"daily on monday at 9", Kind::Unrecognized, "daily on monday at 9"},
        {"every day and monday at 9", Kind::Unrecognized, "every day and monday at 9"},
        {"on and each at 9", Kind::Unrecognized, "on and each at 9"},
        {"every fortnight at 9", Kind::Unrecognized, "every fortnight at 9"},
        {"s at 9", Kind::Unrecognized, "s at 9"},
        {"mondayss at 9", Kind::Unrecognized, "mondayss at 9"},
        {"M\xC3\x9CNDAY at 9", Kind::Unrecognized, "M\xC3\x9CNDAY at 9"},
        // The time is read before the days, and quoted as normalised.
        {"every day at 25:00", Kind::InvalidTime, "25:00"},
        {"daily at 9 30am", Kind::InvalidTime, "9 30am"},
        {"every day at 10.30am", Kind::InvalidTime, "10 30am"},
        {"every day at 0am", Kind::InvalidTime, "0am"},
        {"every day at 13pm", Kind::InvalidTime, "13pm"},
        {"every day at 24:00", Kind::InvalidTime, "24:00"},
        {"every day at 9:60", Kind::InvalidTime, "9:60"},
        {"every day at 9:", Kind::InvalidTime, "9:"},
        {"every day at :30", Kind::InvalidTime, ":30"},
        {"every day at am", Kind::InvalidTime, "am"},
        {"every day at 9:30:15", Kind::InvalidTime, "9:30:15"},
        {"every day at NINE", Kind::InvalidTime, "nine"},
        {"every fortnight at 99", Kind::InvalidTime, "99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase);
        auto cron = natural_to_cron(c.phrase);
        // The dereference in the message runs only when the check fails, which is exactly when
        // there is a value to print.
        ASSERT_FALSE(cron.has_value()) << *cron;
        EXPECT_EQ(cron.error().kind, c.kind);
        EXPECT_EQ(cron.error().text, c.text);
    }
}

TEST(ScheduleErrorMessage, ExactTexts) {
    // The phrasings this message offers to the user are the first nine cases of the worked phrases
    // above. A change to the list needs a matching case there, or the message may promise a phrase
    // that is refused.
    EXPECT_EQ(ScheduleError::unrecognized("Every Fortnight").message(),
              "could not understand schedule \"Every Fortnight\". Accepted phrasings include: every day at "
              "9am, daily at noon, every weekday at 9:30am, every monday at 8, mondays at 8am, every monday "
              "and thursday at 17:00, weekly on friday at 4pm, every hour, every 30 minutes");
    // The capital letter and the doubled blank must survive, since the message quotes what the
    // user typed and not the normalised words used for matching.
    EXPECT_EQ(natural_to_cron("Every 10  Secs").error().message(),
              "\"Every 10  Secs\" is more frequent than the minimum supported interval of every minute");
    EXPECT_EQ(natural_to_cron("every day at 10.30am").error().message(),
              "could not understand the time \"10 30am\" (try \"9am\", \"9:30am\", or \"17:00\")");
    // Spells out the field count reason in full, so rewording kCronFieldCountReason fails here,
    // although the other tests compare against the constant and would still pass.
    EXPECT_EQ(validate_cron("9 * * *").error().message(),
              "invalid cron expression \"9 * * *\": Invalid pattern: Pattern must consist of five or six "
              "fields (minute, hour, day, month, day of week, and optional second).");
}

// ---------------------------------------------------------------------------
// validate_cron

TEST(ValidateCron, Accepts) {
    // Covers what the parser has to take beyond plain numbers: an optional leading seconds field,
    // month and weekday names in any case, leading zeros, runs of blanks and tabs, a step that
    // starts from a single value as in "5/15", and 7 for Sunday, also as the end of a range as in
    // "5-7".
    for (const char* expr : {
             "0 9 * * *", "0 0 9 * * *", "* * * * *", "*/5 * * * *", "59 23 31 12 7", "0 0 1 1 0",
             "0,15,30,45 8-17/2 1-15 */3 1-5", "0 9 * JAN-mar MON-FRI", "0 9 * dec sun,Sat", "5/15 * * * *",
             "00 09 01 01 00", "  0\t9 *  * *  ", "*/10 * * * * *", "59 59 23 31 12 7", "0 9 * * 5-7",
         }) {
        SCOPED_TRACE(expr);
        auto ok = validate_cron(expr);
        EXPECT_TRUE(ok.has_value()) << ok.error().message();
    }
}

TEST(ValidateCron, Rejects) {
    struct Case {
        std::string expr;
        std::string reason;  // empty: any reason of our own
    };
    // Besides values just outside each field's range, this holds malformed lists, ranges and
    // steps, ranges that run backwards such as "5-1" and "FRI-MON", and signs such as "?", "L" and
    // "#" that some other cron dialects accept. "every day at 9 am" has five words, so it passes
    // the field count and must be refused by its contents, unlike "every day at 9am" with four.
    const std::vector<Case> cases = {
        {"", "CronPattern cannot be an empty string."},
        {"   ", "CronPattern cannot be an empty string."},
        {"9 * * *", kCronFieldCountReason},
        {"0 0 0 9 * * *", kCronFieldCountReason},
        {"every day at 9am", kCronFieldCountReason},
        {"60 * * * *", ""},
        {"* 24 * * *", ""},
        {"* * 0 * *", ""},
        {"* * 32 * *", ""},
        {"* * * 0 *", ""},
        {"* * * 13 *", ""},
        {"* * * * 8", ""},
        {"60 0 9 * * *", ""},
        {"*/0 * * * *", ""},
        {"*/ * * * *", ""},
        {"*/x * * * *", ""},
        {"5-1 * * * *", ""},
        {"1,,2 * * * *", ""},
        {"1, * * * *", ""},
        {"- * * * *", ""},
        {"1-2-3 * * * *", ""},
        {"1/2/3 * * * *", ""},
        {"/5 * * * *", ""},
        {"** * * * *", ""},
        {"+5 * * * *", ""},
        {"99999999999 * * * *", ""},
        {"0 9 * * MONDAY", ""},
        {"0 9 JAN * *", ""},   // names only where the field has them
        {"0 9 * * JAN", ""},
        {"0 9 * MON *", ""},
        {"0 9 ? * MON", ""},
        {"0 9 L * *", ""},
        {"0 9 * * 1#2", ""},
        {"every day at 9 am", ""},
        {"0 9 * * FRI-MON", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        auto ok = validate_cron(c.expr);
        ASSERT_FALSE(ok.has_value());
        EXPECT_EQ(ok.error().kind, Kind::InvalidCron);
        EXPECT_EQ(ok.error().text, c.expr);  // as given, never with the seconds prefix
        // Only the empty pattern and a wrong field count have a fixed wording. For the other cases
        // it is enough that some reason is given, so those texts can change without touching this
        // table.
        if (!c.reason.empty()) {
            EXPECT_EQ(ok.error().reason, c.reason);
        }
        EXPECT_FALSE(ok.error().reason.empty());
    }
}

// ---------------------------------------------------------------------------
// cron_to_human, describe_days, format_time

TEST(CronNeverFires, OnlyWhenNoMonthItNamesHasADayItNames) {
    struct Case {
        const char* expr;
        bool never;
    };
    const Case cases[] = {
        {"0 0 31 2 *", true},       {"0 0 30 2 *", true},          {"0 0 30,31 feb *", true},
        {"0 0 31 4,6,9,11 *", true}, {"0 0 31 APR-JUN/2 *", true}, {"0 0 0 31 2 *", true},  // six fields
        {"0 0 31 2 1", true},       // a weekday does not add days the month lacks
        {"0 0 29 2 *", false},      // leap years
        {"0 0 31 1-2 *", false},    {"0 0 31 * *", false},         {"0 0 30-31 2,3 *", false},
        {"0 0 */30 2 *", false},    // the 1st
        {"0 0 30/4294967295 2 *", true},
        {"0 9 * * 1-5", false},     {"0 0 31 2/4294967295 *", true},
        {"0 0 32 2 *", false},      // invalid: refused elsewhere, not "never fires"
        {"nonsense", false},
    };
    for (const auto& c : cases) EXPECT_EQ(cron_never_fires(c.expr), c.never) << c.expr;
}

TEST(CronToHuman, DescribesOrReturnsUnchanged) {
    // A text without a plain description comes back byte for byte, even when it is not valid cron,
    // so a caller can show the result without validating first. Being valid is not enough to be
    // described: weekday names, "1-3" and a month all stay as they are. Six fields are described
    // only when the seconds are 0, since the wording has no room for them: "0 0 9 * * *" is worded
    // and "5 0 9 * * *" is not.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0 0 9 * * *", "Every day at 9:00 AM"},
        {"0 9 * * 7", "Every Sunday at 9:00 AM"},
        {"0 9 * * 1,3,5", "Every Monday, Wednesday and Friday at 9:00 AM"},
        {"0 9 * * 6,0", "Weekends at 9:00 AM"},
        {"*/05 * * * *", "Every 5 minutes"},
        {"*/1 * * * *", "Every 1 minutes"},
        {"0 */3 * * *", "Every 3 hours"},
        {"0 * * * *", "Every hour"},
        {"0 0 * * * *", "Every hour"},
        {"* * * * *", "Every minute"},
        {" 30\t17  * * 1-5 ", "Weekdays at 5:30 PM"},
        {"05 09 * * *", "Every day at 9:05 AM"},
        // Unchanged.
        {"0 9 1 * *", "0 9 1 * *"},
        {"5 * * * *", "5 * * * *"},
        {"*/5 9 * * *", "*/5 9 * * *"},
        {"0 9 * * MON", "0 9 * * MON"},
        {"0 9 * * 1-3", "0 9 * * 1-3"},
        {"0 9 * 1 *", "0 9 * 1 *"},
        {"5 0 9 * * *", "5 0 9 * * *"},
        {"0 9 * *", "0 9 * *"},
        {"60 9 * * *", "60 9 * * *"},
        {"0 24 * * *", "0 24 * * *"},
        {"0 */3 * * 1", "0 */3 * * 1"},
        {"*/x * * * *", "*/x * * * *"},
        {"0 9 * * 8", "0 9 * * 8"},
        {"", ""},
    };
    for (const auto& [expr, human] : cases) {
        SCOPED_TRACE(expr);
        EXPECT_EQ(cron_to_human(expr), human);
    }
}

TEST(DescribeDays, Table) {
    // Unlike the phrases, a day list keeps its own order and repeats: "5,1" reads Friday and
    // Monday, and "1,1" names Monday twice. The weekend pair is the exception, recognised either
    // way round. Both 0 and 7 are Sunday, but "01" is refused, as is a list with an empty item at
    // either end.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"1-5", "Weekdays"},
        {"0,6", "Weekends"},
        {"6,0", "Weekends"},
        {"*", "Every day"},
        {"3", "Every Wednesday"},
        {"0", "Every Sunday"},
        {"7", "Every Sunday"},
        {"5,1", "Every Friday and Monday"},
        {"1,1", "Every Monday and Monday"},
        {"0,1,2,3,4,5,6,7", "Every Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday and Sunday"},
        {"1,", std::nullopt},
        {",1", std::nullopt},
        {"", std::nullopt},
        {"8", std::nullopt},
        {"1-3", std::nullopt},
        {"MON", std::nullopt},
        {"01", std::nullopt},
        {"0,6,", std::nullopt},
    };
    for (const auto& [field, want] : cases) {
        SCOPED_TRACE(field);
        EXPECT_EQ(describe_days(field), want);
    }
}

TEST(FormatTime, TwelveHourClock) {
    // Midnight and noon are the edges: hour 0 and hour 12 both print 12 and differ only in AM and
    // PM. Minutes are padded to two digits and hours are not, so 9 and 5 give "9:05 AM".
    const std::vector<std::tuple<unsigned, unsigned, std::string>> cases = {
        {0, 0, "12:00 AM"}, {9, 5, "9:05 AM"},   {11, 59, "11:59 AM"},
        {12, 0, "12:00 PM"}, {13, 1, "1:01 PM"}, {17, 30, "5:30 PM"}, {23, 59, "11:59 PM"},
    };
    for (const auto& [h, m, want] : cases) EXPECT_EQ(format_time(h, m), want) << h << ":" << m;
}

// ---------------------------------------------------------------------------
// resolve_schedule

TEST(ResolveSchedule, PhraseWinsThenCronThenNothing) {
    // The second argument is not valid cron, and the call still succeeds: once a phrase is given,
    // the expression is not even checked.
    auto both = resolve_schedule("every weekday at 9am", "not a cron");
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(*both, "0 9 * * 1-5");

    auto raw = resolve_schedule(std::nullopt, " 0 9 * * 1-5");
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(*raw, " 0 9 * * 1-5");  // exactly as given

    // Having no schedule is a success that holds an empty optional, not an error, so callers must
    // test both layers.
    auto none = resolve_schedule(std::nullopt, std::nullopt);
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());

    // A phrase that fails does not fall back to the expression, although that one is valid here.
    // The user hears about the phrase instead of getting a schedule they did not ask for.
    auto bad_phrase = resolve_schedule("every 0 minutes", "0 9 * * *");
    ASSERT_FALSE(bad_phrase.has_value());
    EXPECT_EQ(bad_phrase.error().kind, Kind::TooFrequent);

    // An empty phrase still counts as given, unlike nullopt, so it is read and refused.
    auto empty_phrase = resolve_schedule(std::string(), std::nullopt);
    ASSERT_FALSE(empty_phrase.has_value());
    EXPECT_EQ(empty_phrase.error().kind, Kind::Unrecognized);

    auto bad_cron = resolve_schedule(std::nullopt, "9 * * *");
    ASSERT_FALSE(bad_cron.has_value());
    EXPECT_EQ(bad_cron.error(), ScheduleError::invalid_cron("9 * * *", kCronFieldCountReason));
}

// ---------------------------------------------------------------------------
// Random inputs built from the grammar's own words never crash, errors quote
// the input as typed, and every produced expression is valid cron.

TEST(ScheduleSweep, RandomPhrasesAndCronTexts) {
    // Mixes words of the grammar with pieces that strain the reader: a number too large for 32
    // bits, non-ASCII letters and blanks, a byte that is not valid UTF-8, and cron signs.
    const std::vector<std::string> words = {
        "every", "at", "day", "daily", "hourly", "hour", "hours", "minute", "minutes", "min", "secs",
        "second", "hr", "weekday", "weekends", "on", "and", "each", "week", "weekly", "morning", "monday",
        "Tues", "thurs", "fri", "sats", "sundays", "noon", "midnight", "9", "12", "0", "+5", "60", "24",
        "30", "59", "4294967296", "9:30", ":", "am", "pm", "a.m.", "P.M.", ",", ".", "s", "\xC3\xA9",
        "\xC2\xA0", "\xE2\x80\x83", "\xFF", "\t", "*", "/", "-", "MON", "jan", "?", "7", "8"};
    // The plain blank is listed three times to make it likelier, 3 draws in 7. The empty separator
    // glues neighbours together, so "9" and "am" can form "9am", but also words that mean nothing.
    const std::vector<std::string> seps = {" ", " ", " ", "", ",", "  ", "\t"};
    // The seed is fixed, so a phrase that fails turns up again on the next run and can be studied.
    std::mt19937 rng(20240611);
    auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };

    int produced = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string phrase;
        const int n = 1 + static_cast<int>(rng() % 7);
        for (int k = 0; k < n; ++k) phrase += (k ? pick(seps) : "") + pick(words);
        SCOPED_TRACE(phrase);

        auto cron = natural_to_cron(phrase);
        if (cron) {
            ++produced;
            EXPECT_TRUE(validate_cron(*cron).has_value()) << *cron;
            // Four blanks mean five fields: a phrase must never yield the six-field form with
            // seconds.
            EXPECT_EQ(std::count(cron->begin(), cron->end(), ' '), 4) << *cron;
            EXPECT_FALSE(cron_to_human(*cron).empty());
        } else {
            EXPECT_FALSE(cron.error().message().empty());
            // InvalidTime is left out because it quotes only the normalised time, not the whole
            // phrase.
            if (cron.error().kind == Kind::Unrecognized || cron.error().kind == Kind::TooFrequent) {
                EXPECT_EQ(cron.error().text, phrase);
            }
            // InvalidCron belongs to validate_cron; a phrase has to fail with one of the other
            // kinds.
            EXPECT_NE(cron.error().kind, Kind::InvalidCron);
        }

        // The same pieces read as cron: never a crash, rejections quote the input.
        auto ok = validate_cron(phrase);
        if (!ok) {
            EXPECT_EQ(ok.error().text, phrase);
        }
        (void)cron_to_human(phrase);
        (void)describe_days(phrase);
    }
    EXPECT_GT(produced, 20);  // the sweep reaches the success paths too
}

TEST(ScheduleSweep, RandomCronFields) {
    // Mostly values every field takes, so that both outcomes are reached.
    const std::vector<std::string> atoms = {"*", "*", "*", "1", "1", "5", "5", "7", "12", "23", "31",
                                            "59", "60", "MON", "fri", "JAN", "dec", "x", ""};
    std::mt19937 rng(7);
    // Repeats in the list set the weights, with "*" taking 3 draws in 19. The empty atom drawn
    // alone leaves two blanks side by side, which count as one separator, so such a line has a
    // field fewer than was drawn.
    auto atom = [&] { return atoms[rng() % atoms.size()]; };
    int accepted = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string expr;
        // Three times in four this draws 5 or 6 fields, the counts that can be valid; otherwise it
        // draws 4 to 7. About 7 lines in 8 therefore get past the field count and exercise the
        // parsing of single fields.
        const int fields = 4 + static_cast<int>(rng() % 4 == 0 ? rng() % 4 : 1 + rng() % 2);
        for (int f = 0; f < fields; ++f) {
            std::string field = atom();
            switch (rng() % 12) {
                // Appended in two steps: g++ 12 misreads "x" + string as overflowing.
                case 0: field += '-'; field += atom(); break;
                case 1: field += '/'; field += atom(); break;
                case 2: field += ','; field += atom(); break;
                default: break;
            }
            expr += (f ? " " : "") + field;
        }
        SCOPED_TRACE(expr);
        auto ok = validate_cron(expr);
        if (ok) {
            ++accepted;
        } else {
            EXPECT_EQ(ok.error().text, expr);
            EXPECT_FALSE(ok.error().reason.empty());
        }
        const std::string human = cron_to_human(expr);
        // Text that cannot be described is returned unchanged, so an empty answer is right only
        // for empty input.
        EXPECT_FALSE(human.empty() && !expr.empty());
    }
    // Without a minimum, a validate_cron that refused everything would pass this sweep.
    EXPECT_GT(accepted, 10);
}

// ---------------------------------------------------------------------------
// Time zone

TEST(ZoneNameFromPath, Table) {
    // The name is whatever follows the zoneinfo folder, wherever that folder lies, with a leading
    // "posix/" dropped. A path without that folder, or with nothing after it, gives no name. The
    // length limit is tested on both sides: 64 characters pass and 65 do not.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/var/db/timezone/zoneinfo/Europe/Berlin", "Europe/Berlin"},
        {"/usr/share/zoneinfo/Etc/UTC", "Etc/UTC"},
        {"../usr/share/zoneinfo/America/Argentina/Buenos_Aires", "America/Argentina/Buenos_Aires"},
        {"/usr/share/zoneinfo/posix/Asia/Tokyo", "Asia/Tokyo"},
        {"/usr/share/zoneinfo/", std::nullopt},
        {"/etc/Europe/Berlin", std::nullopt},
        {"/usr/share/zoneinfo/" + std::string(64, 'A'), std::string(64, 'A')},
        {"/usr/share/zoneinfo/" + std::string(65, 'A'), std::nullopt},
        {"/usr/share/zoneinfo/Bad\xFFZone", std::nullopt},
    };
    for (const auto& [path, want] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(zone_name_from_path(path), want);
    }
}

// Sets TZ for one test and puts the old value back.
class TzEnv : public ::testing::Test {
protected:
    void SetUp() override {
        // TZ has to be gone before the next line asks, otherwise the stored answer would reflect
        // the caller's environment and the comparisons against it would mean nothing. GoogleTest
        // runs this before each test of the fixture, so no test can store its own TZ here.
        env_.set("TZ", std::nullopt);
        unset_result_ = system_timezone();
    }
    void set_tz(const std::string& v) { env_.set("TZ", v); }

    orvane::testing::ScopedEnv env_;
    // May be empty on machines where /etc/localtime leads to no zone name. The fallback test then
    // expects an empty answer too, while the shape test skips itself.
    std::optional<std::string> unset_result_;  // what /etc/localtime gives
};

TEST_F(TzEnv, UsesTzWhenItNamesAZone) {
    if (!std::filesystem::is_regular_file("/usr/share/zoneinfo/Asia/Tokyo"))
        GTEST_SKIP() << "no zoneinfo database";
    // A leading colon, a full path and the posix subfolder are all ways to write the same zone,
    // and each must shorten to the bare name.
    for (const char* tz : {"Asia/Tokyo", ":Asia/Tokyo", "/usr/share/zoneinfo/Asia/Tokyo",
                           ":/usr/share/zoneinfo/posix/Asia/Tokyo"}) {
        set_tz(tz);
        EXPECT_EQ(system_timezone(), "Asia/Tokyo") << tz;
    }
}

TEST_F(TzEnv, FallsBackToLocaltimeWhenTzNamesNoZone) {
    // None of these names a zone: nothing at all, a bare colon, a POSIX rule string that spells
    // out offsets and change dates, a path that climbs out of the zoneinfo folder, a doubled
    // slash, and an absolute path outside zoneinfo.
    std::vector<std::string> names = {"", ":", "CET-1CEST,M3.5.0,M10.5.0/3", "../../etc/passwd",
                                      "Europe//Berlin", "/etc/passwd"};
    // Without a zoneinfo folder a well-formed name is trusted, so this one only fails with one.
    if (std::filesystem::is_directory("/usr/share/zoneinfo")) names.push_back("Nowhere/Atlantis");
    for (const auto& tz : names) {
        set_tz(tz);
        // Compares with the answer stored in SetUp rather than a fixed zone, so the test holds
        // wherever the machine is set to be.
        EXPECT_EQ(system_timezone(), unset_result_) << tz;
    }
}

TEST_F(TzEnv, ResultIsAShortZoneName) {
    if (!unset_result_) GTEST_SKIP() << "/etc/localtime is not a link into zoneinfo";
    // The same limits as for names cut from a path, 1 to 64 characters, and proof that the folder
    // part was removed and not just shortened.
    EXPECT_GE(unset_result_->size(), 1u);
    EXPECT_LE(unset_result_->size(), 64u);
    EXPECT_EQ(unset_result_->find("zoneinfo"), std::string::npos);
    EXPECT_NE(unset_result_->front(), '/');
}

}  // namespace
}  // namespace orvane
