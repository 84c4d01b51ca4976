#pragma once
// A routine as its row holds it, for a reader that writes each row out before it reads the next
// (the whole list): its texts are views into the row, checked once, not copies. The fields and
// their meaning are Routine's, so routine_members lists both.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "models.h"
#include "utf8.h"

namespace orvane {

// A timestamp column: its text, when that is already the form the instant is written in (then
// copied as it stands), else the instant read from it.
struct StoredTime {
    std::string_view text;  // the written form, or empty
    Timestamp at{};         // the instant, when `text` is empty

    static StoredTime of(std::string_view column);
    Timestamp instant() const;
};

// The views last until the row's statement steps on; the lists are the reader's own, reused.
struct RoutineView {
    CheckedText id;
    CheckedText name;
    std::optional<CheckedText> description;
    Intelligence intelligence = Intelligence::Fast;
    RoutineStatus status = RoutineStatus::Active;
    RoutineSource source = RoutineSource::Prompt;
    std::optional<CheckedText> recipe_slug;
    CheckedText system_prompt;
    std::span<const RoutineConnector> connectors;
    std::span<const std::string> shared_memory_ids;
    CheckedText cron_expr;
    CheckedText timezone;
    TriggerType trigger_type = TriggerType::Cron;
    std::optional<CheckedText> trigger_routine_id;
    std::optional<CheckedText> trigger_app_id;
    ojson trigger_config;
    bool allow_computer_control = false;
    std::optional<CheckedText> engine;
    CheckedText mode;
    std::optional<CheckedText> success_criteria;
    std::uint32_t max_iterations = 5;
    std::optional<std::uint64_t> iteration_budget_tokens;
    CheckedText write_mode;
    CheckedText output_format;
    bool verify_output = false;
    std::optional<CheckedText> lessons;
    std::optional<CheckedText> accent_color;
    std::optional<CheckedText> emoji;
    StoredTime created_at;
    StoredTime updated_at;
};

// Copies the view into `r`, every field, reusing its strings' storage.
void assign_routine(Routine& r, const RoutineView& v);

}  // namespace orvane
