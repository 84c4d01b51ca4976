#include "models.h"

#include <array>

#include "bounded_json.h"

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
    JsonRecord j(2);
    connector_members(j, c);
    return j.take();
}

ojson to_json(const Routine& r) {
    JsonRecord j(30);
    routine_members(j, r);
    return j.take();
}

ojson to_json(const RoutineOutput& o) {
    JsonRecord j(16);
    output_members(j, o);
    return j.take();
}

std::vector<std::string> parse_string_array(std::string_view text) {
    std::vector<std::string> out;
    if (text == "[]") return out;  // the common case, without a parser
    auto j = read_json_quietly(text);  // too deep or not JSON: not a list
    if (!j || !j->is_array()) return out;
    for (const auto& v : *j) {
        if (!v.is_string()) return {};  // not an array of strings: counts as empty
        out.push_back(v.get<std::string>());
    }
    return out;
}

}  // namespace orvane
