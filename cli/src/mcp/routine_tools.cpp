/*
 * Carries out the routine tools: takes their JSON arguments, calls the routine operations and
 * returns either a value or a sentence saying what went wrong. A required text that is missing
 * ends the call before any operation runs. Listing and reading go through the read functions,
 * while creating, updating, deleting and running go through running_app(). Where an operation can
 * refuse a request for breaking a rule, tool_error words the failure; elsewhere friendly does so
 * directly.
 */
#include "mcp/routine_tools.h"

#include <fmt/format.h>

#include "app_port.h"
#include "mcp/tool_results.h"
#include "mcp/tools.h"
#include "output.h"
#include "routines/routine_operations.h"
#include "routines/routine_rules.h"
#include "timezone.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

// The agent's sentence for a broken rule.
std::string tool_error(const RoutineError& error) {
    // The error holds either a failed action or a refusal. An added third kind needs its own
    // branch, as std::get throws when the refusal is not the one held.
    if (const auto* failure = std::get_if<ActionError>(&error)) return friendly(*failure);
    const auto& refusal = std::get<RoutineRefusal>(error);
    using Rule = RoutineRefusal::Rule;
    switch (refusal.rule) {
        case Rule::BlankPrompt: return missing_parameter("prompt");
        case Rule::BothSchedules: return "pass either \"schedule\" or \"cron\", not both";
        case Rule::NoSchedule: return "pass \"schedule\" (natural language) or \"cron\" (a cron expression)";
        // The names listed match the optional fields tool_update_routine fills in, so a field
        // added there belongs in this sentence too.
        case Rule::NothingToChange:
            return "nothing to change — pass at least one of name, prompt, description, schedule, cron, timezone, "
                   "intelligence, engine, max_iterations, write_mode";
        // No number is passed, only the text as sent. The result is dereferenced unchecked, so
        // max_iterations_refusal has to return a sentence for a missing number.
        case Rule::MaxIterations: return "max_iterations " + *max_iterations_refusal(std::nullopt, refusal.value);
        case Rule::UnknownTimezone: return unknown_timezone_message(refusal.value);
        case Rule::UnknownIntelligence:
            return fmt::format("intelligence must be \"fast\" or \"smart\", got \"{}\"", refusal.value);
        case Rule::UnknownEngine: return fmt::format("engine must be \"claude\" or \"api\", got \"{}\"", refusal.value);
        case Rule::UnknownWriteMode:
            return fmt::format("write_mode must be \"draft\" or \"autonomous\", got \"{}\"", refusal.value);
    }
    // Reached only by a rule without a case above, which then still gets an answer, though one
    // that doesn't name the rule.
    return "refused";
}

// The retry cap as sent: any JSON value but null counts as given, and is refused unless it is a
// whole number in range.
std::optional<TypedCount> max_iterations_arg(const json& args) {
    // Absent and null both mean not given, so neither is refused.
    const json* v = member(args, "max_iterations");
    if (!v || v->is_null()) return std::nullopt;
    // Non-negative integers read as unsigned; negative ones are out of range anyway.
    std::optional<std::uint64_t> n;
    // The number stays empty for anything but an unsigned integer, while the text is kept for the
    // refusal: 10 gives 10 and "10", -3 gives no number and "-3", and true gives no number and
    // "true".
    if (v->is_number_unsigned()) n = v->get<std::uint64_t>();
    return TypedCount{n, dump_compact(*v)};
}

}  // namespace

// Takes no arguments, so whatever is sent is ignored.
ToolOutcome tool_list_routines(const json&) {
    auto routines = read_routines();
    if (!routines) return std::unexpected(friendly(routines.error()));
    return ToolValue::records(std::move(*routines));
}

ToolOutcome tool_get_routine(const json& args) {
    auto typed = required_text(args, "name_or_id");
    if (!typed) return std::unexpected(typed.error());
    auto routine = read_routine(*typed);
    if (!routine) return std::unexpected(friendly(routine.error()));
    return ToolValue::record(std::move(*routine));
}

