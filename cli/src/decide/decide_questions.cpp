/*
 * Turns the parsed `orvane decide` arguments into a state text and a list of typed questions, or
 * into one sentence telling the user what to change. build_questions works in three passes: it
 * creates questions from the defining flags, attaches descriptions, options and levels to them by
 * name, then checks each finished question. Errors travel as std::unexpected and the first one
 * ends the work, so a caller gets a single message and no partial list. The helpers share no state
 * beyond the vector of questions that build_questions hands them.
 */
#include "decide/decide_questions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "answer_fields.h"
#include "input_reader.h"
#include "utf8.h"

namespace orvane::decide {

namespace {

ActionError fail(std::string text) { return ActionError::message(std::move(text)); }

bool blank(std::string_view s) { return trim_whitespace(s).empty(); }

std::string trimmed(std::string_view s) { return std::string(trim_whitespace(s)); }

// The flag that creates a question of this kind. It labels errors about that flag itself, and
// find_question uses it to tell the user which flag to add when a detail has no matching question.
std::string_view defining_flag(QuestionKind kind) {
    switch (kind) {
        case QuestionKind::YesNo: return "--yes-no";
        case QuestionKind::Choice: return "--choice";
        case QuestionKind::Score: return "--score";
    }
    return "";
}

std::string_view example_of(QuestionKind kind) {
    switch (kind) {
        case QuestionKind::YesNo: return "--yes-no urgent=\"Does this need a reply today?\"";
        case QuestionKind::Choice: return "--choice team=\"Which team should own this?\"";
        case QuestionKind::Score: return "--score urgency=\"How urgent is it?\"";
    }
    return "";
}

// The whole file (standard input for "-"), or the reason it could not be read.
std::expected<std::string, std::string> read_state_text(const std::string& path) {
    // The reader's error has the same type as this function's result, so it goes back untouched;
    // read_state adds whether it concerns stdin or a named file.
    auto text = read_file_or_stdin(path);
    if (!text) return text;
    if (!is_valid_utf8(*text))
        return std::unexpected(std::string(path == kStdinPath ? "the text is not valid UTF-8" : "the file is not valid UTF-8 text"));
    return text;
}

}  // namespace

std::string_view kind_label(QuestionKind kind) {
    switch (kind) {
        case QuestionKind::YesNo: return "yes/no";
        case QuestionKind::Choice: return "choice";
        case QuestionKind::Score: return "score";
    }
    return "";
}

ActionResult<std::string> read_state(const DecideArgs& args) {
    if (!args.state && !args.state_file)
        return std::unexpected(fail(
            "There is nothing to decide about. Give the text as the argument, or read it from a file with "
            "--state-file."));
    if (args.state && args.state_file)
        return std::unexpected(fail("Give the state either as the argument or with --state-file, not both."));
    if (args.state) {
        // The blank test only rejects. Text that passes is returned with its surrounding
        // whitespace intact, and the same holds for file and stdin input below.
        if (blank(*args.state))
            return std::unexpected(fail("There is nothing to decide about. Give some text or data as the state."));
        return *args.state;
    }
    const bool from_stdin = *args.state_file == kStdinPath;
    auto text = read_state_text(*args.state_file);
    if (!text) {
        if (from_stdin) return std::unexpected(fail(fmt::format("Could not read the state from stdin: {}", text.error())));
        return std::unexpected(fail(fmt::format("Could not read the state file {}: {}", *args.state_file, text.error())));
    }
    if (blank(*text)) {
        if (from_stdin) return std::unexpected(fail("The state on stdin is empty. There is nothing to decide about."));
        return std::unexpected(
            fail(fmt::format("The state file {} is empty. There is nothing to decide about.", *args.state_file)));
    }
    return std::move(*text);
}

// The parser gathers each flag into its own list, which loses the order between different flags,
// so the raw arguments are walked again to recover it. Only the kinds come from that walk; the
// texts still come from the parser's lists. For example, `--score a=x --yes-no b=y --score c=z`
// gives seen = Score, YesNo, Score and the result a, b, c.
std::vector<std::pair<QuestionKind, std::string>> question_flags_in_order(const DecideArgs& args,
                                                                          std::span<const std::string> raw) {
    struct Flag {
        std::string_view name;
        std::optional<QuestionKind> kind;  // nothing: a detail flag whose value is stepped over
    };
    // Detail flags are listed so that their separate values get skipped. Without that, a value
    // that happens to spell a question flag would be counted as one, and a value of "--" would end
    // the walk early.
    static constexpr Flag kFlags[] = {
        {"--yes-no", QuestionKind::YesNo}, {"--choice", QuestionKind::Choice}, {"--score", QuestionKind::Score},
        {"--yes-no-true", {}},             {"--yes-no-false", {}},             {"--option", {}},
        {"--level", {}},                   {"--model", {}},                    {"--state-file", {}},
    };
    std::vector<QuestionKind> seen;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::string_view a = raw[i];
        if (a == "--") break;
        for (const Flag& f : kFlags) {
            bool alone = a == f.name;
            // The character after the name has to be "=", so `--yes-no-true=...` does not match
            // `--yes-no`, whose next character there is "-".
            bool joined = a.size() > f.name.size() && a.starts_with(f.name) && a[f.name.size()] == '=';
            if (!alone && !joined) continue;
            if (f.kind) seen.push_back(*f.kind);
            if (alone) ++i;  // its value is the next argument
            break;
        }
    }

