// Every example command in the skill document's bash blocks must be one the parser accepts, and
// every command of the program must have an example: the reference cannot drift from the tree.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "skill/skill_document.h"

namespace {

using Words = std::vector<std::string>;

// Programs other than orvane that examples may pipe from or mention.
const std::set<std::string> kOtherPrograms{"printf", "echo", "cat", "open", "sleep"};

// The lines of the ```bash blocks, continuation lines joined.
std::vector<std::string> bash_lines(std::string_view doc) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(doc)};
    std::string line, pending;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside) {
            inside = line == "```bash";
            continue;
        }
        if (line == "```") {
            inside = false;
            continue;
        }
        if (!line.empty() && line.back() == '\\') {
            pending += line.substr(0, line.size() - 1);
            continue;
        }
        lines.push_back(pending + line);
        pending.clear();
    }
    return lines;
}

// Splits a shell line into simple commands the way the shell would, for the small subset the
// examples use: quotes, backslash escapes, pipes, redirections, ";" and "&&". Anything the shell
// would expand ($, backquotes) is refused, so an example never depends on the reader's shell.
struct Split {
    std::vector<Words> commands;
    std::string error;
};

Split split_shell(const std::string& line) {
    Split result;
    Words words;
    std::string word;
    bool in_word = false, redirect_target = false;
    auto end_word = [&] {
        if (!in_word) return;
        if (redirect_target) redirect_target = false;
        else words.push_back(word);
        word.clear();
        in_word = false;
    };
    auto end_command = [&] {
        end_word();
        if (!words.empty()) result.commands.push_back(words);
        words.clear();
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            end_word();
        } else if (c == '\'') {
            auto close = line.find('\'', i + 1);
            if (close == std::string::npos) return {{}, "unclosed single quote"};
            word += line.substr(i + 1, close - i - 1);
            in_word = true;
            i = close;
        } else if (c == '"') {
            in_word = true;
            for (++i;; ++i) {
                if (i >= line.size()) return {{}, "unclosed double quote"};
                if (line[i] == '"') break;
                if (line[i] == '$' || line[i] == '`') return {{}, "expansion inside double quotes"};
                if (line[i] == '\\' && i + 1 < line.size() && std::string("\"\\$`").find(line[i + 1]) != std::string::npos)
                    ++i;
                word += line[i];
            }
        } else if (c == '\\') {
            if (i + 1 >= line.size()) return {{}, "trailing backslash"};
            word += line[++i];
            in_word = true;
        } else if (c == '|' || c == ';' || c == '&') {
            if (c == '&' && (i + 1 >= line.size() || line[i + 1] != '&')) return {{}, "background job"};
            if (c != ';' && i + 1 < line.size() && line[i + 1] == c) ++i;
            end_command();
        } else if (c == '>' || c == '<') {
            end_word();
            if (i + 1 < line.size() && line[i + 1] == '>') ++i;
            redirect_target = true;
        } else if (c == '$' || c == '`' || c == '(' || c == ')') {
            return {{}, std::string("shell syntax '") + c + "'"};
        } else {
            word += c;
            in_word = true;
        }
    }
    if (redirect_target && !in_word) return {{}, "redirection without a target"};
    end_command();
    return result;
}

// Parses one orvane command line against the whole tree without running it. Nothing when the
// parser accepts it and it names a command that runs; otherwise what went wrong.
std::optional<std::string> parse_error(const Words& words) {
    orvane::Cli cli;
    orvane::build_command_tree(cli);
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    try {
        cli.app().parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return std::nullopt;  // --help, --version
        return std::string(e.what());
    }
    if (!cli.command().handler) return "names a command group, not a command";
    return std::nullopt;
}

std::string joined(const Words& words) {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

// The orvane invocations of the document, or a failure for each line that cannot be one.
struct Examples {
    std::vector<Words> commands;
    std::vector<std::string> problems;
};

Examples examples_of(std::string_view doc) {
    Examples ex;
    for (const auto& line : bash_lines(doc)) {
        auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        Split split = split_shell(line);
        if (!split.error.empty()) ex.problems.push_back(line + "\n    " + split.error);
        for (const auto& words : split.commands) {
            if (words[0] == "orvane") ex.commands.push_back(words);
            else if (!kOtherPrograms.count(words[0])) ex.problems.push_back(line + "\n    unknown program " + words[0]);
        }
    }
    return ex;
}

}  // namespace

