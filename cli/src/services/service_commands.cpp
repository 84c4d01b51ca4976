// tools, email, calendar, slack and notify: the app's tools, called by name or through a fixed
// tool with its arguments built from ordinary options. Each sends exactly one request.
#include <memory>

#include <CLI/CLI.hpp>

#include "answer_fields.h"
#include "commands.h"
#include "completion/offered_values.h"
#include "local_paths.h"
#include "option_facts.h"
#include "output.h"
#include "protocol.h"
#include "services/invoke_tool.h"
#include "services/service_args.h"
#include "services/service_printers.h"

namespace orvane {

namespace {

using nlohmann::json;

// Asks the app for its tool list and prints it, whole with --json, otherwise as the issues text
// followed by a table.
ActionResult<void> cmd_tools_list(bool as_json) {
    // Passes its own deadline rather than using the overload that takes the command's
    // deadline_secs().
    auto answer = send_to_app(RequestCommand::list_tools(), kQuickDeadlineSecs);
    if (!answer) return std::unexpected(answer.error());
    if (as_json) {
        print_json(*answer);
        return {};
    }
    // A null json used when array_field finds no such field, so the printers get a reference
    // either way.
    static const json kNone;
    // Both pointers lead into `answer`, which has to stay alive until the table is printed.
    const json* issues = array_field(*answer, "issues");
    const json* tools = array_field(*answer, "tools");
    out(format_tools_issues(issues ? *issues : kNone));
    print_tools_table(tools ? *tools : kNone);
    return {};
}

// The name goes to the app as typed, with no check against the tool list. The arguments are parsed
// first, so text that is not a JSON object ends the command before the app is contacted.
ActionResult<void> cmd_tools_call(const std::string& name, const std::optional<std::string>& args, bool as_json) {
    auto arguments = parse_tool_args(args);
    if (!arguments) return std::unexpected(ActionError::message(arguments.error()));
    return invoke_tool_and_print(name, std::move(*arguments), as_json);
}

// A built argument object or the message refusing it; refused objects are never sent.
ActionResult<void> call_built(const std::string& tool, std::expected<json, std::string> arguments, bool as_json) {
    if (!arguments) return std::unexpected(ActionError::message(arguments.error()));
    return invoke_tool_and_print(tool, std::move(*arguments), as_json);
}

// Alone, a group prints its own help, as the program does without arguments.
CLI::App* add_help_group(Cli& cli, const std::string& name, const std::string& help) { return cli.add_group(name, help); }

// A --limit of any whole number, read as at most 255; the command clamps it further to what its
// tool accepts, as the help and the skill document promise.
CLI::Option* add_small_limit(CLI::App* cmd, std::uint64_t& target, const std::string& help, const std::string& dflt) {
    // `transform` and not `check`, because the capped number has to replace the typed text before
    // it is stored: 1000 ends up in `target` as 255.
    return cmd->add_option("--limit", target, help)
        ->option_text("LIMIT")
        ->default_str(dflt)
        ->transform(whole_number_capped(255));
}

// Adds an option whose target stays empty when it is not typed, which lets the argument builders
// leave its key out. The option is returned so that a caller can attach further rules, as the
// attachment command does with excludes.
CLI::Option* add_text(CLI::App* cmd, const std::string& name, std::optional<std::string>& target,
                      const std::string& help, const std::string& value_name) {
    return add_text_option(cmd, name, target, help)->option_text(value_name);
}

// The notify command's own --help opens with the long description; the command list keeps the
// one-line help.
class LongDescription : public FactsFormatter {
public:
    explicit LongDescription(std::string text) : text_(std::move(text)) {}
    // Replaces only the description part of the help and leaves the rest to FactsFormatter. The
    // text is the same whichever command is passed in, so an instance belongs to one command.
    std::string make_description(const CLI::App*) const override { return text_ + "\n"; }

private:
    std::string text_;
};

constexpr const char* kNotifyHelp = "Send a push notification to your iPhone";
// Opens with the same sentence as kNotifyHelp, so a change to one belongs in both.
constexpr const char* kNotifyLongHelp =
    "Send a push notification to your iPhone\n\n"
    "The notification also lands in the Notifications list in the iOS app, so nothing is lost if the phone is "
    "locked or the banner is missed. Needs the Orvane app running and an account signed in. The Mac only sends; "
    "the list itself lives on the phone.";

}  // namespace

// Parsing fills the shared options; the handler then builds the arguments from them, and
// call_built either sends these or returns the refusal.
void add_notify_command(Cli& cli) {
    // The parser's options keep plain references into these objects, and the handler runs after
    // this function has returned. The handler's copies of the shared pointers keep them alive, so
    // each object bound to an option must also be captured there. The other commands below rely on
    // the same arrangement.
    auto o = std::make_shared<NotifyOptions>();
    auto json_flag = std::make_shared<bool>(false);
    auto* cmd = cli.add_command("notify", kNotifyHelp, [=] {
        return report(*json_flag, call_built("notify_phone", notify_args(*o), *json_flag));
    });
    // Set on this command alone, so the command list still shows the short help.
    cmd->formatter(std::make_shared<LongDescription>(kNotifyLongHelp));
    cmd->add_option("BODY", o->body, "The notification body: one or two sentences")->required();
    add_text(cmd, "--title", o->title, "Short headline. Defaults to \"Orvane\"", "TITLE");
    // `default_str` only changes what the help shows. The kind sent when --kind is left out comes
    // from the initialiser in NotifyOptions, so the two must be kept the same.
    offer_values(cmd->add_option("--kind", o->kind, "What this is about"),
                 {"task_done", "routine_output", "meeting_ready", "todo_due", "note"})
        ->option_text("KIND")
        ->default_str("task_done");
    add_text(cmd, "--link", o->link,
             "Optional destination, as `output:<id>`, `meeting:<id>`, `todo:<id>`, or an https URL", "LINK");
    add_json_flag(cmd, *json_flag);
}

// Registers the two commands for tools in general: one shows what the app offers, the other calls
// any of it by name. Each block has its own flag and values, so the two commands share no parsed
// state.
void add_tools_commands(Cli& cli) {
    auto* group = add_help_group(cli, "tools", "Discover and call the app's tools (email, calendar, Slack, memory, ...)");
    {
        auto json_flag = std::make_shared<bool>(false);
        auto* list = cli.add_command(*group, "list", "List every tool the Orvane app exposes, with input schemas",
                                     [=] { return report(*json_flag, cmd_tools_list(*json_flag)); });
        add_json_flag(list, *json_flag);
    }
    {
        auto name = std::make_shared<std::string>();
        // Left out, this stays empty and parse_tool_args gives {}, so a tool that needs no input
        // can be called by its name alone.
        auto args = std::make_shared<std::optional<std::string>>();
        auto json_flag = std::make_shared<bool>(false);
        auto* call = cli.add_command(*group, "call", "Call a tool by name with JSON arguments",
                                     [=] { return report(*json_flag, cmd_tools_call(*name, *args, *json_flag)); });
        call->add_option("NAME", *name, "Tool name (from `orvane tools list`)")->required();
        add_text(call, "--args", *args, "Tool arguments as a JSON object, e.g. '{\"query\": \"is:unread\"}'", "ARGS");
        add_json_flag(call, *json_flag);
    }
}

// Registers the commands tied to one fixed tool each. They all follow one path: parsed options go
// to a builder from service_args.h, and its object goes to invoke_tool_and_print with the tool's
// name. Only email send and email attachment do work in between, to settle local paths.
void add_service_commands(Cli& cli) {
    auto* email = add_help_group(cli, "email", "Read email through the app's Gmail connector");
    {
        auto o = std::make_shared<EmailSearchOptions>();
        auto json_flag = std::make_shared<bool>(false);
        auto* cmd = cli.add_command(*email, "search", "Search messages with a Gmail query (default: newer_than:1d)", [=] {
            return report(*json_flag, invoke_tool_and_print("get_gmail_messages", email_search_args(*o), *json_flag));
        });
        // A positional argument, so its own name serves as the label and add_text is not needed.
        // Without it the query key is left out of the arguments.
        add_text_option(cmd, "QUERY", o->query, "Gmail search query, e.g. \"from:priya@example.com is:unread\"");
        // The tool takes 1 to 20; anything else is refused rather than quietly read as 20.
        cmd->add_option("--limit", o->limit, "Maximum number of messages")
            ->option_text("LIMIT")
            ->default_str("10")
            ->transform(whole_number(1, 20));
        add_text(cmd, "--account", o->account, "Only this inbox, by account email (default: all connected inboxes)",
                 "ACCOUNT");
        add_json_flag(cmd, *json_flag);
    }
    {
        auto o = std::make_shared<EmailSendOptions>();
        auto json_flag = std::make_shared<bool>(false);
        auto* cmd = cli.add_command(*email, "send", "Send an email through the app's Gmail connector", [=] {
            // The app reads the files from its own folder: relative ones are made absolute here.
            auto attach = paths_from_here(o->attach);
            // A path that cannot be resolved ends the command before anything is sent. The error
            // is wrapped as an ActionResult<void>, the same type a finished call gives, so
            // `report` takes both.
            if (!attach) return report(*json_flag, ActionResult<void>(std::unexpected(attach.error())));
            // The resolved paths go into a copy, which leaves the options bound to the parser as
            // they were typed.
            EmailSendOptions sent = *o;
            sent.attach = std::move(*attach);
            return report(*json_flag, invoke_tool_and_print("send_gmail_message", email_send_args(sent), *json_flag));
        });
        cmd->add_option("--to", o->to, "Recipient email address")->option_text("TO")->required();
        cmd->add_option("--subject", o->subject, "Subject line")->option_text("SUBJECT")->required();
        cmd->add_option("--body", o->body, "Plain-text body")->option_text("BODY")->required();
        // One value for each --cc, so two recipients need the flag twice. By default CLI11 lets a
        // vector option go on taking the words that follow it; the same setting is on --bcc,
        // --attach and --channel.
        cmd->add_option("--cc", o->cc, "CC recipient (repeatable)")->option_text("CC")->allow_extra_args(false);
        cmd->add_option("--bcc", o->bcc, "BCC recipient (repeatable)")->option_text("BCC")->allow_extra_args(false);
        offer_files(cmd->add_option("--attach", o->attach, "Absolute file path to attach (repeatable, each ≤ 25 MB)"))
            ->option_text("ATTACH")
            ->allow_extra_args(false);
        add_text(cmd, "--account", o->account, "Send from this account, by account email", "ACCOUNT");
        add_json_flag(cmd, *json_flag);
    }
    {
        auto o = std::make_shared<EmailAttachmentOptions>();
        auto json_flag = std::make_shared<bool>(false);
        auto* cmd = cli.add_command(*email, "attachment", "Download an email attachment to a local folder", [=] {
            // Settled when the command runs, not while parsing, and before the request, so a
            // folder that cannot be resolved means no download is asked for.
            auto output = save_folder_from_here(o->output);
            if (!output) return report(*json_flag, ActionResult<void>(std::unexpected(output.error())));
            EmailAttachmentOptions sent = *o;
            sent.output = std::move(*output);
            return report(*json_flag,
                          invoke_tool_and_print("download_gmail_attachment", email_attachment_args(sent), *json_flag));
        });
        // Kept in a variable, as `query` is below, because the exclusion needs both options.
        auto* message_id = add_text(cmd, "--message-id", o->message_id,
                                    "Gmail message id (from email search); or use --query instead", "MESSAGE_ID");
        add_text(cmd, "--attachment-id", o->attachment_id, "Gmail attachment id (from email search)", "ATTACHMENT_ID");
        auto* query = add_text(cmd, "--query", o->query,
                               "Gmail search query to find the message, e.g. \"invoice newer_than:30d\"", "QUERY");
        // A message is named by its id or found by a query: giving both is a parse error. Neither
        // is marked as required, so the parser accepts a command without them.
        query->excludes(message_id);
        message_id->excludes(query);
        add_text(cmd, "--pattern", o->pattern, "Filename substring or extension to match, e.g. \".pdf\" or \"invoice\"",
                 "PATTERN");
        add_text(cmd, "--output", o->output,
                 "Where to save: \"downloads\" (default), \"documents\", \"desktop\", or an absolute path", "OUTPUT");
        add_text(cmd, "--account", o->account, "Only this inbox, by account email", "ACCOUNT");
        add_json_flag(cmd, *json_flag);
    }

    auto* calendar = add_help_group(cli, "calendar", "Read Google Calendar through the app's connector");
    // One pass for each command: 0 makes `today` and 7 makes `week`. The handler captures `days`
    // by value, since the loop variable is gone by the time it runs, and the account and flag are
    // created inside the loop so that the two commands do not share them.
    for (std::uint32_t days : {0u, 7u}) {
        auto account = std::make_shared<std::optional<std::string>>();
        auto json_flag = std::make_shared<bool>(false);
        auto* cmd = cli.add_command(*calendar, days == 0 ? "today" : "week",
                                    days == 0 ? "Today's events" : "The next 7 days", [=] {
                                        return report(*json_flag, invoke_tool_and_print("get_calendar_events",
                                                                                        calendar_args(days, *account),
                                                                                        *json_flag));
                                    });
        add_text(cmd, "--account", *account, "Only this calendar, by account email", "ACCOUNT");
        add_json_flag(cmd, *json_flag);
    }

    auto* slack = add_help_group(cli, "slack", "Read Slack through the app's connector");
    {
        auto channels = std::make_shared<std::vector<std::string>>();
        // The real default; the "5" given to add_small_limit below is only what the help shows, so
        // change them together.
        auto limit = std::make_shared<std::uint64_t>(5);
        auto json_flag = std::make_shared<bool>(false);
        auto* cmd = cli.add_command(*slack, "read", "Recent messages from connected channels", [=] {
            return report(*json_flag,
                          invoke_tool_and_print("get_slack_messages", slack_read_args(*channels, *limit), *json_flag));
        });
        cmd->add_option("--channel", *channels, "Specific channel IDs (defaults to connected channels)")
            ->option_text("CHANNEL")
            ->allow_extra_args(false);
        // Unlike the --limit of email search, which refuses 21, a number that is too large is
        // accepted here: 300 reaches slack_read_args as 255.
        add_small_limit(cmd, *limit, "Messages per channel", "5");
        add_json_flag(cmd, *json_flag);
    }
}

}  // namespace orvane
