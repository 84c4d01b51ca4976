#include "routine_queries.h"

#include "bounded_json.h"

namespace orvane {

namespace {

constexpr const char* kGetRoutineSql =
    "SELECT id, name, description, enabled, intelligence, source, recipe_slug, system_prompt, shared_memory_ids, "
    "cron_expr, timezone, trigger_type, trigger_routine_id, trigger_app_id, trigger_config, created_at, updated_at, "
    "COALESCE(builtin_tools, '[]'), COALESCE(allow_computer_control, 0), engine, COALESCE(mode, 'scheduled'), "
    "success_criteria, COALESCE(max_iterations, 5), iteration_budget_tokens, COALESCE(write_mode, 'draft'), "
    "accent_color, emoji, COALESCE(provider_connectors, '[]'), COALESCE(output_format, 'text'), "
    "COALESCE(verify_output, 0), lessons\n         FROM routines WHERE id = ?1";

constexpr const char* kRoutineConnectorsSql =
    "SELECT rc.connector_id, c.provider\n         FROM routine_connectors rc\n"
    "         JOIN connectors c ON rc.connector_id = c.id\n         WHERE rc.routine_id = ?1";

constexpr const char* kListRoutinesSql =
    "SELECT r.id, r.name, r.description, r.enabled, r.intelligence, r.source,\n"
    "                r.recipe_slug, r.system_prompt, r.shared_memory_ids, r.cron_expr,\n"
    "                r.timezone, r.trigger_type, r.trigger_routine_id, r.trigger_app_id,\n"
    "                r.trigger_config, r.created_at, r.updated_at,\n"
    "                rc.connector_id, c.provider, COALESCE(r.builtin_tools, '[]'),\n"
    "                COALESCE(r.allow_computer_control, 0), r.engine,\n"
    "                COALESCE(r.mode, 'scheduled'), r.success_criteria,\n"
    "                COALESCE(r.max_iterations, 5), r.iteration_budget_tokens,\n"
    "                COALESCE(r.write_mode, 'draft'), r.accent_color, r.emoji,\n"
    "                COALESCE(r.provider_connectors, '[]'),\n"
    "                COALESCE(r.output_format, 'text'),\n"
    "                COALESCE(r.verify_output, 0), r.lessons\n"
    "         FROM routines r\n"
    "         LEFT JOIN routine_connectors rc ON r.id = rc.routine_id\n"
    "         LEFT JOIN connectors c ON rc.connector_id = c.id\n"
    "         ORDER BY r.id ASC, rc.connector_id ASC";

constexpr const char* kFindByNameSql = "SELECT id FROM routines WHERE name = ?1 COLLATE NOCASE ORDER BY created_at ASC";

// A case-sensitive prefix: LIKE would fold ASCII case and read "%" and "_" as patterns.
constexpr const char* kFindByIdPrefixSql =
    "SELECT id FROM routines WHERE substr(id, 1, length(?1)) = ?1 ORDER BY created_at ASC LIMIT ?2";

constexpr const char* kListOutputsSql =
    "SELECT id, routine_id, status, content, error_msg, started_at, completed_at, was_delayed, goal_verdict, "
    "goal_iterations, verify_status, verify_note, user_rating, created_at\n         FROM routine_outputs\n"
    "         WHERE routine_id = ?1\n         ORDER BY started_at DESC\n         LIMIT ?2";

// Column positions of the routine fields; the two statements differ only where the
// joined connector columns sit in list_routines.
struct RoutineColumns {
    int builtin_tools, allow_cc, engine, mode, success, max_iter, budget, write_mode, accent, emoji, provider_conns,
        output_format, verify, lessons;
};
constexpr RoutineColumns kGetCols{17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
constexpr RoutineColumns kListCols{19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// Builds the routine from the current row; `linked` is the list of linked connectors
// to put first.
Routine routine_from_row_parts(Row& row, const RoutineColumns& c, std::vector<RoutineConnector> linked) {
    Routine r;
    r.id = row.text(0);
    r.name = row.text(1);
    r.description = row.opt_text(2);
    r.status = row.boolean(3) ? RoutineStatus::Active : RoutineStatus::Paused;
    r.intelligence = intelligence_from_db(row.text(4));
    r.source = row.text(5) == "recipe" ? RoutineSource::Recipe : RoutineSource::Prompt;
    r.recipe_slug = row.opt_text(6);
    r.system_prompt = row.text(7);
    r.shared_memory_ids = parse_string_array(row.text(8));
    r.cron_expr = row.text(9);
    r.timezone = row.text(10);
    r.trigger_type = trigger_type_from_db_str(row.text(11));
    r.trigger_routine_id = row.opt_text(12);
    r.trigger_app_id = row.opt_text(13);
    if (auto cfg = row.opt_text(14)) {
        // Unreadable (not JSON, or nested past the limit) is shown as none, as the record says.
        auto j = read_ordered_json(*cfg);
        r.trigger_config = j ? std::move(*j) : ojson(nullptr);
    }
    r.created_at = timestamp_or_now(row.text(15));
    r.updated_at = timestamp_or_now(row.text(16));

    r.connectors = std::move(linked);
    for (auto& t : parse_string_array(row.text(c.builtin_tools))) r.connectors.push_back({"builtin:" + t, t});
    r.allow_computer_control = row.boolean(c.allow_cc);
    r.engine = row.opt_text(c.engine);
    r.mode = row.text(c.mode);
    r.success_criteria = row.opt_text(c.success);
    r.max_iterations = static_cast<std::uint32_t>(row.integer(c.max_iter));
    if (auto b = row.opt_integer(c.budget); b && *b >= 0) r.iteration_budget_tokens = static_cast<std::uint64_t>(*b);
    r.write_mode = row.text(c.write_mode);
    r.accent_color = row.opt_text(c.accent);
    r.emoji = row.opt_text(c.emoji);
    for (auto& p : parse_string_array(row.text(c.provider_conns))) r.connectors.push_back({"", p});
    r.output_format = row.text(c.output_format);
    r.verify_output = row.boolean(c.verify);
    r.lessons = row.opt_text(c.lessons);
    return r;
}

DbResult<std::vector<RoutineConnector>> linked_connectors(const Db& db, const std::string& routine_id) {
    return query_rows(
        db, kRoutineConnectorsSql, [](Row& row) { return RoutineConnector{row.text(0), row.text(1)}; }, routine_id);
}

RoutineOutput output_from_row(Row& row) {
    RoutineOutput o;
    o.id = row.text(0);
    o.routine_id = row.text(1);
    o.status = output_status_from_db(row.text(2));
    o.content = row.opt_text(3);
    o.error_msg = row.opt_text(4);
    o.started_at = timestamp_or_now(row.text(5));
    if (auto c = row.opt_text(6))
        if (auto p = parse_rfc3339(*c, true)) o.completed_at = p->utc;
    o.was_delayed = row.boolean(7);
    o.goal_verdict = row.opt_text(8);
    o.goal_iterations = row.opt_integer(9);
    o.verify_status = row.opt_text(10);
    o.verify_note = row.opt_text(11);
    o.user_rating = row.opt_integer(12);
    o.created_at = timestamp_or_now(row.text(13));
    return o;
}

}  // namespace

DbResult<std::optional<Routine>> get_routine(const Db& db, const std::string& id) {
    auto st = db.prepare(kGetRoutineSql);
    if (!st) return std::unexpected(st.error());
    if (auto b = st->bind(1, id); !b) return std::unexpected(b.error());
    auto found = st->step();
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::optional<Routine>{};
    auto linked = linked_connectors(db, id);
    if (!linked) return std::unexpected(linked.error());
    Row row(*st);
    Routine r = routine_from_row_parts(row, kGetCols, std::move(*linked));
    if (row.error()) return std::unexpected(*row.error());
    return std::optional<Routine>{std::move(r)};
}

DbResult<void> for_each_routine(const Db& db, const std::function<void(Routine&)>& visit) {
    auto st = db.prepare(kListRoutinesSql);
    if (!st) return std::unexpected(st.error());
    // A routine's rows are adjacent (one per linked connector); it is handed on once the
    // next routine's first row shows it is complete.
    std::optional<Routine> pending;
    while (true) {
        auto more = st->step();
        if (!more) return std::unexpected(more.error());
        if (!*more) break;
        Row row(*st);
        std::optional<RoutineConnector> linked;
        auto cid = row.opt_text(17);
        auto prov = row.opt_text(18);
        if (cid && prov) linked = RoutineConnector{*cid, *prov};
        std::string id = row.text(0);
        if (row.error()) return std::unexpected(*row.error());
        if (pending && pending->id == id) {
            if (linked) pending->connectors.push_back(std::move(*linked));
            continue;
        }
        if (pending) visit(*pending);
        std::vector<RoutineConnector> first;
        if (linked) first.push_back(std::move(*linked));
        pending = routine_from_row_parts(row, kListCols, std::move(first));
        if (row.error()) return std::unexpected(*row.error());
    }
    if (pending) visit(*pending);
    return {};
}

DbResult<std::vector<Routine>> list_routines(const Db& db) {
    std::vector<Routine> out;
    auto done = for_each_routine(db, [&](Routine& r) { out.push_back(std::move(r)); });
    if (!done) return std::unexpected(done.error());
    return out;
}

DbResult<std::vector<Routine>> find_routines_by_name(const Db& db, const std::string& name) {
    auto ids = query_rows(db, kFindByNameSql, [](Row& row) { return row.text(0); }, name);
    if (!ids) return std::unexpected(ids.error());
    std::vector<Routine> out;
    for (const auto& id : *ids) {
        auto r = get_routine(db, id);
        if (!r) return std::unexpected(r.error());
        if (*r) out.push_back(std::move(**r));  // vanished in between: skipped
    }
    return out;
}

DbResult<std::vector<Routine>> find_routines_by_id_prefix(const Db& db, const std::string& prefix, std::int64_t limit) {
    auto ids = query_rows(db, kFindByIdPrefixSql, [](Row& row) { return row.text(0); }, prefix, limit);
    if (!ids) return std::unexpected(ids.error());
    std::vector<Routine> out;
    for (const auto& id : *ids) {
        auto r = get_routine(db, id);
        if (!r) return std::unexpected(r.error());
        if (*r) out.push_back(std::move(**r));
    }
    return out;
}

DbResult<std::vector<RoutineOutput>> list_outputs(const Db& db, const std::string& routine_id, std::int64_t limit) {
    return query_rows(db, kListOutputsSql, output_from_row, routine_id, limit);
}

DbResult<std::optional<std::string>> get_setting(const Db& db, const std::string& key) {
    auto st = db.prepare("SELECT value FROM settings WHERE key = ?1");
    if (!st) return std::unexpected(st.error());
    if (auto b = st->bind(1, key); !b) return std::unexpected(b.error());
    auto found = st->step();
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::optional<std::string>{};
    Row row(*st);
    auto v = row.text(0);
    if (row.error()) return std::unexpected(*row.error());
    return std::optional<std::string>{std::move(v)};
}

}  // namespace orvane
