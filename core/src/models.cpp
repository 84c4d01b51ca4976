/*
 * Turns the enumerations and records of models.h into their JSON forms, and database text back
 * into enumerations and string lists. One table of names per enumeration supplies the printed
 * text, and the trigger table also serves for reading. The record converters look up those names,
 * write absent optionals as null rather than dropping the key, and append members in the order
 * they are printed. The readers never report bad text: each falls back to a fixed value or an
 * empty list.
 */
#include "models.h"

#include <array>

namespace orvane {

namespace {
// In this and the tables below, a name's position must equal its enumerator's value, so "smart" at
// index 2 is Intelligence::Smart. Reordering either side alone changes the printed text without a
// compile error.
constexpr std::array<std::string_view, 4> kIntelligence{"fast", "average", "smart", "genius"};
constexpr std::array<std::string_view, 3> kStatus{"active", "paused", "error"};
constexpr std::array<std::string_view, 2> kSource{"recipe", "prompt"};
constexpr std::array<std::string_view, 8> kTrigger{"cron",    "manual",      "after_routine", "app_launch",
                                                   "mac_wake", "webhook",    "file_change",   "hotkey"};
constexpr std::array<std::string_view, 4> kOutputStatus{"success", "partial", "failed", "deferred"};
}  // namespace

// The index is unchecked, so the value must be a declared enumerator. The view points at a string
// literal and stays valid for the whole run.
std::string_view to_string(Intelligence v) { return kIntelligence[static_cast<int>(v)]; }
std::string_view to_string(RoutineStatus v) { return kStatus[static_cast<int>(v)]; }
std::string_view to_string(RoutineSource v) { return kSource[static_cast<int>(v)]; }
std::string_view to_string(TriggerType v) { return kTrigger[static_cast<int>(v)]; }
std::string_view to_string(OutputStatus v) { return kOutputStatus[static_cast<int>(v)]; }

Intelligence intelligence_from_db(std::string_view s) {
    if (s == "average") return Intelligence::Average;
    if (s == "smart") return Intelligence::Smart;
    if (s == "genius") return Intelligence::Genius;
    return Intelligence::Fast;
}

TriggerType trigger_type_from_db_str(std::string_view s) {
    // Starts at 1 because index 0, "cron", is also the fallback: "webhook" matches at 5 and
    // becomes TriggerType::Webhook, while "cron" and unknown text both reach the final return.
    for (std::size_t i = 1; i < kTrigger.size(); ++i)
        if (s == kTrigger[i]) return static_cast<TriggerType>(i);
    return TriggerType::Cron;
}

OutputStatus output_status_from_db(std::string_view s) {
    // The stored word differs from the printed one: "completed" is read as Success, which
    // to_string prints as "success". The text "success" itself would be read as Partial.
    if (s == "completed") return OutputStatus::Success;
    if (s == "failed") return OutputStatus::Failed;
    if (s == "deferred") return OutputStatus::Deferred;
    return OutputStatus::Partial;
}

ojson opt_time_json(const std::optional<Timestamp>& t) { return t ? ojson(to_rfc3339_utc(*t)) : ojson(nullptr); }

ojson to_json(const RoutineConnector& c) { return JsonRecord(2).add("uuid", c.uuid).add("provider", c.provider).take(); }

ojson to_json(const Routine& r) {
    // Sizes the storage for the 30 members added below. Since add appends without looking for an
    // existing key, each key must be added only once.
    JsonRecord j(30);
    j.add("id", r.id);
    j.add("name", r.name);
    j.add("description", opt_json(r.description));
    j.add("intelligence", to_string(r.intelligence));
    j.add("status", to_string(r.status));
    j.add("source", to_string(r.source));
    j.add("recipe_slug", opt_json(r.recipe_slug));
    j.add("system_prompt", r.system_prompt);
    // Starting from an explicit array makes a routine without connectors print [] instead of null.
    ojson conns = ojson::array();
    for (const auto& c : r.connectors) conns.push_back(to_json(c));
    j.add("connectors", std::move(conns));
    j.add("shared_memory_ids", r.shared_memory_ids);
    j.add("cron_expr", r.cron_expr);
    j.add("timezone", r.timezone);
    j.add("trigger_type", to_string(r.trigger_type));
    j.add("trigger_routine_id", opt_json(r.trigger_routine_id));
    j.add("trigger_app_id", opt_json(r.trigger_app_id));
    // Nested as a JSON value, not as quoted text.
    j.add("trigger_config", r.trigger_config);
    j.add("allow_computer_control", r.allow_computer_control);
    j.add("engine", opt_json(r.engine));
    j.add("mode", r.mode);
    j.add("success_criteria", opt_json(r.success_criteria));
    j.add("max_iterations", r.max_iterations);
    j.add("iteration_budget_tokens", opt_json(r.iteration_budget_tokens));
    j.add("write_mode", r.write_mode);
    j.add("output_format", r.output_format);
    j.add("verify_output", r.verify_output);
    j.add("lessons", opt_json(r.lessons));
    j.add("accent_color", opt_json(r.accent_color));
    j.add("emoji", opt_json(r.emoji));
    j.add("created_at", to_rfc3339_utc(r.created_at));
    j.add("updated_at", to_rfc3339_utc(r.updated_at));
    return j.take();
}

ojson to_json(const RoutineOutput& o) {
    JsonRecord j(16);
    j.add("id", o.id);
    j.add("routine_id", o.routine_id);
    j.add("status", to_string(o.status));
    j.add("content", opt_json(o.content));
    j.add("error_msg", opt_json(o.error_msg));
    j.add("started_at", to_rfc3339_utc(o.started_at));
    j.add("completed_at", opt_time_json(o.completed_at));
    j.add("was_delayed", o.was_delayed);
    j.add("goal_verdict", opt_json(o.goal_verdict));
    j.add("goal_iterations", opt_json(o.goal_iterations));
    j.add("verify_status", opt_json(o.verify_status));
    j.add("verify_note", opt_json(o.verify_note));
    j.add("user_rating", opt_json(o.user_rating));
    j.add("created_at", to_rfc3339_utc(o.created_at));
    // These two keys are present in every output, with null as their value.
    j.add("widget_summary", nullptr);
    j.add("needs_attention", nullptr);
    return j.take();
}

std::vector<std::string> parse_string_array(std::string_view text) {
    std::vector<std::string> out;
    if (text == "[]") return out;  // the common case, without a parser
    // With exceptions off, malformed text gives a discarded value, which fails the array test
    // below and so returns an empty list.
    auto j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!j.is_array()) return out;
    for (const auto& v : j) {
        // Strings already collected are dropped too: ["a", 1] gives an empty list, not "a".
        if (!v.is_string()) return {};  // not an array of strings: counts as empty
        out.push_back(v.get<std::string>());
    }
    return out;
}

}  // namespace orvane
