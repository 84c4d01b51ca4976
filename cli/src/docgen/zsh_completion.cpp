// The zsh script: one function per command, each an _arguments call; commands with
// subcommands hand the rest of the line to the chosen subcommand's function.
#include "docgen/completions.h"

#include "completion/complete.h"

namespace orvane::docgen {

namespace {

// Inside a single-quoted shell word.
std::string single_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Text inside an _arguments description or message, where brackets and colons are syntax.
std::string arguments_text(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') {
            out += ' ';
            continue;
        }
        if (c == '\\' || c == '[' || c == ']' || c == ':') out += '\\';
        out += c;
    }
    return out;
}

std::string function_name(const CommandDoc& c) {
    std::string name = "_orvane";
    for (const auto& p : c.path) name += "__" + p;
    return name;
}

std::string option_argument(const OptionDoc& o) {
    std::string word = o.repeatable ? "*" : "";
    word += o.name;
    if (!o.value_name.empty()) word += "=";
    word += "[" + arguments_text(o.described()) + "]";
    if (!o.value_name.empty()) {
        word += ":" + arguments_text(o.value_name) + ":";
        // A single space offers nothing: no file names where no value can be named.
        if (!o.offered().empty()) word += "(" + spaced(o.offered()) + ")";
        else if (o.path == OptionDoc::Path::File) word += "_files";
        else if (o.path == OptionDoc::Path::Folder) word += "_files -/";
        else word += " ";
    }
    return word;
}

void write_function(std::string& out, const CommandDoc& c) {
    out += function_name(c) + "() {\n";
    // The words before the cursor, unquoted, kept before _arguments narrows $words to a
    // subcommand's own: the program is asked with the whole line.
    if (c.path.empty()) out += "    local -a orvane_words\n    orvane_words=(\"${(@Q)words[2,CURRENT-1]}\")\n";
    std::vector<std::string> words;
    for (const auto& o : c.options) words.push_back(option_argument(o));
    if (c.subcommands.empty()) {
        for (const auto& p : c.positionals) {
            std::string prefix = p.many ? "*:" : p.required ? ":" : "::";
            words.push_back(prefix + arguments_text(p.name) + ":" +
                            (completion::names_positional(c, p) ? "_orvane_names" : " "));
        }
        out += "    _arguments";
        for (const auto& s : words) out += " \\\n        " + single_quoted(s);
        out += "\n}\n\n";
        return;
    }
    out += "    local curcontext=\"$curcontext\" state line\n    typeset -A opt_args\n    _arguments -C";
    for (const auto& s : words) out += " \\\n        " + single_quoted(s);
    out += " \\\n        '1: :->command' \\\n        '*:: :->argument' && return\n";
    out += "    case $state in\n        command)\n            local -a commands\n            commands=(\n";
    for (const auto& s : c.subcommands)
        out += "                " + single_quoted(s.name() + ":" + first_line(s.help)) + "\n";
    out += "            )\n            _describe -t commands " + single_quoted("orvane " + c.joined() + " command") +
           " commands ;;\n";
    out += "        argument)\n            case $line[1] in\n";
    for (const auto& s : c.subcommands) out += "                " + s.name() + ") " + function_name(s) + " ;;\n";
    out += "            esac ;;\n    esac\n}\n\n";
}

}  // namespace

std::string zsh_completion(const CommandDoc& root) {
    std::string out = "#compdef orvane\n# zsh completion for orvane. Generated from the command tree; do not edit.\n\n";
    // Names the program knows (routines, flows, snippets, commands); zsh matches and quotes them.
    out += "_orvane_names() {\n    local -a names\n"
           "    names=(${(f)\"$(command orvane __complete \"${orvane_words[@]}\" '' 2>/dev/null)\"})\n"
           "    compadd -a names\n}\n\n";
    for (const auto* c : with_root(root)) write_function(out, *c);
    out += "_orvane \"$@\"\n";
    return out;
}

}  // namespace orvane::docgen
