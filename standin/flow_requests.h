#pragma once
// The flow requests, carried out on the app's database as the app would: handles resolved
// by name or id prefix, the graph rules kept, runs recorded step by step for their trace.
#include "params.h"

#include <filesystem>

namespace orvane::standin {

Answer flows_list(const std::filesystem::path& db_file, const Params& params);
Answer flows_show(const std::filesystem::path& db_file, const Params& params);
Answer flows_create(const std::filesystem::path& db_file, const Params& params);
Answer flows_delete(const std::filesystem::path& db_file, const Params& params);
Answer flows_rename(const std::filesystem::path& db_file, const Params& params);
Answer flows_add_step(const std::filesystem::path& db_file, const Params& params);
Answer flows_remove_step(const std::filesystem::path& db_file, const Params& params);
Answer flows_connect(const std::filesystem::path& db_file, const Params& params);
Answer flows_disconnect(const std::filesystem::path& db_file, const Params& params);
Answer flows_set_input(const std::filesystem::path& db_file, const Params& params);
// In flow_runs.cpp.
Answer flows_run(const std::filesystem::path& db_file, const Params& params);
Answer flows_trace(const std::filesystem::path& db_file, const Params& params);

}  // namespace orvane::standin
