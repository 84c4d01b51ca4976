#pragma once
// What can be done to routines, whichever face asks: the command line maps its options into a
// request, an MCP tool its JSON arguments, and both hand it to the same operation. Every rule a
// routine's settings follow is checked here, once; each face words the refusals its own way.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_port.h"
#include "errors.h"
#include "models.h"

namespace orvane {

// A count as the caller typed it: its value when it is a whole number, and how a refusal shows it.
struct TypedCount {
    std::optional<std::uint64_t> value;
    std::string shown;
};

struct CreateRoutineRequest {
    std::string name, prompt;
    std::optional<std::string> description, schedule, cron, timezone, intelligence, engine, write_mode;
    std::optional<TypedCount> max_iterations;
};

// A value left out is left unchanged.
struct UpdateRoutineRequest {
    std::string routine;  // the routine's name or id as typed
    std::optional<std::string> name, prompt, description, schedule, cron, timezone, intelligence, engine, write_mode;
    std::optional<TypedCount> max_iterations;
};

// A rule the request broke; the face turns it into its own sentence.
struct RoutineRefusal {
    enum class Rule {
        BlankPrompt,
        BothSchedules,
        NoSchedule,
        NothingToChange,
        MaxIterations,    // `value` is how the count was shown
        UnknownTimezone,  // `value` is the zone as typed, and so for the three below
        UnknownIntelligence,
        UnknownEngine,
        UnknownWriteMode,
    };
    Rule rule;
    std::string value;

    bool operator==(const RoutineRefusal&) const = default;
};

// A broken rule, or a failure both faces report in the same words (lookup, schedule, app).
using RoutineError = std::variant<RoutineRefusal, ActionError>;
template <class T>
using RoutineResult = std::expected<T, RoutineError>;

struct CreatedRoutine {
    nlohmann::json data;  // the app's answer
    std::string cron;     // the schedule sent
    std::optional<std::string> timezone;
};

struct UpdatedRoutine {
    nlohmann::json data;
    Routine routine;                  // the routine as it was before the change
    std::optional<std::string> cron;  // the new schedule, when one was given
};

struct RunRoutine {
    nlohmann::json data;
    Routine routine;
};

RoutineResult<CreatedRoutine> create_routine(AppPort& app, const CreateRoutineRequest& request);
RoutineResult<UpdatedRoutine> update_routine(AppPort& app, const UpdateRoutineRequest& request);

// Asked once the routine is found and before anything is sent: true to go on.
using ConfirmDelete = std::function<ActionResult<bool>(const Routine&)>;
// The routine deleted, or nothing when `confirm` said no.
ActionResult<std::optional<Routine>> delete_routine(AppPort& app, const std::string& typed,
                                                    const ConfirmDelete& confirm = {});

// The routine enabled or disabled.
ActionResult<Routine> set_routine_enabled(AppPort& app, const std::string& typed, bool enabled);

// Runs the routine now and waits for the run to end. `on_started` is called once the app has been
// reached, before the long wait, so a missing app is reported before any notice of a run.
RoutineResult<RunRoutine> run_routine(AppPort& app, const std::string& typed, const std::optional<std::string>& engine,
                                      const std::function<void(const Routine&)>& on_started = {});

// The reads both faces share.
LookupResult<std::vector<Routine>> read_routines();
LookupResult<Routine> read_routine(const std::string& typed);
struct RoutineOutputs {
    std::string routine_id;
    std::string routine_name;
    std::vector<RoutineOutput> outputs;  // newest first
};
LookupResult<RoutineOutputs> read_routine_outputs(const std::string& typed, std::int64_t limit);

// The value names an engine, intelligence or write mode may take, as typed.
const std::vector<std::string>& engine_names();
const std::vector<std::string>& intelligence_names();
const std::vector<std::string>& write_mode_names();

}  // namespace orvane
