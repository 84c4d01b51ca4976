#pragma once
// Routine records as read from the app's database; their JSON forms are what --json prints.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "timestamp.h"

namespace orvane {

using ojson = nlohmann::ordered_json;

enum class Intelligence { Fast, Average, Smart, Genius };
enum class RoutineStatus { Active, Paused, Error };
enum class RoutineSource { Recipe, Prompt };
enum class TriggerType { Cron, Manual, AfterRoutine, AppLaunch, MacWake, Webhook, FileChange, Hotkey };
enum class OutputStatus { Success, Partial, Failed, Deferred };

std::string_view to_string(Intelligence v);
std::string_view to_string(RoutineStatus v);
std::string_view to_string(RoutineSource v);
std::string_view to_string(TriggerType v);
std::string_view to_string(OutputStatus v);

// Database text to enumeration; unknown texts fall back as the app does.
Intelligence intelligence_from_db(std::string_view s);
TriggerType trigger_type_from_db_str(std::string_view s);
OutputStatus output_status_from_db(std::string_view s);

struct RoutineConnector {
    std::string uuid;
    std::string provider;
};

struct Routine {
    std::string id;
    std::string name;
    std::optional<std::string> description;
    Intelligence intelligence = Intelligence::Fast;
    RoutineStatus status = RoutineStatus::Active;
    RoutineSource source = RoutineSource::Prompt;
    std::optional<std::string> recipe_slug;
    std::string system_prompt;
    std::vector<RoutineConnector> connectors;
    std::vector<std::string> shared_memory_ids;
    std::string cron_expr;
    std::string timezone;
    TriggerType trigger_type = TriggerType::Cron;
    std::optional<std::string> trigger_routine_id;
    std::optional<std::string> trigger_app_id;
    ojson trigger_config;  // null when absent or unparsable
    bool allow_computer_control = false;
    std::optional<std::string> engine;
    std::string mode;
    std::optional<std::string> success_criteria;
    std::uint32_t max_iterations = 5;
    std::optional<std::uint64_t> iteration_budget_tokens;
    std::string write_mode;
    std::string output_format;
    bool verify_output = false;
    std::optional<std::string> lessons;
    std::optional<std::string> accent_color;
    std::optional<std::string> emoji;
    Timestamp created_at;
    Timestamp updated_at;
};

// What the routine table shows of a routine, read without the other columns.
struct RoutineSummary {
    std::string id;
    std::string name;
    RoutineStatus status = RoutineStatus::Active;
    TriggerType trigger_type = TriggerType::Cron;
    std::string cron_expr;
};

struct RoutineOutput {
    std::string id;
    std::string routine_id;
    OutputStatus status = OutputStatus::Partial;
    std::optional<std::string> content;
    std::optional<std::string> error_msg;
    Timestamp started_at;
    std::optional<Timestamp> completed_at;
    bool was_delayed = false;
    std::optional<std::string> goal_verdict;
    std::optional<std::int64_t> goal_iterations;
    std::optional<std::string> verify_status;
    std::optional<std::string> verify_note;
    std::optional<std::int64_t> user_rating;
    Timestamp created_at;
};

ojson to_json(const RoutineConnector& c);
ojson to_json(const Routine& r);
ojson to_json(const RoutineOutput& o);

// Whether a member value is an optional (written as null when empty).
template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

// The members of each record's JSON object, in order, handed to `rec.member(key, value)`: one
// list for both the JSON value and the text written straight from the record. Values are
// strings, optionals (null when empty), bools, integers, Timestamps (RFC 3339, UTC), nullptr,
// JSON values and the lists below.
template <class Rec>
void connector_members(Rec& j, const RoutineConnector& c) {
    j.member("uuid", c.uuid);
    j.member("provider", c.provider);
}

// `R` is a Routine, or a RoutineView of one (routine_view.h), whose fields have the same names.
template <class Rec, class R = Routine>
void routine_members(Rec& j, const R& r) {
    j.member("id", r.id);
    j.member("name", r.name);
    j.member("description", r.description);
    j.member("intelligence", to_string(r.intelligence));
    j.member("status", to_string(r.status));
    j.member("source", to_string(r.source));
    j.member("recipe_slug", r.recipe_slug);
    j.member("system_prompt", r.system_prompt);
    j.member("connectors", r.connectors);
    j.member("shared_memory_ids", r.shared_memory_ids);
    j.member("cron_expr", r.cron_expr);
    j.member("timezone", r.timezone);
    j.member("trigger_type", to_string(r.trigger_type));
    j.member("trigger_routine_id", r.trigger_routine_id);
    j.member("trigger_app_id", r.trigger_app_id);
    j.member("trigger_config", r.trigger_config);
    j.member("allow_computer_control", r.allow_computer_control);
    j.member("engine", r.engine);
    j.member("mode", r.mode);
    j.member("success_criteria", r.success_criteria);
    j.member("max_iterations", r.max_iterations);
    j.member("iteration_budget_tokens", r.iteration_budget_tokens);
    j.member("write_mode", r.write_mode);
    j.member("output_format", r.output_format);
    j.member("verify_output", r.verify_output);
    j.member("lessons", r.lessons);
    j.member("accent_color", r.accent_color);
    j.member("emoji", r.emoji);
    j.member("created_at", r.created_at);
    j.member("updated_at", r.updated_at);
}

template <class Rec>
void output_members(Rec& j, const RoutineOutput& o) {
    j.member("id", o.id);
    j.member("routine_id", o.routine_id);
    j.member("status", to_string(o.status));
    j.member("content", o.content);
    j.member("error_msg", o.error_msg);
    j.member("started_at", o.started_at);
    j.member("completed_at", o.completed_at);
    j.member("was_delayed", o.was_delayed);
    j.member("goal_verdict", o.goal_verdict);
    j.member("goal_iterations", o.goal_iterations);
    j.member("verify_status", o.verify_status);
    j.member("verify_note", o.verify_note);
    j.member("user_rating", o.user_rating);
    j.member("created_at", o.created_at);
    j.member("widget_summary", nullptr);
    j.member("needs_attention", nullptr);
}

// Builds a record's JSON object member by member in declaration order, without the key
// look-up that ordered_json's operator[] does on every insertion.
class JsonRecord {
public:
    explicit JsonRecord(std::size_t members) : j_(ojson::object()) {
        j_.get_ref<ojson::object_t&>().reserve(members);
    }
    template <class V>
    JsonRecord& add(const char* key, V&& value) {
        j_.get_ref<ojson::object_t&>().emplace_back(key, ojson(std::forward<V>(value)));
        return *this;
    }
    // One member of a record's member list (see routine_members).
    template <class V>
    JsonRecord& member(const char* key, const V& value) {
        j_.get_ref<ojson::object_t&>().emplace_back(key, member_json(value));
        return *this;
    }
    ojson take() { return std::move(j_); }

private:
    template <class V>
    static ojson member_json(const V& v) {
        if constexpr (is_optional_v<V>) return v ? member_json(*v) : ojson(nullptr);
        else if constexpr (std::is_same_v<V, Timestamp>) return ojson(to_rfc3339_utc(v));
        else if constexpr (std::is_same_v<V, std::vector<RoutineConnector>>) {
            ojson list = ojson::array();
            for (const auto& c : v) {
                JsonRecord one(2);
                connector_members(one, c);
                list.push_back(one.take());
            }
            return list;
        } else return ojson(v);
    }

    ojson j_;
};

// JSON helpers shared by every record's to_json.
template <class T>
ojson opt_json(const std::optional<T>& v) {
    return v ? ojson(*v) : ojson(nullptr);
}
ojson opt_time_json(const std::optional<Timestamp>& t);

// A JSON array of strings in a text column; anything else counts as empty.
std::vector<std::string> parse_string_array(std::string_view text);
// The same into `out`, reusing its strings' storage: for loops over many rows.
void parse_string_array_into(std::string_view text, std::vector<std::string>& out);

}  // namespace orvane
