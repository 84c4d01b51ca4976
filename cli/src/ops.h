#pragma once
// Opening the app's database and turning what the user typed into one record.
#include <string>

#include "db.h"
#include "errors.h"
#include "models.h"

namespace orvane {

// The app's database, read-only. NoData when the file is not there.
OpsResult<Db> open_db();

// An exact id first, then a case-insensitive whole name.
OpsResult<Routine> resolve_routine(const Db& db, const std::string& typed);
// Opens the database and resolves.
OpsResult<Routine> resolve_routine_id(const std::string& typed);

// "  {id}  {label}" lines joined with newlines, as every ambiguity message lists candidates.
std::string candidate_line(const std::string& id, const std::string& label);

}  // namespace orvane
