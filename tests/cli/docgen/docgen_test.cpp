// The man page and the completion scripts cover the whole command tree: a command, subcommand or
// option added without appearing in them fails here.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli.h"
#include "docgen/command_model.h"
#include "docgen/completions.h"
#include "docgen/man_examples.h"
#include "docgen/man_page.h"
#include "skill/skill_document.h"

using namespace orvane::docgen;

namespace {

// A plain substring search: callers that mean a whole word or a whole line put the spaces or
// newlines into the part themselves.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Built on the first call and kept until the program ends, so the pointers and references that
// find, option and parent_of hand out stay valid in all the tests.
const CommandDoc& documented_program() {
    static const CommandDoc root = describe_program();
    return root;
}

const CommandDoc* find(const std::vector<std::string>& path) {
    for (const auto* c : all_commands(documented_program()))
        if (c->path == path) return c;
    return nullptr;
}

// The name is given with its dashes, as in "--engine". Options a command inherits are found too,
// and the result points into c, which must outlive it.
const OptionDoc* option(const CommandDoc& c, const std::string& name) {
    for (const auto& o : c.options)
        if (o.name == name) return &o;
    return nullptr;
}

// The command whose subcommand `c` is.
const CommandDoc& parent_of(const CommandDoc& c) {
    if (c.path.size() == 1) return documented_program();
    return *find({c.path.begin(), c.path.end() - 1});
}

}  // namespace

TEST(Docgen, TreeIsReadFromTheParser) {
    // A lower bound and not an exact count, so that adding a command does not break this test.
    EXPECT_GE(documented_program().subcommands.size(), 20u);
    // The ASSERT ends the test here when the command is gone; the next statement dereferences the
    // same lookup.
    ASSERT_TRUE(find({"create"}));
    const OptionDoc* engine = option(*find({"create"}), "--engine");
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->value_name, "ENGINE");
    // Sorted in a copy, because the test fixes which engines are admitted and not the order the
    // parser lists them in.
    auto values = engine->choices;
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"api", "claude"}));
    // --schedule sits in an option group; --version comes from the program, by fall-through.
    EXPECT_TRUE(option(*find({"create"}), "--schedule"));
    // `list` takes --version only from the program above it, so the option has to be found on
    // `list` and carry the inherited mark.
    const OptionDoc* version = option(*find({"list"}), "--version");
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->inherited);
    ASSERT_TRUE(find({"show"}));
    ASSERT_EQ(find({"show"})->positionals.size(), 1u);
    EXPECT_EQ(find({"show"})->positionals[0].name, "ROUTINE");
    EXPECT_TRUE(find({"show"})->positionals[0].required);
}

