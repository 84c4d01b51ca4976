#pragma once
// Text views of routines and their outputs.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "connectors.h"
#include "models.h"
#include "output.h"

namespace orvane {

// The cron expression in words, or "on {trigger}" for routines that are not scheduled.
std::string schedule_label(TriggerType trigger, const std::string& cron_expr);
inline std::string schedule_label(const Routine& r) { return schedule_label(r.trigger_type, r.cron_expr); }

// The routine table, made a row at a time (see TableLayout): its headers, what it says when
// there are no routines, and each routine's cells.
const std::vector<std::string>& routine_table_headers();
// Too wide for the terminal: the id shows its short form (a handle still), then the name is cut.
inline const TableColumns kRoutineTableColumns{{0}, {3}, {1}};
inline constexpr std::string_view kNoRoutinesText =
    "No routines yet. Create one in the Orvane app or with `orvane create`.\n";
class RoutineTableCells {
public:
    // Valid until the next call.
    const std::vector<std::string>& of(const RoutineSummary& r);

private:
    std::vector<std::string> cells_ = std::vector<std::string>(4);
    // A list repeats a few schedules many times; each is put in words once.
    std::unordered_map<std::string, std::string> cron_words_;
};

std::string routine_details(const Routine& r, const std::vector<ConnectorSummary>& services);
std::string outputs_text(const std::string& routine_name, const std::vector<RoutineOutput>& outputs);
// The html report a routine appends at the very end of its output, if there is one.
std::optional<std::string> extract_trailing_html(std::string_view content);

void print_routine_details(const Routine& r, const std::vector<ConnectorSummary>& services);
void print_outputs(const std::string& routine_name, const std::vector<RoutineOutput>& outputs);

}  // namespace orvane
