/*
 * Walks the CLI11 command tree and records it as CommandDoc values that a generator can read
 * without touching the parser. describe_at recurses through the subcommands, and add_options_of
 * and add_option fill in each command's own options first and the inherited ones after.
 * all_commands then flattens the finished tree into pointers.
 */
#include "docgen/command_model.h"

#include <algorithm>

#include "cli.h"
#include "completion/offered_values.h"

namespace orvane::docgen {

namespace {

// Option groups are unnamed children of a command in the parser, not commands of their own.
bool is_option_group(const CLI::App* app) { return app->get_name().empty(); }

// An option with a long name is recorded as an option even if it can also be given by position.
// Inherited positionals are dropped, since a subcommand takes over only its parents' named
// options.
void add_option(CommandDoc& doc, CLI::Option& opt, bool inherited) {
    if (opt.get_group().empty()) return;  // hidden
    if (opt.get_positional() && opt.get_lnames().empty()) {
        if (inherited) return;
        PositionalDoc p;
        p.name = opt.get_name();
        p.help = opt.get_description();
        p.required = opt.get_required();
        p.many = opt.get_items_expected_max() > 1;
        doc.positionals.push_back(std::move(p));
        return;
    }
    if (opt.get_lnames().empty()) return;  // the tree has no one-letter options
    OptionDoc o;
    o.name = "--" + opt.get_lnames().front();
    // The first entry with a name wins. As a command's own options are added before its
    // ancestors', the nearest definition hides those further up.
    for (const auto& existing : doc.options)
        if (existing.name == o.name) return;
    o.help = opt.get_description();
    o.required = opt.get_required();
    o.inherited = inherited;
    // A plain flag expects no items, so its value_name stays empty; bash_completion reads that as
    // "takes no value".
    if (opt.get_items_expected_max() > 0) {
        o.value_name = opt.get_option_text().empty() ? "VALUE" : opt.get_option_text();
        o.choices = choices_of(opt);
        o.range = option_range(opt);
        o.path = path_of(opt);
        o.repeatable = opt.get_expected_max() > 1;
    }
    doc.options.push_back(std::move(o));
}

// Newer parsers list a fall-through command's parents' options among its own; those are the
// parents' (each option belongs to one command) and are added once, as inherited.
bool owned_by_ancestor(const CLI::App& app, const CLI::Option* opt) {
    for (const CLI::App* cur = app.get_parent(); cur; cur = cur->get_parent())
        for (const CLI::Option* theirs : cur->get_options())
            if (theirs == opt) return true;
    return false;
}

void add_options_of(CommandDoc& doc, CLI::App& app, bool inherited) {
    for (CLI::Option* opt : app.get_options())
        if (inherited || !owned_by_ancestor(app, opt)) add_option(doc, *opt, inherited);
    for (CLI::App* group : app.get_subcommands(is_option_group))
        for (CLI::Option* opt : group->get_options()) add_option(doc, *opt, inherited);
}

// Climbing stops at the first command that does not fall through. With a fall-through command
// under a parent that is not one, the parent's options are inherited but the grandparent's are
// not.
CommandDoc describe_at(CLI::App& app, std::vector<std::string> path) {
    CommandDoc doc;
    doc.path = std::move(path);
    doc.help = app.get_description();
    add_options_of(doc, app, false);
    // A command that falls through accepts its parents' options too (--version everywhere).
    for (CLI::App* cur = &app; cur->get_fallthrough() && cur->get_parent(); cur = cur->get_parent())
        add_options_of(doc, *cur->get_parent(), true);
    for (CLI::App* sub : app.get_subcommands([](CLI::App* a) { return !is_option_group(a); })) {
        auto sub_path = doc.path;
        sub_path.push_back(sub->get_name());
        doc.subcommands.push_back(describe_at(*sub, std::move(sub_path)));
    }
    return doc;
}

// Lists each command before its own subcommands. The pointers aim into `doc`, so the tree must
// outlive them and stay unchanged; the root itself is not in the list.
void collect(const CommandDoc& doc, std::vector<const CommandDoc*>& out) {
    for (const auto& sub : doc.subcommands) {
        out.push_back(&sub);
        collect(sub, out);
    }
}

}  // namespace

std::string CommandDoc::joined() const {
    std::string s;
    for (const auto& p : path) s += (s.empty() ? "" : " ") + p;
    return s;
}

std::vector<std::string> choices_of(CLI::Option& option) { return option_choices(option); }

std::vector<std::string> OptionDoc::offered() const {
    // Up to this many numbers are worth a menu; a wider range is told in the description only.
    constexpr std::uint64_t kMaxOfferedNumbers = 30;
    // The difference is one less than the count: 1 to 30 gives 29 and is offered as 30 numbers,
    // while 0 to 30 gives 30 and is not. Fixed choices take precedence over a range.
    if (!choices.empty() || !range || range->max - range->min >= kMaxOfferedNumbers) return choices;
    std::vector<std::string> numbers;
    for (std::uint64_t n = range->min; n <= range->max; ++n) numbers.push_back(std::to_string(n));
    return numbers;
}

std::string OptionDoc::described() const {
    std::string text = first_line(help);
    std::string notes = value_notes(choices, range);
    if (required) notes = notes.empty() ? "[required]" : "[required] " + notes;
    if (notes.empty()) return text;
    return text.empty() ? notes : text + " " + notes;
}

OptionDoc::Path path_of(CLI::Option& option) {
    // The loop needs no count because CLI11 throws OptionNotFound for an index past the last
    // validator, which is the normal way out for an option that takes no path.
    for (int i = 0;; ++i) {
        try {
            const std::string& name = option.get_validator(i)->get_name();
            if (name == kOfferFiles) return OptionDoc::Path::File;
            if (name == kOfferFolders) return OptionDoc::Path::Folder;
        } catch (const CLI::OptionNotFound&) {
            return OptionDoc::Path::None;
        }
    }
}

CommandDoc describe(CLI::App& app) { return describe_at(app, {}); }

// The Cli is gone when this returns, so a CommandDoc has to hold copies and never references to
// parser objects.
CommandDoc describe_program() {
    Cli cli;
    build_command_tree(cli);
    return describe(cli.app());
}

std::vector<const CommandDoc*> all_commands(const CommandDoc& root) {
    std::vector<const CommandDoc*> out;
    collect(root, out);
    return out;
}

}  // namespace orvane::docgen
