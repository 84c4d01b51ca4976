/*
 * Queries hand back optional text, which this code turns into flow, step, connection and routine
 * records and then examines in memory. A typed handle goes to find_flow, find_step or
 * find_routine; each sorts the candidates into tiers and lets pick choose one. load_graph expands
 * a found flow into the graph that find_step, validation, flow_json and closes_loop work on. Query
 * errors stay on the connection, so an empty result means "nothing there" only while ok() still
 * holds.
 */
#include "flow_store.h"

#include "seed_util.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>

namespace orvane::standin {

namespace {

// Text made only of spaces, tabs and line breaks comes back empty, which the finders treat as
// matching nothing.
std::string trimmed(std::string_view s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    // Both ends are inclusive positions, hence the + 1: " ab " has b = 1 and e = 2, so two
    // characters are kept.
    return std::string(s.substr(b, e - b + 1));
}

// The first tier with any match wins; a tier with several is ambiguous.
template <class T>
Read<T> pick(const std::vector<std::vector<T>>& tiers, const std::string& handle, std::string_view kind,
             const std::function<std::string(const T&)>& line, const std::string& not_found) {
    // Tiers run from strictest to loosest and an earlier one hides the rest: with ids "ab" and
    // "abc", the handle "ab" fills the prefix tier twice, yet the exact id tier has already
    // answered.
    for (const auto& tier : tiers) {
        if (tier.empty()) continue;
        if (tier.size() == 1) return tier.front();
        std::string list;
        for (const T& t : tier) {
            if (!list.empty()) list += '\n';
            list += line(t);
        }
        // Ambiguity ends the search here; a looser tier could only add candidates, not settle the
        // choice.
        return std::unexpected(fmt::format("\"{}\" matches more than one {} — pick one by id:\n{}", handle, kind, list));
    }
    return std::unexpected(not_found);
}

}  // namespace

FlowDb::FlowDb(const std::filesystem::path& file) : db_(file) {
    // Lets a statement wait up to five seconds for a lock held by another connection before SQLite
    // reports it as busy.
    if (db_.ok()) sqlite3_busy_timeout(db_.handle(), 5000);
    // SQLite keeps this setting per connection, so opening the file elsewhere with it on has no
    // effect here.
    db_.exec("PRAGMA foreign_keys = ON");
}

std::string FlowDb::failure() const { return fmt::format("database error: {}", db_.error()); }

// Runs one statement to its end, copying each column as text, so an integer 1 arrives as "1". A
// failure part way drops the rows already read: callers get the whole result or none of it.
std::vector<Row> FlowDb::rows(std::string_view sql, std::initializer_list<Arg> args) {
    std::vector<Row> out;
    if (!db_.ok()) return out;
    sqlite3_stmt* st = nullptr;
    // The length is passed because a string_view need not end in a NUL. Only the first statement
    // in `sql` is compiled, so several must be sent as separate calls. On failure `st` stays null
    // and there is nothing to finalize.
    if (sqlite3_prepare_v2(db_.handle(), sql.data(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) {
        db_.fail("prepare");
        return out;
    }
    int i = 0;
    for (const Arg& a : args) {
        // SQLite numbers parameters from 1, so the first argument fills ?1.
        ++i;
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding doesn't depend on how
        // long the argument lives.
        if (a) sqlite3_bind_text(st, i, a->data(), static_cast<int>(a->size()), SQLITE_TRANSIENT);
        else sqlite3_bind_null(st, i);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Row row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            // NULL has to be caught first: sqlite3_column_text returns a null pointer for it,
            // which must not reach a std::string.
            if (sqlite3_column_type(st, c) == SQLITE_NULL) row.emplace_back();
            else row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        }
        out.push_back(std::move(row));
    }
    // Any code but SQLITE_DONE means the loop ended on an error. It is recorded before
    // sqlite3_finalize, while the statement that failed still exists.
    if (rc != SQLITE_DONE) {
        db_.fail("step");
        out.clear();
    }
    sqlite3_finalize(st);
    return out;
}

// Shares the binding and error recording of rows(); success shows only in ok().
void FlowDb::run(std::string_view sql, std::initializer_list<Arg> args) { rows(sql, args); }

Json or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Reads the leading whole number, so "12" gives 12. Text that starts with no number, or one too
// large for 64 bits, makes stoll throw and gives 0; a result of 0 therefore doesn't prove that a
// zero was stored.
std::int64_t as_int(const std::optional<std::string>& text) {
    if (!text) return 0;
    try {
        return std::stoll(*text);
    } catch (const std::exception&) {
        return 0;
    }
}

// Loads all flows in creation order, which is also the order in which an ambiguous handle lists
// them.
Read<FlowRec> find_flow(FlowDb& db, const std::string& typed) {
    const std::string handle = trimmed(typed);
    std::vector<FlowRec> all;
    for (const Row& r : db.rows("SELECT id, name, enabled, trigger_type, cron_expr, timezone, ask_for_input, "
                                "input_hint FROM flows ORDER BY created_at, rowid")) {
        FlowRec f;
        f.id = r[0].value_or("");
        f.name = r[1].value_or("");
        // NULL counts as 0 and so as disabled, whatever default the record starts with.
        f.enabled = as_int(r[2]) != 0;
        f.trigger_type = r[3].value_or("manual");
        f.cron_expr = r[4];
        f.timezone = r[5];
        f.ask_for_input = as_int(r[6]) != 0;
        f.input_hint = r[7];
        all.push_back(std::move(f));
    }
    // Must come before matching, or a failed read would be reported as a handle that matches no
    // flow.
    if (!db.ok()) return std::unexpected(db.failure());
    std::vector<std::vector<FlowRec>> tiers(4);
    for (const FlowRec& f : all) {
        // Every id starts with the empty string, so without this an empty handle would put all
        // flows in the prefix tier.
        if (handle.empty()) break;
        if (f.id == handle) tiers[0].push_back(f);
        if (f.name == handle) tiers[1].push_back(f);
        // With flows "Daily" and "daily", the handle "daily" is settled by the exact tier above,
        // while "DAILY" finds both here and is refused.
        if (ascii_lower(f.name) == ascii_lower(handle)) tiers[2].push_back(f);
        if (f.id.starts_with(handle)) tiers[3].push_back(f);
    }
    return pick<FlowRec>(
        tiers, handle, "flow", [](const FlowRec& f) { return fmt::format("  {}  {}", f.id, f.name); },
        fmt::format("No flow matches \"{}\" (tried id, name, then id prefix). Run `orvane flows list` to see what "
                    "exists.",
                    handle));
}

// Returns no error of its own: after a failed query the lists are empty, and only db.ok() tells
// that from a flow without steps.
FlowGraph load_graph(FlowDb& db, const FlowRec& flow) {
    FlowGraph g;
    g.flow = flow;
    // The LEFT JOIN keeps a step whose routine row is gone; its routine_name is then empty, which
    // step_name and validation rely on.
    for (const Row& r : db.rows("SELECT n.id, n.routine_id, r.name, n.pinned_output_id, n.position_x FROM flow_nodes n "
                                "LEFT JOIN routines r ON r.id = n.routine_id WHERE n.flow_id = ?1 "
                                "ORDER BY n.created_at, n.rowid",
                                {flow.id})) {
        StepRec s;
        s.id = r[0].value_or("");
        s.routine_id = r[1];
        s.routine_name = r[2];
        s.pinned_output_id = r[3];
        // NULL or unreadable text leaves the position at 0.
        try {
            s.position_x = r[4] ? std::stod(*r[4]) : 0;
        } catch (const std::exception&) {
        }
        g.steps.push_back(std::move(s));
    }
    for (const Row& r : db.rows("SELECT id, from_node_id, to_node_id, condition_text, on_fail, max_loops "
                                "FROM flow_edges WHERE flow_id = ?1 ORDER BY created_at, rowid",
                                {flow.id})) {
        EdgeRec e;
        e.id = r[0].value_or("");
        e.from = r[1].value_or("");
        e.to = r[2].value_or("");
        e.condition = r[3];
        e.on_fail = r[4].value_or("halt");
        e.max_loops = as_int(r[5]);
        g.edges.push_back(std::move(e));
    }
    return g;
}

// The pointer returned leads into graph.steps, so the graph must outlive it and its steps must not
// be added to or removed meanwhile.
Read<const StepRec*> find_step(const FlowGraph& graph, const std::string& typed) {
    const std::string handle = trimmed(typed);
    std::vector<std::vector<const StepRec*>> tiers(4);
    for (const StepRec& s : graph.steps) {
        if (handle.empty()) break;
        if (s.id == handle) tiers[0].push_back(&s);
        // Two steps running the same routine both match here, so that name is refused and the list
        // gives their step ids to choose from.
        if (s.routine_name && ascii_lower(*s.routine_name) == ascii_lower(handle)) tiers[1].push_back(&s);
        if (s.routine_id == handle) tiers[2].push_back(&s);
        if (s.id.starts_with(handle)) tiers[3].push_back(&s);
    }
    return pick<const StepRec*>(
        tiers, handle, "step", [](const StepRec* s) { return fmt::format("  {}  {}", s->id, step_name(*s)); },
        fmt::format("No step of \"{}\" matches \"{}\" (tried step id, the routine it runs, then step id prefix). "
                    "Run `orvane flows show \"{}\"` to see its steps.",
                    graph.flow.name, handle, graph.flow.name));
}

// Uses the same four tiers as find_flow, so flow and routine handles behave alike.
Read<RoutineRef> find_routine(FlowDb& db, const std::string& typed) {
    const std::string handle = trimmed(typed);
    std::vector<RoutineRef> all;
    for (const Row& r : db.rows("SELECT id, name FROM routines ORDER BY created_at, rowid"))
        all.push_back({r[0].value_or(""), r[1].value_or("")});
    if (!db.ok()) return std::unexpected(db.failure());
    std::vector<std::vector<RoutineRef>> tiers(4);
    for (const RoutineRef& r : all) {
        if (handle.empty()) break;
        if (r.id == handle) tiers[0].push_back(r);
        if (r.name == handle) tiers[1].push_back(r);
        if (ascii_lower(r.name) == ascii_lower(handle)) tiers[2].push_back(r);
        if (r.id.starts_with(handle)) tiers[3].push_back(r);
    }
    return pick<RoutineRef>(
        tiers, handle, "routine", [](const RoutineRef& r) { return fmt::format("  {}  {}", r.id, r.name); },
        fmt::format("No routine matches \"{}\" (tried id, name, then id prefix). Run `orvane list` to see what "
                    "exists.",
                    handle));
}

// An id without a name means the join found no routine; neither means the step was stored without
// one.
std::string step_name(const StepRec& step) {
    if (step.routine_name) return *step.routine_name;
    return step.routine_id ? "(routine no longer exists)" : "(step with no routine)";
}

// Only blocking problems clear "ok". Two unconnected steps with existing routines give two
// problems and still "ok": true; a flow without steps gives one problem and false.
Json validation(const FlowGraph& g) {
    Json problems = Json::array();
    bool ok = true;
    auto problem = [&](std::string text, bool blocking) {
        problems.push_back(Json{{"message", std::move(text)}, {"blocking", blocking}});
        if (blocking) ok = false;
    };
    if (g.steps.empty()) problem("This flow has no steps yet: add one with `orvane flows add-step`.", true);
    for (const StepRec& s : g.steps)
        if (!s.routine_name)
            problem(fmt::format("Step {} runs no routine (it was deleted): remove the step or add the routine again.",
                                s.id),
                    true);
    // A lone step has nothing to connect to, so the check starts at two steps.
    if (g.steps.size() > 1) {
        for (const StepRec& s : g.steps) {
            // One connection in either direction is enough: with A to B and a separate C, only C
            // is reported.
            bool linked = std::any_of(g.edges.begin(), g.edges.end(),
                                      [&](const EdgeRec& e) { return e.from == s.id || e.to == s.id; });
            if (!linked)
                problem(fmt::format("\"{}\" has no way in and no way out, so it runs on its own.", step_name(s)),
                        false);
        }
    }
    return Json{{"ok", ok}, {"problems", std::move(problems)}};
}

bool can_run(const FlowGraph& g) { return validation(g)["ok"].get<bool>(); }

Json flow_json(FlowDb& db, const FlowGraph& g) {
    const FlowRec& f = g.flow;
    Json latest = nullptr;
    // When two runs share a start time, the higher rowid decides.
    auto runs = db.rows("SELECT id, status, started_at FROM flow_runs WHERE flow_id = ?1 "
                        "ORDER BY started_at DESC, rowid DESC LIMIT 1",
                        {f.id});
    if (!runs.empty()) latest = Json{{"id", or_null(runs[0][0])}, {"status", or_null(runs[0][1])}, {"started_at", or_null(runs[0][2])}};
    Json nodes = Json::array(), routines = Json::array(), edges = Json::array();
    std::set<std::string> listed;
    for (const StepRec& s : g.steps) {
        nodes.push_back(Json{{"id", s.id},
                             {"routine_id", or_null(s.routine_id)},
                             {"position_x", s.position_x},
                             {"pinned_output_id", or_null(s.pinned_output_id)}});
        // Two steps on one routine give two nodes but one routine entry. A deleted routine gets no
        // entry, though its node keeps the id.
        if (s.routine_id && s.routine_name && listed.insert(*s.routine_id).second)
            routines.push_back(Json{{"id", *s.routine_id}, {"name", *s.routine_name}});
    }
    for (const EdgeRec& e : g.edges)
        edges.push_back(Json{{"id", e.id},
                             {"from_node_id", e.from},
                             {"to_node_id", e.to},
                             {"condition_text", or_null(e.condition)},
                             {"on_fail", e.on_fail},
                             {"max_loops", e.max_loops}});
    return Json{{"id", f.id},
                {"name", f.name},
                {"enabled", f.enabled},
                {"trigger_type", f.trigger_type},
                {"cron_expr", or_null(f.cron_expr)},
                {"timezone", or_null(f.timezone)},
                {"ask_for_input", f.ask_for_input},
                {"input_hint", or_null(f.input_hint)},
                {"latest_run", std::move(latest)},
                {"nodes", std::move(nodes)},
                {"routines", std::move(routines)},
                {"edges", std::move(edges)},
                {"validation", validation(g)}};
}

// Walks the connections forward from `to`. With A to B and B to C, adding C to A reaches C and is
// true; adding A to C finds no way on from C and is false. Connecting a step to itself is true at
// once.
bool closes_loop(const FlowGraph& g, const std::string& from, const std::string& to) {
    // A loop appears when `from` can already be reached from `to`.
    std::vector<std::string> pending{to};
    std::set<std::string> seen;
    while (!pending.empty()) {
        // Copied, not referenced, because pop_back destroys the element.
        std::string at = pending.back();
        pending.pop_back();
        if (at == from) return true;
        // Expanding each step once ends the walk even when the stored connections already contain
        // a loop.
        if (!seen.insert(at).second) continue;
        for (const EdgeRec& e : g.edges)
            if (e.from == at) pending.push_back(e.to);
    }
    return false;
}

}  // namespace orvane::standin
