/*
 * Turns schedule phrases into five-field cron expressions, checks cron expressions and words them
 * for people. A phrase is normalised, tried as a fixed wording, then as an interval, then as days
 * plus a time; the cron text that results passes through the same validate_cron as one typed by
 * hand. Validation works on six fields with seconds first, and cron_never_fires relies on it
 * before reading the day and month fields as bit sets. Failures travel as ScheduleError values,
 * whose message() builds the text to show.
 */
#include "schedule.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

namespace orvane {

// ---------------------------------------------------------------------------
// Errors

ScheduleError ScheduleError::unrecognized(std::string phrase) {
    return {Kind::Unrecognized, std::move(phrase), {}};
}
ScheduleError ScheduleError::too_frequent(std::string phrase) {
    return {Kind::TooFrequent, std::move(phrase), {}};
}
ScheduleError ScheduleError::invalid_time(std::string time) {
    return {Kind::InvalidTime, std::move(time), {}};
}
ScheduleError ScheduleError::invalid_cron(std::string expr, std::string reason) {
    return {Kind::InvalidCron, std::move(expr), std::move(reason)};
}

std::string ScheduleError::message() const {
    switch (kind) {
        case Kind::Unrecognized:
            return fmt::format(
                "could not understand schedule \"{}\". Accepted phrasings include: every day at 9am, "
                "daily at noon, every weekday at 9:30am, every monday at 8, mondays at 8am, every "
                "monday and thursday at 17:00, weekly on friday at 4pm, every hour, every 30 minutes",
                text);
        case Kind::TooFrequent:
            return fmt::format("\"{}\" is more frequent than the minimum supported interval of every minute",
                               text);
        case Kind::InvalidTime:
            return fmt::format("could not understand the time \"{}\" (try \"9am\", \"9:30am\", or \"17:00\")",
                               text);
        case Kind::InvalidCron:
            return fmt::format("invalid cron expression \"{}\": {}", text, reason);
    }
    // Reached just when `kind` holds none of the listed values; with no default case, compilers
    // can warn about a kind missing above.
    return text;
}

// ---------------------------------------------------------------------------
// Text helpers

namespace {

// Length in bytes of the Unicode white-space character at s[i], or 0. Phrases
// pasted from documents often carry no-break or other wide spaces.
std::size_t space_len(std::string_view s, std::size_t i) {
    // Reads past the end give 0, which matches none of the tests, so a sequence cut off by the end
    // of the text is no space. The cast matters because plain char may be signed, and 0xE2 would
    // then compare as a negative number.
    auto b = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    unsigned c0 = b(0);
    if (c0 == ' ' || (c0 >= 0x09 && c0 <= 0x0D)) return 1;
    if (c0 == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
    if (c0 == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
    if (c0 == 0xE2 && b(1) == 0x80) {
        // U+2000 to U+200A, then U+2028, U+2029 and U+202F. The zero-width space U+200B ends in
        // 0x8B and so stays part of a word.
        unsigned c2 = b(2);
        if ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF) return 3;
    }
    if (c0 == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
    if (c0 == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
    return 0;
}

// Runs of white space yield no empty pieces, unlike split_on. The pieces are views into `s`, so
// its storage must outlive them. Stepping by single bytes inside a word works in UTF-8, since a
// lead byte never occurs as a later byte of another character.
std::vector<std::string_view> split_ws(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0, start = std::string_view::npos;
    while (i < s.size()) {
        if (std::size_t n = space_len(s, i)) {
            if (start != std::string_view::npos) out.push_back(s.substr(start, i - start));
            start = std::string_view::npos;
            i += n;
        } else {
            if (start == std::string_view::npos) start = i;
            ++i;
        }
    }
    if (start != std::string_view::npos) out.push_back(s.substr(start));
    return out;
}

// Splits at every occurrence of `sep`, keeping empty pieces.
std::vector<std::string_view> split_on(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // Runs one past the last character so that the final piece is pushed too. An empty text gives
    // one empty piece, and "1,,5" gives "1", "" and "5", which lets check_field report the gap.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Unsigned decimal that fits in 32 bits; a leading '+' is accepted.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    if (!all_digits(s)) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so `v` fits in 32 bits before the next multiplication and
        // cannot overflow 64, however many digits follow.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

// Leaves lowercase words with one space between them and none at the ends, which interval_form and
// day_and_time_form count on. Only ASCII letters are lowered.
std::string normalise_phrase(std::string_view phrase) {
    std::string s(phrase);
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // "Monday, Friday" thus gives two separate words. "9 a.m." becomes "9 a m", which
        // parse_time joins back to "9am".
        if (c == ',' || c == '.') c = ' ';
    }
    std::string out;
    for (auto w : split_ws(s)) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Phrase forms

using CronResult = std::expected<std::string, ScheduleError>;

// "every N <unit>"; nothing when the phrase is not in this form.
std::optional<CronResult> interval_form(std::string_view norm, std::string_view phrase) {
    // The result has two layers: an empty optional sends natural_to_cron on to the day-and-time
    // form, while a contained error is final.
    auto words = split_on(norm, ' ');
    if (words.size() != 3 || words[0] != "every") return std::nullopt;
    auto n = parse_u32(words[1]);
    if (!n) return std::nullopt;
    const std::string_view unit = words[2];
    auto too_frequent = std::unexpected(ScheduleError::too_frequent(std::string(phrase)));
    auto unrecognized = std::unexpected(ScheduleError::unrecognized(std::string(phrase)));

    if (unit == "min" || unit == "mins" || unit == "minute" || unit == "minutes") {
        if (*n == 0) return too_frequent;
        if (*n == 1) return "* * * * *";
        if (*n < 60) return fmt::format("*/{} * * * *", *n);
        if (*n == 60) return "0 * * * *";
        return unrecognized;
    }
    if (unit == "hr" || unit == "hrs" || unit == "hour" || unit == "hours") {
        if (*n == 0) return too_frequent;
        if (*n == 1) return "0 * * * *";
        if (*n < 24) return fmt::format("0 */{} * * *", *n);
        if (*n == 24) return "0 0 * * *";
        return unrecognized;
    }
    if (unit == "sec" || unit == "secs" || unit == "second" || unit == "seconds") return too_frequent;
    return std::nullopt;
}

struct ClockTime {
    std::uint32_t hour;
    std::uint32_t minute;
};

// Reads 12-hour and 24-hour times. The text must already be lowercase for the suffix and word
// tests, and an error quotes this text, not the user's whole phrase.
std::expected<ClockTime, ScheduleError> parse_time(std::string_view time) {
    if (time == "midnight") return ClockTime{0, 0};
    if (time == "midday" || time == "noon") return ClockTime{12, 0};
    auto invalid = std::unexpected(ScheduleError::invalid_time(std::string(time)));

    std::string t;
    for (char c : time)
        if (c != ' ') t += c;
    // Three states: empty for a 24-hour time, false for am, true for pm. They decide which hour
    // range is allowed below.
    std::optional<bool> pm;
    if (t.size() >= 2 && (t.ends_with("am") || t.ends_with("pm"))) {
        pm = t.ends_with("pm");
        t.resize(t.size() - 2);
    }
    std::string_view hour_text = t, minute_text;
    bool has_colon = false;
    if (auto colon = hour_text.find(':'); colon != std::string_view::npos) {
        has_colon = true;
        minute_text = hour_text.substr(colon + 1);
        hour_text = hour_text.substr(0, colon);
    }
    auto hour = parse_u32(hour_text);
    // Without a colon the minute is 0, but a colon with nothing after it fails, because parse_u32
    // rejects empty text: "9" is 9:00 and "9:" is invalid. A second colon lands in the minute text
    // and fails there.
    std::optional<std::uint32_t> minute = has_colon ? parse_u32(minute_text) : std::optional<std::uint32_t>(0);
    if (!hour || !minute || *minute >= 60) return invalid;
    if (!pm) {
        if (*hour > 23) return invalid;
        return ClockTime{*hour, *minute};
    }
    if (*hour < 1 || *hour > 12) return invalid;
    // The remainder changes 12 alone; without it 12pm would come out as hour 24. 5pm gives 5 + 12
    // = 17.
    std::uint32_t h = *hour % 12;  // 12am -> 0, 12pm -> 12 below
    if (*pm) h += 12;
    return ClockTime{h, *minute};
}

// Day number of a day name, after the caller dropped one trailing "s".
std::optional<int> day_number(std::string_view w) {
    struct Name {
        std::string_view text;
        int day;
    };
    // Numbers follow cron's day-of-week field, with Sunday as 0. Whole words are compared, so a
    // shortening not listed here is unknown.
    static constexpr std::array<Name, 17> kNames{{
        {"sun", 0}, {"sunday", 0}, {"mon", 1}, {"monday", 1}, {"tue", 2}, {"tues", 2},
        {"tuesday", 2}, {"wed", 3}, {"wednesday", 3}, {"thu", 4}, {"thur", 4}, {"thurs", 4},
        {"thursday", 4}, {"fri", 5}, {"friday", 5}, {"sat", 6}, {"saturday", 6},
    }};
    for (const auto& n : kNames)
        if (n.text == w) return n.day;
    return std::nullopt;
}

// The day-of-week field of a day part such as "every monday and thursday".
std::optional<std::string> day_field(std::string_view day_part) {
    // Words only mark days, and the field text is built at the end, so order and repeats in the
    // phrase don't matter: "friday and monday" gives "1,5".
    bool every_day = false;
    std::array<bool, 7> days{};
    bool any_day = false;
    auto add = [&](int d) { days[static_cast<std::size_t>(d)] = any_day = true; };

    for (auto w : split_on(day_part, ' ')) {
        // Filler words are skipped wherever they stand. A day part made of nothing else, as in
        // "weekly at 9am", names no day and is rejected after the loop.
        if (w.empty() || w == "on" || w == "and" || w == "each" || w == "week" || w == "every" ||
            w == "weekly")
            continue;
        if (w == "day" || w == "days" || w == "daily" || w == "morning" || w == "evening") {
            every_day = true;
        } else if (w == "weekday" || w == "weekdays") {
            for (int d = 1; d <= 5; ++d) add(d);
        } else if (w == "weekend" || w == "weekends") {
            add(0);
            add(6);
        } else {
            // Drops a plural ending, so "mondays" is looked up as "monday"; "tues" becomes "tue",
            // which is also listed.
            if (w.ends_with('s')) w.remove_suffix(1);
            auto d = day_number(w);
            // One unknown word rejects the whole phrase, so "every other monday" isn't taken for
            // every Monday.
            if (!d) return std::nullopt;
            add(*d);
        }
    }
    // A word for every day mixed with named days, as in "daily and monday", is rejected, not
    // resolved in favour of one of them.
    if (every_day) return any_day ? std::nullopt : std::optional<std::string>("*");
    if (!any_day) return std::nullopt;

    // Weekdays and weekends together mark seven days and become "*". This, "1-5" and the "0,6"
    // that the loop below builds for a weekend are the forms describe_days has set wordings for.
    if (std::all_of(days.begin(), days.end(), [](bool b) { return b; })) return "*";
    if (days == std::array<bool, 7>{false, true, true, true, true, true, false}) return "1-5";
    std::string out;
    for (int d = 0; d < 7; ++d) {
        if (!days[static_cast<std::size_t>(d)]) continue;
        if (!out.empty()) out += ',';
        out += static_cast<char>('0' + d);
    }
    return out;
}

CronResult day_and_time_form(std::string_view norm, std::string_view phrase) {
    // The last " at " splits off the time. "at 9am" has no space before its "at", so it isn't in
    // this form.
    auto at = norm.rfind(" at ");
    if (at == std::string_view::npos) return std::unexpected(ScheduleError::unrecognized(std::string(phrase)));
    std::string_view day_part = norm.substr(0, at);
    std::string_view time_part = norm.substr(at + 4);
    while (time_part.starts_with(' ')) time_part.remove_prefix(1);
    while (time_part.ends_with(' ')) time_part.remove_suffix(1);

    // The time is judged before the days, so a phrase with both wrong reports the time.
    auto time = parse_time(time_part);
    if (!time) return std::unexpected(time.error());
    auto dow = day_field(day_part);
    if (!dow) return std::unexpected(ScheduleError::unrecognized(std::string(phrase)));
    // Cron puts the minute before the hour: "every monday at 9:30am" gives "30 9 * * 1".
    return fmt::format("{} {} * * {}", time->minute, time->hour, *dow);
}

// ---------------------------------------------------------------------------
// Cron fields

struct CronField {
    const char* name;
    // Both bounds are allowed values. field_values uses them as bit positions, so `hi` must stay
    // below 64.
    std::uint32_t lo;
    std::uint32_t hi;
    const std::array<std::string_view, 12>* names;  // three-letter names, first is `names_base`
    std::uint32_t names_base;
    std::size_t name_count;
};

constexpr std::array<std::string_view, 12> kMonthNames{"jan", "feb", "mar", "apr", "may", "jun",
                                                       "jul", "aug", "sep", "oct", "nov", "dec"};
// Seven names in twelve slots, so that both tables have the type `names` points to; the other
// slots are empty. name_count keeps the search out of them, since the empty start of a range like
// "-5" would match one.
constexpr std::array<std::string_view, 12> kWeekdayNames{"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

// The order is fixed: validate_cron and cron_never_fires pick entries by field position, seconds
// first.
constexpr std::array<CronField, 6> kFields{{
    {"seconds", 0, 59, nullptr, 0, 0},
    {"minute", 0, 59, nullptr, 0, 0},
    {"hour", 0, 23, nullptr, 0, 0},
    {"day-of-month", 1, 31, nullptr, 0, 0},
    {"month", 1, 12, &kMonthNames, 1, 12},
    {"day-of-week", 0, 7, &kWeekdayNames, 0, 7},  // 7 is Sunday too
}};

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// One value of a field: a number in range or, where the field has them, a name.
std::expected<std::uint32_t, std::string> field_value(std::string_view v, const CronField& f) {
    // Testing for digits first keeps out the "+" that parse_u32 accepts. A number too large for 32
    // bits yields no value and is reported as out of range.
    if (all_digits(v)) {
        auto n = parse_u32(v);
        if (!n || *n < f.lo || *n > f.hi)
            return std::unexpected(
                fmt::format("{} value {} is out of range (allowed: {} to {})", f.name, v, f.lo, f.hi));
        return *n;
    }
    if (f.names) {
        const std::string low = lower_ascii(v);
        for (std::size_t i = 0; i < f.name_count; ++i)
            if ((*f.names)[i] == low) return f.names_base + static_cast<std::uint32_t>(i);
    }
    return std::unexpected(fmt::format("invalid {} value \"{}\" (expected {}{} to {})", f.name, v,
                                       f.names ? "a name or a number from " : "a number from ", f.lo, f.hi));
}

// Checks one field the way cron reads it: a ","-list of "*", a value or a
// "lo-hi" range, each optionally followed by "/step".
std::optional<std::string> check_field(std::string_view field, const CronField& f) {
    // A returned string is the reason for failure, and an empty optional means the field is good.
    // An item must pass as a whole, so the first bad one ends the check.
    for (auto item : split_on(field, ',')) {
        if (item.empty()) return fmt::format("the {} field \"{}\" has an empty list item", f.name, field);
        std::string_view base = item;
        if (auto slash = item.find('/'); slash != std::string_view::npos) {
            base = item.substr(0, slash);
            std::string_view step = item.substr(slash + 1);
            auto n = all_digits(step) ? parse_u32(step) : std::nullopt;
            if (!n || *n == 0)
                return fmt::format("invalid step \"{}\" in the {} field (expected a whole number from 1 up)",
                                   step, f.name);
        }
        if (base == "*") continue;
        if (base.empty()) return fmt::format("the {} item \"{}\" has no value before its step", f.name, item);
        if (auto dash = base.find('-'); dash != std::string_view::npos) {
            auto lo = field_value(base.substr(0, dash), f);
            if (!lo) return lo.error();
            auto hi = field_value(base.substr(dash + 1), f);
            if (!hi) return hi.error();
            // Names are compared by their numbers, and "sun" is 0, so "fri-sun" reads as 5 to 0
            // and is refused, while "fri-7" passes.
            if (*lo > *hi) return fmt::format("the {} range \"{}\" starts after it ends", f.name, base);
        } else if (auto v = field_value(base, f); !v) {
            return v.error();
        }
    }
    return std::nullopt;
}

// The values a valid field admits, as bits 0 to 31.
std::uint64_t field_values(std::string_view field, const CronField& f) {
    // Expects a field that check_field has accepted; the value_or fallbacks below don't report
    // errors. For day-of-month, "1,10-12" sets bits 1, 10, 11 and 12.
    std::uint64_t set = 0;
    for (auto item : split_on(field, ',')) {
        std::string_view base = item;
        std::uint32_t step = 1;
        if (auto slash = item.find('/'); slash != std::string_view::npos) {
            base = item.substr(0, slash);
            step = parse_u32(item.substr(slash + 1)).value_or(1);
        }
        std::uint32_t lo = f.lo, hi = f.hi;
        if (base != "*") {
            if (auto dash = base.find('-'); dash != std::string_view::npos) {
                lo = field_value(base.substr(0, dash), f).value_or(f.lo);
                hi = field_value(base.substr(dash + 1), f).value_or(f.hi);
            } else {
                // For day-of-month, "5/15" runs from 5 to 31 and admits 5 and 20, while a plain
                // "5" gets `hi` equal to `lo` and admits 5 alone.
                lo = field_value(base, f).value_or(f.lo);
                // A single value with a step runs on to the field's end, as cron reads "5/15".
                hi = item.find('/') == std::string_view::npos ? lo : f.hi;
            }
        }
        // 64 bits: a step near the largest 32-bit number must not wrap round to the start.
        for (std::uint64_t v = lo; v <= hi; v += step) set |= std::uint64_t{1} << v;
    }
    return set;
}

// Eight entries because cron takes both 0 and 7 for Sunday; describe_days uses the digit as the
// index.
const char* const kDayNames[8] = {"Sunday",   "Monday", "Tuesday",  "Wednesday",
                                  "Thursday", "Friday", "Saturday", "Sunday"};

}  // namespace

// ---------------------------------------------------------------------------
// Public operations

std::expected<std::string, ScheduleError> natural_to_cron(std::string_view phrase) {
    // Matching uses `norm`, while unrecognized and too-frequent errors quote the phrase as the
    // user gave it.
    const std::string norm = normalise_phrase(phrase);
    if (norm.empty()) return std::unexpected(ScheduleError::unrecognized(std::string(phrase)));

    CronResult cron = std::unexpected(ScheduleError::unrecognized(std::string(phrase)));
    if (norm == "hourly" || norm == "every hour") {
        cron = "0 * * * *";
    } else if (norm == "every minute") {
        cron = "* * * * *";
    } else if (norm == "every second") {
        return std::unexpected(ScheduleError::too_frequent(std::string(phrase)));
    } else if (auto interval = interval_form(norm, phrase)) {
        cron = std::move(*interval);
    } else {
        cron = day_and_time_form(norm, phrase);
    }
    if (!cron) return cron;
    // Holds the phrase forms to the rules for typed cron, so a form changed to build a bad
    // expression fails here and doesn't hand it to the caller.
    if (auto ok = validate_cron(*cron); !ok) return std::unexpected(ok.error());
    return cron;
}

std::expected<void, ScheduleError> validate_cron(std::string_view expr) {
    // The pieces are views into `expr`. Tabs and no-break spaces separate fields as well as plain
    // spaces do.
    auto fields = split_ws(expr);
    auto fail = [&](std::string reason) {
        return std::unexpected(ScheduleError::invalid_cron(std::string(expr), std::move(reason)));
    };
    if (fields.empty()) return fail(kCronEmptyReason);
    // Five fields get a seconds field of 0; six are read as seconds first.
    if (fields.size() == 5) fields.insert(fields.begin(), std::string_view("0"));
    if (fields.size() != 6) return fail(kCronFieldCountReason);
    // Stops at the first bad field, so the reason given concerns the leftmost one.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (auto reason = check_field(fields[i], kFields[i])) return fail(std::move(*reason));
    return {};
}

bool cron_never_fires(std::string_view expr) {
    // False also covers an expression that doesn't validate, so a caller that must tell the cases
    // apart has to run validate_cron itself. Passing it also guarantees six fields after the
    // insert, which the fixed indexes 3 and 4 need.
    if (!validate_cron(expr)) return false;
    auto fields = split_ws(expr);
    if (fields.size() == 5) fields.insert(fields.begin(), std::string_view("0"));
    const std::uint64_t days = field_values(fields[3], kFields[3]);
    const std::uint64_t months = field_values(fields[4], kFields[4]);
    // The longest each month gets; February has a 29th in leap years.
    constexpr std::array<std::uint32_t, 13> kLongest{0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // One admitted day in one admitted month settles it. "0 0 30 2 *" admits day 30 in February
    // alone, where the search ends at 29, so the result is true; "0 0 29 2 *" gives false.
    for (std::uint32_t m = 1; m <= 12; ++m) {
        if (!(months >> m & 1)) continue;
        for (std::uint32_t d = 1; d <= kLongest[m]; ++d)
            if (days >> d & 1) return false;
    }
    return true;
}

// Words the shapes it knows and hands other text back as it came, without an error, so the
// expression need not have been validated.
std::string cron_to_human(std::string_view expr) {
    const std::string unchanged(expr);
    auto fields = split_ws(expr);
    // A seconds field of 0 adds nothing to the wording. With another one six fields remain, and
    // the expression is returned unchanged.
    if (fields.size() == 6 && fields[0] == "0") fields.erase(fields.begin());
    if (fields.size() != 5) return unchanged;
    const std::string_view minute = fields[0], hour = fields[1], dom = fields[2], month = fields[3],
                           dow = fields[4];
    if (dom != "*" || month != "*") return unchanged;

    if (dow == "*") {
        if (minute == "*" && hour == "*") return "Every minute";
        if (minute == "0" && hour == "*") return "Every hour";
        // A step that doesn't parse falls through to the fixed-time part, where parse_u32 rejects
        // the "*" and the text comes back unchanged.
        if (hour == "*" && minute.starts_with("*/"))
            if (auto n = parse_u32(minute.substr(2))) return fmt::format("Every {} minutes", *n);
        if (minute == "0" && hour.starts_with("*/"))
            if (auto n = parse_u32(hour.substr(2))) return fmt::format("Every {} hours", *n);
    }
    // Lists, ranges and steps don't parse as one number, so just a single minute and hour get past
    // here: "30 9 * * 1-5" gives "Weekdays at 9:30 AM". The limits are tested because format_time
    // doesn't check its arguments.
    auto m = parse_u32(minute);
    auto h = parse_u32(hour);
    if (!m || !h || *m > 59 || *h > 23) return unchanged;
    auto days = describe_days(dow);
    if (!days) return unchanged;
    return fmt::format("{} at {}", *days, format_time(*h, *m));
}

std::optional<std::string> describe_days(std::string_view dow_field) {
    if (dow_field == "1-5") return "Weekdays";
    if (dow_field == "0,6" || dow_field == "6,0") return "Weekends";
    if (dow_field == "*") return "Every day";

    std::vector<const char*> names;
    for (auto item : split_on(dow_field, ',')) {
        // Takes one digit per item, which also keeps the index inside kDayNames. Names such as
        // "mon" and ranges other than "1-5" give nothing, and cron_to_human then shows the
        // expression itself. An empty field fails here too, so `names` is not empty below.
        if (item.size() != 1 || item[0] < '0' || item[0] > '7') return std::nullopt;
        names.push_back(kDayNames[item[0] - '0']);
    }
    std::string out = "Every ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last name is joined with "and", the ones before it with commas: "1,3,5" gives "Every
        // Monday, Wednesday and Friday".
        if (i > 0) out += (i + 1 == names.size()) ? " and " : ", ";
        out += names[i];
    }
    return out;
}

std::string format_time(std::uint32_t hour, std::uint32_t minute) {
    // Hours 0 and 12 both show as 12, told apart by AM and PM. Hour 17 with minute 5 gives "5:05
    // PM", the minute padded to two digits.
    const std::uint32_t h12 = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
    return fmt::format("{}:{:02} {}", h12, minute, hour < 12 ? "AM" : "PM");
}

std::expected<std::optional<std::string>, ScheduleError> resolve_schedule(
    const std::optional<std::string>& phrase, const std::optional<std::string>& cron) {
    // The phrase wins: when both are given, `cron` is neither used nor checked.
    if (phrase) {
        auto c = natural_to_cron(*phrase);
        if (!c) return std::unexpected(c.error());
        return std::optional<std::string>(std::move(*c));
    }
    if (cron) {
        if (auto ok = validate_cron(*cron); !ok) return std::unexpected(ok.error());
        // Returned as typed, with its own spacing and its five or six fields.
        return cron;
    }
    // Giving neither is a success without a value, so callers have to test the inner optional as
    // well as the error.
    return std::optional<std::string>();
}

}  // namespace orvane
