// flows_run and flows_trace. The stand-in runs a flow at once, in graph order: each step
// records an output for its routine as run_routine does, and each check is judged by a plain
// rule (it passes when the earlier step's output mentions the check's last word), so tests
// and the demo can steer a run to pass, retry or stop.
#include "flow_requests.h"

#include "flow_store.h"
#include "routine_requests.h"
#include "seed_util.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <set>

namespace orvane::standin {

namespace {

// The last run of letters and digits in `text`, lower-cased; empty when there is none.
std::string last_word(const std::string& text) {
    // Trailing blanks and punctuation are skipped first, then the word is taken backwards:
    // "mentions the Approval." gives "approval", and "code-0" gives "0". The casts keep bytes
    // beyond ASCII from reaching isalnum as negative values, which it does not accept.
    auto end = text.size();
    while (end > 0 && !std::isalnum(static_cast<unsigned char>(text[end - 1]))) --end;
    auto begin = end;
    while (begin > 0 && std::isalnum(static_cast<unsigned char>(text[begin - 1]))) --begin;
    return ascii_lower(text.substr(begin, end - begin));
}

std::int64_t now_ms() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

// The reason is stored with the verdict and, on a retry, also becomes the critique in the step's
// next output.
struct Verdict {
    bool pass;
    std::string reason;
};

// A substring search that ignores ASCII case, so "pass" is also found in "bypassed". A condition
// with no letters or digits passes whatever the output says.
Verdict judge(const std::string& output, const std::string& condition) {
    std::string word = last_word(condition);
    if (word.empty()) return {true, "The check names nothing to look for."};
    if (ascii_lower(output).find(word) != std::string::npos)
        return {true, fmt::format("The output mentions \"{}\".", word)};
    return {false, fmt::format("The output does not mention \"{}\".", word)};
}

// One run being recorded: the clock moves on by each attempt's made-up duration.
class Run {
public:
    // Members are initialised in the order they are declared, and clock() reads start_ms_ and
    // elapsed_ms_, so started_ must stay declared after both.
    Run(FlowDb& db, const FlowGraph& g, std::optional<std::string> input)
        : db_(db), g_(g), input_(std::move(input)), id_(random_uuid()), start_ms_(now_ms()), started_(clock()) {}

    const std::string& id() const { return id_; }

    // Call once, inside the caller's transaction. The run is first stored as running, and its
    // final status and end time are set after the last step.
    std::string execute() {
        db_.run("INSERT INTO flow_runs (id, flow_id, status, run_input, started_at) VALUES (?1, ?2, 'running', ?3, ?4)",
                {id_, g_.flow.id, input_, started_});
        bool stopped = false;
        for (const StepRec* step : order()) {
            std::vector<const EdgeRec*> inbound;
            for (const EdgeRec& e : g_.edges)
                if (e.to == step->id) inbound.push_back(&e);
            // One open connection is enough, even if others into the step failed their checks. A
            // step with nothing leading to it starts without waiting.
            bool go = inbound.empty() ||
                      std::any_of(inbound.begin(), inbound.end(), [&](const EdgeRec* e) { return open_.count(e->id); });
            if (!go) {
                // A skipped step opens none of its own connections, so steps reachable only
                // through it are skipped in turn. Steps on other branches still run, but the run
                // ends as halted.
                record(*step, 0, "skipped", 0, std::nullopt, std::nullopt);
                stopped = true;
                continue;
            }
            run_with_checks(*step);
        }
        const std::string status = stopped ? "halted" : "completed";
        db_.run("UPDATE flow_runs SET status = ?2, completed_at = ?3 WHERE id = ?1", {id_, status, clock()});
        return status;
    }

private:
    // Steps in graph order: each after every step that leads to it, ties in the order added.
    std::vector<const StepRec*> order() const {
        // Counts the connections into each step from steps not yet placed. For steps A, B, C with
        // A → C and C → B it starts at 0, 1, 1, and the order comes out as A, C, B.
        std::map<std::string, int> waiting;
        for (const StepRec& s : g_.steps) waiting[s.id] = 0;
        for (const EdgeRec& e : g_.edges) ++waiting[e.to];
        std::vector<const StepRec*> out;
        std::set<std::string> placed;
        while (out.size() < g_.steps.size()) {
            const StepRec* next = nullptr;
            // The scan restarts at the front for each placement, so among ready steps the earliest
            // in g_.steps wins.
            for (const StepRec& s : g_.steps)
                if (!placed.count(s.id) && waiting[s.id] == 0) {
                    next = &s;
                    break;
                }
            if (!next) break;  // a loop, which connect refuses; stop rather than spin
            placed.insert(next->id);
            out.push_back(next);
            for (const EdgeRec& e : g_.edges)
                if (e.from == next->id) --waiting[e.to];
        }
        return out;
    }