TEST(SkillExamples, EveryExampleParsesAgainstTheCommandTree) {
    Examples ex = examples_of(orvane::kSkillDocument);
    ASSERT_GT(ex.commands.size(), 100u);  // the blocks were found at all
    for (const auto& problem : ex.problems) ADD_FAILURE() << problem;
    for (const auto& words : ex.commands)
        if (auto error = parse_error(words)) ADD_FAILURE() << joined(words) << "\n    " << *error;
}

TEST(SkillExamples, EveryCommandOfTheProgramHasAnExample) {
    Examples ex = examples_of(orvane::kSkillDocument);
    std::set<std::string> shown;
    for (const auto& words : ex.commands) {
        if (words.size() < 2) continue;
        shown.insert(words[1]);
        if (words.size() > 2) shown.insert(words[1] + " " + words[2]);
    }
    orvane::Cli cli;
    orvane::build_command_tree(cli);
    // Option groups are unnamed children in the parser; only named ones are commands.
    auto named = [](CLI::App* a) { return !a->get_name().empty(); };
    for (auto* cmd : cli.app().get_subcommands(named)) {
        if (cmd->get_name() == "help") continue;
        EXPECT_TRUE(shown.count(cmd->get_name())) << cmd->get_name();
        for (const auto* sub : cmd->get_subcommands(named))
            EXPECT_TRUE(shown.count(cmd->get_name() + " " + sub->get_name())) << cmd->get_name() << " " << sub->get_name();
    }
}

// The checker itself: it has to fail on what a careless edit would bring in.
TEST(SkillExamples, CheckerRefusesWhatTheParserRefuses) {
    for (const char* bad : {"orvane lst", "orvane list --bogus", "orvane show", "orvane outputs x --limit -3",
                            "orvane create --name a --prompt b", "orvane memory search"}) {
        Split split = split_shell(bad);
        ASSERT_EQ(split.commands.size(), 1u) << bad;
        EXPECT_TRUE(parse_error(split.commands[0])) << bad;
    }
    EXPECT_FALSE(parse_error(split_shell("orvane list --json").commands.at(0)));
}

TEST(SkillExamples, ShellSplitting) {
    struct Case {
        const char* line;
        std::vector<Words> commands;
    };
    const Case cases[] = {
        {R"(orvane show "Morning brief" --json)", {{"orvane", "show", "Morning brief", "--json"}}},
        {R"(orvane tools call x --args '{"a": "b c"}')", {{"orvane", "tools", "call", "x", "--args", R"({"a": "b c"})"}}},
        {R"(printf 'a\n' | orvane snippets add --content -)",
         {{"printf", "a\\n"}, {"orvane", "snippets", "add", "--content", "-"}}},
        {R"(orvane outputs x --html > report.html)", {{"orvane", "outputs", "x", "--html"}}},
        {R"(orvane a "say \"hi\"" b\ c && orvane d; orvane e)",
         {{"orvane", "a", "say \"hi\"", "b c"}, {"orvane", "d"}, {"orvane", "e"}}},
    };
    for (const auto& c : cases) {
        Split s = split_shell(c.line);
        EXPECT_EQ(s.error, "") << c.line;
        EXPECT_EQ(s.commands, c.commands) << c.line;
    }
    for (const char* refused : {"orvane show $NAME", "orvane show \"$(date)\"", "orvane show `x`", "orvane 'open",
                                "orvane run x &", "orvane x >"})
        EXPECT_NE(split_shell(refused).error, "") << refused;
}

TEST(SkillExamples, ContinuationLinesJoin) {
    auto lines = bash_lines("text\n```bash\norvane decide x \\\n  --yes-no a=b\n# note\n```\n```text\norvane no\n```\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"orvane decide x   --yes-no a=b", "# note"}));
}