// A fall-through command accepts its parents' options, but they stay the parents': each is
// listed once in the man page, under the command that declares it.
TEST(Docgen, ParentsOptionsAreInheritedNotOwn) {
    for (const auto* c : all_commands(documented_program())) {
        const OptionDoc* version = option(*c, "--version");
        if (version) {
            EXPECT_TRUE(version->inherited) << c->joined();
        }
        // A name that a command both declares and inherits would be counted twice here, and would
        // then show up twice in its completions.
        for (const auto& o : c->options)
            EXPECT_EQ(std::count_if(c->options.begin(), c->options.end(), [&](const OptionDoc& x) { return x.name == o.name; }), 1)
                << c->joined() << " " << o.name;
    }
    const std::string page = man_page(documented_program(), "9.8.7", "2026-12-15", {});
    std::size_t entries = 0;
    // The key is the entry's heading as roff text: the name in bold with its dashes escaped, and
    // then the end of the line. The newline leaves out a mention inside a sentence that goes on.
    // Searching again from at + 1 moves past the hit just counted, without which the loop would
    // not end.
    for (auto at = page.find("\\fB\\-\\-version\\fR\n"); at != std::string::npos; at = page.find("\\fB\\-\\-version\\fR\n", at + 1))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(Docgen, ChoicesOfSetsAndMappings) {
    // A small parser of its own, so that the three kinds of check are tried apart from the real
    // command tree.
    CLI::App app;
    std::string a, b, c;
    auto* set = app.add_option("--set", a)->check(CLI::IsMember({"halt", "retry"}));
    // Of a mapping the typed words are offered, "on" and "off", not the values "1" and "0" they
    // turn into.
    auto* map = app.add_option("--map", b)->transform(CLI::CheckedTransformer(std::map<std::string, std::string>{{"on", "1"}, {"off", "0"}}));
    // This check limits the value without listing any, so there is nothing to offer and choices_of
    // gives an empty list.
    auto* free = app.add_option("--free", c)->check(CLI::NonNegativeNumber);
    EXPECT_EQ(choices_of(*set), (std::vector<std::string>{"halt", "retry"}));
    auto mapped = choices_of(*map);
    std::sort(mapped.begin(), mapped.end());
    EXPECT_EQ(mapped, (std::vector<std::string>{"off", "on"}));
    EXPECT_TRUE(choices_of(*free).empty());
}

TEST(Docgen, ManPageHasEveryCommandAndOption) {
    // Version, date and the one example are fixed here, so the header and the EXAMPLES section can
    // be compared to the letter.
    const std::string page = man_page(documented_program(), "9.8.7", "2026-12-15", {{"List all routines", {"orvane list"}}});
    EXPECT_TRUE(page.starts_with(".\\\" Generated"));
    EXPECT_TRUE(contains(page, ".TH ORVANE 1 \"2026\\-12\\-15\" \"orvane 9.8.7\""));
    // The description gets its colon from the page. The command stands between .nf and .fi, which
    // stop roff from joining and refilling its lines.
    EXPECT_TRUE(contains(page, ".SH EXAMPLES\n.PP\nList all routines:\n.RS 4\n.nf\norvane list\n.fi\n.RE\n"));
    // The newline on both sides makes the heading a line of its own; the same words within a
    // paragraph do not count.
    for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH COMMANDS", ".SH ENVIRONMENT",
                                ".SH FILES", ".SH EXIT STATUS", ".SH EXAMPLES"})
        EXPECT_TRUE(contains(page, std::string("\n") + section + "\n")) << section;
    for (const auto* c : all_commands(documented_program())) {
        EXPECT_TRUE(contains(page, ".SS \"" + roff_escape(c->joined()) + "\"\n")) << c->joined();
        for (const auto& o : c->options) {
            // An inherited option is documented under the command that declares it, so it is not
            // asked for again here, and --help is not asked for at all.
            if (o.inherited || o.name == "--help") continue;
            EXPECT_TRUE(contains(page, "\\fB" + roff_escape(o.name) + "\\fR")) << c->joined() << " " << o.name;
        }
        // The text searched for stops after the name, which leaves open what the page prints
        // behind it.
        for (const auto& p : c->positionals) EXPECT_TRUE(contains(page, ".TP\n\\fI" + p.name)) << c->joined();
    }
}

TEST(Docgen, RoffEscaping) {
    // A bare hyphen may be set as a typographic one; \- keeps the dash that a reader can copy into
    // a shell.
    EXPECT_EQ(roff_escape("--json"), "\\-\\-json");
    // A dot or a single quote at the start of a line would be read as a roff request and the line
    // would vanish from the page. The zero-width \& in front makes it plain text.
    EXPECT_EQ(roff_escape(".hidden"), "\\&.hidden");
    EXPECT_EQ(roff_escape("'quoted"), "\\&'quoted");
    // The backslash is roff's own escape character, so a literal one is written \e.
    EXPECT_EQ(roff_escape("a\\b"), "a\\eb");
    // Characters outside ASCII are written by code point: the arrow is U+2192 and becomes
    // \[u2192].
    EXPECT_EQ(roff_escape("Settings → Workspace — ≤"), "Settings \\[u2192] Workspace \\[u2014] \\[u2264]");
    // The byte 0xff cannot occur in UTF-8. It becomes the replacement character U+FFFD, and the
    // text after it is kept.
    EXPECT_EQ(roff_escape("bad \xff byte"), "bad \\[uFFFD] byte");
}

