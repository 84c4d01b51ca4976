#include "mcp/routine_tools.h"

#include <fmt/format.h>

#include "ops.h"
#include "output.h"
#include "mcp/tools.h"
#include "routine_queries.h"
#include "routines/routine_rules.h"
#include "routines/routine_values.h"
#include "timezone.h"
#include "schedule.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

template <class T>
using ArgResult = std::expected<T, std::string>;

struct ScheduleArgs {
    std::optional<std::string> schedule;
    std::optional<std::string> cron;
    bool given() const { return schedule || cron; }
};

ArgResult<ScheduleArgs> schedule_args(const json& args) {
    ScheduleArgs s{optional_text(args, "schedule"), optional_text(args, "cron")};
    if (s.schedule && s.cron) return std::unexpected("pass either \"schedule\" or \"cron\", not both");
    return s;
}

// The phrase as a cron expression, or the given expression checked; nothing when neither.
ArgResult<std::optional<std::string>> schedule_cron(const ScheduleArgs& s) {
    auto cron = resolve_schedule(s.schedule, s.cron);
    if (!cron) return std::unexpected(friendly(ActionError(cron.error())));
    return *cron;
}

ArgResult<std::optional<std::string>> parse_engine(const json& args) {
    auto engine = optional_text(args, "engine");
    if (!engine) return std::nullopt;
    if (auto sent = engine_sent_as(*engine)) return sent;
    return std::unexpected(fmt::format("engine must be \"claude\" or \"api\", got \"{}\"", *engine));
}

ArgResult<std::optional<Intelligence>> parse_intelligence(const json& args) {
    auto level = optional_text(args, "intelligence");
    if (!level) return std::nullopt;
    if (*level == "fast") return std::optional<Intelligence>(Intelligence::Fast);
    if (*level == "smart") return std::optional<Intelligence>(Intelligence::Smart);
    return std::unexpected(fmt::format("intelligence must be \"fast\" or \"smart\", got \"{}\"", *level));
}

ArgResult<std::optional<std::uint32_t>> parse_max_iterations(const json& args) {
    const json* v = member(args, "max_iterations");
    if (!v || v->is_null()) return std::nullopt;
    // Non-negative integers read as unsigned; negative ones are out of range anyway.
    std::optional<std::uint64_t> n;
    if (v->is_number_unsigned()) n = v->get<std::uint64_t>();
    if (auto refusal = max_iterations_refusal(n, dump_compact(*v))) return std::unexpected("max_iterations " + *refusal);
    return std::optional<std::uint32_t>(static_cast<std::uint32_t>(*n));
}

// A zone the caller gave must be one the system knows; none given means the system's own.
ArgResult<std::optional<std::string>> parse_timezone(const json& args) {
    auto zone = optional_text(args, "timezone");
    if (zone && !is_known_timezone(*zone)) return std::unexpected(unknown_timezone_message(*zone));
    return zone;
}

ArgResult<std::optional<std::string>> parse_write_mode(const json& args) {
    auto mode = optional_text(args, "write_mode");
    if (!mode) return std::nullopt;
    if (*mode == "draft" || *mode == "autonomous") return mode;
    return std::unexpected(fmt::format("write_mode must be \"draft\" or \"autonomous\", got \"{}\"", *mode));
}

}  // namespace

ToolOutcome tool_list_routines(const json&) {
    auto db = open_db();
    if (!db) return std::unexpected(friendly(db.error()));
    auto routines = list_routines(*db);
    if (!routines) return std::unexpected(friendly(OpsError::database(routines.error())));
    return sorted_list(*routines);
}

ToolOutcome tool_get_routine(const json& args) {
    auto typed = required_text(args, "name_or_id");
    if (!typed) return std::unexpected(typed.error());
    auto db = open_db();
    if (!db) return std::unexpected(friendly(db.error()));
    auto routine = resolve_routine(*db, *typed);
    if (!routine) return std::unexpected(friendly(routine.error()));
    return sorted(*routine);
}

ToolOutcome tool_get_outputs(const json& args) {
    auto typed = required_text(args, "name_or_id");
    if (!typed) return std::unexpected(typed.error());
    std::int64_t limit = count(args, "limit", 5);
    bool full = flag(args, "full");
    auto db = open_db();
    if (!db) return std::unexpected(friendly(db.error()));
    auto routine = resolve_routine(*db, *typed);
    if (!routine) return std::unexpected(friendly(routine.error()));
    auto outputs = list_outputs(*db, routine->id, limit);
    if (!outputs) return std::unexpected(friendly(OpsError::database(outputs.error())));
    for (auto& output : *outputs)
        if (output.content) output.content = truncate_text(*output.content, full);
    return sorted_list(*outputs);
}

