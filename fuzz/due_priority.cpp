// To-do due dates and priorities: an accepted due date is a real calendar date written
// "%Y-%m-%d" within the offset limit of today; an accepted priority is 1..3 and names itself back.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <date/date.h>

#include "dates.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes pick "today", so month and year ends are reached too.
    const int offset = (data[0] << 8 | data[1]) % 3000;
    const date::year_month_day today{date::sys_days{date::year{2025} / 1 / 1} + date::days{offset}};
    const std::string typed(reinterpret_cast<const char*>(data + 2), size - 2);

    if (auto due = orvane::parse_due_date(typed, today)) {
        FUZZ_CHECK(due->size() == 10 && (*due)[4] == '-' && (*due)[7] == '-', "due date is not %Y-%m-%d");
        int y = 0;
        unsigned m = 0, d = 0;
        FUZZ_CHECK(std::sscanf(due->c_str(), "%4d-%2u-%2u", &y, &m, &d) == 3, "due date does not read back");
        const date::year_month_day day{date::year{y}, date::month{m}, date::day{d}};
        FUZZ_CHECK(day.ok(), "due date is not a calendar date");
        FUZZ_CHECK(orvane::format_date(day) == *due, "due date does not format back to itself");
        // Dates typed in full may lie anywhere; relative ones fall from today to the offset limit.
        if (typed.find(*due) == std::string::npos) {
            const auto days = (date::sys_days{day} - date::sys_days{today}).count();
            FUZZ_CHECK(days >= 0 && days <= orvane::kMaxDueDateOffsetDays, "relative due date out of range");
        }
    } else {
        FUZZ_CHECK(!due.error().empty(), "refused due date without a message");
    }

    if (auto priority = orvane::parse_priority(typed)) {
        FUZZ_CHECK(*priority >= 1 && *priority <= 3, "priority out of 1..3");
        const std::string_view name = orvane::priority_name(static_cast<std::int64_t>(*priority));
        auto again = orvane::parse_priority(name);
        FUZZ_CHECK(again && *again == *priority, "priority name does not parse back to itself");
    } else {
        FUZZ_CHECK(!priority.error().empty(), "refused priority without a message");
    }
    return 0;
}
