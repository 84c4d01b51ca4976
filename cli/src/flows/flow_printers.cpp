/*
 * Renders the app's flow answers as terminal text: the table of flows, one flow's details and the
 * trace of a run. Each view is built as a string by a *_text function, and the print_* functions
 * at the end only write it out. Fields are read leniently, so a missing or mistyped member becomes
 * a placeholder or an empty list instead of an error. Steps refer to routines by id and
 * connections refer to steps by id, and the label helpers resolve both against lists in the same
 * answer.
 */
#include "flows/flow_printers.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "answer_fields.h"
#include "output.h"
#include "schedule.h"

namespace orvane {

using nlohmann::json;

namespace {

// These two live as long as the program, so the helpers below can return a reference even when the
// member is absent.
const json kEmptyArray = json::array();
const json kEmptyObject = json::object();

// The result may point into `obj`, so do not pass a temporary and keep the reference.
const json& array_or_empty(const json& obj, std::string_view key) {
    const json* a = array_field(obj, key);
    return a ? *a : kEmptyArray;
}

const json& object_or_empty(const json& obj, std::string_view key) {
    const json* o = object_field(obj, key);
    return o ? *o : kEmptyObject;
}

// Exactly false means paused; a missing or mistyped value leaves the flow active.
const char* status_label(const json& flow) {
    return bool_field(flow, "enabled") == std::optional<bool>(false) ? "paused" : "active";
}

void field(std::string& buf, std::string_view label, std::string_view value) {
    buf += field_line(label, value);
}

// Leaves exactly one newline at the end, whichever section came last.
std::string finish(std::string buf) {
    std::string text(trim_end_whitespace(buf));
    text += '\n';
    return text;
}

// n + 1 as text without overflowing at the top of the signed range.
std::string plus_one(std::int64_t n) {
    // Adding in unsigned arithmetic lets the largest signed value, 9223372036854775807, give
    // 9223372036854775808. A negative n cannot overflow here, and -1 gives "0".
    if (n >= 0) return std::to_string(static_cast<std::uint64_t>(n) + 1);
    return std::to_string(n + 1);
}

// Starts with a space so it can be appended directly to a status, and is empty when no duration
// was recorded. Seconds are cut, not rounded: 999 gives " (999ms)" and 1999 gives " (1s)".
std::string duration_text(const json& attempt) {
    auto ms = int_field(attempt, "duration_ms");
    if (!ms) return {};
    if (*ms < 1000) return fmt::format(" ({}ms)", *ms);
    return fmt::format(" ({}s)", *ms / 1000);
}

// `record` points into the trace's own array, so an Attempt is valid only while that JSON is alive
// and unchanged.
struct Attempt {
    const json* record;
    std::int64_t iteration;
};

// The check verdicts on connections leaving `node_id` that judged its attempt `iteration`,
// one per connection (the first recorded wins).
void print_gates(std::string& buf, const json& attempts, const std::string& node_id, std::int64_t iteration) {
    std::set<std::string> taken;
    // A verdict is stored with the step the connection leads to, under inbound_gates, not with the
    // step that was judged. That is why all attempts of the run are searched for gates naming
    // `node_id`.
    for (const json& record : attempts) {
        for (const json& gate : array_or_empty(record, "inbound_gates")) {
            if (str_field(gate, "from_node_id") != node_id || int_or_zero(gate, "iteration") != iteration) continue;
            auto edge = str_field(gate, "edge_id");
            // The same edge may turn up in several records, and insert reports false for a repeat.
            // A gate without an edge id is skipped because it cannot be told apart from the
            // others.
            if (!edge || !taken.insert(*edge).second) continue;
            buf += fmt::format("     check \"{}\": {}\n", text_or(gate, "condition_text", "(no condition)"),
                               text_or(gate, "verdict", "?"));
            if (auto reason = str_field(gate, "reason")) buf += fmt::format("       {}\n", *reason);
        }
    }
}

}  // namespace

std::string flow_schedule_label(const json& flow) {
    if (str_field(flow, "trigger_type") == std::optional<std::string>("cron"))
        return cron_to_human(str_field(flow, "cron_expr").value_or(""));
    return "when you run it";
}

std::string step_label(const json& step, const json& routines) {
    auto routine_id = str_field(step, "routine_id");
    if (!routine_id) return "(step with no routine)";
    if (routines.is_array()) {
        for (const json& r : routines) {
            // `routine_id` is known to be set, so a routine lacking an id compares unequal and
            // cannot match by accident.
            if (str_field(r, "id") != routine_id) continue;
            return text_or(r, "name", "(routine no longer exists)");
        }
    }
    return "(routine no longer exists)";
}

// Falls back in steps: "?" without an id, the step's routine name when the step is found, and the
// bare id when no step has it, so a connection to an unlisted step can still be traced.
std::string node_label(const std::optional<std::string>& node_id, const json& steps, const json& routines) {
    if (!node_id) return "?";
    if (steps.is_array()) {
        for (const json& s : steps)
            if (str_field(s, "id") == node_id) return step_label(s, routines);
    }
    return *node_id;
}

std::string flows_table_text(const json& flows) {
    // Anything that is not an array, including the null passed for a missing member, reads as no
    // flows.
    if (!flows.is_array() || flows.empty())
        return "No flows yet. Create one with `orvane flows create --name \"My flow\"`.\n";
    std::vector<std::vector<std::string>> rows;
    for (const json& f : flows) {
        auto last = str_field(f, "last_run_at");
        rows.push_back({text_or(f, "name", "(unnamed)"), status_label(f), flow_schedule_label(f),
                        last ? short_timestamp(*last) : "-", text_or(f, "id", "-")});
    }
    // Too wide for the terminal: the id shows its short form (the app takes an id prefix), then
    // the name is cut.
    return render_table({"NAME", "STATUS", "SCHEDULE", "LAST RUN", "ID"}, rows, TableColumns{{0}, {4}, {1}}) + "\n";
}

std::string flow_details_text(const json& flow) {
    std::string buf = text_or(flow, "name", "(unnamed)") + "\n";
    field(buf, "Schedule", flow_schedule_label(flow));
    field(buf, "Status", status_label(flow));

    std::string ask = "off";
    // The hint is looked at only while asking is on, so one left over from earlier is not shown
    // beside "off".
    if (bool_field(flow, "ask_for_input") == std::optional<bool>(true)) {
        auto hint = str_field(flow, "input_hint");
        ask = hint ? fmt::format("on — \"{}\"", *hint) : "on";
    }
    field(buf, "Ask for input", ask);

    const json& latest = object_or_empty(flow, "latest_run");
    std::string last = "never";
    // Without a status, which includes having no latest run at all, the line stays "never". The
    // start time is added only if it is present.
    if (auto status = str_field(latest, "status")) {
        auto started = str_field(latest, "started_at");
        last = started ? fmt::format("{} ({})", *status, short_timestamp(*started)) : *status;
    }
    field(buf, "Last run", last);
    field(buf, "Id", text_or(flow, "id", "-"));

    const json& steps = array_or_empty(flow, "nodes");
    const json& routines = array_or_empty(flow, "routines");
    buf += "\nSteps\n";
    if (steps.empty()) buf += "  (none yet — add one with `orvane flows add-step`)\n";
    std::size_t number = 0;
    for (const json& s : steps)
        buf += fmt::format("  {}. {}  ({})\n", ++number, step_label(s, routines), text_or(s, "id", "-"));

    const json& edges = array_or_empty(flow, "edges");
    buf += "\nConnections\n";
    if (edges.empty()) buf += "  (none — every step runs on its own)\n";
    for (const json& e : edges) {
        buf += fmt::format("  {} → {}\n", node_label(str_field(e, "from_node_id"), steps, routines),
                           node_label(str_field(e, "to_node_id"), steps, routines));
        // The presence of a condition text decides whether a connection counts as checked. For
        // on_fail the answer says "retry_source" where the command line says "retry", and any
        // other value reads as stopping the branch. With retry_source and max_loops 2 the line
        // says "up to 2 more time(s)".
        if (auto check = str_field(e, "condition_text")) {
            buf += fmt::format("      check: {}\n", *check);
            std::string on_fail =
                str_field(e, "on_fail") == std::optional<std::string>("retry_source")
                    ? fmt::format("send the earlier step back, up to {} more time(s)", int_or_zero(e, "max_loops"))
                    : std::string("stop this branch");
            buf += fmt::format("      if it fails: {}\n", on_fail);
        } else {
            buf += "      no check — always continues\n";
        }
    }

    const json& validation = object_or_empty(flow, "validation");
    const json& problems = array_or_empty(validation, "problems");
    if (!problems.empty()) {
        // Only an explicit false says that the flow cannot run. With `ok` true or missing, the
        // same list is shown as remarks.
        buf += bool_field(validation, "ok") == std::optional<bool>(false) ? "\nProblems (this flow cannot run yet)\n"
                                                                          : "\nWorth knowing\n";
        for (const json& p : problems) buf += fmt::format("  - {}\n", text_or(p, "message", "(no detail)"));
    }
    return finish(std::move(buf));
}

std::string flow_trace_text(const json& trace) {
    const json& run = object_or_empty(trace, "run");
    std::string buf =
        fmt::format("{} — run {}\n", text_or(run, "flow_name", "(unnamed flow)"), text_or(run, "id", "-"));
    field(buf, "Status", text_or(run, "status", "-"));
    auto started = str_field(run, "started_at");
    field(buf, "Started", started ? short_timestamp(*started) : "-");
    field(buf, "Steps",
          fmt::format("{} of {} done · {} failed · {} skipped", int_or_zero(run, "node_completed"),
                      int_or_zero(run, "node_total"), int_or_zero(run, "node_failed"),
                      int_or_zero(run, "node_skipped")));
    if (auto input = str_field(run, "run_input")) field(buf, "Input", fmt::format("\"{}\"", *input));

    const json& attempts = array_or_empty(trace, "nodes");
    if (attempts.empty()) {
        buf += "\nThis run recorded no steps.\n";
        return finish(std::move(buf));
    }

    // Steps in the order their node id first occurs; each keeps its attempts in recorded order.
    std::vector<std::pair<std::string, std::vector<Attempt>>> steps;
    for (const json& a : attempts) {
        // An attempt without a node id belongs to no step and is left out of the list.
        auto node = str_field(a, "node_id");
        if (!node) continue;
        // A linear search over a vector, not a map, because the steps must stay in the order they
        // first appear.
        auto it = std::find_if(steps.begin(), steps.end(), [&](const auto& s) { return s.first == *node; });
        if (it == steps.end()) {
            steps.emplace_back(*node, std::vector<Attempt>{});
            // Adding an element may move the vector's storage, so the iterator is taken again.
            it = std::prev(steps.end());
        }
        it->second.push_back({&a, int_or_zero(a, "iteration")});
    }

    std::size_t number = 0;
    for (auto& [node_id, list] : steps) {
        // Stable, so attempts with the same iteration keep their recorded order.
        std::stable_sort(list.begin(), list.end(),
                         [](const Attempt& x, const Attempt& y) { return x.iteration < y.iteration; });
        // A step is created together with its first attempt, so front() exists. After the sort it
        // is the one with the lowest iteration.
        buf += fmt::format("\n{}. {}\n", ++number, text_or(*list.front().record, "routine_name", "(step)"));
        for (const Attempt& a : list) {
            const json& r = *a.record;
            std::string outcome = text_or(r, "status", "unknown") + duration_text(r);
            // Iterations count from 0 and are shown from 1: two attempts with iterations 0 and 1
            // print as "attempt 1 of 2" and "attempt 2 of 2". A single attempt gets no numbering.
            if (list.size() == 1) buf += fmt::format("   {}\n", outcome);
            else buf += fmt::format("   attempt {} of {} — {}\n", plus_one(a.iteration), list.size(), outcome);
            if (bool_field(r, "pinned") == std::optional<bool>(true))
                buf += "     reused its pinned result — the routine did not run\n";
            if (auto feedback = str_field(r, "retry_feedback")) buf += fmt::format("     sent back because: {}\n", *feedback);
            if (auto error = str_field(r, "error_msg")) buf += fmt::format("     error: {}\n", *error);
            // Gets the whole run's attempts, not this step's `list`, because the verdicts are held
            // by the steps that follow.
            print_gates(buf, attempts, node_id, a.iteration);
        }
    }
    return finish(std::move(buf));
}

void print_flows_table(const json& flows) { out_styled(flows_table_text(flows)); }
void print_flow_details(const json& flow) { out(flow_details_text(flow)); }
void print_flow_trace(const json& trace) { out(flow_trace_text(trace)); }

}  // namespace orvane
