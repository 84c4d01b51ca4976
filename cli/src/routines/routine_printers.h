#pragma once
// Text views of routines and their outputs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connectors.h"
#include "models.h"

namespace orvane {

// The cron expression in words, or "on {trigger}" for routines that are not scheduled.
std::string schedule_label(const Routine& r);

std::string routines_table(const std::vector<Routine>& routines);
std::string routine_details(const Routine& r, const std::vector<ConnectorSummary>& services);
std::string outputs_text(const std::string& routine_name, const std::vector<RoutineOutput>& outputs);
// The html report a routine appends at the very end of its output, if there is one.
std::optional<std::string> extract_trailing_html(std::string_view content);

void print_routines_table(const std::vector<Routine>& routines);
void print_routine_details(const Routine& r, const std::vector<ConnectorSummary>& services);
void print_outputs(const std::string& routine_name, const std::vector<RoutineOutput>& outputs);

}  // namespace orvane
