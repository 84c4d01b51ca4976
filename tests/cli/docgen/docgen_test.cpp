// The man page and the completion scripts cover the whole command tree: a command, subcommand or
// option added without appearing in them fails here.
#include <gtest/gtest.h>

#include <algorithm>

#include "docgen/command_model.h"
#include "docgen/completions.h"
#include "docgen/man_examples.h"
#include "docgen/man_page.h"
#include "skill/skill_document.h"

using namespace orvane::docgen;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const CommandDoc& program() {
    static const CommandDoc root = describe_program();
    return root;
}

const CommandDoc* find(const std::vector<std::string>& path) {
    for (const auto* c : all_commands(program()))
        if (c->path == path) return c;
    return nullptr;
}

const OptionDoc* option(const CommandDoc& c, const std::string& name) {
    for (const auto& o : c.options)
        if (o.name == name) return &o;
    return nullptr;
}

// The command whose subcommand `c` is.
const CommandDoc& parent_of(const CommandDoc& c) {
    if (c.path.size() == 1) return program();
    return *find({c.path.begin(), c.path.end() - 1});
}

}  // namespace

TEST(Docgen, TreeIsReadFromTheParser) {
    EXPECT_GE(program().subcommands.size(), 20u);
    ASSERT_TRUE(find({"create"}));
    const OptionDoc* engine = option(*find({"create"}), "--engine");
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->value_name, "ENGINE");
    auto values = engine->choices;
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"api", "claude"}));
    // --schedule sits in an option group; --version comes from the program, by fall-through.
    EXPECT_TRUE(option(*find({"create"}), "--schedule"));
    const OptionDoc* version = option(*find({"list"}), "--version");
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->inherited);
    ASSERT_TRUE(find({"show"}));
    ASSERT_EQ(find({"show"})->positionals.size(), 1u);
    EXPECT_EQ(find({"show"})->positionals[0].name, "ROUTINE");
    EXPECT_TRUE(find({"show"})->positionals[0].required);
}

TEST(Docgen, ChoicesOfSetsAndMappings) {
    CLI::App app;
    std::string a, b, c;
    auto* set = app.add_option("--set", a)->check(CLI::IsMember({"halt", "retry"}));
    auto* map = app.add_option("--map", b)->transform(CLI::CheckedTransformer(std::map<std::string, std::string>{{"on", "1"}, {"off", "0"}}));
    auto* free = app.add_option("--free", c)->check(CLI::NonNegativeNumber);
    EXPECT_EQ(choices_of(*set), (std::vector<std::string>{"halt", "retry"}));
    auto mapped = choices_of(*map);
    std::sort(mapped.begin(), mapped.end());
    EXPECT_EQ(mapped, (std::vector<std::string>{"off", "on"}));
    EXPECT_TRUE(choices_of(*free).empty());
}

TEST(Docgen, ManPageHasEveryCommandAndOption) {
    const std::string page = man_page(program(), "9.8.7", {"orvane list"});
    EXPECT_TRUE(page.starts_with(".\\\" Generated"));
    EXPECT_TRUE(contains(page, ".TH ORVANE 1 \"\" \"orvane 9.8.7\""));
    for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH COMMANDS", ".SH ENVIRONMENT",
                                ".SH FILES", ".SH EXIT STATUS", ".SH EXAMPLES"})
        EXPECT_TRUE(contains(page, std::string("\n") + section + "\n")) << section;
    for (const auto* c : all_commands(program())) {
        EXPECT_TRUE(contains(page, ".SS \"" + roff_escape(c->joined()) + "\"\n")) << c->joined();
        for (const auto& o : c->options) {
            if (o.inherited || o.name == "--help") continue;
            EXPECT_TRUE(contains(page, "\\fB" + roff_escape(o.name) + "\\fR")) << c->joined() << " " << o.name;
        }
        for (const auto& p : c->positionals) EXPECT_TRUE(contains(page, ".TP\n\\fI" + p.name)) << c->joined();
    }
}

TEST(Docgen, RoffEscaping) {
    EXPECT_EQ(roff_escape("--json"), "\\-\\-json");
    EXPECT_EQ(roff_escape(".hidden"), "\\&.hidden");
    EXPECT_EQ(roff_escape("'quoted"), "\\&'quoted");
    EXPECT_EQ(roff_escape("a\\b"), "a\\eb");
    EXPECT_EQ(roff_escape("Settings → Workspace — ≤"), "Settings \\[u2192] Workspace \\[u2014] \\[u2264]");
    EXPECT_EQ(roff_escape("bad \xff byte"), "bad \\[uFFFD] byte");
}

TEST(Docgen, CompletionsHaveEveryCommandAndOption) {
    const std::string bash = bash_completion(program());
    const std::string zsh = zsh_completion(program());
    const std::string fish = fish_completion(program());
    for (const auto* c : all_commands(program())) {
        const CommandDoc& parent = parent_of(*c);
        // bash: listed among its parent's subcommands.
        std::string line_start = "        \"" + parent.joined() + "\") echo \"";
        auto at = bash.find(line_start);
        ASSERT_NE(at, std::string::npos) << parent.joined();
        std::string listed = " " + bash.substr(at + line_start.size(), bash.find('"', at + line_start.size()) -
                                                                          at - line_start.size()) + " ";
        EXPECT_TRUE(contains(listed, " " + c->name() + " ")) << c->joined();
        // zsh: a function of its own, reached from its parent's.
        std::string fn = "_orvane";
        for (const auto& p : c->path) fn += "__" + p;
        EXPECT_TRUE(contains(zsh, "\n" + fn + "() {\n")) << c->joined();
        EXPECT_TRUE(contains(zsh, " " + c->name() + ") " + fn + " ;;\n")) << c->joined();
        // fish: offered exactly where its parent is.
        EXPECT_TRUE(contains(fish, "complete -c orvane -n '__orvane_at \"" + parent.joined() + "\"' -a '" + c->name() +
                                       "'"))
            << c->joined();
        for (const auto& o : c->options) {
            EXPECT_TRUE(contains(zsh, o.name)) << c->joined() << " " << o.name;
            EXPECT_TRUE(contains(fish, "complete -c orvane -n '__orvane_at \"" + c->joined() + "\"' -l " +
                                           o.name.substr(2)))
                << c->joined() << " " << o.name;
            if (!o.choices.empty()) {
                EXPECT_TRUE(contains(bash, "\"" + c->joined() + "|" + o.name + "\") echo \"" + spaced(o.choices) + "\""))
                    << c->joined() << " " << o.name;
                EXPECT_TRUE(contains(zsh, ":(" + spaced(o.choices) + ")'")) << c->joined() << " " << o.name;
            }
        }
    }
}

TEST(Docgen, ManExamplesComeFromTheSkillDocumentInTreeOrder) {
    auto examples = man_examples(program(), orvane::kSkillDocument);
    ASSERT_GE(examples.size(), 10u);
    EXPECT_EQ(examples.front(), "orvane list");
    for (const auto& e : examples) EXPECT_TRUE(e.starts_with("orvane ")) << e;
}
