#pragma once
// The routine requests, carried out on the app's database as the app would: each opens its
// own connection, changes the rows in one transaction and answers with what the command
// line reads back (the routine's id and name, or the finished run's status).
#include "params.h"

#include <filesystem>

namespace orvane::standin {

Answer create_routine(const std::filesystem::path& db_file, const Params& params);
Answer update_routine(const std::filesystem::path& db_file, const Params& params);
Answer delete_routine(const std::filesystem::path& db_file, const Params& params);
Answer set_enabled(const std::filesystem::path& db_file, const Params& params);
Answer run_routine(const std::filesystem::path& db_file, const Params& params);

// A new random version-4 UUID.
std::string random_uuid();

}  // namespace orvane::standin
