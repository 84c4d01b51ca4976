// create, edit, delete, enable, disable and run: routine changes sent to the running app.
#include <map>
#include <memory>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "answer_fields.h"
#include "app_port.h"
#include "commands.h"
#include "output.h"
#include "routine_values.h"
#include "routines/routine_operations.h"
#include "routines/routine_rules.h"
#include "schedule.h"
#include "timezone.h"

namespace orvane {

namespace {

// The values users type for --engine, --intelligence and --write-mode.
const std::map<std::string, std::string>& kEngines = kEngineValues;
// add_choice offers only the keys as accepted words. They have to match the words checked_settings
// accepts, or the parser would let through a value that is refused later.
const std::map<std::string, std::string> kWriteModes{{"draft", "draft"}, {"autonomous", "autonomous"}};
const std::map<std::string, std::string> kIntelligences{{"fast", "fast"}, {"smart", "smart"}};

// Shared by create and edit. An empty optional means the option was not typed, which is how edit
// tells a field left alone from one set to an empty string.
struct RoutineOptions {
    std::optional<std::string> name, prompt, description, schedule, cron, timezone, intelligence, engine, write_mode;
    std::optional<std::uint32_t> max_iterations;
    bool json = false;
};

// Pairs the number with the text a refusal will show: 7 becomes {7, "7"}. An option that was not
// typed stays empty and does not turn into 0, so no retry cap is checked or sent for it.
std::optional<TypedCount> typed_count(const std::optional<std::uint32_t>& n) {
    if (!n) return std::nullopt;
    return TypedCount{*n, std::to_string(*n)};
}

// Doubled braces are literal in fmt and the inner pair is the placeholder, so the names fast and
// smart give "{fast,smart}".
std::string one_of(const std::vector<std::string>& names) {
    return fmt::format("{{{}}}", fmt::join(names, ","));
}

// The command line's sentence for a broken rule. The parser's checks refuse most of these first,
// in these same words.
ActionError command_error(const RoutineError& error) {
    // A failure that already carries its own message passes through unchanged. What is left must
    // be a RoutineRefusal, because std::get throws on any other alternative; a new kind of
    // RoutineError needs its own branch here.
    if (const auto* failure = std::get_if<ActionError>(&error)) return *failure;
    const auto& refusal = std::get<RoutineRefusal>(error);
    using Rule = RoutineRefusal::Rule;
    switch (refusal.rule) {
        // The wording is borrowed from prompt_refusal by handing it a blank prompt. The
        // dereference relies on an empty string being refused there.
        case Rule::BlankPrompt: return ActionError::message("--prompt: " + *prompt_refusal(""));
        case Rule::BothSchedules: return ActionError::message("pass either --schedule or --cron, not both");
        case Rule::NoSchedule: return ActionError::message("pass --schedule or --cron");
        case Rule::NothingToChange:
            return ActionError::message(
                "nothing to change, pass at least one of --name, --prompt, --description, --schedule, --cron, "
                "--timezone, --intelligence, --engine, --max-iterations, --write-mode");
        case Rule::MaxIterations:
            // Passing no number asks for the refusal sentence about the typed text alone. The
            // dereference relies on a missing number always being refused.
            return ActionError::message("--max-iterations: " + *max_iterations_refusal(std::nullopt, refusal.value));
        case Rule::UnknownTimezone: return ActionError::message("--timezone: " + unknown_timezone_message(refusal.value));
        case Rule::UnknownIntelligence:
            return ActionError::message(
                fmt::format("--intelligence: {} not in {}", refusal.value, one_of(intelligence_names())));
        case Rule::UnknownEngine:
            return ActionError::message(fmt::format("--engine: {} not in {}", refusal.value, one_of(engine_names())));
        case Rule::UnknownWriteMode:
            return ActionError::message(
                fmt::format("--write-mode: {} not in {}", refusal.value, one_of(write_mode_names())));
    }
    // Reached only by a rule without a case above. The switch has no default, so a compiler that
    // checks enum switches can point out a newly added rule.
    return ActionError::message("refused");
}

// Turns a RoutineResult into an ActionResult by wording its error for the command line. The result
// is taken by value so that the success value can be moved out. Delete, enable and disable skip
// this step because their operations already return an ActionResult.
template <class T>
ActionResult<T> on_command_line(RoutineResult<T> result) {
    if (!result) return std::unexpected(command_error(result.error()));
    return std::move(*result);
}

// The zone is printed only when the caller has one; without it the line ends after the readable
// schedule.
void print_scheduled_line(const std::string& cron, const std::optional<std::string>& tz) {
    if (tz) out(fmt::format("Scheduled: {} ({})\n", cron_to_human(cron), *tz));
    else out(fmt::format("Scheduled: {}\n", cron_to_human(cron)));
}

ActionResult<void> cmd_create(const RoutineOptions& o) {
    // Values are matched by position and many of them share one type, so a swapped pair would
    // still compile and send text in the wrong field. Keep this order in step with
    // CreateRoutineRequest.
    CreateRoutineRequest request{o.name.value_or(""), o.prompt.value_or(""), o.description, o.schedule, o.cron,
                                 o.timezone,          o.intelligence,        o.engine,      o.write_mode,
                                 typed_count(o.max_iterations)};
    // Only a cron expression the user typed gets this note. Its outcome is not read here, so the
    // routine is still created after it.
    if (o.cron) note_if_never_fires(*o.cron);
    auto created = on_command_line(create_routine(running_app(), request));
    if (!created) return std::unexpected(created.error());
    // JSON mode prints the app's answer and leaves before the readable lines, which would
    // otherwise follow the JSON and break it for a parser.
    if (o.json) {
        print_json(created->data);
        return {};
    }
    // By now the app has accepted the routine, so an id that is missing or not a string prints as
    // "?" and does not turn the command into a failure.
    const auto* id = find_field(created->data, "id");
    out(fmt::format("Created \"{}\" (id: {})\n", request.name,
                    id && id->is_string() ? id->get<std::string>() : "?"));
    // Uses the cron that create_routine resolved, so --schedule text is shown as the schedule it
    // became. The zone is the one sent to the app, which may be the system's when none was typed.
    print_scheduled_line(created->cron, created->timezone);
    return {};
}

// Works like cmd_create, but each option is passed on as typed, empty or not, so that
// update_routine can see which fields were given and refuse an edit with none.
ActionResult<void> cmd_edit(const std::string& typed, const RoutineOptions& o) {
    UpdateRoutineRequest request{typed,      o.name,         o.prompt, o.description, o.schedule,
                                 o.cron,     o.timezone,     o.intelligence, o.engine, o.write_mode,
                                 typed_count(o.max_iterations)};
    if (o.cron) note_if_never_fires(*o.cron);
    auto updated = on_command_line(update_routine(running_app(), request));
    if (!updated) return std::unexpected(updated.error());
    if (o.json) {
        print_json(updated->data);
        return {};
    }
    // The app's answer is preferred because it can hold the new name. The fallback,
    // updated->routine, was read before the edit was sent.
    const auto* name = find_field(updated->data, "name");
    out(fmt::format("Updated \"{}\" (id: {})\n",
                    name && name->is_string() ? name->get<std::string>() : updated->routine.name,
                    updated->routine.id));
    // The cron is empty when neither --schedule nor --cron was typed, so an edit of the name alone
    // prints no schedule line. Only a zone typed in this command is shown.
    if (updated->cron) print_scheduled_line(*updated->cron, o.timezone);
    return {};
}

// Confirmation is passed as a callback because the question names the routine, which is known only
// after delete_routine has looked it up.
ActionResult<void> cmd_delete(const std::string& typed, bool force) {
    ConfirmDelete ask;
    // With --force the callback stays empty, and delete_routine reads that as permission to go
    // ahead without asking.
    if (!force)
        ask = [](const Routine& routine) -> ActionResult<bool> {
            auto answer = confirm(
                fmt::format("Delete \"{}\" (id: {})? This cannot be undone. [y/N] ", routine.name, routine.id),
                fmt::format("deleting \"{}\" needs confirmation — rerun with --force", routine.name));
            if (!answer) return std::unexpected(answer.error());
            // Only an explicit Yes deletes. Any other answer becomes a cancel, while an error from
            // confirm has already ended the command above.
            return *answer == Answer::Yes;
        };
    auto deleted = delete_routine(running_app(), typed, ask);
    if (!deleted) return std::unexpected(deleted.error());
    // There are two layers: the outer one holds a failure, handled above, and an empty inner one
    // means the user declined. Declining counts as success and is reported as such.
    if (!*deleted) {
        out("Cancelled — nothing was deleted.\n");
        return {};
    }
    out(fmt::format("Deleted \"{}\" (id: {})\n", (*deleted)->name, (*deleted)->id));
    return {};
}

// The printed name and schedule come from the routine as it was read before the switch, which does
// not matter here because only the enabled state is being changed.
ActionResult<void> cmd_set_enabled(const std::string& typed, bool enabled) {
    auto routine = set_routine_enabled(running_app(), typed, enabled);
    if (!routine) return std::unexpected(routine.error());
    if (enabled) {
        out(fmt::format("Enabled \"{}\"\n", routine->name));
        // cron_expr is shown only for cron-triggered routines; for other triggers there is no
        // schedule line to print.
        if (routine->trigger_type == TriggerType::Cron) print_scheduled_line(routine->cron_expr, std::nullopt);
    } else {
        out(fmt::format("Disabled \"{}\" — it will not run until enabled again.\n", routine->name));
    }
    return {};
}

// Returns a verdict as a value, so a run that finished badly stays distinct from a command that
// could not run at all, which comes back as an error.
ActionResult<RunVerdict> cmd_run(const std::string& typed, const std::optional<std::string>& engine, bool json) {
    // run_routine calls this once the app is connected, so the notice does not appear for an
    // unknown engine, an unknown routine or a failed connection. JSON mode leaves it out.
    auto ran = on_command_line(run_routine(running_app(), typed, engine, [json](const Routine& routine) {
        if (!json) err(fmt::format("Running \"{}\" — this can take a little while...\n", routine.name));
    }));
    if (!ran) return std::unexpected(ran.error());
    // Worked out before the output branches so that JSON and plain text return the same verdict
    // for the same answer.
    const RunVerdict verdict = answer_reports_failed_run(ran->data) ? RunVerdict::Failed : RunVerdict::Succeeded;
    if (json) {
        print_json(ran->data);
        return verdict;
    }
    const auto* status = find_field(ran->data, "status");
    out_styled(fmt::format("Run finished: {}\n",
                           status_word(status && status->is_string() ? status->get<std::string>() : "unknown")));
    out(fmt::format("View the output with: orvane outputs \"{}\" --last\n", ran->routine.name));
    return verdict;
}

// Restricts a text option to the keys of the map; the mapped values are not used, so the target
// receives the word as typed. The target is filled during parsing, so it must outlive this call.
CLI::Option* add_choice(CLI::App* cmd, const std::string& name, std::optional<std::string>& target,
                        const std::string& help, const std::map<std::string, std::string>& values,
                        const std::string& value_name) {
    std::vector<std::string> names;
    for (const auto& [k, v] : values) names.push_back(k);
    return add_text_option(cmd, name, target, help)->option_text(value_name)->check(CLI::IsMember(names));
}

const char* kEngineHelp = "Execution engine: claude (Claude Code subscription) or api (app API key)";
// Create appends its default to this text and edit does not, because leaving the option out of an
// edit sends no cap at all.
const char* kRetryHelp =
    "Retry cap for goal routines: how many times it retries until its success criteria are met (scheduled "
    "routines ignore this)";
const char* kWriteModeHelp =
    "Draft mode queues emails, messages, file writes and commands for your approval; autonomous runs them "
    "straight away";

// A plain report for the commands without --json: the stderr line alone.
template <class T>
int report_plain(const ActionResult<T>& r) {
    return report(false, r);
}

}  // namespace

// Only registers the commands; their handlers run later, after this function has returned. The
// option storage therefore lives in shared pointers that each handler copies. Capturing a local by
// reference would leave the handler with a dangling one.
void add_routine_change_commands(Cli& cli) {
    {
        auto o = std::make_shared<RoutineOptions>();
        auto* cmd = cli.add_command("create", "Create a new routine (requires the Orvane app to be running)",
                                    [o] { return report(o->json, cmd_create(*o)); });
        add_text_option(cmd, "--name", o->name, "Routine name")->option_text("NAME")->required();
        add_text_option(cmd, "--prompt", o->prompt, "What the routine should do (its prompt)")
            ->option_text("PROMPT")
            ->required()
            ->check(prompt_check());
        add_text_option(cmd, "--description", o->description, "Optional description")->option_text("DESCRIPTION");
        // Exactly one of --schedule and --cron: the parser refuses none and both.
        auto* when = cmd->add_option_group("schedule", "One of --schedule or --cron");
        // Both schedule options belong to the group and not to the command itself, so the count
        // required below covers these two and ignores the others.
        add_text_option(when, "--schedule", o->schedule, "Natural-language schedule, e.g. \"every weekday at 9am\"")
            ->option_text("SCHEDULE");
        add_text_option(when, "--cron", o->cron, "Exact cron expression, e.g. \"0 9 * * 1-5\"")->option_text("CRON");
        when->require_option(1);
        add_text_option(cmd, "--timezone", o->timezone,
                        "IANA timezone, e.g. \"Europe/Bucharest\" (defaults to the system timezone)")
            ->option_text("TIMEZONE")
            ->check(timezone_check());
        add_choice(cmd, "--intelligence", o->intelligence, "Intelligence level [default: fast]", kIntelligences,
                   "INTELLIGENCE");
        add_choice(cmd, "--engine", o->engine, kEngineHelp, kEngines, "ENGINE");
        cmd->add_option("--max-iterations", o->max_iterations, std::string(kRetryHelp) + " [default: 5]")
            ->option_text("MAX_ITERATIONS")
            ->check(max_iterations_check());
        add_choice(cmd, "--write-mode", o->write_mode, std::string(kWriteModeHelp) + " [default: draft]",
                   kWriteModes, "WRITE_MODE");
        add_json_flag(cmd, o->json);
    }
    {
        auto typed = std::make_shared<std::string>();
        auto o = std::make_shared<RoutineOptions>();
        auto* cmd = cli.add_command("edit", "Edit an existing routine (requires the Orvane app to be running)",
                                    [=] { return report(o->json, cmd_edit(*typed, *o)); });
        cmd->add_option("ROUTINE", *typed, "Routine name or id (or a unique id prefix)")->required();
        add_text_option(cmd, "--name", o->name, "New routine name")->option_text("NAME");
        add_text_option(cmd, "--prompt", o->prompt, "New prompt")->option_text("PROMPT")->check(prompt_check());
        add_text_option(cmd, "--description", o->description, "New description")->option_text("DESCRIPTION");
        auto* schedule =
            add_text_option(cmd, "--schedule", o->schedule, "New natural-language schedule")->option_text("SCHEDULE");
        auto* cron = add_text_option(cmd, "--cron", o->cron, "New cron expression")->option_text("CRON");
        // Unlike create, edit may be given neither option, so the pair is only made mutually
        // exclusive and no count is required.
        schedule->excludes(cron);
        cron->excludes(schedule);
        add_text_option(cmd, "--timezone", o->timezone, "New IANA timezone")
            ->option_text("TIMEZONE")
            ->check(timezone_check());
        add_choice(cmd, "--intelligence", o->intelligence, "New intelligence level", kIntelligences, "INTELLIGENCE");
        add_choice(cmd, "--engine", o->engine, kEngineHelp, kEngines, "ENGINE");
        cmd->add_option("--max-iterations", o->max_iterations, kRetryHelp)
            ->option_text("MAX_ITERATIONS")
            ->check(max_iterations_check());
        add_choice(cmd, "--write-mode", o->write_mode, kWriteModeHelp, kWriteModes, "WRITE_MODE");
        add_json_flag(cmd, o->json);
    }
    {
        auto typed = std::make_shared<std::string>();
        auto force = std::make_shared<bool>(false);
        auto* cmd = cli.add_command("delete", "Delete a routine (requires the Orvane app to be running)",
                                    [=] { return report_plain(cmd_delete(*typed, *force)); });
        cmd->add_option("ROUTINE", *typed, "Routine name or id (or a unique id prefix)")->required();
        cmd->add_flag("--force", *force, "Skip the confirmation prompt");
    }
    // Registers enable and disable from one body. Each handler copies its own `enabled`, so the
    // first command keeps true after the loop has moved on to false.
    for (bool enabled : {true, false}) {
        auto typed = std::make_shared<std::string>();
        auto* cmd = cli.add_command(enabled ? "enable" : "disable",
                                    enabled ? "Enable a routine (requires the Orvane app to be running)"
                                            : "Disable a routine (requires the Orvane app to be running)",
                                    [=] { return report_plain(cmd_set_enabled(*typed, enabled)); });
        cmd->add_option("ROUTINE", *typed, "Routine name or id (or a unique id prefix)")->required();
    }
    {
        auto typed = std::make_shared<std::string>();
        // Stays empty when --engine is not typed, and the run request then carries no engine
        // override.
        auto engine = std::make_shared<std::optional<std::string>>();
        auto json = std::make_shared<bool>(false);
        auto* cmd = cli.add_command("run", "Run a routine immediately (requires the Orvane app to be running)",
                                    [=] { return report_run(*json, cmd_run(*typed, *engine, *json)); });
        cmd->add_option("ROUTINE", *typed, "Routine name or id (or a unique id prefix)")->required();
        add_choice(cmd, "--engine", *engine, "Engine override for this run only", kEngines, "ENGINE");
        add_json_flag(cmd, *json);
    }
}

}  // namespace orvane