TEST(Docgen, RoffLineShowsCodeSpansInBold) {
    // Each pair is the Markdown text and the roff line it must give. A closed span turns bold and
    // its ticks go; a fence such as ```html leaves just its word, in bold. An empty span leaves
    // nothing, and a tick without a partner is dropped. `.hidden` at the start needs no \& because
    // the line then begins with \fB, while the plain leading dot still does.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text", "plain text"},
        {"e.g. `orvane todos add Buy milk`", "e.g. \\fBorvane todos add Buy milk\\fR"},
        {"(from `orvane tools list`)", "(from \\fBorvane tools list\\fR)"},
        {"the trailing ```html visual report", "the trailing \\fBhtml\\fR visual report"},
        {"(e.g. `--html > report.html`). Fails", "(e.g. \\fB\\-\\-html > report.html\\fR). Fails"},
        {"`.hidden` first", "\\fB.hidden\\fR first"},
        {".starts with a dot", "\\&.starts with a dot"},
        {"a `` b", "a  b"},
        {"unclosed ` tick", "unclosed  tick"},
    };
    for (const auto& [text, roff] : cases) EXPECT_EQ(roff_line(text), roff) << text;
}

TEST(Docgen, ManPageShowsNoMarkdownAndADate) {
    // The examples come from the real skill document, which is Markdown, so this page shows
    // whether a tick gets through from there or from the descriptions in the tree.
    const std::string page = man_page(documented_program(), "1.0.0", "2026-12-15", man_examples(documented_program(), orvane::kSkillDocument));
    EXPECT_EQ(page.find('`'), std::string::npos) << page.substr(page.find('`') - 80, 160);
    EXPECT_TRUE(contains(page, ".TH ORVANE 1 \"2026\\-12\\-15\""));
}

TEST(Docgen, ModelKnowsOfferedValuesAndPaths) {
    const OptionDoc* priority = option(*find({"todos", "add"}), "--priority");
    ASSERT_TRUE(priority);
    // Compared without sorting: the order from high to low is part of what is expected.
    EXPECT_EQ(priority->choices, (std::vector<std::string>{"high", "medium", "low"}));
    const OptionDoc* edit_priority = option(*find({"todos", "edit"}), "--priority");
    ASSERT_TRUE(edit_priority);
    // Adding and editing must offer the same values, so a change to one has to be made in the
    // other.
    EXPECT_EQ(edit_priority->choices, priority->choices);
    const OptionDoc* kind = option(*find({"notify"}), "--kind");
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->choices, (std::vector<std::string>{"task_done", "routine_output", "meeting_ready", "todo_due", "note"}));
    // The kind of path decides what the shells complete after the option: files, folders or, for
    // None, no paths at all.
    EXPECT_EQ(option(*find({"decide"}), "--state-file")->path, OptionDoc::Path::File);
    EXPECT_EQ(option(*find({"email", "send"}), "--attach")->path, OptionDoc::Path::File);
    EXPECT_EQ(option(*find({"skill"}), "--install")->path, OptionDoc::Path::Folder);
    EXPECT_EQ(option(*find({"create"}), "--name")->path, OptionDoc::Path::None);
    EXPECT_TRUE(option(*find({"create"}), "--name")->choices.empty());
    // Offering values checks nothing: the command still parses what it always accepted.
    orvane::Cli cli;
    // The tree has to be built into cli before parse can know any command.
    orvane::build_command_tree(cli);
    std::vector<std::string> args = {"orvane", "todos", "add", "x", "--priority", "2"};
    std::vector<char*> argv;
    // argv holds pointers into the strings of args, so args must neither grow nor go away before
    // parse has returned.
    for (auto& a : args) argv.push_back(a.data());
    // An empty result means that parsing went through. The value 2 is not among high, medium and
    // low, and is accepted all the same.
    EXPECT_FALSE(cli.parse(static_cast<int>(argv.size()), argv.data()).has_value());
}

TEST(Docgen, NoScriptFallsBackToFileNamesWhereNoPathIsTheValue) {
    const std::string bash = bash_completion(documented_program());
    const std::string zsh = zsh_completion(documented_program());
    const std::string fish = fish_completion(documented_program());
    // With "-o default" bash falls back to file names whenever the script offers nothing, also
    // after an option that takes plain text.
    EXPECT_FALSE(contains(bash, "-o default"));
    // Command and option form one key, because the same option name can mean a path in one command
    // and something else in another.
    EXPECT_TRUE(contains(bash, "\"decide|--state-file\") echo file ;;"));
    EXPECT_TRUE(contains(bash, "\"skill|--install\") echo folder ;;"));
    EXPECT_FALSE(contains(zsh, "_default"));
    EXPECT_TRUE(contains(zsh, "--state-file=[Read the state from a file instead of the argument (\"-\" reads stdin)]:PATH:_files'"));
    // Square brackets enclose the description in a zsh option spec, so those inside the text are
    // escaped. The action after NAME is a single space: zsh shows the label and completes nothing.
    EXPECT_TRUE(contains(zsh, "'--name=[Routine name \\[required\\]]:NAME: '"));
    // In fish -r asks for a value and -F allows file names for it, while -x asks for a value and
    // rules file names out.
    EXPECT_TRUE(contains(fish, "-l state-file -r -F"));
    EXPECT_TRUE(contains(fish, "-l name -x -d 'Routine name [required]'"));
    EXPECT_FALSE(contains(fish, "-l name -r -F"));
}