ToolOutcome tool_create_routine(const json& args) {
    auto name = required_text(args, "name");
    if (!name) return std::unexpected(name.error());
    auto prompt = required_text(args, "prompt");
    if (!prompt) return std::unexpected(prompt.error());
    auto when = schedule_args(args);
    if (!when) return std::unexpected(when.error());
    auto cron = schedule_cron(*when);
    if (!cron) return std::unexpected(cron.error());
    if (!*cron) return std::unexpected("pass \"schedule\" (natural language) or \"cron\" (a cron expression)");
    auto timezone = parse_timezone(args);
    if (!timezone) return std::unexpected(timezone.error());
    if (!*timezone) *timezone = system_timezone();
    auto intelligence = parse_intelligence(args);
    if (!intelligence) return std::unexpected(intelligence.error());
    auto engine = parse_engine(args);
    if (!engine) return std::unexpected(engine.error());
    auto max_iterations = parse_max_iterations(args);
    if (!max_iterations) return std::unexpected(max_iterations.error());
    auto write_mode = parse_write_mode(args);
    if (!write_mode) return std::unexpected(write_mode.error());

    CreateRoutineParams p;
    p.name = std::move(*name);
    p.description = optional_text(args, "description");
    p.system_prompt = std::move(*prompt);
    p.cron_expr = std::move(**cron);
    p.timezone = std::move(*timezone);
    p.intelligence = intelligence->value_or(Intelligence::Fast);
    p.engine = std::move(*engine);
    p.max_iterations = *max_iterations;
    p.write_mode = std::move(*write_mode);
    return send_to_app(RequestCommand::create_routine(std::move(p)));
}

ToolOutcome tool_update_routine(const json& args) {
    auto typed = required_text(args, "name_or_id");
    if (!typed) return std::unexpected(typed.error());
    auto when = schedule_args(args);
    if (!when) return std::unexpected(when.error());
    auto name = optional_text(args, "name");
    auto description = optional_text(args, "description");
    auto prompt = optional_text(args, "prompt");
    auto timezone = parse_timezone(args);
    if (!timezone) return std::unexpected(timezone.error());
    auto intelligence = parse_intelligence(args);
    if (!intelligence) return std::unexpected(intelligence.error());
    auto engine = parse_engine(args);
    if (!engine) return std::unexpected(engine.error());
    auto max_iterations = parse_max_iterations(args);
    if (!max_iterations) return std::unexpected(max_iterations.error());
    auto write_mode = parse_write_mode(args);
    if (!write_mode) return std::unexpected(write_mode.error());
    if (!name && !prompt && !description && !when->given() && !*timezone && !*intelligence && !*engine &&
        !*max_iterations && !*write_mode)
        return std::unexpected(
            "nothing to change — pass at least one of name, prompt, description, schedule, cron, timezone, "
            "intelligence, engine, max_iterations, write_mode");

    auto routine = resolve_routine_id(*typed);
    if (!routine) return std::unexpected(friendly(routine.error()));
    auto cron = schedule_cron(*when);
    if (!cron) return std::unexpected(cron.error());

    UpdateRoutineParams p;
    p.id = routine->id;
    p.name = std::move(name);
    p.description = std::move(description);
    p.system_prompt = std::move(prompt);
    p.cron_expr = std::move(*cron);
    p.timezone = std::move(*timezone);
    p.intelligence = *intelligence;
    p.engine = std::move(*engine);
    p.max_iterations = *max_iterations;
    p.write_mode = std::move(*write_mode);
    return send_to_app(RequestCommand::update_routine(std::move(p)));
}

ToolOutcome tool_delete_routine(const json& args) {
    auto typed = required_text(args, "name_or_id");
    if (!typed) return std::unexpected(typed.error());
    if (!flag(args, "confirm"))
        return std::unexpected(fmt::format(
            "delete_routine is destructive and confirm was not true. Ask the user to confirm deleting \"{}\" — "
            "this cannot be undone — then call again with confirm: true.",
            *typed));
    auto routine = resolve_routine_id(*typed);
    if (!routine) return std::unexpected(friendly(routine.error()));
    auto data = send_to_app(RequestCommand::delete_routine({routine->id}));
    if (!data) return data;
    json result = json::object();
    result["deleted"] = true;
    result["id"] = routine->id;
    result["name"] = routine->name;
    return result;
}

ToolOutcome tool_run_routine(const json& args) {
    auto typed = required_text(args, "name_or_id");
    if (!typed) return std::unexpected(typed.error());
    auto engine = parse_engine(args);
    if (!engine) return std::unexpected(engine.error());
    auto routine = resolve_routine_id(*typed);
    if (!routine) return std::unexpected(friendly(routine.error()));
    // The app answers only when the run is over: up to the run deadline of 600 seconds.
    return send_to_app(RequestCommand::run_routine({routine->id, std::move(*engine)}));
}

}  // namespace orvane::mcp
