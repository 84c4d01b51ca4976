#pragma once
// Generated data that tops the sample up to large row counts, for benchmarks.
#include "rows.h"
#include "sample.h"

#include <cstdint>

namespace orvane::standin {

// Wanted totals per table; 0 adds nothing beyond the sample.
struct BulkCounts {
    std::int64_t routines = 0;
    std::int64_t outputs = 0;
    std::int64_t memory_chunks = 0;
    std::int64_t library_items = 0;
    std::int64_t todos = 0;
    // One more output of this many bytes, the newest of the first routine; 0 adds none.
    std::int64_t huge_output_bytes = 0;
    // One-line descriptions, prompts and outputs, so a table's size is mostly its rows.
    bool short_texts = false;
};

// Adds rows until each table holds its wanted total (never removes sample rows). Updates the
// counts in `sample` to the final totals. Deterministic for a given `now`.
void seed_bulk(RowWriter& w, const BulkCounts& totals, std::int64_t now, SampleResult& sample);

}  // namespace orvane::standin