TEST(Docgen, ScriptsAskTheProgramForNames) {
    const std::string bash = bash_completion(documented_program());
    const std::string zsh = zsh_completion(documented_program());
    const std::string fish = fish_completion(documented_program());
    // The word `command` makes the shell run the program itself, past any alias or function of the
    // same name.
    EXPECT_TRUE(contains(bash, "command orvane __complete"));
    EXPECT_TRUE(contains(zsh, "command orvane __complete"));
    EXPECT_TRUE(contains(fish, "command orvane __complete"));
    for (const char* cmd : {"show", "outputs", "edit", "delete", "enable", "disable", "run", "help"}) {
        EXPECT_TRUE(contains(fish, "complete -c orvane -n '__orvane_at \"" + std::string(cmd) + "\"' -a '(__orvane_names)'"))
            << cmd;
        std::string fn = "_orvane__" + std::string(cmd) + "() {";
        auto at = zsh.find(fn);
        ASSERT_NE(at, std::string::npos) << cmd;
        // The search is cut to the function's own body, from its header to the first closing brace
        // at the start of a line, so that a call to _orvane_names in another command's function
        // does not count.
        EXPECT_NE(zsh.substr(at, zsh.find("\n}", at) - at).find(":_orvane_names'"), std::string::npos) << cmd;
    }
    // A positional whose values cannot be named asks nothing.
    EXPECT_FALSE(contains(fish, "complete -c orvane -n '__orvane_at \"goal\"' -a '(__orvane_names)'"));
}

