/*
 * Lists, shows and edits flows, which are graphs of steps joined by connections, through SQL on
 * the app's database. Requests on one flow load it with its graph through flow_of, resolve any
 * step handles against that graph, and write only after their checks have passed. Database
 * failures are kept in the FlowDb, and done turns them into an error answer, so a handler must
 * return through it after its last query. flows_connect refuses connections that would close a
 * loop, which the ordering of steps in a run depends on.
 */
#include "flow_requests.h"
#include "seed_util.h"

#include "flow_store.h"
#include "routine_requests.h"

#include <fmt/format.h>

#include <algorithm>

namespace orvane::standin {

namespace {

// The words a request may use; flows_connect stores "retry" under another word.
constexpr std::string_view kOnFail[] = {"halt", "retry"};
// A retry with no count given may send the earlier step back once.
constexpr std::int64_t kDefaultLoops = 1;

// Five fields, or six with seconds first, each made of the characters cron uses.
bool looks_like_cron(std::string_view expr) {
    // A field starts at the first allowed character after a blank, so several spaces or tabs count
    // as one separator and blanks at either end add nothing. "0 8 * * 1-5" gives 5. Numbers are
    // not checked against their ranges.
    int fields = 0;
    bool in_field = false;
    for (char c : expr) {
        if (c == ' ' || c == '\t') {
            in_field = false;
            continue;
        }
        bool allowed = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' ||
                       c == '/' || c == ',' || c == '-' || c == '?';
        if (!allowed) return false;
        if (!in_field) ++fields;
        in_field = true;
    }
    return fields == 5 || fields == 6;
}

// The flow named by the request's `flow`, with its graph.
Read<FlowGraph> flow_of(FlowDb& db, const Params& params) {
    auto handle = params.text("flow");
    if (!handle) return std::unexpected(handle.error());
    auto flow = find_flow(db, *handle);
    if (!flow) return std::unexpected(flow.error());
    FlowGraph g = load_graph(db, *flow);
    // Checked after load_graph, so a query that failed halfway is reported instead of a partial
    // graph being used.
    if (!db.ok()) return std::unexpected(db.failure());
    return g;
}

Answer done(FlowDb& db, Json answer) {
    // The answer is built before its writes are known to have worked, so it is given out only if
    // the FlowDb holds no failure.
    if (!db.ok()) return std::unexpected(db.failure());
    return answer;
}

}  // namespace

Answer flows_list(const std::filesystem::path& db_file, const Params&) {
    FlowDb db(db_file);
    Json flows = Json::array();
    // The subqueries keep flows without runs or steps in the list: MAX over no rows is null, so
    // last_run_at is null, and COUNT gives 0. rowid settles the order of flows created at the same
    // time.
    for (const Row& r : db.rows("SELECT f.id, f.name, f.enabled, f.trigger_type, f.cron_expr, f.timezone, "
                                "f.ask_for_input, f.input_hint, "
                                "(SELECT MAX(started_at) FROM flow_runs WHERE flow_id = f.id), "
                                "(SELECT COUNT(*) FROM flow_nodes WHERE flow_id = f.id) "
                                "FROM flows f ORDER BY f.created_at, f.rowid")) {
        flows.push_back(Json{{"id", or_null(r[0])},
                             {"name", or_null(r[1])},
                             {"enabled", as_int(r[2]) != 0},
                             {"trigger_type", or_null(r[3])},
                             {"cron_expr", or_null(r[4])},
                             {"timezone", or_null(r[5])},
                             {"ask_for_input", as_int(r[6]) != 0},
                             {"input_hint", or_null(r[7])},
                             {"last_run_at", or_null(r[8])},
                             {"step_count", as_int(r[9])}});
    }
    return done(db, Json{{"flows", std::move(flows)}});
}

Answer flows_show(const std::filesystem::path& db_file, const Params& params) {
    FlowDb db(db_file);
    auto g = flow_of(db, params);
    if (!g) return std::unexpected(g.error());
    Json flow = flow_json(db, *g);
    return done(db, std::move(flow));
}

Answer flows_create(const std::filesystem::path& db_file, const Params& params) {
    auto name = params.text("name");
    if (!name) return std::unexpected(name.error());
    auto schedule = params.opt_text("schedule");
    if (!schedule) return std::unexpected(schedule.error());
    auto timezone = params.opt_text("timezone");
    if (!timezone) return std::unexpected(timezone.error());
    if (blank(*name)) return std::unexpected("A flow needs a name.");
    std::optional<std::string> cron = *schedule;
    // A blank schedule means the same as none: cron_expr is stored as null and the trigger is
    // manual.
    if (cron && blank(*cron)) cron.reset();
    if (cron && !looks_like_cron(*cron))
        return std::unexpected(fmt::format(
            "\"{}\" is not a cron expression: give five fields (minute hour day month weekday), e.g. \"0 8 * * 1-5\".",
            *cron));

    // Opened only once the input has passed, so a refused request does not touch the database.
    FlowDb db(db_file);
    const std::string id = random_uuid(), now = now_text();
    const std::string trigger = cron ? "cron" : "manual";
    // The flow starts enabled, with asking for input off. ?6 fills both timestamps, so they begin
    // equal.
    db.run("INSERT INTO flows (id, name, enabled, trigger_type, cron_expr, timezone, ask_for_input, created_at, "
           "updated_at) VALUES (?1, ?2, 1, ?3, ?4, ?5, 0, ?6, ?6)",
           {id, *name, trigger, cron, *timezone, now});
    return done(db, Json{{"id", id},
                         {"name", *name},
                         {"enabled", true},
                         {"trigger_type", trigger},
                         {"cron_expr", or_null(cron)},
                         {"timezone", or_null(*timezone)}});
}

Answer flows_delete(const std::filesystem::path& db_file, const Params& params) {
    FlowDb db(db_file);
    auto g = flow_of(db, params);
    if (!g) return std::unexpected(g.error());
    // Steps, connections, runs and their records go with the flow; the routines stay.
    db.run("DELETE FROM flows WHERE id = ?1", {g->flow.id});
    // The name comes from the graph loaded before the delete, as the row is gone by now.
    return done(db, Json{{"name", g->flow.name}, {"deleted", g->flow.id}});
}

Answer flows_rename(const std::filesystem::path& db_file, const Params& params) {
    auto name = params.text("name");
    if (!name) return std::unexpected(name.error());
    if (blank(*name)) return std::unexpected("A flow needs a name.");
    FlowDb db(db_file);
    auto g = flow_of(db, params);
    if (!g) return std::unexpected(g.error());
    db.run("UPDATE flows SET name = ?2, updated_at = ?3 WHERE id = ?1", {g->flow.id, *name, now_text()});
    // g still holds what was read before the update, which is how the old name can be reported.
    return done(db, Json{{"id", g->flow.id}, {"name", *name}, {"previous_name", g->flow.name}});
}

Answer flows_add_step(const std::filesystem::path& db_file, const Params& params) {
    auto routine_handle = params.text("routine");
    if (!routine_handle) return std::unexpected(routine_handle.error());
    FlowDb db(db_file);
    auto g = flow_of(db, params);
    if (!g) return std::unexpected(g.error());
    auto routine = find_routine(db, *routine_handle);
    if (!routine) return std::unexpected(routine.error());
    const std::string id = random_uuid();
    // New steps line up to the right of the last one, as the app's canvas places them.
    double x = 80;
    // Each candidate is 240 to the right of a step, so x ends up beyond the rightmost one wherever
    // it is in the list. Steps at 80 and 320 give 560; an empty flow keeps 80.
    for (const StepRec& s : g->steps) x = std::max(x, s.position_x + 240);
    db.run("INSERT INTO flow_nodes (id, flow_id, routine_id, position_x, position_y, created_at) "
           "VALUES (?1, ?2, ?3, ?4, 120, ?5)",
           {id, g->flow.id, routine->id, fmt::format("{}", x), now_text()});
    return done(db, Json{{"flow_id", g->flow.id},
                         {"flow_name", g->flow.name},
                         {"routine_id", routine->id},
                         {"routine_name", routine->name},
                         {"node", Json{{"id", id}, {"routine_id", routine->id}, {"position_x", x}}}});
}

Answer flows_remove_step(const std::filesystem::path& db_file, const Params& params) {
    auto step_handle = params.text("step");
    if (!step_handle) return std::unexpected(step_handle.error());
    FlowDb db(db_file);
    auto g = flow_of(db, params);
    if (!g) return std::unexpected(g.error());
    auto step = find_step(*g, *step_handle);
    if (!step) return std::unexpected(step.error());
    // Counted from the loaded graph before the delete, in both directions: a step with one
    // connection in and two out gives 3.
    const auto removed = std::count_if(g->edges.begin(), g->edges.end(), [&](const EdgeRec& e) {
        return e.from == (*step)->id || e.to == (*step)->id;
    });
    // Its connections go with it.
    db.run("DELETE FROM flow_nodes WHERE id = ?1", {(*step)->id});
    return done(db, Json{{"flow_name", g->flow.name},
                         {"step_name", step_name(**step)},
                         {"step_id", (*step)->id},
                         {"removed_connections", removed}});
}

// Refusals come in a fixed order: unreadable parameters, a flow or step that is not found, options
// that do not fit together, then the graph's own rules. Nothing is written until all have passed,
// so a refused connection leaves the flow as it was.
Answer flows_connect(const std::filesystem::path& db_file, const Params& params) {
    auto from_handle = params.text("from");
    if (!from_handle) return std::unexpected(from_handle.error());
    auto to_handle = params.text("to");
    if (!to_handle) return std::unexpected(to_handle.error());
    auto check = params.opt_text("check");
    if (!check) return std::unexpected(check.error());
    auto on_fail = params.opt_choice("on_fail", kOnFail);
    if (!on_fail) return std::unexpected(on_fail.error());
    auto max_loops = params.opt_u32("max_loops");
    if (!max_loops) return std::unexpected(max_loops.error());

    FlowDb db(db_file);
    auto g = flow_of(db, params);
    if (!g) return std::unexpected(g.error());
    auto from = find_step(*g, *from_handle);
    if (!from) return std::unexpected(from.error());
    auto to = find_step(*g, *to_handle);
    if (!to) return std::unexpected(to.error());

    // A blank check is treated as none, so the connection is stored as unconditional, with a null
    // condition_text.
    std::optional<std::string> condition = *check;
    if (condition && blank(*condition)) condition.reset();
    // Any on_fail is refused without a check, "halt" included, since nothing could fail.
    if (*on_fail && !condition)
        return std::unexpected("on_fail only applies to a connection with a check: add the check to judge (--check).");
    // True only for an explicit "retry"; an absent on_fail and "halt" mean the same from here on.
    const bool retry = *on_fail == std::optional<std::string>("retry");
    // Tests whether a count was given, not its size, so max_loops 0 without retry is refused too.
    if (*max_loops && !retry)
        return std::unexpected("max_loops only applies when a failed check sends the earlier step back "
                               "(on_fail retry).");
    const std::string a = step_name(**from), b = step_name(**to);
    // Ids are compared, so two handles that resolve to one step are caught however they were
    // typed.
    if ((*from)->id == (*to)->id)
        return std::unexpected(fmt::format("A step cannot lead to itself (\"{}\"). To run it again when its check "
                                           "fails, put the check on a connection it leads from, with on_fail retry.",
                                           a));
    // One connection per ordered pair. The same pair the other way round is left to the loop test
    // below.
    for (const EdgeRec& e : g->edges)
        if (e.from == (*from)->id && e.to == (*to)->id)
            return std::unexpected(fmt::format("\"{}\" already runs after \"{}\" in \"{}\".", b, a, g->flow.name));
    // With A → B → C stored, C → A is refused, as A already leads to C. The order of a run relies
    // on this: a step in a loop would wait for itself and never be placed.
    if (closes_loop(*g, (*from)->id, (*to)->id))
        return std::unexpected(fmt::format(
            "Connecting \"{}\" → \"{}\" would close a loop: \"{}\" already leads to \"{}\". Flows run each step "
            "once; to send a step back for another attempt, gate its outgoing connection with a check and "
            "on_fail retry.",
            a, b, b, a));

    const std::string id = random_uuid();
    // The stored word differs from the request's. The run looks for "retry_source", so storing
    // "retry" would leave a failed check without its retry.
    const std::string stored_on_fail = retry ? "retry_source" : "halt";
    // retry with no count gives 1, retry with 3 gives 3, and halt gives 0. An explicit 0 is kept,
    // and a failed check then gets no further attempt.
    const std::int64_t loops = retry ? (*max_loops ? static_cast<std::int64_t>(**max_loops) : kDefaultLoops) : 0;
    db.run("INSERT INTO flow_edges (id, flow_id, from_node_id, to_node_id, condition_text, on_fail, max_loops, "
           "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
           {id, g->flow.id, (*from)->id, (*to)->id, condition, stored_on_fail, std::to_string(loops), now_text()});
    return done(db, Json{{"flow_name", g->flow.name},
                         {"edge", Json{{"id", id},
                                       {"from_node_id", (*from)->id},
                                       {"to_node_id", (*to)->id},
                                       {"condition_text", or_null(condition)},
                                       {"on_fail", stored_on_fail},
                                       {"max_loops", loops}}}});
}

Answer flows_disconnect(const std::filesystem::path& db_file, const Params& params) {
    auto from_handle = params.text("from");
    if (!from_handle) return std::unexpected(from_handle.error());
    auto to_handle = params.text("to");
    if (!to_handle) return std::unexpected(to_handle.error());
    FlowDb db(db_file);
    auto g = flow_of(db, params);
    if (!g) return std::unexpected(g.error());
    auto from = find_step(*g, *from_handle);
    if (!from) return std::unexpected(from.error());
    auto to = find_step(*g, *to_handle);
    if (!to) return std::unexpected(to.error());
    // Direction matters: B → A is not found when only A → B is stored.
    auto edge = std::find_if(g->edges.begin(), g->edges.end(),
                             [&](const EdgeRec& e) { return e.from == (*from)->id && e.to == (*to)->id; });
    if (edge == g->edges.end())
        return std::unexpected(fmt::format("There is no connection from \"{}\" to \"{}\" in \"{}\".",
                                           step_name(**from), step_name(**to), g->flow.name));
    db.run("DELETE FROM flow_edges WHERE id = ?1", {edge->id});
    return done(db, Json{{"flow_name", g->flow.name}, {"removed", edge->id}});
}

Answer flows_set_input(const std::filesystem::path& db_file, const Params& params) {
    auto ask = params.flag("ask");
    if (!ask) return std::unexpected(ask.error());
    auto hint = params.opt_text("hint");
    if (!hint) return std::unexpected(hint.error());
    FlowDb db(db_file);
    auto g = flow_of(db, params);
    if (!g) return std::unexpected(g.error());
    // A hint given replaces the old one; none keeps it for when asking is turned back on.
    std::optional<std::string> new_hint = *hint;
    if (new_hint && blank(*new_hint)) new_hint.reset();
    // The fallback also covers a blank hint, so this request can replace a stored hint but not
    // clear it. If none was stored, it stays null.
    if (!new_hint) new_hint = g->flow.input_hint;
    db.run("UPDATE flows SET ask_for_input = ?2, input_hint = ?3, updated_at = ?4 WHERE id = ?1",
           {g->flow.id, *ask ? "1" : "0", new_hint, now_text()});
    return done(db, Json{{"id", g->flow.id},
                         {"name", g->flow.name},
                         {"ask_for_input", *ask},
                         {"input_hint", or_null(new_hint)}});
}

}  // namespace orvane::standin
