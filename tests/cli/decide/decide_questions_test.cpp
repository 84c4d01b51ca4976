// `orvane decide`'s command line: the real parser, then every local check, then the request
// object. Nothing here reaches an app.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decide/decide_command.h"
#include "decide/decide_questions.h"
#include "input_reader.h"
#include "output.h"
#include "support/run_in_memory.h"
#include "support/temp_dir.h"

namespace orvane::decide {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The command's arguments as a user types them after `orvane decide`.
using Line = std::vector<std::string>;

// Keeps the parser's output beside the raw words. The parser collects values per flag, so the
// order of questions across different flags can be recovered only from the raw list, and
// prepare_request takes both.
struct Parsed {
    DecideArgs args;
    Line raw;  // the whole process argument list
    // Stays false when the parser throws, in which case args may not hold what the line said.
    bool parsed = false;
};

// Builds a fresh parser for each line, so no value carries over from one case to the next. The
// result holds args as the parser filled them and the list they came from.
Parsed parse(const Line& line) {
    Parsed p;
    // These two words must stay in front, because the sub list below skips exactly two entries.
    p.raw = {"orvane", "decide"};
    p.raw.insert(p.raw.end(), line.begin(), line.end());
    CLI::App app("decide");
    add_decide_options(&app, p.args);
    std::vector<char*> argv;
    // The pointers refer to the strings inside p.raw, so that list must not change until parsing
    // is over.
    for (auto& s : p.raw) argv.push_back(s.data());
    try {
        // The program name is argv[0]; the subcommand's name is dropped as the tree would.
        std::vector<char*> sub{argv[0]};
        // For example, {"orvane", "decide", "text"} becomes {"orvane", "text"}. This app stands
        // alone rather than under a tree, so the word "decide" would otherwise reach it as an
        // argument.
        sub.insert(sub.end(), argv.begin() + 2, argv.end());
        // This overload of CLI11's parse takes the first entry as the program name and reads
        // arguments from the second on.
        app.parse(static_cast<int>(sub.size()), sub.data());
        p.parsed = true;
    } catch (const CLI::ParseError& e) {
        // ADD_FAILURE marks the test as failed but does not stop it, so the remaining cases in a
        // table still run.
        ADD_FAILURE() << "the parser refused: " << e.what();
    }
    return p;
}

// The refusal for a command line, or "" when it passes every check.
std::string refusal(const Line& line) {
    Parsed p = parse(line);
    auto r = prepare_request(p.args, p.raw);
    // An accepted line gives an empty string, which matches none of the messages expected in the
    // table below.
    return r ? "" : r.error().message();
}

// Gives back the whole result, so a test can look at both the request and the list of question
// names. Callers must check it before they dereference it.
ActionResult<PreparedRequest> prepared(const Line& line) {
    Parsed p = parse(line);
    return prepare_request(p.args, p.raw);
}

using Files = ::orvane::testing::TempDir;

TEST(DecideRefusals, EachBadCommandLineGetsItsMessage) {
    Files files;
    const std::string blank_file = files.write("blank.txt", " \n\t\n").string();
    const std::string bad_utf8 = files.write("latin1.txt", "caf\xe9 ouvert").string();
    const std::string missing = (files / "missing.txt").string();
    const std::string folder = files.path().string();
    const Line yn = {"text", "--yes-no", "urgent=Reply today?"};
    auto with = [&yn](Line more) {
        Line l = yn;
        l.insert(l.end(), more.begin(), more.end());
        return l;
    };
    const Line team = {"text", "--choice", "team=Which team?", "--option", "team:billing=Payments"};

    struct Case {
        Line line;
        std::string message;
    };
    const std::vector<Case> cases = {
        // The state.
        {{"--yes-no", "a=b"},
         "There is nothing to decide about. Give the text as the argument, or read it from a file with --state-file."},
        {{"text", "--state-file", missing, "--yes-no", "a=b"},
         "Give the state either as the argument or with --state-file, not both."},
        {{" \t ", "--yes-no", "a=b"}, "There is nothing to decide about. Give some text or data as the state."},
        {{"--state-file", missing, "--yes-no", "a=b"},
         "Could not read the state file " + missing + ": No such file or directory"},
        {{"--state-file", folder, "--yes-no", "a=b"}, "Could not read the state file " + folder + ": Is a directory"},
        {{"--state-file", bad_utf8, "--yes-no", "a=b"},
         "Could not read the state file " + bad_utf8 + ": the file is not valid UTF-8 text"},
        {{"--state-file", blank_file, "--yes-no", "a=b"},
         "The state file " + blank_file + " is empty. There is nothing to decide about."},
        // An endless file ends at the input cap, not when memory runs out.
        {{"--state-file", "/dev/zero", "--yes-no", "a=b"},
         "Could not read the state file /dev/zero: it holds more than 16 MiB, the most orvane reads from a file or "
         "stdin"},
        // The state is checked before the questions.
        {{}, "There is nothing to decide about. Give the text as the argument, or read it from a file with --state-file."},
        // Question flags.
        {{"text"}, "No questions were asked. Add at least one yes/no, choice, or score question."},
        {{"text", "--yes-no", "Reply today?"},
         "--yes-no needs key=text joined by \"=\", for example --yes-no urgent=\"Does this need a reply today?\". Got: "
         "Reply today?"},
        {{"text", "--choice", "team"},
         "--choice needs key=text joined by \"=\", for example --choice team=\"Which team should own this?\". Got: team"},
        {{"text", "--score", "  =How urgent?"},
         "--score has no question name before the \"=\". Name the question, for example --score urgency=\"How urgent "
         "is it?\"."},
        {with({"--score", " urgent =How bad?"}),
         "Two questions are both named \"urgent\". Each question needs its own name."},
        {{"text", "--yes-no", "a=  \t"}, "Question \"a\" has no instructions. Say what you want decided."},
        // Yes/no descriptions.
        {with({"--yes-no-true", "urgent"}),
         "--yes-no-true needs key=text joined by \"=\", for example --yes-no-true urgent=\"Explicitly "
         "time-sensitive\". Got: urgent"},
        {with({"--yes-no-false", "urgent=  "}),
         "--yes-no-false gives \"urgent\" an empty description. Say what a no means, or leave the flag out."},
        {with({"--yes-no-true", "urgent="}),
         "--yes-no-true gives \"urgent\" an empty description. Say what a yes means, or leave the flag out."},
        {with({"--yes-no-true", "urgent=Due today", "--yes-no-true", "urgent=Due now"}),
         "--yes-no-true was given twice for \"urgent\". One description is enough."},
        {with({"--yes-no-false", "other=No rush"}),
         "--yes-no-false names \"other\", but no question is called that. Define it first with --yes-no other=\"...\"."},
        {{"text", "--choice", "team=Which team?", "--option", "team:a=", "--option", "team:b=", "--yes-no-true",
          "team=Billing"},
         "--yes-no-true names \"team\", which is a choice question. --yes-no-true only attaches to a yes/no question, "
         "the kind --yes-no defines."},
        // Options.
        {with({"--option", "urgent"}),
         "--option needs key:option=description, for example --option team:billing=\"Payments, invoicing, "
         "refunds\". Got: urgent"},
        {with({"--option", "team=billing:x"}),
         "--option needs the question name and the option name separated by \":\", for example --option "
         "team:billing=\"Payments, invoicing, refunds\". Got: team=billing:x"},
        {with({"--option", " :billing=x"}),
         "--option has no question name before the \":\". Name the question, for example --option "
         "team:billing=\"Payments, invoicing, refunds\"."},
        {with({"--option", "team: =x"}),
         "Question \"team\" has an option with no name. Every option needs a name, for example --option "
         "team:billing=\"Payments, invoicing, refunds\"."},
        {with({"--option", "team:billing=x"}),
         "--option names \"team\", but no question is called that. Define it first with --choice team=\"...\"."},
        {with({"--option", "urgent:yes=x"}),
         "--option names \"urgent\", which is a yes/no question. --option only attaches to a choice question, the "
         "kind --choice defines."},
        {{"text", "--choice", "team=Which team?", "--option", "team:billing=a", "--option", "team: billing =b"},
         "Question \"team\" lists the option \"billing\" twice. Each option may appear once."},
        {team,
         "Question \"team\" is a choice, so it needs at least two options. Add another option with --option "
         "team:<name>=\"...\", or ask it as a yes/no question instead."},
        // Levels.
        {{"text", "--score", "u=How urgent?", "--level", "u=Later", "--level", "u=   "},
         "Question \"u\" has a level with no description. Describe every level."},
        {{"text", "--score", "u=How urgent?", "--level", "u"},
         "--level needs key=text joined by \"=\", for example --level urgency=\"Can wait for the next release\". Got: "
         "u"},
        {with({"--level", "urgent=High"}),
         "--level names \"urgent\", which is a yes/no question. --level only attaches to a score question, the kind "
         "--score defines."},
        {{"text", "--score", "u=How urgent?", "--level", "u=Later"},
         "Question \"u\" is a score, so it needs at least two levels, ordered from lowest to highest. Add another "
         "with --level u=\"...\"; one level cannot be scored."},
        // Details are attached in flag order: yes/no descriptions before options before levels.
        {{"text", "--level", "x=High", "--option", "y:a=b", "--choice", "c=?"},
         "--option names \"y\", but no question is called that. Define it first with --choice y=\"...\"."},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.line) line += " [" + a + "]";
        EXPECT_EQ(refusal(c.line), c.message) << "orvane decide" << line;
    }
}