    // Runs the step, then judges the checks on its way out; a failed check with a retry left
    // sends the step back with the reason, and every check judges the new attempt again.
    void run_with_checks(const StepRec& step) {
        // Retries are counted per connection and for this step alone, so each check has its own
        // allowance of max_loops.
        std::map<std::string, std::int64_t> loops_used;
        std::optional<std::string> feedback;
        // This ends because each further round uses up one retry of some connection: a step gets
        // at most 1 attempt plus the sum of its retry checks' max_loops.
        for (std::int64_t iteration = 0;; ++iteration) {
            std::string output = attempt(step, iteration, feedback);
            const EdgeRec* retry = nullptr;
            std::map<std::string, bool> passed;
            for (const EdgeRec& e : g_.edges) {
                if (e.from != step.id) continue;
                if (!e.condition) {
                    passed[e.id] = true;
                    continue;
                }
                Verdict v = judge(output, *e.condition);
                passed[e.id] = v.pass;
                db_.run("INSERT INTO flow_gate_verdicts (id, run_id, edge_id, from_node_id, to_node_id, iteration, "
                        "verdict, condition_text, reason, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                        {random_uuid(), id_, e.id, e.from, e.to, std::to_string(iteration), v.pass ? "pass" : "fail",
                         *e.condition, v.reason, clock()});
                // The first failing check with retries left claims the retry; later ones are still
                // judged and recorded. With max_loops 1, attempt 0 fails and 0 < 1 sends the step
                // back; if attempt 1 fails too, 1 < 1 is false and the connection stays closed.
                if (!v.pass && !retry && e.on_fail == "retry_source" && loops_used[e.id] < e.max_loops) {
                    retry = &e;
                    // Only this reason is passed on, replacing any earlier one. It quotes the
                    // missing word and attempt writes it into the new output, so the same check
                    // then passes; a pinned step returns the same text and fails again.
                    feedback = v.reason;
                }
            }
            if (retry) {
                ++loops_used[retry->id];
                continue;
            }
            // Reached with the final attempt's results alone. A failed check here does not keep
            // the step's other connections from opening.
            for (const auto& [edge, ok] : passed)
                if (ok) open_.insert(edge);
            return;
        }
    }

    // One attempt: a pinned step reuses its result, any other records a new output.
    std::string attempt(const StepRec& step, std::int64_t iteration, const std::optional<std::string>& feedback) {
        const std::string routine = step_name(step);
        if (step.pinned_output_id) {
            // The pinned output is only read: no routine_outputs row is added and last_run_at
            // stays as it was. If the id has no row the text is empty, and a check that names a
            // word fails on it.
            auto rows = db_.rows("SELECT content FROM routine_outputs WHERE id = ?1", {*step.pinned_output_id});
            record(step, iteration, "completed", 0, feedback, step.pinned_output_id, true);
            return rows.empty() ? std::string() : rows[0][0].value_or("");
        }
        std::string content = fmt::format("## {}\n\nRan \"{}\" as a step of \"{}\".", routine, routine, g_.flow.name);
        if (input_) content += fmt::format("\nWorked on: {}", *input_);
        if (feedback) content += fmt::format("\nAnother attempt, after this critique: {}", *feedback);
        content += "\n";
        // The time grows with the name's length in bytes and with the attempt: a 10-byte name
        // takes 800 + 530 = 1330 ms at first and 1730 ms on its first retry.
        const std::int64_t ms = 800 + 53 * static_cast<std::int64_t>(routine.size()) + 400 * iteration;
        // Taken before record advances the clock, so the output carries the attempt's start time.
        const std::string output_id = random_uuid(), at = clock();
        db_.run("INSERT INTO routine_outputs (id, routine_id, status, content, started_at, completed_at, created_at) "
                "VALUES (?1, ?2, 'completed', ?3, ?4, ?4, ?4)",
                {output_id, step.routine_id, content, at});
        db_.run("UPDATE routines SET last_run_at = ?2 WHERE id = ?1", {step.routine_id, at});
        record(step, iteration, "completed", ms, feedback, output_id);
        return content;
    }

