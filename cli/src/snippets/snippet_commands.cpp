/*
 * Declares the `snippets` verbs and carries each one from parsed arguments to printed text or
 * JSON. Parsing fills one SnippetsArgs that all the verbs share, and the chosen verb's callback
 * hands it to run_snippets. From there cmd_snippets fetches the app's answer through
 * snippets_answer, then picks a printer in a second switch on the same command. Delete leaves that
 * path early, since it must ask a question between two requests. Failures come back as ActionError
 * values up to run_snippets, which passes the outcome to report for the exit status.
 */
#include "snippets/snippet_commands.h"

#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "answer_fields.h"
#include "app_port.h"
#include "commands.h"
#include "io.h"
#include "output.h"
#include "snippets/read_content.h"
#include "snippets/snippet_operations.h"
#include "snippets/snippet_printers.h"

namespace orvane {

namespace {

using nlohmann::json;

const char* kSnippetHelp = "Snippet name, keyword or id";

ActionResult<void> cmd_delete(const SnippetsArgs& a) {
    // Even with --force the snippet is shown first: a name that matches several fails there.
    auto deleted = delete_shown_snippet(running_app(), a.snippet, [&](const json& s) -> ActionResult<bool> {
        if (a.force) return true;
        std::string name = snippet_field_or_unknown(s, "name");
        auto answer = confirm(fmt::format("Delete the snippet \"{}\" ({})? This cannot be undone. [y/N] ", name,
                                          snippet_field_or_unknown(s, "keyword")),
                              fmt::format("deleting the snippet \"{}\" needs confirmation, rerun with --force", name));
        if (!answer) return std::unexpected(answer.error());
        // Every Answer value other than No lets the delete go ahead, which matters if that enum
        // ever grows.
        return *answer != Answer::No;
    });
    if (!deleted) return std::unexpected(deleted.error());
    // No answer means the callback returned false and no delete request was sent. Declining counts
    // as success, so it returns the same empty result as a finished delete.
    if (!deleted->answer) {
        out("Cancelled. Nothing was deleted.\n");
        return {};
    }
    out(snippet_deleted_text(*deleted->answer));
    return {};
}

// --content "-" is read from standard input before anything is sent, so a bad read sends nothing.
ActionResult<std::optional<std::string>> content_of(const std::optional<std::string>& typed) {
    // An absent flag stays absent instead of turning into an empty string. That is how an edit
    // tells "leave the text alone" from "make the text empty".
    if (!typed) return std::optional<std::string>();
    auto content = read_content(*typed, ::fileno(current_io().in));
    if (!content) return std::unexpected(content.error());
    return std::optional<std::string>(std::move(*content));
}

// Folds the two kinds of edit error into the one type the other verbs return. An ActionError
// passes through unchanged. The other alternative, SnippetRefusal, has a single value, so it gets
// fixed wording without being looked at; a second refusal would need its own text here.
ActionResult<json> edited(SnippetResult<json> result) {
    if (result) return std::move(*result);
    if (const auto* e = std::get_if<ActionError>(&result.error())) return std::unexpected(*e);
    return std::unexpected(ActionError::message("Nothing to change. Pass --name, --keyword or --content."));
}

// The verb's answer from the app; delete has its own path above.
ActionResult<json> snippets_answer(SnippetsCommand command, const SnippetsArgs& a, AppPort& app) {
    switch (command) {
        // Status has no request of its own: it fetches the full list, and the printers work out
        // the counts from it.
        case SnippetsCommand::List:
        case SnippetsCommand::Status: return list_snippets(app);
        case SnippetsCommand::Show: return show_snippet(app, a.snippet);
        case SnippetsCommand::Add: {
            // value_or makes the argument present even without the flag, so the optional that
            // comes back holds a value and the double dereference below is valid.
            auto content = content_of(a.content.value_or(""));
            if (!content) return std::unexpected(content.error());
            return add_snippet(app, {a.name.value_or(""), a.keyword.value_or(""), std::move(**content)});
        }
        case SnippetsCommand::Edit: {
            // With --content given there is something to change, so reading it first refuses nothing sooner.
            auto content = content_of(a.content);
            if (!content) return std::unexpected(content.error());
            // Flags that were not typed stay nullopt here, unlike in add, where they become "".
            // edit_snippet relies on this to refuse an edit with all three missing, while
            // --content "" still counts as a change.
            return edited(edit_snippet(app, {a.snippet, a.name, a.keyword, std::move(*content)}));
        }
        case SnippetsCommand::Enable: return set_snippet_enabled(app, a.snippet, true);
        case SnippetsCommand::Disable: return set_snippet_enabled(app, a.snippet, false);
        case SnippetsCommand::On: return set_snippet_expansion(app, true);
        case SnippetsCommand::Off: return set_snippet_expansion(app, false);
        // Delete, or a value outside the enum, ends at the error after the switch.
        case SnippetsCommand::Delete: break;
    }
    return std::unexpected(ActionError::message("unknown snippets command"));
}

ActionResult<void> cmd_snippets(SnippetsCommand command, const SnippetsArgs& a) {
    if (command == SnippetsCommand::Delete) return cmd_delete(a);
    auto answer = snippets_answer(command, a, running_app());
    if (!answer) return std::unexpected(answer.error());
    const json& data = *answer;
    // Only list, show and status look at a.json here, and they are the verbs that register the
    // flag. The others print one text form.
    switch (command) {
        case SnippetsCommand::List:
            if (a.json) print_json(data);
            else out(snippets_list_text(data));
            break;
        case SnippetsCommand::Show:
            if (a.json) {
                // A missing snippet prints as null in JSON, while the text view gets an empty
                // object and shows its placeholders, such as "(unnamed)".
                const json* s = find_field(data, "snippet");
                print_json(s ? *s : json(nullptr));
            } else {
                const json* s = object_field(data, "snippet");
                print_snippet_details(s ? *s : json::object());
            }
            break;
        case SnippetsCommand::Status:
            if (a.json) print_json(snippets_status_json(data));
            else print_snippets_status(data);
            break;
        case SnippetsCommand::Add: out(snippet_added_text(data)); break;
        case SnippetsCommand::Edit: out(snippet_updated_text(data)); break;
        case SnippetsCommand::Enable: out(snippet_enabled_text(data, true)); break;
        case SnippetsCommand::Disable: out(snippet_enabled_text(data, false)); break;
        // The wording follows the state found in the answer, not the verb typed; enable and
        // disable above go by the verb.
        case SnippetsCommand::On:
        case SnippetsCommand::Off: out(snippets_master_text(data)); break;
        case SnippetsCommand::Delete: break;  // handled above
    }
    return {};
}

}  // namespace

int run_snippets(SnippetsCommand command, const SnippetsArgs& args) {
    return report(args.json, cmd_snippets(command, args));
}

void add_snippets_commands(Cli& cli) {
    // The options bind to members of this object and the callbacks run after this function has
    // returned, so each callback holds its own shared_ptr to keep it alive.
    auto args = std::make_shared<SnippetsArgs>();
    CLI::App* group = cli.add_group("snippets", "Manage snippets: type a keyword, the app pastes the text");

    // The outer lambda captures by reference because it is used only within this function. The
    // inner one outlives the call, so it copies `args` and `command`.
    auto verb = [&](const char* name, const char* help, SnippetsCommand command) {
        return cli.add_command(*group, name, help, [args, command] { return run_snippets(command, *args); });
    };
    auto snippet_arg = [&](CLI::App* cmd) { cmd->add_option("SNIPPET", args->snippet, kSnippetHelp)->required(); };

    add_json_flag(verb("list", "List every snippet", SnippetsCommand::List), args->json);
    {
        auto* cmd = verb("show", "Show one snippet, including its full text", SnippetsCommand::Show);
        snippet_arg(cmd);
        add_json_flag(cmd, args->json);
    }
    {
        auto* cmd = verb("add", "Add a snippet (requires the Orvane app to be running)", SnippetsCommand::Add);
        // All three options are required, so a command line that lacks one fails in parsing and
        // the value_or("") fallbacks in snippets_answer are not reached from here.
        add_text_option(cmd, "--name", args->name, "What to call it")->option_text("NAME")->required();
        add_text_option(cmd, "--keyword", args->keyword, "The trigger you type, e.g. \";sig\"")
            ->option_text("KEYWORD")
            ->required();
        add_text_option(cmd, "--content", args->content, "The text it expands to, or \"-\" to read it from stdin")
            ->option_text("CONTENT")
            ->required();
    }
    {
        auto* cmd = verb("edit", "Change a snippet's name, keyword or text", SnippetsCommand::Edit);
        snippet_arg(cmd);
        add_text_option(cmd, "--name", args->name, "New name")->option_text("NAME");
        add_text_option(cmd, "--keyword", args->keyword, "New keyword")->option_text("KEYWORD");
        add_text_option(cmd, "--content", args->content, "New text, or \"-\" to read it from stdin")->option_text("CONTENT");
    }
    {
        auto* cmd = verb("delete", "Delete a snippet", SnippetsCommand::Delete);
        snippet_arg(cmd);
        cmd->add_flag("--force", args->force, "Skip the confirmation prompt");
    }
    snippet_arg(verb("enable", "Turn one snippet back on", SnippetsCommand::Enable));
    snippet_arg(verb("disable", "Stop one snippet from expanding", SnippetsCommand::Disable));
    verb("on", "Turn snippet expansion on everywhere", SnippetsCommand::On);
    verb("off", "Turn snippet expansion off everywhere", SnippetsCommand::Off);
    add_json_flag(verb("status", "Whether snippets expand, and how many you have", SnippetsCommand::Status), args->json);
}

}  // namespace orvane
