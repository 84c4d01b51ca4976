// The schedule language: a phrase that is accepted gives a five-field cron the validator accepts
// and the describer puts into words; resolve_schedule agrees with both; nothing else throws.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "schedule.h"
#include "utf8.h"

namespace {

// Counts runs of characters other than space and tab, adding one where a run starts. Repeated
// blanks add nothing: "0 9", two spaces, then "* * 1" gives 5, and an empty text gives 0.
std::size_t field_count(std::string_view cron) {
    std::size_t fields = 0;
    bool in_field = false;
    for (char c : cron) {
        const bool blank = c == ' ' || c == '\t';
        if (!blank && !in_field) ++fields;
        in_field = !blank;
    }
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (auto cron = orvane::natural_to_cron(text)) {
        FUZZ_CHECK(field_count(*cron) == 5, "accepted phrase gave a cron without five fields");
        FUZZ_CHECK(orvane::validate_cron(*cron).has_value(), "accepted phrase gave a cron the validator refuses");
        const std::string words = orvane::cron_to_human(*cron);
        // A describer that hands the expression back unchanged counts as having failed.
        FUZZ_CHECK(!words.empty() && words != *cron, "accepted phrase gave a cron the describer cannot describe");
        // The second argument is not a cron, so the next check passes only if the phrase takes
        // precedence over it.
        auto resolved = orvane::resolve_schedule(text, std::string("not a cron"));
        FUZZ_CHECK(resolved && *resolved == *cron, "resolve_schedule disagrees with natural_to_cron");
    } else {
        FUZZ_CHECK(!cron.error().message().empty(), "refused phrase without a message");
        FUZZ_CHECK(!orvane::resolve_schedule(text, std::nullopt), "resolve_schedule accepts a refused phrase");
    }

    // The same text as a cron expression.
    const auto valid = orvane::validate_cron(text);
    // A refusal is a normal outcome here; only the error's kind and quoted text are checked.
    if (!valid) {
        FUZZ_CHECK(valid.error().kind == orvane::ScheduleError::Kind::InvalidCron, "cron refused with the wrong kind");
        FUZZ_CHECK(valid.error().text == text, "cron refusal does not quote the expression as given");
    }
    // Runs on refused text too, so the describer has to cope with arbitrary bytes.
    const std::string words = orvane::cron_to_human(text);
    if (orvane::is_valid_utf8(text)) FUZZ_CHECK(orvane::is_valid_utf8(words), "describer produced invalid UTF-8");
    // The result is dropped: what counts is that the call returns without throwing or crashing.
    orvane::describe_days(text);
    return 0;
}