    void record(const StepRec& step, std::int64_t iteration, const std::string& status, std::int64_t ms,
                const std::optional<std::string>& feedback, const std::optional<std::string>& output_id,
                bool pinned = false) {
        // The start must be read before elapsed_ms_ moves; the clock() in the statement below then
        // gives the end. With ms 0, as for skipped and pinned steps, both are equal.
        const std::string start = clock();
        elapsed_ms_ += ms;
        db_.run("INSERT INTO flow_run_nodes (id, run_id, node_id, routine_name, iteration, status, output_id, "
                "started_at, completed_at, duration_ms, pinned, retry_feedback) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                {random_uuid(), id_, step.id, step_name(step), std::to_string(iteration), status, output_id, start,
                 clock(), std::to_string(ms), pinned ? "1" : "0", iteration > 0 ? feedback : std::nullopt});
    }

    // The run's start moved on by the time the attempts so far took.
    std::string clock() const {
        const std::int64_t ms = start_ms_ + elapsed_ms_;
        return rfc3339_utc(ms / 1000, static_cast<int>(ms % 1000));
    }

    FlowDb& db_;
    // Held by reference, and order() hands out pointers into it, so the graph must outlive the Run
    // and keep its steps unchanged meanwhile.
    const FlowGraph& g_;
    std::optional<std::string> input_;
    std::string id_;
    std::int64_t start_ms_ = 0, elapsed_ms_ = 0;
    std::string started_;
    std::set<std::string> open_;  // connections a later step may run behind
};

}  // namespace

Answer flows_run(const std::filesystem::path& db_file, const Params& params) {
    auto handle = params.text("flow");
    if (!handle) return std::unexpected(handle.error());
    auto input = params.opt_text("input");
    if (!input) return std::unexpected(input.error());
    FlowDb db(db_file);
    auto flow = find_flow(db, *handle);
    if (!flow) return std::unexpected(flow.error());
    FlowGraph g = load_graph(db, *flow);
    if (!db.ok()) return std::unexpected(db.failure());
    if (!can_run(g)) {
        std::string why;
        const Json checked = validation(g);
        for (const auto& p : checked["problems"])
            if (p["blocking"].get<bool>()) why += (why.empty() ? "" : " ") + p["message"].get<std::string>();
        return std::unexpected(fmt::format("\"{}\" cannot run yet. {}", g.flow.name, why));
    }
    std::optional<std::string> given = *input;
    // Blank input counts as none: run_input is stored as null and outputs get no "Worked on" line.
    if (given && given->find_first_not_of(" \t\r\n") == std::string::npos) given.reset();

    // All rows of a run go in together, so a run that fails halfway leaves no running row behind.
    // IMMEDIATE takes SQLite's write lock now rather than at the first insert.
    db.db().exec("BEGIN IMMEDIATE");
    Run run(db, g, given);
    std::string status = run.execute();
    db.db().exec("COMMIT");  // after a failure this is skipped and closing rolls back
    if (!db.ok()) return std::unexpected(db.failure());
    // A halted run is still a successful answer; only the status tells it apart.
    return Json{{"flow_id", g.flow.id}, {"flow_name", g.flow.name}, {"run_id", run.id()}, {"status", status}};
}

