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
    ojson take() { return std::move(j_); }

private:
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

}  // namespace orvane
