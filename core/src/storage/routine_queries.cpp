#include "routine_queries.h"

#include <algorithm>
#include <span>

#include "bounded_json.h"

namespace orvane {

namespace {

// Columns that may be NULL in older rows are given their defaults as they are read
// (read_routine_row), not by the statement: a list reads them for every row.
constexpr const char* kGetRoutineSql =
    "SELECT id, name, description, enabled, intelligence, source, recipe_slug, system_prompt, shared_memory_ids, "
    "cron_expr, timezone, trigger_type, trigger_routine_id, trigger_app_id, trigger_config, created_at, updated_at, "
    "builtin_tools, allow_computer_control, engine, mode, success_criteria, max_iterations, iteration_budget_tokens, "
    "write_mode, accent_color, emoji, provider_connectors, output_format, verify_output, lessons\n"
    "         FROM routines WHERE id = ?1";

// The inner join leaves out links whose connector no longer exists. The joined list keeps such
// rows with a NULL provider, and for_each_routine skips them there.
constexpr const char* kRoutineConnectorsSql =
    "SELECT rc.connector_id, c.provider\n         FROM routine_connectors rc\n"
    "         JOIN connectors c ON rc.connector_id = c.id\n         WHERE rc.routine_id = ?1";

// The whole list is two statements read side by side, both in id order, and merged: one join
// ordered over both tables makes SQLite build a temporary index and sort tree that outgrow its
// page cache and spill to temporary files on a large database.
constexpr const char* kAllRoutinesSql =
    "SELECT id, name, description, enabled, intelligence, source, recipe_slug, system_prompt, shared_memory_ids, "
    "cron_expr, timezone, trigger_type, trigger_routine_id, trigger_app_id, trigger_config, created_at, updated_at, "
    "builtin_tools, allow_computer_control, engine, mode, success_criteria, max_iterations, iteration_budget_tokens, "
    "write_mode, accent_color, emoji, provider_connectors, output_format, verify_output, lessons\n"
    "         FROM routines ORDER BY id ASC";

// The links alone, in the order of their own index, which holds both columns: each link's
// provider is found among the connectors, read once before, as a join would have looked each up.
constexpr const char* kAllLinksSql =
    "SELECT routine_id, connector_id FROM routine_connectors ORDER BY routine_id ASC, connector_id ASC";
constexpr const char* kConnectorProvidersSql = "SELECT id, provider FROM connectors ORDER BY id ASC";

constexpr const char* kRoutineSummariesSql = "SELECT id, name, enabled, trigger_type, cron_expr FROM routines ORDER BY id ASC";
constexpr const char* kStoredRoutineSummariesSql = "SELECT id, name, enabled, trigger_type, cron_expr FROM routines";

constexpr const char* kNameOfIdSql = "SELECT name FROM routines WHERE id = ?1";

// Names may repeat, so this can give several ids, the earliest created first. NOCASE folds ASCII
// letters only.
constexpr const char* kFindByNameSql = "SELECT id FROM routines WHERE name = ?1 COLLATE NOCASE ORDER BY created_at ASC";

// A case-sensitive prefix: LIKE would fold ASCII case and read "%" and "_" as patterns.
constexpr const char* kFindByIdPrefixSql =
    "SELECT id FROM routines WHERE substr(id, 1, length(?1)) = ?1 ORDER BY created_at ASC LIMIT ?2";

// The order of these columns is the numbering used in output_from_row. Sorting before the limit
// keeps the latest runs.
constexpr const char* kListOutputsSql =
    "SELECT id, routine_id, status, content, error_msg, started_at, completed_at, was_delayed, goal_verdict, "
    "goal_iterations, verify_status, verify_note, user_rating, created_at\n         FROM routine_outputs\n"
    "         WHERE routine_id = ?1\n         ORDER BY started_at DESC\n         LIMIT ?2";

// Column positions of the routine fields after the first seventeen.
struct RoutineColumns {
    int builtin_tools, allow_cc, engine, mode, success, max_iter, budget, write_mode, accent, emoji, provider_conns,
        output_format, verify, lessons;
};
constexpr RoutineColumns kGetCols{17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};

// Sets element `i` of a connector list, growing it by one when `i` is its size: a list read
// row after row keeps its strings' storage.
void put_connector(std::vector<RoutineConnector>& list, std::size_t i, std::string_view uuid_prefix,
                   std::string_view uuid, std::string_view provider) {
    if (i == list.size()) list.emplace_back();
    auto& c = list[i];
    c.uuid.assign(uuid_prefix);
    c.uuid.append(uuid);
    c.provider.assign(provider);
}

// What a routine's view refers to beyond its row, and room for the columns read on the way to a
// field, kept from row to row for their storage.
struct RowScratch {
    std::vector<RoutineConnector> connectors;
    std::vector<std::string> shared_memory_ids;
    std::vector<std::string> names;
};

// A list of names in a column that older rows leave NULL: none.
std::string_view array_text(Row& row, int col) {
    auto text = row.opt_checked_text(col);
    return text ? text->text : std::string_view("[]");
}

// Fills `r` from the current row, every field, so one view can be read into again and again.
// The first of `linked` comes before the built-in tools and the provider connectors, the rest
// after them, as the rows of one join grouped by routine gave them.
void read_routine_row(Row& row, const RoutineColumns& c, std::span<const RoutineConnector> linked, RoutineView& r,
                      RowScratch& scratch) {
    r.id = row.checked_text(0);
    r.name = row.checked_text(1);
    r.description = row.opt_checked_text(2);
    r.status = row.boolean(3) ? RoutineStatus::Active : RoutineStatus::Paused;
    r.intelligence = intelligence_from_db(row.raw_text(4));
    r.source = row.raw_text(5) == "recipe" ? RoutineSource::Recipe : RoutineSource::Prompt;
    r.recipe_slug = row.opt_checked_text(6);
    r.system_prompt = row.checked_text(7);
    parse_string_array_into(row.checked_text(8).text, scratch.shared_memory_ids);
    r.shared_memory_ids = scratch.shared_memory_ids;
    r.cron_expr = row.checked_text(9);
    r.timezone = row.checked_text(10);
    r.trigger_type = trigger_type_from_db_str(row.raw_text(11));
    r.trigger_routine_id = row.opt_checked_text(12);
    r.trigger_app_id = row.opt_checked_text(13);
    r.trigger_config = nullptr;
    if (!row.is_null(14)) {
        // Unreadable (not JSON, or nested past the limit) is shown as none, as the record says.
        if (auto j = read_ordered_json(row.checked_text(14).text)) r.trigger_config = std::move(*j);
    }
    r.created_at = StoredTime::of(row.checked_text(15).text);
    r.updated_at = StoredTime::of(row.checked_text(16).text);

    auto& connectors = scratch.connectors;
    std::size_t n = 0;
    if (!linked.empty()) put_connector(connectors, n++, "", linked.front().uuid, linked.front().provider);
    parse_string_array_into(array_text(row, c.builtin_tools), scratch.names);
    for (const auto& t : scratch.names) put_connector(connectors, n++, "builtin:", t, t);
    r.allow_computer_control = row.opt_integer(c.allow_cc).value_or(0) != 0;
    r.engine = row.opt_checked_text(c.engine);
    r.mode = row.opt_checked_text(c.mode).value_or(CheckedText{"scheduled", true});
    r.success_criteria = row.opt_checked_text(c.success);
    r.max_iterations = static_cast<std::uint32_t>(row.opt_integer(c.max_iter).value_or(5));
    r.iteration_budget_tokens.reset();
    if (auto b = row.opt_integer(c.budget); b && *b >= 0) r.iteration_budget_tokens = static_cast<std::uint64_t>(*b);
    r.write_mode = row.opt_checked_text(c.write_mode).value_or(CheckedText{"draft", true});
    r.accent_color = row.opt_checked_text(c.accent);
    r.emoji = row.opt_checked_text(c.emoji);
    parse_string_array_into(array_text(row, c.provider_conns), scratch.names);
    for (const auto& p : scratch.names) put_connector(connectors, n++, "", "", p);
    for (std::size_t i = 1; i < linked.size(); ++i) put_connector(connectors, n++, "", linked[i].uuid, linked[i].provider);
    r.connectors = std::span<const RoutineConnector>(connectors.data(), n);
    r.output_format = row.opt_checked_text(c.output_format).value_or(CheckedText{"text", true});
    r.verify_output = row.opt_integer(c.verify).value_or(0) != 0;
    r.lessons = row.opt_checked_text(c.lessons);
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
    // A NULL time and one that cannot be parsed both leave completed_at untouched, and neither is
    // an error.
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
    RoutineView view;
    RowScratch scratch;
    read_routine_row(row, kGetCols, *linked, view, scratch);
    if (row.error()) return std::unexpected(*row.error());
    Routine r;
    assign_routine(r, view);
    return std::optional<Routine>{std::move(r)};
}

DbResult<void> for_each_routine_view(const Db& db, const std::function<void(const RoutineView&)>& visit) {
    // Both statements read one commit.
    auto snapshot = ReadTransaction::begin(db);
    if (!snapshot) return std::unexpected(snapshot.error());
    auto routines = db.prepare(kAllRoutinesSql);
    if (!routines) return std::unexpected(routines.error());
    // Every connector's provider, by its id as stored (the join compares the stored bytes); links
    // whose connector is gone are left out, as the join leaves them out.
    // A row without either is one no link can reach, as the join's own reading passed it over.
    std::vector<RoutineConnector> providers;
    auto connectors = db.prepare(kConnectorProvidersSql);
    if (!connectors) return std::unexpected(connectors.error());
    while (true) {
        auto more = connectors->step();
        if (!more) return std::unexpected(more.error());
        if (!*more) break;
        Row row(*connectors);
        if (row.is_null(0) || row.is_null(1)) continue;
        RoutineConnector c{std::string(row.raw_text(0)), row.text(1)};
        if (row.error()) return std::unexpected(*row.error());
        providers.push_back(std::move(c));
    }
    auto provider_of = [&](std::string_view id) -> const std::string* {
        auto at = std::lower_bound(providers.begin(), providers.end(), id,
                                   [](const RoutineConnector& c, std::string_view key) { return c.uuid < key; });
        return at != providers.end() && at->uuid == id ? &at->provider : nullptr;
    };
    auto links = db.prepare(kAllLinksSql);
    if (!links) return std::unexpected(links.error());
    auto link_ready = links->step();
    if (!link_ready) return std::unexpected(link_ready.error());
    bool have_link = *link_ready;
    // One view and one list of links, read into again for every row.
    RoutineView r;
    std::vector<RoutineConnector> linked;
    RowScratch scratch;
    while (true) {
        auto more = routines->step();
        if (!more) return std::unexpected(more.error());
        if (!*more) break;
        Row row(*routines);
        r.id = row.checked_text(0);
        if (row.error()) return std::unexpected(*row.error());
        // The links of this routine, in connector order; those of routines that are not
        // there are passed over, as the join passes over them.
        std::size_t n = 0;
        while (have_link) {
            Row link(*links);
            if (!link.is_null(0)) {
                const int order = link.raw_text(0).compare(r.id.text);
                if (link.error()) return std::unexpected(*link.error());
                if (order > 0) break;
                if (order == 0 && !link.is_null(1)) {
                    const std::string* provider = provider_of(link.raw_text(1));
                    const CheckedText connector = provider ? link.checked_text(1) : CheckedText{};
                    if (link.error()) return std::unexpected(*link.error());
                    if (provider) {
                        if (n == linked.size()) linked.emplace_back();
                        linked[n].uuid.assign(connector.text);
                        linked[n].provider.assign(*provider);
                        ++n;
                    }
                }
            }
            auto next = links->step();
            if (!next) return std::unexpected(next.error());
            have_link = *next;
        }
        read_routine_row(row, kGetCols, std::span(linked.data(), n), r, scratch);
        if (row.error()) return std::unexpected(*row.error());
        visit(r);
    }
    return {};
}

DbResult<void> for_each_routine(const Db& db, const std::function<void(Routine&)>& visit) {
    Routine r;
    return for_each_routine_view(db, [&](const RoutineView& view) {
        assign_routine(r, view);
        visit(r);
    });
}

DbResult<void> for_each_routine_summary(const Db& db, const std::function<void(const RoutineSummary&)>& visit,
                                        SummaryOrder order) {
    auto st = db.prepare(order == SummaryOrder::ById ? kRoutineSummariesSql : kStoredRoutineSummariesSql);
    if (!st) return std::unexpected(st.error());
    RoutineSummary r;
    while (true) {
        auto more = st->step();
        if (!more) return std::unexpected(more.error());
        if (!*more) return {};
        Row row(*st);
        r.id = row.text(0);
        r.name = row.text(1);
        r.status = row.boolean(2) ? RoutineStatus::Active : RoutineStatus::Paused;
        r.trigger_type = trigger_type_from_db_str(row.text(3));
        r.cron_expr = row.text(4);
        if (row.error()) return std::unexpected(*row.error());
        visit(r);
    }
}

DbResult<std::optional<std::string>> routine_name_of(const Db& db, const std::string& id) {
    auto names = query_rows(db, kNameOfIdSql, [](Row& row) { return row.text(0); }, id);
    if (!names) return std::unexpected(names.error());
    if (names->empty()) return std::optional<std::string>{};
    return std::optional<std::string>{std::move(names->front())};
}

DbResult<std::vector<Routine>> list_routines(const Db& db) {
    std::vector<Routine> out;
    // Moving out of the routine is fine here, because for_each_routine replaces or drops it
    // straight after the visit without reading it.
    auto done = for_each_routine(db, [&](Routine& r) { out.push_back(std::move(r)); });
    if (!done) return std::unexpected(done.error());
    return out;
}

DbResult<std::vector<Routine>> find_routines_by_name(const Db& db, const std::string& name) {
    // All ids are collected before the first routine is loaded, and the result keeps their order.
    // An error on one routine fails the whole call.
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

// An unknown key gives an empty optional, while a stored empty string is a found value. The value
// is read as required text, so a NULL in the table is reported as an error.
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