// Shows which text is trimmed and which is sent as typed. Question names, option names, option
// descriptions and the model lose their outer blanks, while the state, the instructions, the
// yes/no meanings and the levels keep theirs.
TEST(DecideRequest, HoldsEveryQuestionWithItsDetailsInKeyOrder) {
    // In a form such as "--level=level=severe, act now" the first "=" ends the flag and the second
    // ends the question name. "--option team:support=" has no description and becomes null in the
    // request.
    auto r = prepared({"  Invoice 4411 is overdue.  ", "--yes-no", "urgent= Reply today? ", "--yes-no-true",
                       "urgent=  Due today ", "--yes-no-false=urgent=No rush", "--choice", " team =Which team?",
                       "--option", "team:support=", "--option", "team: billing = Payments, refunds ", "--score",
                       "level=How bad?", "--level", "level= mild", "--level=level=severe, act now",
                       "--model", "  vesk-1  ", "--yes-no", "spam=Is it spam?"});
    // Asserted rather than expected, because the lines below dereference r.
    ASSERT_TRUE(r) << r.error().message();
    // Object keys come out sorted, so billing precedes support although it was typed second.
    // Levels are an array instead, since their order from lowest to highest carries meaning and
    // must survive.
    EXPECT_EQ(dump_compact(r->request),
              R"({"model":"vesk-1","questions":{)"
              R"("level":{"criteria":[" mild","severe, act now"],"instructions":"How bad?","type":"score"},)"
              R"("spam":{"instructions":"Is it spam?","type":"noul"},)"
              R"("team":{"criteria":{"billing":"Payments, refunds","support":null},"instructions":"Which team?","type":"choice"},)"
              R"("urgent":{"false":"No rush","instructions":" Reply today? ","true":"  Due today ","type":"noul"}},)"
              R"("state":"  Invoice 4411 is overdue.  "})");
    // The request's sorted keys lose the order in which the questions were typed, so the names are
    // kept apart in that order.
    EXPECT_EQ(r->question_names, (std::vector<std::string>{"urgent", "team", "level", "spam"}));
}

