/*
 * Declares the decide command and runs it from parsed arguments to printed answer. The options
 * write into one DecideArgs object that the command's callback shares. When the command runs,
 * prepare_request does the local checks and builds the request, invoke_decide sends it, and
 * decision_payload takes the decision out of the answer. The first step to fail ends the run and
 * hands its error to the caller, before any result is printed. The raw arguments travel beside the
 * parsed ones: separate lists per flag do not keep the order between different flags, which the
 * raw arguments still show.
 */
#include "decide/decide_command.h"

#include <memory>

#include "answer_fields.h"
#include "commands.h"
#include "completion/offered_values.h"
#include "decide/decide_printers.h"
#include "decide/decide_request.h"
#include "output.h"

namespace orvane {

namespace decide {

// The parser stores values through references to fields of `a`, so `a` must stay alive until
// parsing is done.
void add_decide_options(CLI::App* cmd, DecideArgs& a) {
    add_text_option(cmd, "STATE", a.state, "The text to decide about. Omit when using --state-file")->option_text("STATE");
    // The file offer admits any value, so "-" for stdin is not rejected as a missing file.
    offer_files(add_text_option(cmd, "--state-file", a.state_file, "Read the state from a file instead of the argument (\"-\" reads stdin)"))
        ->option_text("PATH");
    // One value per occurrence: a repeatable flag must not swallow the STATE that follows it,
    // nor split a value at its commas.
    auto repeatable = [cmd](const std::string& name, std::vector<std::string>& target, const std::string& value_name,
                            const std::string& help) {
        cmd->add_option(name, target, help)->option_text(value_name)->allow_extra_args(false);
    };
    repeatable("--yes-no", a.yes_no, "KEY=QUESTION", "A yes/no question: key=\"question text\". Repeatable");
    repeatable("--yes-no-true", a.yes_no_true, "KEY=DESCRIPTION",
               "What a yes means for a yes/no question: key=\"description\". Repeatable");
    repeatable("--yes-no-false", a.yes_no_false, "KEY=DESCRIPTION",
               "What a no means for a yes/no question: key=\"description\". Repeatable");
    repeatable("--choice", a.choice, "KEY=QUESTION",
               "A pick-one question: key=\"question text\". Needs at least two --option flags with the same key. "
               "Repeatable");
    repeatable("--option", a.option, "KEY:OPTION=DESCRIPTION",
               "One option of a choice question: key:option=\"description\". The description may be empty. "
               "Repeatable");
    repeatable("--score", a.score, "KEY=QUESTION",
               "A score question: key=\"question text\". Needs at least two --level flags with the same key. "
               "Repeatable");
    repeatable("--level", a.level, "KEY=DESCRIPTION",
               "One level of a score question, lowest first: key=\"description\". Repeatable; order is the level "
               "order");
    add_text_option(cmd, "--model", a.model, "Model id to send. Defaults to the route's own default")->option_text("MODEL");
    add_json_flag(cmd, a.json);
}

ActionResult<PreparedRequest> prepare_request(const DecideArgs& args, std::span<const std::string> raw) {
    // The state is read before the questions are checked, so when both are bad the user sees the
    // state's error.
    auto state = read_state(args);
    if (!state) return std::unexpected(state.error());
    auto questions = build_questions(args, raw);
    if (!questions) return std::unexpected(questions.error());
    std::optional<std::string> model;
    // A blank model counts as none: two spaces trim to nothing and leave `model` unset, as if the
    // flag had not been given.
    if (args.model) {
        std::string_view m = trim_whitespace(*args.model);
        if (!m.empty()) model = std::string(m);
    }
    PreparedRequest prepared;
    // The state and model are moved into the request, but `questions` is not, since its names are
    // still read on the next line.
    prepared.request = request_object(std::move(*state), questions_object(*questions), std::move(model));
    for (const Question& q : *questions) prepared.question_names.push_back(q.name);
    return prepared;
}

ActionResult<void> run_with_argv(const DecideArgs& args, std::span<const std::string> raw) {
    auto prepared = prepare_request(args, raw);
    if (!prepared) return std::unexpected(prepared.error());
    auto answer = invoke_decide(prepared->request);
    if (!answer) return std::unexpected(answer.error());
    auto decision = decision_payload(*answer);
    if (!decision) return std::unexpected(decision.error());
    // With --json the table is skipped, so answer types that answer_row does not know can still be
    // read.
    if (args.json) print_json(*decision);
    else out(render_decision(*decision, prepared->question_names) + "\n");
    return {};
}

}  // namespace decide

void add_decide_command(Cli& cli) {
    // The callback's copy of this pointer keeps the arguments alive after the function returns,
    // and the options declared below fill the same object. `cli` is captured by reference and has
    // to outlive the callback.
    auto args = std::make_shared<decide::DecideArgs>();
    auto* cmd = cli.add_command("decide", "Ask Vesk typed questions about a piece of text and get calibrated answers",
                                [args, &cli] { return report(args->json, decide::run_with_argv(*args, cli.raw_args())); });
    decide::add_decide_options(cmd, *args);
}

}  // namespace orvane