TEST(Docgen, CompletionsHaveEveryCommandAndOption) {
    const std::string bash = bash_completion(documented_program());
    const std::string zsh = zsh_completion(documented_program());
    const std::string fish = fish_completion(documented_program());
    for (const auto* c : all_commands(documented_program())) {
        const CommandDoc& parent = parent_of(*c);
        // bash: listed among its parent's subcommands.
        std::string line_start = "        \"" + parent.joined() + "\") echo \"";
        auto at = bash.find(line_start);
        ASSERT_NE(at, std::string::npos) << parent.joined();
        // Takes the words between the quotes of the parent's line and pads both ends with a space,
        // so that a name is matched as a whole word. Without the padding "connect" would be found
        // inside "disconnect".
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
        // Inherited options count here, unlike in the man page: a shell has to offer them at the
        // command where they are typed.
        for (const auto& o : c->options) {
            EXPECT_TRUE(contains(zsh, o.name)) << c->joined() << " " << o.name;
            // fish takes a long option without its dashes, hence substr(2), which relies on names
            // that begin with two of them.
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
    auto examples = man_examples(documented_program(), orvane::kSkillDocument);
    ASSERT_GE(examples.size(), 10u);
    // `list` has to come first with its one example, which pins down the order as well as the
    // source.
    EXPECT_EQ(examples.front().lines, std::vector<std::string>{"orvane list"});
    EXPECT_EQ(examples.front().what, "List all routines");
    // Records whether some example was split. If none were, the width check in the loop would say
    // nothing about breaking.
    bool broken = false;
    for (const auto& e : examples) {
        ASSERT_FALSE(e.lines.empty());
        EXPECT_TRUE(e.lines.front().starts_with("orvane ")) << e.lines.front();
        EXPECT_FALSE(e.what.empty()) << e.lines.front();
        for (const auto& line : e.lines) EXPECT_LE(line.size(), kExampleWidth) << line;
        broken = broken || e.lines.size() > 1;
    }
    EXPECT_TRUE(broken);  // the document has examples longer than a line
}

// The width is a goal and not a hard limit, since a break is made only before an option. In the
// second case the --prompt line has 42 characters with its backslash against a width of 40,
// because an option keeps its value beside it. In the last, the first line passes 30 before there
// is an option to break at.
TEST(Docgen, ExampleCommandsBreakBeforeOptions) {
    EXPECT_EQ(break_command("orvane list --json", 66), std::vector<std::string>{"orvane list --json"});
    EXPECT_EQ(break_command("orvane create --name \"Morning brief\" --prompt \"Summarize my unread email\" --schedule daily",
                            40),
              (std::vector<std::string>{"orvane create --name \"Morning brief\" \\",
                                        "    --prompt \"Summarize my unread email\" \\", "    --schedule daily"}));
    // A quoted argument stays whole even where it holds what looks like an option.
    EXPECT_EQ(break_command("orvane flows run \"Weekly newsletter\" --input \"use --fast\"", 30),
              (std::vector<std::string>{"orvane flows run \"Weekly newsletter\" \\", "    --input \"use --fast\""}));
}

namespace {

// The text of `orvane <path> --help`, from the same tree the documents are made of.
std::string help_text_of(const std::vector<std::string>& path) {
    // A new tree for each call. Each step down needs a subcommand of that name, as get_subcommand
    // throws for an unknown one.
    orvane::Cli cli;
    orvane::build_command_tree(cli);
    CLI::App* at = &cli.app();
    for (const auto& name : path) at = at->get_subcommand(name);
    return orvane::help_of(*at);
}

}  // namespace

// Whatever an option's check admits, the help, the man page and the three shells all say the same.
TEST(Docgen, HelpManPageAndCompletionsTellTheSameFacts) {
    const std::string man = man_page(documented_program(), "1.0.0", "2026-12-15", {});
    const std::string bash = bash_completion(documented_program());
    const std::string zsh = zsh_completion(documented_program());
    const std::string fish = fish_completion(documented_program());
    // Counts the options really compared, so that the check at the end fails if the filter below
    // ever skips nearly all of them.
    int told = 0;
    for (const auto* c : all_commands(documented_program())) {
        const std::string help = help_text_of(c->path);
        for (const auto& o : c->options) {
            // Inherited options are left to the command that declares them; one without a set, a
            // range or a duty to be given has no fact to compare.
            if (o.inherited || (o.choices.empty() && !o.range && !o.required)) continue;
            SCOPED_TRACE(c->joined() + " " + o.name);
            ++told;
            // Empty for an option whose only fact is that it is required; the help is then held to
            // the REQUIRED mark alone.
            const std::string notes = orvane::value_notes(o.choices, o.range);
            if (!notes.empty()) {
                EXPECT_TRUE(contains(help, notes)) << help;
            }
            if (o.required) {
                EXPECT_TRUE(contains(help, o.value_name + " REQUIRED")) << help;
            }
            EXPECT_TRUE(contains(fish, "-l " + o.name.substr(2)) && contains(fish, o.described())) << o.described();
            if (!o.offered().empty()) {
                // Joined with single spaces, the form in which both the bash and the zsh script
                // list their words.
                std::string values;
                for (const auto& v : o.offered()) values += (values.empty() ? "" : " ") + v;
                EXPECT_TRUE(contains(bash, "\"" + c->joined() + "|" + o.name + "\") echo \"" + values + "\""));
                EXPECT_TRUE(contains(zsh, "(" + values + ")"));
            }
            if (o.range) {
                EXPECT_TRUE(contains(man, "A whole number from " + std::to_string(o.range->min) + " to " +
                                              std::to_string(o.range->max) + "."));
            }
        }
    }
    // The options the help once left silent: a required text, a set, a range.
    const auto* create = find({"create"});
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(option(*create, "--name")->required);
    EXPECT_EQ(option(*create, "--intelligence")->choices, (std::vector<std::string>{"fast", "smart"}));
    // Asserted first, because reading max from an option without a range would be undefined.
    ASSERT_TRUE(option(*create, "--max-iterations")->range);
    EXPECT_EQ(option(*create, "--max-iterations")->range->max, 20u);
    const auto* search = find({"email", "search"});
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(option(*search, "--limit")->range);
    EXPECT_EQ(option(*search, "--limit")->range->min, 1u);
    EXPECT_GT(told, 20);
}
