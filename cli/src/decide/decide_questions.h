#pragma once
// `orvane decide`: the parsed command line and the typed questions built from its flags. Every
// check happens here, before anything is sent to the app.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors.h"

namespace orvane::decide {

// The command line as the parser collected it; the repeatable flags keep their given order.
struct DecideArgs {
    std::optional<std::string> state;
    std::optional<std::string> state_file;
    std::vector<std::string> yes_no, yes_no_true, yes_no_false, choice, option, score, level;
    std::optional<std::string> model;
    bool json = false;
};

enum class QuestionKind { YesNo, Choice, Score };

struct ChoiceOption {
    std::string name;
    std::optional<std::string> description;  // trimmed; nothing when empty
};

struct Question {
    std::string name;          // trimmed, unique among all questions
    QuestionKind kind = QuestionKind::YesNo;
    std::string instructions;  // as typed
    std::optional<std::string> true_description, false_description;  // yes/no only, as typed
    std::vector<ChoiceOption> options;                               // choice only
    std::vector<std::string> levels;                                 // score only, lowest first
};

// "yes/no", "choice", "score"
std::string_view kind_label(QuestionKind kind);

// The text to decide about: the argument, or the content of --state-file (never both).
ActionResult<std::string> read_state(const DecideArgs& args);

// The question flags (kind, raw text) in command-line order. `raw` is the process's argument
// list; it is read up to a lone "--". When its counts disagree with what the parser collected,
// the order is all yes/no questions, then all choices, then all scores.
std::vector<std::pair<QuestionKind, std::string>> question_flags_in_order(const DecideArgs& args,
                                                                          std::span<const std::string> raw);

// "key=text": the key trimmed, the text after the first "=" unchanged.
ActionResult<std::pair<std::string, std::string>> split_key_value(std::string_view flag, std::string_view raw,
                                                                  std::string_view example);

// The question called `name`, which must be of kind `expected`; `flag` names the detail flag.
ActionResult<Question*> find_question(std::vector<Question>& questions, std::string_view name, std::string_view flag,
                                      QuestionKind expected);

// --yes-no-true (yes = true) or --yes-no-false: the description attached to its question.
ActionResult<void> attach_yes_no(std::vector<Question>& questions, std::string_view raw, bool yes);

// --option key:option=description, appended to its choice question.
ActionResult<void> attach_option(std::vector<Question>& questions, std::string_view raw);

// --level key=description, appended to its score question.
ActionResult<void> attach_level(std::vector<Question>& questions, std::string_view raw);

// Every question the flags define, with their details, checked; in command-line order.
ActionResult<std::vector<Question>> build_questions(const DecideArgs& args, std::span<const std::string> raw);

}  // namespace orvane::decide
