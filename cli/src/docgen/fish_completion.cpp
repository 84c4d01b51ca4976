// The fish script: a helper finds where the words typed so far lead in the tree, and every
// completion is conditioned on that exact command path, so "list" under flows is not the
// top-level list.
#include "docgen/completions.h"

#include "completion/complete.h"

namespace orvane::docgen {

namespace {

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\n') c = ' ';
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string at(const CommandDoc& c) { return quoted("__orvane_at \"" + c.joined() + "\""); }

}  // namespace

std::string fish_completion(const CommandDoc& root) {
    const auto commands = with_root(root);
    std::string out = "# fish completion for orvane. Generated from the command tree; do not edit.\n\n";
    out += "function __orvane_subcommands\n    switch \"$argv[1]\"\n";
    for (const auto* c : commands) {
        if (c->subcommands.empty()) continue;
        std::vector<std::string> names;
        for (const auto& s : c->subcommands) names.push_back(s.name());
        out += "        case " + quoted(c->joined()) + "\n            printf '%s\\n' " + spaced(names) + "\n";
    }
    out += "    end\nend\n\nfunction __orvane_takes_value\n    switch \"$argv[1]|$argv[2]\"\n";
    std::vector<std::string> takes_value;
    for (const auto* c : commands)
        for (const auto& o : c->options)
            if (!o.value_name.empty()) takes_value.push_back(quoted(c->joined() + "|" + o.name));
    if (!takes_value.empty()) {
        out += "        case";
        for (const auto& t : takes_value) out += " \\\n                " + t;
        out += "\n            return 0\n";
    }
    out += R"sh(    end
    return 1
end

# The command path the words before the cursor lead to, e.g. "flows add-step".
function __orvane_path
    set -l words (commandline -opc)
    set -l path ''
    set -l expecting 0
    for word in $words[2..-1]
        if test $expecting = 1
            set expecting 0
            continue
        end
        if string match -q -- '--*' $word
            if not string match -q -- '*=*' $word; and __orvane_takes_value "$path" $word
                set expecting 1
            end
            continue
        end
        if contains -- $word (__orvane_subcommands "$path")
            if test -z "$path"
                set path $word
            else
                set path "$path $word"
            end
        end
    end
    echo $path
end

function __orvane_at
    set -l path (__orvane_path)
    test "$path" = "$argv[1]"
end

# Names the program knows (routines, flows, snippets, commands) for the word at the cursor.
function __orvane_names
    set -l words (commandline -opc)
    set -e words[1]
    command orvane __complete $words '' 2>/dev/null
end

complete -c orvane -f
)sh";
    for (const auto* c : commands) {
        for (const auto& s : c->subcommands)
            out += "complete -c orvane -n " + at(*c) + " -a " + quoted(s.name()) + " -d " +
                   quoted(first_line(s.help)) + "\n";
        for (const auto& p : c->positionals)
            if (completion::names_positional(*c, p)) {
                out += "complete -c orvane -n " + at(*c) + " -a '(__orvane_names)'\n";
                break;
            }
        for (const auto& o : c->options) {
            out += "complete -c orvane -n " + at(*c) + " -l " + o.name.substr(2);
            if (!o.offered().empty()) out += " -x -a " + quoted(spaced(o.offered()));
            else if (o.path == OptionDoc::Path::File) out += " -r -F";
            else if (o.path == OptionDoc::Path::Folder) out += " -x -a '(__fish_complete_directories)'";
            else if (!o.value_name.empty()) out += " -x";  // no value can be named
            out += " -d " + quoted(o.described()) + "\n";
        }
    }
    return out;
}

}  // namespace orvane::docgen
