/*
 * Carries out routine actions for a caller that supplies the app connection: changes and runs go
 * to the app as requests, while listings and outputs are read from the database. Typed values are
 * checked and the routine is resolved to its id before anything is sent, so a refusal leaves the
 * app untouched. Create, update and run return a broken rule as data for the caller to word, and
 * other failures as an ActionError. Where a change hands back a Routine, it is the record as read
 * before the request.
 */
#include "routines/routine_operations.h"

#include <map>

#include "lookups.h"
#include "routine_queries.h"
#include "routines/routine_rules.h"
#include "routines/routine_values.h"
#include "schedule.h"
#include "services/invoke_tool.h"
#include "timezone.h"

namespace orvane {

namespace {

// The value is the typed text the caller quotes in its message; rules that concern no single value
// leave it empty.
std::unexpected<RoutineError> refused(RoutineRefusal::Rule rule, std::string value = {}) {
    return std::unexpected<RoutineError>(RoutineRefusal{rule, std::move(value)});
}

std::unexpected<RoutineError> routine_failure(ActionError error) { return std::unexpected<RoutineError>(std::move(error)); }

// The checked values of the settings create and update share; each stays empty when not given.
struct Settings {
    std::optional<std::string> timezone;
    std::optional<Intelligence> intelligence;
    std::optional<std::string> engine;  // as the app names it
    std::optional<std::uint32_t> max_iterations;
    std::optional<std::string> write_mode;
};

// The sense is inverted: a returned value is the objection, and an empty result means the zone is
// known or was not given.
std::optional<RoutineRefusal> check_timezone(const std::optional<std::string>& zone) {
    if (zone && !is_known_timezone(*zone)) return RoutineRefusal{RoutineRefusal::Rule::UnknownTimezone, *zone};
    return std::nullopt;
}

// There are three outcomes: nothing typed gives a successful empty value, a known word gives the
// app's name for it, and an unknown word gives a refusal holding that word.
std::expected<std::optional<std::string>, RoutineRefusal> engine_value(const std::optional<std::string>& typed) {
    if (!typed) return std::nullopt;
    if (auto sent = engine_sent_as(*typed)) return sent;
    return std::unexpected(RoutineRefusal{RoutineRefusal::Rule::UnknownEngine, *typed});
}

// Checked in the order the agents have always seen the refusals: zone, intelligence, engine,
// retry cap, write mode.
std::expected<Settings, RoutineRefusal> checked_settings(const std::optional<std::string>& timezone,
                                                         const std::optional<std::string>& intelligence,
                                                         const std::optional<std::string>& engine,
                                                         const std::optional<TypedCount>& max_iterations,
                                                         const std::optional<std::string>& write_mode) {
    Settings s;
    if (auto refusal = check_timezone(timezone)) return std::unexpected(*refusal);
    s.timezone = timezone;
    if (intelligence) {
        // The comparison is exact, so "Fast" is refused although "fast" is accepted.
        if (*intelligence == "fast") s.intelligence = Intelligence::Fast;
        else if (*intelligence == "smart") s.intelligence = Intelligence::Smart;
        else return std::unexpected(RoutineRefusal{RoutineRefusal::Rule::UnknownIntelligence, *intelligence});
    }
    auto sent_engine = engine_value(engine);
    if (!sent_engine) return std::unexpected(sent_engine.error());
    s.engine = std::move(*sent_engine);
    if (max_iterations) {
        // Only the presence of a refusal matters here. Its sentence is dropped, and the shown text
        // travels with the rule so each caller can word it its own way.
        if (max_iterations_refusal(max_iterations->value, max_iterations->shown))
            return std::unexpected(RoutineRefusal{RoutineRefusal::Rule::MaxIterations, max_iterations->shown});
        // The dereference and the narrowing both rely on max_iterations_refusal having turned away
        // a missing number and one too large for 32 bits.
        s.max_iterations = static_cast<std::uint32_t>(*max_iterations->value);
    }
    if (write_mode) {
        // These words must agree with write_mode_names, which supplies the list shown in the
        // refusal.
        if (*write_mode != "draft" && *write_mode != "autonomous")
            return std::unexpected(RoutineRefusal{RoutineRefusal::Rule::UnknownWriteMode, *write_mode});
        s.write_mode = write_mode;
    }
    return s;
}

// prompt_refusal owns the rule for a blank prompt; having something to say means the prompt is
// blank.
bool is_blank(const std::string& text) { return static_cast<bool>(prompt_refusal(text)); }

}  // namespace

RoutineResult<CreatedRoutine> create_routine(AppPort& app, const CreateRoutineRequest& request) {
    using Rule = RoutineRefusal::Rule;
    if (is_blank(request.prompt)) return refused(Rule::BlankPrompt);
    if (request.schedule && request.cron) return refused(Rule::BothSchedules);
    // The result has two layers: an error means the schedule could not be resolved, and an empty
    // value means there was none, which is refused as NoSchedule.
    auto cron = resolve_schedule(request.schedule, request.cron);
    if (!cron) return routine_failure(cron.error());
    if (!*cron) return refused(Rule::NoSchedule);
    auto settings = checked_settings(request.timezone, request.intelligence, request.engine, request.max_iterations,
                                     request.write_mode);
    if (!settings) return std::unexpected<RoutineError>(settings.error());

    CreateRoutineParams p;
    p.name = request.name;
    p.description = request.description;
    p.system_prompt = request.prompt;
    // Copied and not moved, because the same cron is returned to the caller after the request has
    // gone.
    p.cron_expr = **cron;
    // No zone given means the system's own, and the app is told which.
    p.timezone = settings->timezone ? settings->timezone : system_timezone();
    // The default level is filled in here, whereas engine, retry cap and write mode are passed on
    // empty when not given.
    p.intelligence = settings->intelligence.value_or(Intelligence::Fast);
    p.engine = settings->engine;
    p.max_iterations = settings->max_iterations;
    p.write_mode = settings->write_mode;
    // Taken before p is moved into the request; reading p.timezone afterwards would read a
    // moved-from value.
    auto timezone = p.timezone;
    auto data = send_to_app(RequestCommand::create_routine(std::move(p)), app);
    if (!data) return routine_failure(data.error());
    return CreatedRoutine{std::move(*data), std::move(**cron), std::move(timezone)};
}

RoutineResult<UpdatedRoutine> update_routine(AppPort& app, const UpdateRoutineRequest& request) {
    using Rule = RoutineRefusal::Rule;
    if (request.schedule && request.cron) return refused(Rule::BothSchedules);
    if (request.prompt && is_blank(*request.prompt)) return refused(Rule::BlankPrompt);
    auto settings = checked_settings(request.timezone, request.intelligence, request.engine, request.max_iterations,
                                     request.write_mode);
    if (!settings) return std::unexpected<RoutineError>(settings.error());
    const auto& r = request;
    // Tests whether a field was given, not what it holds, so an empty description still counts as
    // a change. The routine's own name or id does not count.
    if (!r.name && !r.prompt && !r.description && !r.schedule && !r.cron && !r.timezone && !r.intelligence &&
        !r.engine && !r.max_iterations && !r.write_mode)
        return refused(Rule::NothingToChange);
    auto routine = resolve_routine_id(request.routine);
    if (!routine) return routine_failure(routine.error());
    auto cron = resolve_schedule(request.schedule, request.cron);
    if (!cron) return routine_failure(cron.error());

    UpdateRoutineParams p;
    p.id = routine->id;
    p.name = request.name;
    p.description = request.description;
    p.system_prompt = request.prompt;
    // Stays empty when no schedule was given, unlike in create_routine, where that is refused.
    p.cron_expr = *cron;
    // No system zone is filled in here: an edit of the name alone would otherwise also send a zone
    // nobody typed.
    p.timezone = settings->timezone;
    p.intelligence = settings->intelligence;
    p.engine = settings->engine;
    p.max_iterations = settings->max_iterations;
    p.write_mode = settings->write_mode;
    auto data = send_to_app(RequestCommand::update_routine(std::move(p)), app);
    if (!data) return routine_failure(data.error());
    return UpdatedRoutine{std::move(*data), std::move(*routine), std::move(*cron)};
}

// Has three outcomes: an error, an empty optional when the caller's confirmation says no, and the
// deleted routine's record.
ActionResult<std::optional<Routine>> delete_routine(AppPort& app, const std::string& typed,
                                                    const ConfirmDelete& confirm) {
    auto routine = resolve_routine_id(typed);
    if (!routine) return std::unexpected(routine.error());
    // An empty callback skips the question. Otherwise it runs after the lookup, so it can name the
    // routine, and before the request, so a no sends nothing.
    if (confirm) {
        auto go_on = confirm(*routine);
        if (!go_on) return std::unexpected(go_on.error());
        if (!*go_on) return std::optional<Routine>();
    }
    auto data = send_to_app(RequestCommand::delete_routine({routine->id}), app);
    if (!data) return std::unexpected(data.error());
    return std::optional<Routine>(std::move(*routine));
}

// The returned record predates the switch, so any enabled state in it is the old one; use it for
// the name and schedule.
ActionResult<Routine> set_routine_enabled(AppPort& app, const std::string& typed, bool enabled) {
    auto routine = resolve_routine_id(typed);
    if (!routine) return std::unexpected(routine.error());
    auto data = send_to_app(RequestCommand::set_enabled({routine->id, enabled}), app);
    if (!data) return std::unexpected(data.error());
    return std::move(*routine);
}

RoutineResult<RunRoutine> run_routine(AppPort& app, const std::string& typed, const std::optional<std::string>& engine,
                                      const std::function<void(const Routine&)>& on_started) {
    // Checked before the lookup, so an unknown engine is refused even when the routine does not
    // exist either.
    auto sent_engine = engine_value(engine);
    if (!sent_engine) return std::unexpected<RoutineError>(sent_engine.error());
    auto routine = resolve_routine_id(typed);
    if (!routine) return routine_failure(routine.error());
    auto command = RequestCommand::run_routine({routine->id, std::move(*sent_engine)});
    // The app answers only when the run is over: up to the run deadline.
    auto data = app.send_once_connected(command, command.deadline_secs(), [&] {
        // The callback is optional. It borrows `routine`, which is why the record is moved out
        // only after the send has returned.
        if (on_started) on_started(*routine);
    });
    if (!data) return routine_failure(data.error());
    return RunRoutine{std::move(*data), std::move(*routine)};
}

LookupResult<std::vector<Routine>> read_routines() {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    auto routines = list_routines(*db);
    if (!routines) return std::unexpected(LookupError::database(routines.error()));
    return std::move(*routines);
}

LookupResult<Routine> read_routine(const std::string& typed) { return resolve_routine_id(typed); }

LookupResult<RoutineOutputs> read_routine_outputs(const std::string& typed, std::int64_t limit) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    // An exact id, the usual case, needs only the routine's name, not the whole routine.
    RoutineOutputs read;
    // An error is a database failure, while an empty name means the text is no exact id, and
    // resolve_routine then tries to match it.
    auto name = routine_name_of(*db, typed);
    if (!name) return std::unexpected(LookupError::database(name.error()));
    if (*name) {
        read.routine_id = typed;
        read.routine_name = std::move(**name);
    } else {
        auto routine = resolve_routine(*db, typed);
        if (!routine) return std::unexpected(routine.error());
        read.routine_id = std::move(routine->id);
        read.routine_name = std::move(routine->name);
    }
    // Uses the resolved id and not the typed text, which may have been a name or an id prefix.
    auto outputs = list_outputs(*db, read.routine_id, limit);
    if (!outputs) return std::unexpected(LookupError::database(outputs.error()));
    read.outputs = std::move(*outputs);
    return read;
}

const std::vector<std::string>& engine_names() {
    // Built once, on the first call, from the words users type and not the names sent to the app.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& [typed, sent] : kEngineValues) list.push_back(typed);
        return list;
    }();
    return names;
}

const std::vector<std::string>& intelligence_names() {
    static const std::vector<std::string> names{"fast", "smart"};
    return names;
}

const std::vector<std::string>& write_mode_names() {
    static const std::vector<std::string> names{"autonomous", "draft"};
    return names;
}

}  // namespace orvane
