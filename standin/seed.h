#pragma once
// Creates a data directory as the app would leave it: orvane.db with the full schema and
// the sample data, and the workspace folder of Markdown notes it points to.
#include "bulk.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::standin {

struct SeedOptions {
    std::filesystem::path data_dir;
    BulkCounts totals;  // all zero: the sample alone
};

// Row totals of a finished seed, for the summary line.
struct SeedSummary {
    std::int64_t routines = 0;
    std::int64_t outputs = 0;
    std::int64_t memory_chunks = 0;
    std::int64_t library_items = 0;
    std::int64_t todos = 0;
    double seconds = 0;
};

// The totals of a named size: "small" (the sample alone), "large" (benchmark sized) or "scale"
// (100,000 routines, 1,000,000 outputs and one 50 MB output).
std::optional<BulkCounts> counts_for_size(std::string_view size);

// Replaces any orvane.db (and its journal files) and the workspace folder in the data
// directory, creating the directory when needed. Everything is written in one transaction.
std::expected<SeedSummary, std::string> seed(const SeedOptions& options);

}  // namespace orvane::standin