    // Indexed by the numeric value of QuestionKind, so this order, the size of `next` and the
    // enum's declaration order have to change together.
    const std::vector<std::string>* lists[] = {&args.yes_no, &args.choice, &args.score};
    auto counted = [&](QuestionKind k) { return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), k)); };
    // The counts are compared kind by kind, not as a total, because the loop below takes one text
    // per kind seen. Equal counts are what keep its indexes inside the lists.
    bool agrees = counted(QuestionKind::YesNo) == args.yes_no.size() &&
                  counted(QuestionKind::Choice) == args.choice.size() &&
                  counted(QuestionKind::Score) == args.score.size();

    std::vector<std::pair<QuestionKind, std::string>> order;
    if (agrees) {
        // One cursor per kind: the second Score in `seen` takes args.score[1], however many other
        // questions lie between.
        std::size_t next[3] = {0, 0, 0};
        for (QuestionKind k : seen) {
            auto idx = static_cast<std::size_t>(k);
            order.emplace_back(k, (*lists[idx])[next[idx]++]);
        }
    } else {
        for (QuestionKind k : {QuestionKind::YesNo, QuestionKind::Choice, QuestionKind::Score})
            for (const auto& text : *lists[static_cast<std::size_t>(k)]) order.emplace_back(k, text);
    }
    return order;
}

// Cuts at the first "=", so the text may hold more of them: ` urgent =a=b` gives the key "urgent"
// and the text "a=b". An empty text passes here, and the callers reject it with a message that
// suits their flag.
ActionResult<std::pair<std::string, std::string>> split_key_value(std::string_view flag, std::string_view raw,
                                                                  std::string_view example) {
    auto eq = raw.find('=');
    if (eq == std::string_view::npos)
        return std::unexpected(
            fail(fmt::format("{} needs key=text joined by \"=\", for example {}. Got: {}", flag, example, raw)));
    std::string key = trimmed(raw.substr(0, eq));
    if (key.empty())
        return std::unexpected(fail(
            fmt::format("{} has no question name before the \"=\". Name the question, for example {}.", flag, example)));
    return std::pair{std::move(key), std::string(raw.substr(eq + 1))};
}

// The pointer aims into the caller's vector, where adding a question can move the elements, so it
// must not be kept while the list grows. Names are unique, so the first match settles the search,
// and a match of the wrong kind is an error instead of a reason to look further.
ActionResult<Question*> find_question(std::vector<Question>& questions, std::string_view name, std::string_view flag,
                                      QuestionKind expected) {
    for (Question& q : questions) {
        if (q.name != name) continue;
        if (q.kind != expected)
            return std::unexpected(fail(fmt::format(
                "{} names \"{}\", which is a {} question. {} only attaches to a {} question, the kind {} defines.", flag,
                name, kind_label(q.kind), flag, kind_label(expected), defining_flag(expected))));
        return &q;
    }
    return std::unexpected(fail(fmt::format("{} names \"{}\", but no question is called that. Define it first with {} {}=\"...\".",
                                            flag, name, defining_flag(expected), name)));
}

ActionResult<void> attach_yes_no(std::vector<Question>& questions, std::string_view raw, bool yes) {
    std::string_view flag = yes ? "--yes-no-true" : "--yes-no-false";
    std::string_view example = yes ? "--yes-no-true urgent=\"Explicitly time-sensitive\""
                                   : "--yes-no-false urgent=\"No urgency expressed\"";
    auto kv = split_key_value(flag, raw, example);
    if (!kv) return std::unexpected(kv.error());
    auto& [name, description] = *kv;
    if (blank(description))
        return std::unexpected(fail(fmt::format("{} gives \"{}\" an empty description. Say what a {} means, or leave the flag out.",
                                                flag, name, yes ? "yes" : "no")));
    auto q = find_question(questions, name, flag, QuestionKind::YesNo);
    if (!q) return std::unexpected(q.error());
    // A reference to the one slot this flag fills, so the test for a repeat and the store act on
    // the same field. A question may have both descriptions, but each of them only once.
    auto& slot = yes ? (*q)->true_description : (*q)->false_description;
    if (slot)
        return std::unexpected(fail(fmt::format("{} was given twice for \"{}\". One description is enough.", flag, name)));
    slot = std::move(description);
    return {};
}