TEST(DecideRequest, StateFileIsSentUnchangedAndABlankModelIsLeftOut) {
    Files files;
    // Leading blanks, an inner blank line and a final newline are all present, so any trimming or
    // newline change would show in the comparison.
    std::string path = files.write("mail.txt", "  Subject: refund\n\nPlease refund order 12.\n").string();
    auto r = prepared({"--state-file", path, "--model", "   ", "--yes-no", "r=Refund?"});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->request.at("state"), "  Subject: refund\n\nPlease refund order 12.\n");
    // The member must be absent, not present with blank text.
    EXPECT_FALSE(r->request.contains("model"));
}

// "-" reads the state from standard input, through the same cap and checks as a file.
TEST(DecideRequest, StateFileDashReadsStandardInput) {
    struct Case {
        std::string input;
        std::string state;    // sent, when it passes
        std::string refusal;  // otherwise
    };
    const std::vector<Case> cases = {
        {"  Subject: refund\n\nPlease refund order 12.\n", "  Subject: refund\n\nPlease refund order 12.\n", ""},
        {" \n\t", "", "The state on stdin is empty. There is nothing to decide about."},
        {"caf\xe9", "", "Could not read the state from stdin: the text is not valid UTF-8"},
        {std::string(kMaxInputBytes + 1, 'x'), "",
         "Could not read the state from stdin: it holds more than 16 MiB, the most orvane reads from a file or stdin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 20));
        ::orvane::testing::RunInput input;
        input.stdin_text = c.input;
        std::string sent, refused;
        ::orvane::testing::run_with_io(
            [&] {
                auto r = prepared({"--state-file", "-", "--yes-no", "r=Refund?"});
                if (r) sent = r->request.at("state");
                else refused = r.error().message();
                return 0;
            },
            input);
        EXPECT_EQ(sent, c.state);
        EXPECT_EQ(refused, c.refusal);
    }
}

// Checks the parser alone and never calls prepare_request, so a level for the undefined question
// "s" raises no complaint here.
TEST(DecideParser, EachFlagTakesOneValueAndKeepsItWhole) {
    // A repeatable flag must not swallow the state after it, nor split its value at commas.
    Parsed p = parse({"--yes-no", "a=[x, y]", "the state", "--level", "s=low, really"});
    ASSERT_TRUE(p.parsed);
    EXPECT_EQ(p.args.state, "the state");
    EXPECT_EQ(p.args.yes_no, (std::vector<std::string>{"a=[x, y]"}));
    EXPECT_EQ(p.args.level, (std::vector<std::string>{"s=low, really"}));
}

TEST(DecideOrder, QuestionsComeInCommandLineOrder) {
    // Yes/no questions stand at both ends and the two spellings of a flag are mixed. Grouping by
    // kind would give y, first, c, s, so that mistake cannot pass unnoticed.
    auto r = prepared({"t", "--yes-no", "y=Yes?", "--score=s=How much?", "--level", "s=low", "--level", "s=high",
                       "--choice", "c=Which?", "--option", "c:a=", "--option=c:b=", "--yes-no=first=Again?"});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->question_names, (std::vector<std::string>{"y", "s", "c", "first"}));
}

