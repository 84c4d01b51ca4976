#pragma once
// The text layouts of the flow commands, built from the app's answers as they come: every key
// is read by type, so no answer shape makes a printer fail.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace orvane {

// A flow's schedule in words: the cron expression described, or "when you run it".
std::string flow_schedule_label(const nlohmann::json& flow);

// The name of the routine a step runs, or why there is none.
std::string step_label(const nlohmann::json& step, const nlohmann::json& routines);

// A connection end: the label of the step with that id, the raw id when no step has it, "?"
// without an id.
std::string node_label(const std::optional<std::string>& node_id, const nlohmann::json& steps,
                       const nlohmann::json& routines);

// The flows table of `flows list`, with its trailing newline; `flows` is the answer's member.
std::string flows_table_text(const nlohmann::json& flows);
// One flow in detail (`flows show`), ending in one newline.
std::string flow_details_text(const nlohmann::json& flow);
// A run, step by step (`flows trace`), ending in one newline.
std::string flow_trace_text(const nlohmann::json& trace);

void print_flows_table(const nlohmann::json& flows);
void print_flow_details(const nlohmann::json& flow);
void print_flow_trace(const nlohmann::json& trace);

}  // namespace orvane
