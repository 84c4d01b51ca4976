// list, show, create, delete, rename, add-step, remove-step, connect, disconnect, set-input, run
// and trace: each sends one request to the running app and prints its answer.
#include "flows/flow_commands.h"

#include <memory>
#include <vector>

#include <fmt/format.h>

#include "answer_fields.h"
#include "app_port.h"
#include "commands.h"
#include "flows/flow_operations.h"
#include "flows/flow_printers.h"
#include "output.h"
#include "routines/routine_rules.h"
#include "protocol.h"
#include "schedule.h"
#include "services/invoke_tool.h"

namespace orvane {

using nlohmann::json;

namespace {

const char* kFlowHelp = "Flow name or id";

// One record type serves all the verbs. Each verb binds just the fields its own arguments and
// flags need, and the rest keep their defaults. The optional fields tell an option that was not
// typed (nullopt) from one typed with a value, and that difference is carried into the request.
struct FlowOptions {
    std::string flow, name, routine, step, from, to;
    std::optional<std::string> schedule, timezone, check, on_fail, ask, hint, input, run;
    std::optional<std::uint32_t> max_loops;
    bool force = false;
    bool json = false;
};

// The operation's answer, its refusal in the command line's words.
ActionResult<json> answered(FlowResult<json> result) {
    // The parameter is held by value, so the JSON can be moved out instead of copied.
    if (result) return std::move(*result);
    // An ActionError is passed on as it is, which keeps its kind. Through flow_error_text it would
    // come back with the same text but as Kind::Message. The other two alternatives, an unknown
    // timezone and a bad ask value, have no ActionError yet and get one from their sentence.
    if (const auto* e = std::get_if<ActionError>(&result.error())) return std::unexpected(*e);
    return std::unexpected(ActionError::message(flow_error_text(result.error())));
}

// The answer's member `key` as printed, "?" when the app left it out.
std::string answer_text(const json& answer, std::string_view key) { return text_or(answer, key, "?"); }

// The member `key` for --json, null when absent.
json member_or_null(const json& answer, std::string_view key) {
    // Returns a copy, with JSON null standing in for an absent member, so --json still prints a
    // valid document and the printers get a value they can test.
    const json* v = find_field(answer, key);
    return v ? *v : json(nullptr);
}

// The shared ending of the verbs that print the app's whole answer. The request has already been
// made when this is entered, because `result` is its outcome. `print_text` runs at most once,
// before this returns, so callers may pass lambdas that capture their locals by reference. It is
// skipped on failure and with --json.
template <class F>
ActionResult<void> send_and_print(FlowResult<json> result, bool as_json, F print_text) {
    auto data = answered(std::move(result));
    if (!data) return std::unexpected(data.error());
    if (as_json) print_json(*data);
    else print_text(*data);
    return {};
}

// Does not use send_and_print, because both output forms take the "flows" member and not the whole
// answer. Without that member the table printer gets null, which it treats like an empty list.
ActionResult<void> cmd_list(const FlowOptions& o) {
    auto data = answered(list_flows(running_app()));
    if (!data) return std::unexpected(data.error());
    if (o.json) print_json(member_or_null(*data, "flows"));
    else print_flows_table(member_or_null(*data, "flows"));
    return {};
}

ActionResult<void> cmd_show(const FlowOptions& o) {
    return send_and_print(show_flow({o.flow}, running_app()), o.json, [](const json& d) { print_flow_details(d); });
}

ActionResult<void> cmd_create(const FlowOptions& o) {
    // The schedule is settled before the app is contacted, so words that cannot be converted end
    // the command with nothing created.
    auto cron = new_flow_schedule(o.schedule);
    if (!cron) return std::unexpected(cron.error());
    // False for both a missing and a blank --schedule, since new_flow_schedule gives nullopt for
    // each. It also picks the closing text below.
    const bool scheduled = cron->has_value();
    // The first star opens the expected, the second the optional inside it. The second is valid
    // only because `scheduled` was checked.
    if (scheduled) note_if_never_fires(**cron);
    return send_and_print(create_flow({o.name, *cron, o.timezone}, running_app()), o.json, [&](const json& d) {
        std::string name = answer_text(d, "name");
        std::string text = fmt::format("Created \"{}\" (id: {})\n", name, answer_text(d, "id"));
        // Describes the cron_expr in the app's answer, not the text that was sent, so the user
        // sees what the app reports for the new flow.
        if (scheduled) text += fmt::format("Scheduled: {}\n", cron_to_human(str_field(d, "cron_expr").value_or("")));
        else text += "It runs only when you run it — give it a schedule with --schedule.\n";
        // Uses the name from the answer, so the suggested command refers to the flow as the app
        // reports it.
        text += fmt::format("Add its first step with: orvane flows add-step \"{}\" \"<routine>\"\n", name);
        out(text);
    });
}

ActionResult<void> cmd_delete(const FlowOptions& o) {
    // The question comes before any contact with the app and quotes the flow as it was typed,
    // because the flow has not been looked up at this point.
    if (!o.force) {
        auto answer = confirm(
            fmt::format("Delete the flow \"{}\"? The routines it runs are kept. [y/N] ", o.flow),
            fmt::format("deleting the flow \"{}\" needs confirmation — rerun with --force", o.flow));
        // An error from confirm fails the command, whereas a plain No is a normal outcome: it
        // returns success and sends nothing. Keep the two apart, or declining would be reported as
        // an error.
        if (!answer) return std::unexpected(answer.error());
        if (*answer == Answer::No) {
            out("Cancelled — nothing was deleted.\n");
            return {};
        }
    }
    // In this answer the id is under "deleted", not under "id" as it is for create and rename.
    return send_and_print(delete_flow({o.flow}, running_app()), o.json, [](const json& d) {
        out(fmt::format("Deleted \"{}\" (id: {})\n", answer_text(d, "name"), answer_text(d, "deleted")));
    });
}

ActionResult<void> cmd_rename(const FlowOptions& o) {
    return send_and_print(rename_flow({o.flow, o.name}, running_app()), o.json, [](const json& d) {
        out(fmt::format("Renamed to \"{}\" (id: {})\n", answer_text(d, "name"), answer_text(d, "id")));
    });
}

ActionResult<void> cmd_add_step(const FlowOptions& o) {
    return send_and_print(add_flow_step({o.flow, o.routine}, running_app()), o.json, [](const json& d) {
        // The new step's id sits one level down, in the "node" object. If the object is missing
        // the line is still printed, with "?" as the id, because the step was added all the same.
        const json* node = object_field(d, "node");
        out(fmt::format("Added \"{}\" to \"{}\" (step id: {})\n", answer_text(d, "routine_name"),
                        answer_text(d, "flow_name"), node ? answer_text(*node, "id") : "?"));
    });
}

ActionResult<void> cmd_remove_step(const FlowOptions& o) {
    return send_and_print(remove_flow_step({o.flow, o.step}, running_app()), o.json, [](const json& d) {
        out(fmt::format("Removed \"{}\" from \"{}\"\n", answer_text(d, "step_name"), answer_text(d, "flow_name")));
    });
}

ActionResult<void> cmd_connect(const FlowOptions& o) {
    // The "needs" remarks of --on-fail and --max-loops are advice: the app judges the mix.
    FlowsConnectParams p{o.flow, o.from, o.to, o.check, o.on_fail, o.max_loops};
    return send_and_print(connect_flow_steps(p, running_app()), o.json, [&](const json& d) {
        // The two ends are shown as the user typed them, which may be names or ids. The flow's
        // name comes from the answer.
        std::string text =
            fmt::format("Connected \"{}\" → \"{}\" in \"{}\"\n", o.from, o.to, answer_text(d, "flow_name"));
        // The check line appears only when the answer's edge carries a condition text. It is the
        // app's version of the check, not an echo of --check.
        if (const json* edge = object_field(d, "edge"))
            if (auto check = str_field(*edge, "condition_text")) text += fmt::format("  check: {}\n", *check);
        out(text);
    });
}

ActionResult<void> cmd_disconnect(const FlowOptions& o) {
    return send_and_print(disconnect_flow_steps({o.flow, o.from, o.to}, running_app()), o.json, [&](const json& d) {
        out(fmt::format("Disconnected \"{}\" → \"{}\" in \"{}\"\n", o.from, o.to, answer_text(d, "flow_name")));
    });
}

ActionResult<void> cmd_set_input(const FlowOptions& o) {
    // Comparing against an optional makes an absent value count as not "on" without a separate
    // test.
    const bool ask = o.ask == std::optional<std::string>("on");
    // The parser already requires --ask to be "on" or "off". The empty fallback would be refused
    // by ask_before_running before sending, so it cannot pass for "off".
    return send_and_print(set_flow_input({o.flow, o.ask.value_or(""), o.hint}, running_app()), o.json, [&](const json& d) {
        std::string name = answer_text(d, "name");
        // Off wins over a hint: with --ask off the hint is still sent, but the text printed does
        // not mention it. With on, the hint quoted is the one in the answer.
        if (!ask) out(fmt::format("\"{}\" no longer asks before it runs.\n", name));
        else if (auto hint = str_field(d, "input_hint"))
            out(fmt::format("\"{}\" now asks before it runs: \"{}\"\n", name, *hint));
        else out(fmt::format("\"{}\" now asks what to work on before it runs.\n", name));
    });
}

// There are two separate ways to fail. An error means the run could not be requested, while
// RunVerdict::Failed means the app answered and reported a failed run. The second still prints the
// answer, and the caller gets the verdict through report_run.
ActionResult<RunVerdict> cmd_run(const FlowOptions& o) {
    // Connected first, so the notice only appears when the app is there to start the run.
    auto app = running_app().connect();
    if (!app) return std::unexpected(app.error());
    // Goes to err, not out, and is left out with --json, so the notice does not mix with the
    // command's result.
    if (!o.json) err(fmt::format("Starting \"{}\"...\n", o.flow));
    auto data = answered(run_flow({o.flow, o.input}, **app));
    if (!data) return std::unexpected(data.error());
    // The app may answer once the run is over, and then with how it ended.
    const RunVerdict verdict = answer_reports_failed_run(*data) ? RunVerdict::Failed : RunVerdict::Succeeded;
    if (o.json) {
        print_json(*data);
        return verdict;
    }
    // Falls back to what the user typed rather than "?", because the name is also put into the
    // suggested trace command, which has to be usable.
    std::string name = text_or(*data, "flow_name", o.flow);
    out(fmt::format("Started \"{}\" (run: {})\nFollow it with: orvane flows trace \"{}\"\n", name,
                    answer_text(*data, "run_id"), name));
    return verdict;
}

// The two forms treat a missing "trace" differently. JSON output prints null, while the text
// printer gets an empty object and renders its placeholders followed by the line about no recorded
// steps.
ActionResult<void> cmd_trace(const FlowOptions& o) {
    auto data = answered(trace_flow({o.flow, o.run}, running_app()));
    if (!data) return std::unexpected(data.error());
    if (o.json) print_json(member_or_null(*data, "trace"));
    else {
        const json* trace = find_field(*data, "trace");
        print_flow_trace(trace ? *trace : json::object());
    }
    return {};
}

using Handler = ActionResult<void> (*)(const FlowOptions&);

// One subcommand with its own options record and --json.
CLI::App* verb(Cli& cli, CLI::App* group, const std::string& name, const std::string& help, Handler handler,
               const std::shared_ptr<FlowOptions>& o) {
    // The callback holds a shared_ptr copy, which keeps the options record alive after
    // registration ends. The parser writes into that same record, and `o->json` is read when the
    // callback runs, not when it is created.
    auto* cmd = cli.add_command(*group, name, help, [o, handler] { return report(o->json, handler(*o)); });
    return cmd;
}

// The parser keeps a reference to `o.flow`, so the record must outlive the command. Positionals
// are filled in the order they are added, so call this before adding any other positional of the
// verb.
void add_flow_arg(CLI::App* cmd, FlowOptions& o) { cmd->add_option("FLOW", o.flow, kFlowHelp)->required(); }

// FROM is added before TO, and that order is what gives the connection its direction on the
// command line.
void add_ends(CLI::App* cmd, FlowOptions& o) {
    cmd->add_option("FROM", o.from, "Step the connection leads from")->required();
    cmd->add_option("TO", o.to, "Step the connection leads to")->required();
}

}  // namespace

ActionResult<std::optional<std::string>> new_flow_schedule(const std::optional<std::string>& typed) {
    if (!typed) return std::nullopt;
    std::string text(trim_whitespace(*typed));
    // Text of nothing but whitespace counts as no schedule, not as a mistake.
    if (text.empty()) return std::nullopt;
    // Cron is tried first, so a valid expression such as "0 8 * * 1-5" is sent unchanged apart
    // from the trimming. Anything else, such as "every weekday at 8am", goes on to the plain-words
    // conversion.
    if (validate_cron(text)) return text;
    auto cron = natural_to_cron(text);
    // Building an ActionError from the schedule error adds the example phrases below its message.
    if (!cron) return std::unexpected(ActionError(cron.error()));
    return std::optional<std::string>(std::move(*cron));
}

void add_flows_commands(Cli& cli) {
    auto* group = cli.add_group("flows", "Build and run flows: routines chained into one graph");

    // Creates a fresh options record for each verb, so values and defaults are not shared between
    // verbs. It returns the record with the command so that each block can bind its own arguments.
    auto made = [&](const std::string& name, const std::string& help, Handler handler) {
        auto o = std::make_shared<FlowOptions>();
        auto* cmd = verb(cli, group, name, help, handler, o);
        return std::pair{cmd, o};
    };
    // Collects the verbs for the loop at the end. A verb that is not pushed here gets no --json
    // flag.
    std::vector<std::pair<CLI::App*, std::shared_ptr<FlowOptions>>> verbs;
    {
        auto [cmd, o] = made("list", "List every flow", cmd_list);
        verbs.push_back({cmd, o});
    }
    {
        auto [cmd, o] = made("show", "Show a flow: its steps, connections, input question and last run", cmd_show);
        add_flow_arg(cmd, *o);
        verbs.push_back({cmd, o});
    }
    {
        auto [cmd, o] = made("create", "Create a flow (requires the Orvane app to be running)", cmd_create);
        cmd->add_option("--name", o->name, "Name for the new flow")->option_text("NAME")->required();
        add_text_option(cmd, "--schedule", o->schedule,
                        "When it runs, in plain words (\"every weekday at 8am\") or as cron (\"0 8 * * 1-5\"). "
                        "Without one the flow only runs when you run it")
            ->option_text("SCHEDULE");
        // The zone is checked while parsing, and create_flow checks it again for callers that do
        // not come through this parser.
        add_text_option(cmd, "--timezone", o->timezone, "IANA timezone for the schedule (defaults to this Mac's)")
            ->option_text("TIMEZONE")
            ->check(timezone_check());
        verbs.push_back({cmd, o});
    }
    {
        auto [cmd, o] = made("delete", "Delete a flow (the routines it runs are left alone)", cmd_delete);
        add_flow_arg(cmd, *o);
        cmd->add_flag("--force", o->force, "Skip the confirmation prompt");
        verbs.push_back({cmd, o});
    }
    {
        auto [cmd, o] = made("rename", "Rename a flow", cmd_rename);
        add_flow_arg(cmd, *o);
        cmd->add_option("NAME", o->name, "The new name")->required();
        verbs.push_back({cmd, o});
    }
    {
        auto [cmd, o] = made("add-step", "Add a routine to a flow as a step", cmd_add_step);
        add_flow_arg(cmd, *o);
        cmd->add_option("ROUTINE", o->routine, "Routine name or id")->required();
        verbs.push_back({cmd, o});
    }
    {
        auto [cmd, o] = made("remove-step", "Remove a step from a flow", cmd_remove_step);
        add_flow_arg(cmd, *o);
        cmd->add_option("STEP", o->step, "Step name (the routine it runs) or step id")->required();
        verbs.push_back({cmd, o});
    }
    {
        auto [cmd, o] = made("connect", "Connect one step to another", cmd_connect);
        add_flow_arg(cmd, *o);
        add_ends(cmd, *o);
        add_text_option(cmd, "--check", o->check, "Plain-language condition the connection is gated on")
            ->option_text("CHECK");
        // Only the value is checked here. Using it without --check is not refused while parsing.
        add_text_option(cmd, "--on-fail", o->on_fail, "What happens when the check says no (needs --check)")
            ->option_text("ON_FAIL")
            ->check(CLI::IsMember({"halt", "retry"}));
        // Accepts whole numbers from 0 up to the largest 32-bit value, matching the field's type.
        // Left out, the field stays empty, which is different from typing 0.
        cmd->add_option("--max-loops", o->max_loops,
                        "How many times a retry may send the earlier step back (needs --on-fail retry)")
            ->option_text("MAX_LOOPS")
            ->transform(whole_number(0, UINT32_MAX));
        verbs.push_back({cmd, o});
    }
    {
        auto [cmd, o] = made("disconnect", "Remove the connection between two steps", cmd_disconnect);
        add_flow_arg(cmd, *o);
        add_ends(cmd, *o);
        verbs.push_back({cmd, o});
    }
    {
        auto [cmd, o] = made("set-input", "Ask (or stop asking) for a sentence before the flow runs", cmd_set_input);
        add_flow_arg(cmd, *o);
        add_text_option(cmd, "--ask", o->ask, "Whether pressing Run asks for input first")
            ->option_text("ASK")
            ->required()
            ->check(CLI::IsMember({"on", "off"}));
        add_text_option(cmd, "--hint", o->hint, "The example shown in that box")->option_text("HINT");
        verbs.push_back({cmd, o});
    }
    {
        // Registered by hand because cmd_run returns a RunVerdict and so does not fit Handler.
        // report_run takes the place of report to pass the verdict on.
        auto o = std::make_shared<FlowOptions>();
        auto* cmd = cli.add_command(*group, "run", "Start a flow now",
                                    [o] { return report_run(o->json, cmd_run(*o)); });
        add_flow_arg(cmd, *o);
        add_text_option(cmd, "--input", o->input, "What this run should work on")->option_text("INPUT");
        verbs.push_back({cmd, o});
    }
    {
        auto [cmd, o] = made("trace", "Show what happened in a run, step by step", cmd_trace);
        add_flow_arg(cmd, *o);
        add_text_option(cmd, "--run", o->run, "Run id (defaults to the most recent run)")->option_text("RUN");
        verbs.push_back({cmd, o});
    }
    for (auto& [cmd, o] : verbs) add_json_flag(cmd, o->json);
}

}  // namespace orvane
