#pragma once
// The hand-written sample: a believable user's routines, outputs, connectors, flows,
// snippets, to-dos, meetings, Library, memory and settings. The README demo shows it.
#include "rows.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane::standin {

// What the sample put in, for the bulk generator to build on and for the summary line.
struct SampleResult {
    std::vector<std::string> routine_ids;
    std::vector<std::string> oauth_connector_ids;
    std::int64_t outputs = 0;
    std::int64_t todos = 0;
    std::int64_t library_items = 0;
    std::int64_t memory_chunks = 0;
};

// Routines, connectors and their links, outputs, flows and snippets. `now` is the seed time.
void seed_sample_routines(RowWriter& w, std::int64_t now, SampleResult& out);

// To-dos (due dates around today's local date), meetings, Library items with their note files,
// memory chunks of the workspace notes, and the settings that point at `workspace_root`.
std::expected<void, std::string> seed_sample_records(RowWriter& w, const std::filesystem::path& workspace_root,
                                                     std::int64_t now, SampleResult& out);

}  // namespace orvane::standin
