// orvane-standin: plays the Orvane app for the demo, the benchmarks and the end-to-end tests.
// Each mode is one entry of kModes; a mode gets the arguments that follow its name.
#include "seed.h"
#include "serve.h"

#include <fmt/format.h>

#include <charconv>
#include <exception>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace orvane::standin;

// Exit status tells the caller what went wrong: 1 means the work itself failed or an exception
// escaped, 2 means the command line was not understood.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kSeedUsage =
    "usage: orvane-standin seed <data-dir> [--size small|large|scale] [--routines N] [--outputs N]\n"
    "                           [--memory-chunks N] [--library-items N] [--todos N]\n"
    "                           [--huge-output BYTES] [--texts short|long]\n"
    "  Writes <data-dir>/orvane.db (replacing it) and <data-dir>/workspace with sample data.\n"
    "  --size large seeds benchmark volumes and --size scale far larger ones; a count option\n"
    "  sets that table's total row count. --huge-output adds one output of that many bytes;\n"
    "  --texts short makes the generated texts one line each.\n";

// Adds no newline after the usage text, so that text has to end with its own. Returns the exit
// code so callers can report and leave in one statement.
int usage_error(std::string_view message, std::string_view usage) {
    fmt::print(stderr, "orvane-standin: {}\n{}", message, usage);
    return kExitUsage;
}

// The number must fill the whole text: "12x" stops early and is refused, as are empty text, a
// leading plus sign, negative values and numbers beyond 64 bits. Zero is accepted.
std::optional<std::int64_t> parse_count(std::string_view text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// Reads every argument before calling seed, so a mistake anywhere on the line ends the run before
// any seeding starts.
int run_seed(std::span<const std::string_view> args) {
    std::optional<std::string_view> dir;
    BulkCounts totals;
    struct CountOption {
        std::string_view name;
        std::int64_t BulkCounts::*field;
        std::optional<std::int64_t> value;
    };
    // Ties each option to the BulkCounts member it sets. A new count option needs a row here and a
    // mention in kSeedUsage; the parsing loop picks it up unchanged.
    CountOption counts[] = {{"--routines", &BulkCounts::routines, {}},
                            {"--outputs", &BulkCounts::outputs, {}},
                            {"--memory-chunks", &BulkCounts::memory_chunks, {}},
                            {"--library-items", &BulkCounts::library_items, {}},
                            {"--todos", &BulkCounts::todos, {}},
                            {"--huge-output", &BulkCounts::huge_output_bytes, {}}};
    // Stays empty unless --texts is given, so the size preset's own choice remains in force.
    std::optional<bool> short_texts;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            fmt::print("{}", kSeedUsage);
            return kExitOk;
        }
        if (!arg.starts_with("--")) {
            if (dir) return usage_error(fmt::format("unexpected argument \"{}\"", arg), kSeedUsage);
            dir = arg;
            continue;
        }
        if (i + 1 >= args.size()) return usage_error(fmt::format("{} needs a value", arg), kSeedUsage);
        // Takes the next argument whatever it looks like, so "--size --help" treats "--help" as
        // the size and reports it as unknown.
        std::string_view value = args[++i];
        if (arg == "--size") {
            auto sized = counts_for_size(value);
            if (!sized)
                return usage_error(fmt::format("unknown size \"{}\" (use small, large or scale)", value), kSeedUsage);
            // Replaces the whole set of totals, which is why counts and text length are held aside
            // and applied after the loop.
            totals = *sized;
            continue;
        }
        if (arg == "--texts") {
            if (value != "short" && value != "long")
                return usage_error(fmt::format("unknown texts \"{}\" (use short or long)", value), kSeedUsage);
            short_texts = value == "short";
            continue;
        }
        bool known = false;
        for (CountOption& c : counts) {
            if (c.name != arg) continue;
            known = true;
            // When an option is repeated, the last value stands.
            c.value = parse_count(value);
            if (!c.value)
                return usage_error(fmt::format("{} needs a whole number, got \"{}\"", arg, value), kSeedUsage);
        }
        if (!known) return usage_error(fmt::format("unknown option {}", arg), kSeedUsage);
    }
    if (!dir || dir->empty()) return usage_error("missing <data-dir>", kSeedUsage);
    // Explicit counts win over the size preset, whatever their order on the line.
    for (const CountOption& c : counts)
        if (c.value) totals.*c.field = *c.value;
    if (short_texts) totals.short_texts = *short_texts;

    auto result = seed(SeedOptions{std::string(*dir), totals});
    if (!result) {
        fmt::print(stderr, "orvane-standin: {}\n", result.error());
        return kExitFailure;
    }
    fmt::print(stderr, "seeded {}: {} routines, {} outputs, {} memory chunks, {} library items, {} to-dos ({:.1f}s)\n",
               *dir, result->routines, result->outputs, result->memory_chunks, result->library_items, result->todos,
               result->seconds);
    return kExitOk;
}

// A mode's function gets the arguments after its name, and its return value becomes the exit
// status of the process.
struct Mode {
    std::string_view name;
    int (*run)(std::span<const std::string_view> args);
};

constexpr Mode kModes[] = {
    {"seed", run_seed},
    {"serve", run_serve},
};

// Builds the list from kModes, giving "seed|serve", so a new entry shows up without a change here.
int usage() {
    std::string names;
    for (const Mode& m : kModes) names += fmt::format("{}{}", names.empty() ? "" : "|", m.name);
    fmt::print(stderr, "usage: orvane-standin <{}> [arguments]\n", names);
    return kExitUsage;
}

}  // namespace

// The count check must come first: argv + 2 is a valid range start only with at least two entries.
// With just a mode name the argument list is empty.
int dispatch(int argc, char** argv) {
    if (argc < 2) return usage();
    std::vector<std::string_view> args(argv + 2, argv + argc);
    std::string_view mode = argv[1];
    for (const Mode& m : kModes)
        if (m.name == mode) return m.run(args);
    if (mode == "--help" || mode == "-h") {
        // The usage code 2 is dropped on purpose here, since asking for help counts as success.
        usage();
        return kExitOk;
    }
    fmt::print(stderr, "orvane-standin: unknown mode \"{}\"\n", mode);
    return usage();
}

int main(int argc, char** argv) {
    // The modes report their own errors; this only keeps a stray library exception from
    // ending the process without a word.
    try {
        return dispatch(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvane-standin: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "orvane-standin: unexpected failure\n");
    }
    // Reached only through the handlers above, as the try block itself returns.
    return kExitFailure;
}