Answer flows_trace(const std::filesystem::path& db_file, const Params& params) {
    auto handle = params.text("flow");
    if (!handle) return std::unexpected(handle.error());
    auto wanted = params.opt_text("run");
    if (!wanted) return std::unexpected(wanted.error());
    FlowDb db(db_file);
    auto flow = find_flow(db, *handle);
    if (!flow) return std::unexpected(flow.error());

    // Newest first, so front() is the default run; rowid decides between runs with the same start
    // time.
    auto runs = db.rows("SELECT id, status, run_input, started_at, completed_at, error_msg FROM flow_runs "
                        "WHERE flow_id = ?1 ORDER BY started_at DESC, rowid DESC",
                        {flow->id});
    if (!db.ok()) return std::unexpected(db.failure());
    if (runs.empty())
        return std::unexpected(fmt::format("\"{}\" has not run yet: start it with `orvane flows run \"{}\"`.",
                                           flow->name, flow->name));
    const Row* run = &runs.front();
    std::string typed = *wanted ? **wanted : std::string();
    // For all-blank text find_first_not_of gives npos, and erase(0, npos) empties the string. On
    // the next line npos + 1 wraps to 0, which is valid for an empty string, and the latest run is
    // shown.
    typed.erase(0, typed.find_first_not_of(" \t\r\n"));
    typed.erase(typed.find_last_not_of(" \t\r\n") + 1);
    if (!typed.empty()) {
        // A full id is also its own prefix, so it goes in both lists. Preferring exact keeps a
        // complete id from being called ambiguous when a longer one starts with it.
        std::vector<const Row*> exact, prefix;
        for (const Row& r : runs) {
            const std::string id = r[0].value_or("");
            if (id == typed) exact.push_back(&r);
            if (id.starts_with(typed)) prefix.push_back(&r);
        }
        const auto& found = exact.empty() ? prefix : exact;
        if (found.empty())
            return std::unexpected(fmt::format("No run of \"{}\" matches \"{}\". Leave out --run to see the latest.",
                                               flow->name, typed));
        if (found.size() > 1) {
            std::string list;
            for (const Row* r : found)
                list += fmt::format("{}  {}  {}", list.empty() ? "" : "\n", r->at(0).value_or(""),
                                    r->at(3).value_or(""));
            return std::unexpected(
                fmt::format("\"{}\" matches more than one run of \"{}\" — pick one by id:\n{}", typed, flow->name, list));
        }
        run = found.front();
    }
    const std::string run_id = run->at(0).value_or("");

    Json attempts = Json::array();
    std::map<std::string, std::pair<std::int64_t, std::string>> last_status;  // node -> (iteration, status)
    std::vector<std::string> nodes_seen;
    // rowid orders steps that took 0 ms and share a start time with the next one. The placing of
    // verdicts further down relies on this order.
    for (const Row& r : db.rows("SELECT id, node_id, routine_name, iteration, status, started_at, completed_at, "
                                "duration_ms, pinned, retry_feedback, error_msg, output_id FROM flow_run_nodes "
                                "WHERE run_id = ?1 ORDER BY started_at, rowid",
                                {run_id})) {
        const std::string node = r[1].value_or("");
        const std::int64_t iteration = as_int(r[3]);
        // Keeps the status of the highest iteration for each step; on equal iterations the later
        // row wins.
        auto [it, fresh] = last_status.try_emplace(node, iteration, r[4].value_or(""));
        if (fresh) nodes_seen.push_back(node);
        else if (iteration >= it->second.first) it->second = {iteration, r[4].value_or("")};
        attempts.push_back(Json{{"id", or_null(r[0])},
                                {"node_id", node},
                                {"routine_name", or_null(r[2])},
                                {"iteration", iteration},
                                {"status", or_null(r[4])},
                                {"started_at", or_null(r[5])},
                                {"completed_at", or_null(r[6])},
                                // A step that never ran took no time worth showing.
                                {"duration_ms", r[4] == "skipped" ? Json(nullptr) : Json(as_int(r[7]))},
                                {"pinned", as_int(r[8]) != 0},
                                {"retry_feedback", or_null(r[9])},
                                {"error_msg", or_null(r[10])},
                                {"output_id", or_null(r[11])},
                                {"inbound_gates", Json::array()}});
    }
    // Each verdict sits with the first recorded attempt of the step its connection leads to.
    for (const Row& r : db.rows("SELECT edge_id, from_node_id, to_node_id, iteration, verdict, condition_text, reason "
                                "FROM flow_gate_verdicts WHERE run_id = ?1 ORDER BY created_at, rowid",
                                {run_id})) {
        // The step a connection leaves may have been tried several times, and all those verdicts
        // gather here; iteration is that step's attempt, not the target's. A verdict whose target
        // has no recorded attempt is left out.
        for (Json& a : attempts) {
            if (a["node_id"] != r[2].value_or("")) continue;
            a["inbound_gates"].push_back(Json{{"edge_id", or_null(r[0])},
                                              {"from_node_id", or_null(r[1])},
                                              {"iteration", as_int(r[3])},
                                              {"verdict", or_null(r[4])},
                                              {"condition_text", or_null(r[5])},
                                              {"reason", or_null(r[6])}});
            break;
        }
    }
    if (!db.ok()) return std::unexpected(db.failure());

    // Counts steps by their last status, so a step tried three times counts once. One with any
    // other status shows only in node_total.
    std::int64_t completed = 0, failed = 0, skipped = 0;
    for (const auto& [node, last] : last_status) {
        if (last.second == "completed") ++completed;
        else if (last.second == "failed") ++failed;
        else if (last.second == "skipped") ++skipped;
    }
    Json summary{{"id", run_id},
                 {"flow_id", flow->id},
                 {"flow_name", flow->name},
                 {"status", or_null(run->at(1))},
                 {"run_input", or_null(run->at(2))},
                 {"started_at", or_null(run->at(3))},
                 {"completed_at", or_null(run->at(4))},
                 {"error_msg", or_null(run->at(5))},
                 {"node_total", static_cast<std::int64_t>(nodes_seen.size())},
                 {"node_completed", completed},
                 {"node_failed", failed},
                 {"node_skipped", skipped}};
    return Json{{"trace", Json{{"run", std::move(summary)}, {"nodes", std::move(attempts)}}}};
}

}  // namespace orvane::standin
