// Timestamps written as RFC 3339 in UTC: digits, fractions and the years at the edges.
#include "timestamp.h"

#include <gtest/gtest.h>

#include <date/date.h>

namespace orvane {
namespace {

TEST(Rfc3339Utc, WritesEachPrecisionItHolds) {
    using namespace std::chrono;
    using date::sys_days;
    using date::year;
    const Timestamp day = sys_days{year{2026} / 7 / 4};
    struct Case {
        Timestamp t;
        const char* want;
    };
    const Case cases[] = {
        {day, "2026-07-04T00:00:00Z"},
        {day + hours{23} + minutes{59} + seconds{59}, "2026-07-04T23:59:59Z"},
        {day + milliseconds{500}, "2026-07-04T00:00:00.500Z"},
        {day + microseconds{7}, "2026-07-04T00:00:00.000007Z"},
        {day + nanoseconds{123456789}, "2026-07-04T00:00:00.123456789Z"},
        // The ends of what nanoseconds in 64 bits reach.
        {sys_days{year{1678} / 1 / 1} + seconds{1}, "1678-01-01T00:00:01Z"},
        {sys_days{year{2262} / 4 / 11} + milliseconds{10}, "2262-04-11T00:00:00.010Z"},
        {sys_days{year{1969} / 12 / 31} + hours{23} + nanoseconds{1}, "1969-12-31T23:00:00.000000001Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(to_rfc3339_utc(c.t), c.want);
    // What a parsed text gives back.
    auto parsed = parse_rfc3339("2026-07-04 10:30:00.25+02:00", true);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(to_rfc3339_utc(parsed->utc), "2026-07-04T08:30:00.250Z");
}

TEST(Rfc3339Utc, KnowsTextAlreadyInItsWrittenForm) {
    // The form is the text that reading the instant and writing it again gives back, exactly.
    auto round_trips = [](std::string_view text) {
        auto p = parse_rfc3339(text, true);
        return p && to_rfc3339_utc(p->utc) == text;
    };
    struct Case {
        const char* text;
        bool form;
    };
    const Case cases[] = {
        {"2026-09-04T22:02:20Z", true},
        {"2026-09-04T22:02:20.340Z", true},
        {"2026-09-04T22:02:20.000340Z", true},
        {"2026-09-04T22:02:20.000000340Z", true},
        {"2024-02-29T23:59:59.999Z", true},
        {"1678-01-01T00:00:01Z", true},
        {"2261-12-31T23:59:59.999999999Z", true},
        // Written shorter, or not at all: a zero fraction, trailing zeros of a longer one.
        {"2026-09-04T22:02:20.000Z", false},
        {"2026-09-04T22:02:20.340000Z", false},
        {"2026-09-04T22:02:20.000340000Z", false},
        {"2026-09-04T22:02:20.34Z", false},
        {"2026-09-04T22:02:20.3400Z", false},
        // Other spellings of an instant.
        {"2026-09-04 22:02:20Z", false},
        {"2026-09-04t22:02:20Z", false},
        {"2026-09-04T22:02:20z", false},
        {"2026-09-04T22:02:20+00:00", false},
        {"2026-09-04T22:02:20.340+02:00", false},
        // Not dates or times at all.
        {"2023-02-29T00:00:00Z", false},
        {"2026-04-31T00:00:00Z", false},
        {"2026-13-01T00:00:00Z", false},
        {"2026-00-01T00:00:00Z", false},
        {"2026-01-00T00:00:00Z", false},
        {"2026-01-01T24:00:00Z", false},
        {"2026-01-01T00:60:00Z", false},
        {"2026-01-01T00:00:60Z", false},
        {"2026-0a-01T00:00:00Z", false},
        {"2026-01-01T00:00:00.3a0Z", false},
        {"2026-01-01T00:00:00Z ", false},
        {"", false},
        // Past what nanoseconds since 1970 hold: the long way decides.
        {"1677-01-01T00:00:00Z", false},
        {"2262-04-11T00:00:00Z", false},
        {"9999-12-31T23:59:59Z", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_rfc3339_utc_form(c.text), c.form) << c.text;
        if (c.form) {
            EXPECT_TRUE(round_trips(c.text)) << c.text;
        }
    }
}

}  // namespace
}  // namespace orvane
