#pragma once
// Read-only queries over routines, their connectors and their outputs.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db.h"
#include "models.h"
#include "routine_view.h"

namespace orvane {

DbResult<std::optional<Routine>> get_routine(const Db& db, const std::string& id);
DbResult<std::vector<Routine>> list_routines(const Db& db);
// The same routines, in the same order, handed to `visit` one at a time, so a long list never
// has to be held whole. On an error some routines may already have been visited.
DbResult<void> for_each_routine(const Db& db, const std::function<void(Routine&)>& visit);
// The same as views into each row, for a caller that is done with each before the next.
DbResult<void> for_each_routine_view(const Db& db, const std::function<void(const RoutineView&)>& visit);
// What the routine table shows of each routine, one at a time: in the same order, or, for a
// caller to whom order does not matter, in the order they are stored (read straight through
// the table instead of looked up one by one along the id index).
enum class SummaryOrder { ById, Stored };
DbResult<void> for_each_routine_summary(const Db& db, const std::function<void(const RoutineSummary&)>& visit,
                                        SummaryOrder order = SummaryOrder::ById);
// Routines whose name equals `name` ignoring ASCII case, oldest first.
DbResult<std::vector<Routine>> find_routines_by_name(const Db& db, const std::string& name);
// Up to `limit` routines whose id starts with `prefix` (case-sensitive), oldest first.
DbResult<std::vector<Routine>> find_routines_by_id_prefix(const Db& db, const std::string& prefix, std::int64_t limit);
// The name of the routine with exactly this id, if there is one: all that listing its outputs
// needs of it.
DbResult<std::optional<std::string>> routine_name_of(const Db& db, const std::string& id);
// Up to `limit` outputs of the routine, newest first.
DbResult<std::vector<RoutineOutput>> list_outputs(const Db& db, const std::string& routine_id, std::int64_t limit);

// The value of one key of the app's settings table; nothing when no row has that key.
DbResult<std::optional<std::string>> get_setting(const Db& db, const std::string& key);

}  // namespace orvane
