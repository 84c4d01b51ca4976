/*
 * Turns timestamp columns and whole routine views into values that can outlive the database row. A
 * StoredTime keeps either the column's text or an instant, and kept text is parsed only when the
 * instant is asked for. assign_routine copies a view field by field through the put overloads, so
 * it has to run while the row's texts are still there.
 */
#include "routine_view.h"

namespace orvane {

StoredTime StoredTime::of(std::string_view column) {
    if (is_rfc3339_utc_form(column)) return StoredTime{column, {}};
    return StoredTime{{}, timestamp_or_now(column)};
}

// Empty `text` is the marker that `at` holds the instant, so a StoredTime must have just one of
// them set.
Timestamp StoredTime::instant() const { return text.empty() ? at : timestamp_or_now(text); }

namespace {

void put(std::string& to, const CheckedText& from) { to.assign(from.text); }

void put(std::optional<std::string>& to, const std::optional<CheckedText>& from) {
    if (!from) {
        to.reset();
        return;
    }
    // Assigning into an existing string can keep its buffer; a null column resets the optional, so
    // the next text starts from a fresh string.
    if (!to) to.emplace();
    to->assign(from->text);
}

}  // namespace

void assign_routine(Routine& r, const RoutineView& v) {
    put(r.id, v.id);
    put(r.name, v.name);
    put(r.description, v.description);
    r.intelligence = v.intelligence;
    r.status = v.status;
    r.source = v.source;
    put(r.recipe_slug, v.recipe_slug);
    put(r.system_prompt, v.system_prompt);
    r.connectors.resize(v.connectors.size());
    for (std::size_t i = 0; i < v.connectors.size(); ++i) {
        r.connectors[i].uuid.assign(v.connectors[i].uuid);
        r.connectors[i].provider.assign(v.connectors[i].provider);
    }
    r.shared_memory_ids.resize(v.shared_memory_ids.size());
    for (std::size_t i = 0; i < v.shared_memory_ids.size(); ++i) r.shared_memory_ids[i].assign(v.shared_memory_ids[i]);
    put(r.cron_expr, v.cron_expr);
    put(r.timezone, v.timezone);
    r.trigger_type = v.trigger_type;
    put(r.trigger_routine_id, v.trigger_routine_id);
    put(r.trigger_app_id, v.trigger_app_id);
    r.trigger_config = v.trigger_config;
    r.allow_computer_control = v.allow_computer_control;
    put(r.engine, v.engine);
    put(r.mode, v.mode);
    put(r.success_criteria, v.success_criteria);
    r.max_iterations = v.max_iterations;
    r.iteration_budget_tokens = v.iteration_budget_tokens;
    put(r.write_mode, v.write_mode);
    put(r.output_format, v.output_format);
    r.verify_output = v.verify_output;
    put(r.lessons, v.lessons);
    put(r.accent_color, v.accent_color);
    put(r.emoji, v.emoji);
    r.created_at = v.created_at.instant();
    r.updated_at = v.updated_at.instant();
}

}  // namespace orvane
