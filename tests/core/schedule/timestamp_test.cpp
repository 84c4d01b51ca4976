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

}  // namespace
}  // namespace orvane
