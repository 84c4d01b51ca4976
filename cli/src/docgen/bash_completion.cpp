// The bash script finds where the words typed so far lead in the tree (skipping options and
// their values), then offers that command's subcommands, its options, or an option's values.
// Written for bash 3.2 as well, the version macOS ships.
#include "docgen/completions.h"

#include "completion/complete.h"

namespace orvane::docgen {

std::vector<const CommandDoc*> with_root(const CommandDoc& root) {
    std::vector<const CommandDoc*> all{&root};
    for (const auto* c : all_commands(root)) all.push_back(c);
    return all;
}

std::string spaced(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

std::string bash_completion(const CommandDoc& root) {
    const auto commands = with_root(root);
    std::string out =
        "# bash completion for orvane. Generated from the command tree; do not edit.\n\n"
        "_orvane_subcommands() {\n    case \"$1\" in\n";
    for (const auto* c : commands) {
        if (c->subcommands.empty()) continue;
        std::vector<std::string> names;
        for (const auto& s : c->subcommands) names.push_back(s.name());
        out += "        \"" + c->joined() + "\") echo \"" + spaced(names) + "\" ;;\n";
    }
    out += "    esac\n}\n\n_orvane_options() {\n    case \"$1\" in\n";
    for (const auto* c : commands) {
        std::vector<std::string> names;
        for (const auto& o : c->options) names.push_back(o.name);
        out += "        \"" + c->joined() + "\") echo \"" + spaced(names) + "\" ;;\n";
    }
    out += "    esac\n}\n\n_orvane_option_values() {\n    case \"$1|$2\" in\n";
    std::vector<std::string> takes_value;
    for (const auto* c : commands)
        for (const auto& o : c->options) {
            if (o.value_name.empty()) continue;
            takes_value.push_back("\"" + c->joined() + "|" + o.name + "\"");
            if (!o.offered().empty())
                out += "        \"" + c->joined() + "|" + o.name + "\") echo \"" + spaced(o.offered()) + "\" ;;\n";
        }
    out += "    esac\n}\n\n_orvane_path_value() {\n    case \"$1|$2\" in\n";
    for (const auto* c : commands)
        for (const auto& o : c->options)
            if (o.path != OptionDoc::Path::None)
                out += "        \"" + c->joined() + "|" + o.name + "\") echo " +
                       (o.path == OptionDoc::Path::File ? "file" : "folder") + " ;;\n";
    out += "    esac\n}\n\n_orvane_names_asked() {\n    case \"$1\" in\n";
    std::vector<std::string> asking;
    for (const auto* c : commands)
        for (const auto& p : c->positionals)
            if (completion::names_positional(*c, p)) {
                asking.push_back("\"" + c->joined() + "\"");
                break;
            }
    for (std::size_t i = 0; i < asking.size(); ++i) out += (i ? "|\\\n        " : "        ") + asking[i];
    if (!asking.empty()) out += ") return 0 ;;\n";
    out += "    esac\n    return 1\n}\n\n_orvane_takes_value() {\n    case \"$1|$2\" in\n";
    for (std::size_t i = 0; i < takes_value.size(); ++i)
        out += (i ? "|\\\n        " : "        ") + takes_value[i];
    if (!takes_value.empty()) out += ") return 0 ;;\n";
    out += R"sh(    esac
    return 1
}

_orvane() {
    local cur="${COMP_WORDS[COMP_CWORD]}" path="" word expecting="" i
    COMPREPLY=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word="${COMP_WORDS[i]}"
        if [[ -n $expecting ]]; then
            expecting=""
            continue
        fi
        if [[ $word == --* ]]; then
            if [[ $word != *=* ]] && _orvane_takes_value "$path" "$word"; then
                expecting="$word"
            fi
            continue
        fi
        case " $(_orvane_subcommands "$path") " in
            *" $word "*) path="${path:+$path }$word" ;;
        esac
    done
    if [[ -n $expecting ]]; then
        local values
        values="$(_orvane_option_values "$path" "$expecting")"
        if [[ -n $values ]]; then
            COMPREPLY=($(compgen -W "$values" -- "$cur"))
        else
            case "$(_orvane_path_value "$path" "$expecting")" in
                file) _orvane_paths -f "$cur" ;;
                folder) _orvane_paths -d "$cur" ;;
            esac
        fi
        return 0
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_orvane_options "$path")" -- "$cur"))
    elif [[ -n $(_orvane_subcommands "$path") ]]; then
        COMPREPLY=($(compgen -W "$(_orvane_subcommands "$path")" -- "$cur"))
    elif _orvane_names_asked "$path"; then
        _orvane_names "$cur"
    fi
    return 0
}

# Files or folders, where a path is the value.
_orvane_paths() {
    local line
    # bash 3.2 has no compopt; called outside completion it fails, which changes nothing.
    { type compopt && compopt -o filenames; } >/dev/null 2>&1 || :
    while IFS= read -r line; do COMPREPLY+=("$line"); done < <(compgen "$1" -- "$2")
}

# Names the program knows (routines, flows, snippets, commands), one a line, quoted for the
# command line unless the word was opened with a quote.
_orvane_names() {
    local cur=$1 quote="" line
    case $cur in
        \"*|\'*) quote=${cur:0:1}; cur=${cur:1} ;;
    esac
    local words=("${COMP_WORDS[@]:1:COMP_CWORD-1}")
    while IFS= read -r line; do
        if [[ -n $quote ]]; then
            COMPREPLY+=("$line")
        else
            COMPREPLY+=("$(printf '%q' "$line")")
        fi
    done < <(command orvane __complete "${words[@]}" "$cur" 2>/dev/null)
}

complete -F _orvane orvane
)sh";
    return out;
}

}  // namespace orvane::docgen