ActionResult<void> attach_option(std::vector<Question>& questions, std::string_view raw) {
    constexpr std::string_view flag = "--option";
    constexpr std::string_view example = "--option team:billing=\"Payments, invoicing, refunds\"";
    auto eq = raw.find('=');
    if (eq == std::string_view::npos)
        return std::unexpected(
            fail(fmt::format("{} needs key:option=description, for example {}. Got: {}", flag, example, raw)));
    // Looks for the colon only before the "=", so one in the description does no harm. In
    // `team:billing=Payments: refunds` eq is 12 and colon is 4, so the option name is the 7
    // characters starting at 5. The first colon counts: an option name may contain colons, but a
    // question name used with --option may not.
    auto colon = raw.substr(0, eq).find(':');
    if (colon == std::string_view::npos)
        return std::unexpected(fail(fmt::format(
            "{} needs the question name and the option name separated by \":\", for example {}. Got: {}", flag,
            example, raw)));
    std::string key = trimmed(raw.substr(0, colon));
    if (key.empty())
        return std::unexpected(fail(
            fmt::format("{} has no question name before the \":\". Name the question, for example {}.", flag, example)));
    std::string option = trimmed(raw.substr(colon + 1, eq - colon - 1));
    if (option.empty())
        return std::unexpected(fail(fmt::format(
            "Question \"{}\" has an option with no name. Every option needs a name, for example {}.", key, example)));
    auto q = find_question(questions, key, flag, QuestionKind::Choice);
    if (!q) return std::unexpected(q.error());
    // Both names are already trimmed, so `team: billing=x` repeats `team:billing=y`. Uniqueness
    // matters later too: questions_object keys the options by name, and a repeat would replace the
    // earlier entry.
    for (const ChoiceOption& o : (*q)->options)
        if (o.name == option)
            return std::unexpected(fail(
                fmt::format("Question \"{}\" lists the option \"{}\" twice. Each option may appear once.", key, option)));
    // Unlike a level, an option may go without a description; blank text is stored as nothing and
    // is sent as null.
    std::string description = trimmed(raw.substr(eq + 1));
    (*q)->options.push_back({std::move(option), description.empty() ? std::nullopt : std::optional(description)});
    return {};
}

// Levels have no names of their own. Their place in the list is their rank, so they have to be
// appended in the order the flags were given.
ActionResult<void> attach_level(std::vector<Question>& questions, std::string_view raw) {
    auto kv = split_key_value("--level", raw, "--level urgency=\"Can wait for the next release\"");
    if (!kv) return std::unexpected(kv.error());
    auto& [name, description] = *kv;
    if (blank(description))
        return std::unexpected(
            fail(fmt::format("Question \"{}\" has a level with no description. Describe every level.", name)));
    auto q = find_question(questions, name, "--level", QuestionKind::Score);
    if (!q) return std::unexpected(q.error());
    (*q)->levels.push_back(std::move(description));
    return {};
}

ActionResult<std::vector<Question>> build_questions(const DecideArgs& args, std::span<const std::string> raw) {
    std::vector<Question> questions;
    for (auto& [kind, text] : question_flags_in_order(args, raw)) {
        auto kv = split_key_value(defining_flag(kind), text, example_of(kind));
        if (!kv) return std::unexpected(kv.error());
        // Compares trimmed names, before the name is moved out of kv below. find_question relies
        // on this check, since it stops at the first question with a given name.
        for (const Question& q : questions)
            if (q.name == kv->first)
                return std::unexpected(fail(fmt::format(
                    "Two questions are both named \"{}\". Each question needs its own name.", kv->first)));
        Question q;
        q.name = std::move(kv->first);
        q.kind = kind;
        q.instructions = std::move(kv->second);
        questions.push_back(std::move(q));
    }
    if (questions.empty())
        return std::unexpected(fail("No questions were asked. Add at least one yes/no, choice, or score question."));

    // Details are attached only after the last question exists, so a detail flag may stand before
    // its question on the command line, and the pointers from find_question stay valid because the
    // vector no longer grows.
    for (const auto& raw_text : args.yes_no_true)
        if (auto r = attach_yes_no(questions, raw_text, true); !r) return std::unexpected(r.error());
    for (const auto& raw_text : args.yes_no_false)
        if (auto r = attach_yes_no(questions, raw_text, false); !r) return std::unexpected(r.error());
    for (const auto& raw_text : args.option)
        if (auto r = attach_option(questions, raw_text); !r) return std::unexpected(r.error());
    for (const auto& raw_text : args.level)
        if (auto r = attach_level(questions, raw_text); !r) return std::unexpected(r.error());

    // Options and levels can be counted only now that the details are attached. Blank instructions
    // are also reported here, so a mistake in a detail flag is reported ahead of them.
    for (const Question& q : questions) {
        if (blank(q.instructions))
            return std::unexpected(
                fail(fmt::format("Question \"{}\" has no instructions. Say what you want decided.", q.name)));
        if (q.kind == QuestionKind::Choice && q.options.size() < 2)
            return std::unexpected(fail(fmt::format(
                "Question \"{0}\" is a choice, so it needs at least two options. Add another option with --option "
                "{0}:<name>=\"...\", or ask it as a yes/no question instead.",
                q.name)));
        if (q.kind == QuestionKind::Score && q.levels.size() < 2)
            return std::unexpected(fail(fmt::format(
                "Question \"{0}\" is a score, so it needs at least two levels, ordered from lowest to highest. Add "
                "another with --level {0}=\"...\"; one level cannot be scored.",
                q.name)));
    }
    return questions;
}

}  // namespace orvane::decide
