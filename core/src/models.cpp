#include "models.h"

#include <array>

namespace orvane {

namespace {
constexpr std::array<std::string_view, 4> kIntelligence{"fast", "average", "smart", "genius"};
constexpr std::array<std::string_view, 3> kStatus{"active", "paused", "error"};
constexpr std::array<std::string_view, 2> kSource{"recipe", "prompt"};
constexpr std::array<std::string_view, 8> kTrigger{"cron",    "manual",      "after_routine", "app_launch",
                                                   "mac_wake", "webhook",    "file_change",   "hotkey"};
constexpr std::array<std::string_view, 4> kOutputStatus{"success", "partial", "failed", "deferred"};
}  // namespace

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
    for (std::size_t i = 1; i < kTrigger.size(); ++i)
        if (s == kTrigger[i]) return static_cast<TriggerType>(i);
    return TriggerType::Cron;
}

OutputStatus output_status_from_db(std::string_view s) {
    if (s == "completed") return OutputStatus::Success;
    if (s == "failed") return OutputStatus::Failed;
    if (s == "deferred") return OutputStatus::Deferred;
    return OutputStatus::Partial;
}

ojson opt_time_json(const std::optional<Timestamp>& t) { return t ? ojson(to_rfc3339_utc(*t)) : ojson(nullptr); }

ojson to_json(const RoutineConnector& c) {
    ojson j = ojson::object();
    j["uuid"] = c.uuid;
    j["provider"] = c.provider;
    return j;
}

ojson to_json(const Routine& r) {
    ojson j = ojson::object();
    j["id"] = r.id;
    j["name"] = r.name;
    j["description"] = opt_json(r.description);
    j["intelligence"] = to_string(r.intelligence);
    j["status"] = to_string(r.status);
    j["source"] = to_string(r.source);
    j["recipe_slug"] = opt_json(r.recipe_slug);
    j["system_prompt"] = r.system_prompt;
    ojson conns = ojson::array();
    for (const auto& c : r.connectors) conns.push_back(to_json(c));
    j["connectors"] = std::move(conns);
    j["shared_memory_ids"] = r.shared_memory_ids;
    j["cron_expr"] = r.cron_expr;
    j["timezone"] = r.timezone;
    j["trigger_type"] = to_string(r.trigger_type);
    j["trigger_routine_id"] = opt_json(r.trigger_routine_id);
    j["trigger_app_id"] = opt_json(r.trigger_app_id);
    j["trigger_config"] = r.trigger_config;
    j["allow_computer_control"] = r.allow_computer_control;
    j["engine"] = opt_json(r.engine);
    j["mode"] = r.mode;
    j["success_criteria"] = opt_json(r.success_criteria);
    j["max_iterations"] = r.max_iterations;
    j["iteration_budget_tokens"] = opt_json(r.iteration_budget_tokens);
    j["write_mode"] = r.write_mode;
    j["output_format"] = r.output_format;
    j["verify_output"] = r.verify_output;
    j["lessons"] = opt_json(r.lessons);
    j["accent_color"] = opt_json(r.accent_color);
    j["emoji"] = opt_json(r.emoji);
    j["created_at"] = to_rfc3339_utc(r.created_at);
    j["updated_at"] = to_rfc3339_utc(r.updated_at);
    return j;
}

ojson to_json(const RoutineOutput& o) {
    ojson j = ojson::object();
    j["id"] = o.id;
    j["routine_id"] = o.routine_id;
    j["status"] = to_string(o.status);
    j["content"] = opt_json(o.content);
    j["error_msg"] = opt_json(o.error_msg);
    j["started_at"] = to_rfc3339_utc(o.started_at);
    j["completed_at"] = opt_time_json(o.completed_at);
    j["was_delayed"] = o.was_delayed;
    j["goal_verdict"] = opt_json(o.goal_verdict);
    j["goal_iterations"] = opt_json(o.goal_iterations);
    j["verify_status"] = opt_json(o.verify_status);
    j["verify_note"] = opt_json(o.verify_note);
    j["user_rating"] = opt_json(o.user_rating);
    j["created_at"] = to_rfc3339_utc(o.created_at);
    j["widget_summary"] = nullptr;
    j["needs_attention"] = nullptr;
    return j;
}

std::vector<std::string> parse_string_array(std::string_view text) {
    std::vector<std::string> out;
    if (text == "[]") return out;  // the common case, without a parser
    auto j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!j.is_array()) return out;
    for (const auto& v : j) {
        if (!v.is_string()) return {};  // not an array of strings: counts as empty
        out.push_back(v.get<std::string>());
    }
    return out;
}

}  // namespace orvane