// Without a "limit" argument 5 is passed on as the limit. `full` plays no part in the reading
// itself; it only goes to truncate_text afterwards.
ToolOutcome tool_get_outputs(const json& args) {
    auto typed = required_text(args, "name_or_id");
    if (!typed) return std::unexpected(typed.error());
    std::int64_t limit = count(args, "limit", 5);
    bool full = flag(args, "full");
    auto read = read_routine_outputs(*typed, limit);
    if (!read) return std::unexpected(friendly(read.error()));
    // Contents are shortened in place before the list is moved into the result; an output without
    // content keeps it unset.
    for (auto& output : read->outputs)
        if (output.content) output.content = truncate_text(*output.content, full);
    return ToolValue::records(std::move(read->outputs));
}

// Only name and prompt are checked for presence here. Rules between fields, such as schedule
// against cron, are left to create_routine and come back as refusals.
ToolOutcome tool_create_routine(const json& args) {
    auto name = required_text(args, "name");
    if (!name) return std::unexpected(name.error());
    auto prompt = required_text(args, "prompt");
    if (!prompt) return std::unexpected(prompt.error());
    // The fields are filled by position, so this order must follow the struct's declaration.
    // Swapping two optional texts, say schedule and cron, would still compile and send each under
    // the other's meaning.
    CreateRoutineRequest request{std::move(*name),
                                 std::move(*prompt),
                                 optional_text(args, "description"),
                                 optional_text(args, "schedule"),
                                 optional_text(args, "cron"),
                                 optional_text(args, "timezone"),
                                 optional_text(args, "intelligence"),
                                 optional_text(args, "engine"),
                                 optional_text(args, "write_mode"),
                                 max_iterations_arg(args)};
    auto created = create_routine(running_app(), request);
    if (!created) return std::unexpected(tool_error(created.error()));
    return std::move(created->data);
}

// Fields that are not sent are passed on as missing. If none is given, the refusal for nothing to
// change lists what could be.
ToolOutcome tool_update_routine(const json& args) {
    auto typed = required_text(args, "name_or_id");
    if (!typed) return std::unexpected(typed.error());
    // Positional as in tool_create_routine, but the routine to change comes first and its new name
    // second. `typed` is moved from here and must not be read afterwards.
    UpdateRoutineRequest request{std::move(*typed),
                                 optional_text(args, "name"),
                                 optional_text(args, "prompt"),
                                 optional_text(args, "description"),
                                 optional_text(args, "schedule"),
                                 optional_text(args, "cron"),
                                 optional_text(args, "timezone"),
                                 optional_text(args, "intelligence"),
                                 optional_text(args, "engine"),
                                 optional_text(args, "write_mode"),
                                 max_iterations_arg(args)};
    auto updated = update_routine(running_app(), request);
    if (!updated) return std::unexpected(tool_error(updated.error()));
    return std::move(updated->data);
}

ToolOutcome tool_delete_routine(const json& args) {
    auto typed = required_text(args, "name_or_id");
    if (!typed) return std::unexpected(typed.error());
    // This check must stay ahead of delete_routine: without a true confirm the call ends here with
    // nothing deleted, and the sentence repeats the name or id as typed so the user can be asked
    // about it.
    if (!confirmed(args))
        return std::unexpected(fmt::format(
            "delete_routine is destructive and confirm was not true. Ask the user to confirm deleting \"{}\" — "
            "this cannot be undone — then call again with confirm: true.",
            *typed));
    auto deleted = delete_routine(running_app(), *typed);
    if (!deleted) return std::unexpected(friendly(deleted.error()));
    // The id and name come from the operation's result rather than from the typed text, so a
    // caller who sent only one of them gets both back.
    return result_json(DeletedRoutine{(*deleted)->id, (*deleted)->name}, deleted_routine_members<ResultJson>);
}

ToolOutcome tool_run_routine(const json& args) {
    auto typed = required_text(args, "name_or_id");
    if (!typed) return std::unexpected(typed.error());
    // The engine is handed on unchecked, empty when not sent. Failures go through tool_error
    // because they can be a broken rule as well as a failed action.
    auto ran = run_routine(running_app(), *typed, optional_text(args, "engine"));
    if (!ran) return std::unexpected(tool_error(ran.error()));
    return std::move(ran->data);
}

}  // namespace orvane::mcp