TEST(DecideOrder, ReadsTheRawListAndFallsBackToKindOrderWhenItDisagrees) {
    using K = QuestionKind;
    // Filled by hand rather than parsed, so that a raw list can be made to disagree with it.
    DecideArgs args;
    args.yes_no = {"y=1"};
    args.choice = {"c=2"};
    args.score = {"s=3"};
    // This value and the model below look like question flags. A scan that failed to step over
    // them would take "--choice" for a question and the "--score" after it for its text.
    args.level = {"--choice"};
    args.model = "--score";
    using Order = std::vector<std::pair<K, std::string>>;
    // The two orders are exact opposites, so each result shows plainly which path was taken.
    const Order interleaved = {{K::Score, "s=3"}, {K::Choice, "c=2"}, {K::YesNo, "y=1"}};
    const Order by_kind = {{K::YesNo, "y=1"}, {K::Choice, "c=2"}, {K::Score, "s=3"}};
    struct Case {
        Line raw;
        Order order;
    };
    // Only the question flags have to agree with args: the second list has neither --level nor
    // --model and is still trusted. In the third, the scan stops at "--" having seen no yes/no
    // question where args holds one. In the last, two scores are seen where args holds one.
    const std::vector<Case> cases = {
        // Detail values that look like question flags are stepped over.
        {{"orvane", "decide", "--level", "--choice", "--score", "s=3", "--model", "--score", "--choice=c=2",
          "--yes-no", "y=1"},
         interleaved},
        // "--yes-no-true=..." is a detail flag, not a yes/no question.
        {{"orvane", "decide", "--score", "s=3", "--yes-no-true=y=x", "--choice", "c=2", "--yes-no", "y=1"}, interleaved},
        // Nothing after a lone "--" counts, so the counts disagree.
        {{"orvane", "decide", "--score", "s=3", "--choice", "c=2", "--", "--yes-no", "y=1"}, by_kind},
        // A list that does not match what the parser collected.
        {{"orvane", "decide"}, by_kind},
        {{"orvane", "decide", "--score", "s=3", "--score", "s=3", "--choice", "c=2", "--yes-no", "y=1"}, by_kind},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.raw) line += " " + a;
        // The fallback takes its values from args, so no question is lost even when the raw list
        // holds none.
        EXPECT_EQ(question_flags_in_order(args, c.raw), c.order) << line;
    }
}

}  // namespace
}  // namespace orvane::decide
