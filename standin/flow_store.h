#pragma once
// The flows as the app keeps them: reading a flow with its steps and connections from the
// database, and finding a flow, a step or a routine by the handle a user typed.
#include "params.h"
#include "sqlite_db.h"

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace orvane::standin {

using Row = std::vector<std::optional<std::string>>;
using Arg = std::optional<std::string>;

// A read-write connection set up as the app's own, with queries that hand back every row.
class FlowDb {
public:
    explicit FlowDb(const std::filesystem::path& file);
    Db& db() { return db_; }
    bool ok() const { return db_.ok(); }
    std::string failure() const;
    // Every row of `sql` with `args` bound as text (nothing binds NULL); no rows after a failure.
    std::vector<Row> rows(std::string_view sql, std::initializer_list<Arg> args = {});
    // Runs a statement that returns no rows.
    void run(std::string_view sql, std::initializer_list<Arg> args = {});

private:
    Db db_;
};

struct FlowRec {
    std::string id, name;
    bool enabled = true;
    std::string trigger_type = "manual";
    std::optional<std::string> cron_expr, timezone;
    bool ask_for_input = false;
    std::optional<std::string> input_hint;
};

struct StepRec {
    std::string id;
    std::optional<std::string> routine_id, routine_name, pinned_output_id;
    double position_x = 0;
};

struct EdgeRec {
    std::string id, from, to;
    std::optional<std::string> condition;
    std::string on_fail = "halt";
    std::int64_t max_loops = 0;
};

struct FlowGraph {
    FlowRec flow;
    std::vector<StepRec> steps;  // in the order they were added
    std::vector<EdgeRec> edges;
};

struct RoutineRef {
    std::string id, name;
};

// Now in RFC 3339 UTC with milliseconds.
std::string now_text();
// The text, or null.
Json or_null(const std::optional<std::string>& text);
// A whole number read back from a text column; 0 when there is none.
std::int64_t as_int(const std::optional<std::string>& text);

// Finds a flow by id, name (exact, then ignoring ASCII case) or id prefix. Several matches
// at one step are refused with the candidates listed.
Read<FlowRec> find_flow(FlowDb& db, const std::string& handle);
// The flow with its steps (and the routines they run) and its connections.
FlowGraph load_graph(FlowDb& db, const FlowRec& flow);
// A step by its id, the routine it runs (name or id), or its id prefix.
Read<const StepRec*> find_step(const FlowGraph& graph, const std::string& handle);
// A routine by id, name or id prefix.
Read<RoutineRef> find_routine(FlowDb& db, const std::string& handle);

// What a step is called: the routine it runs, or why there is none.
std::string step_name(const StepRec& step);

// The problems that keep a flow from running ("ok": false) or are worth knowing.
Json validation(const FlowGraph& graph);
bool can_run(const FlowGraph& graph);

// The flow as flows_show answers it; `latest_run` is the newest run or null.
Json flow_json(FlowDb& db, const FlowGraph& graph);

// True when a connection from `from` to `to` would let a step lead back to itself.
bool closes_loop(const FlowGraph& graph, const std::string& from, const std::string& to);

}  // namespace orvane::standin
