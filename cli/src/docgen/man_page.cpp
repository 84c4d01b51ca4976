#include "docgen/man_page.h"

#include <fmt/format.h>
#include <utf8proc.h>

#include "paths.h"

namespace orvane::docgen {

namespace {

// One line of text per roff source line: line breaks inside a help text become paragraph breaks.
std::string roff_text(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (line.empty()) out += ".sp\n";
        else out += roff_line(line) + "\n";
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

// Escaped text inside a line, where a leading dot or quote means nothing.
std::string escape_inline(const std::string& text) {
    std::string out = roff_escape(text);
    if (out.starts_with("\\&")) out.erase(0, 2);
    return out;
}

std::string bold(const std::string& s) { return "\\fB" + roff_escape(s) + "\\fR"; }
std::string italic(const std::string& s) { return "\\fI" + roff_escape(s) + "\\fR"; }

std::string usage_of(const CommandDoc& cmd) {
    std::string s = bold("orvane " + cmd.joined());
    if (!cmd.subcommands.empty()) s += " " + italic("command");
    for (const auto& p : cmd.positionals) {
        std::string name = italic(p.name) + (p.many ? "\\&..." : "");
        s += " " + (p.required ? name : "[" + name + "]");
    }
    bool has_options = false;
    for (const auto& o : cmd.options) has_options = has_options || !o.inherited;
    if (has_options) s += " [" + italic("options") + "]";
    return s;
}

void write_command(std::string& out, const CommandDoc& cmd) {
    out += ".SS \"" + roff_escape(cmd.joined()) + "\"\n";
    out += usage_of(cmd) + "\n.PP\n";
    out += roff_text(cmd.help);
    for (const auto& p : cmd.positionals) {
        out += ".TP\n" + italic(p.name) + (p.required ? "" : " (optional)") + "\n";
        out += roff_text(p.help.empty() ? "Argument." : p.help);
    }
    for (const auto& o : cmd.options) {
        if (o.inherited || o.name == "--help") continue;
        out += ".TP\n" + bold(o.name);
        if (!o.value_name.empty()) out += " " + italic(o.value_name);
        out += "\n" + roff_text(o.help);
        std::string notes;
        if (!o.choices.empty()) {
            std::string values;
            for (const auto& c : o.choices) values += (values.empty() ? "" : ", ") + c;
            notes += "One of: " + values + ".";
        }
        if (o.range)
            notes += fmt::format("{}A whole number from {} to {}.", notes.empty() ? "" : " ", o.range->min, o.range->max);
        if (o.required) notes += std::string(notes.empty() ? "" : " ") + "Required.";
        if (o.repeatable) notes += std::string(notes.empty() ? "" : " ") + "May be given more than once.";
        if (!notes.empty()) out += ".br\n" + roff_text(notes);
    }
    if (!cmd.subcommands.empty()) {
        out += ".PP\nSubcommands:";
        for (std::size_t i = 0; i < cmd.subcommands.size(); ++i)
            out += std::string(i ? "," : "") + " " + bold(cmd.subcommands[i].name());
        out += ".\n";
    }
    for (const auto& sub : cmd.subcommands) write_command(out, sub);
}

}  // namespace

std::string roff_escape(const std::string& text) {
    std::string out;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    for (utf8proc_ssize_t at = 0; at < static_cast<utf8proc_ssize_t>(text.size());) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t n = utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size()) - at, &cp);
        if (n <= 0) {  // a stray byte: shown as the replacement character
            cp = 0xFFFD;
            n = 1;
        }
        at += n;
        if (cp == '\\') out += "\\e";
        else if (cp == '-') out += "\\-";
        else if (cp == '\t') out += ' ';
        else if (cp < 0x20 || cp == 0x7f) continue;
        else if (cp < 0x80) out += static_cast<char>(cp);
        else out += fmt::format("\\[u{:04X}]", static_cast<std::uint32_t>(cp));
    }
    // A line that starts with a dot or a quote would be read as a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string roff_line(const std::string& text) {
    std::string out;
    std::string plain;
    auto flush_plain = [&] {
        // Only the line's first piece can be read as a request.
        out += out.empty() ? roff_escape(plain) : escape_inline(plain);
        plain.clear();
    };
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '`') {
            plain += text[at++];
            continue;
        }
        std::size_t run = text.find_first_not_of('`', at);
        if (run == std::string::npos) run = text.size();
        const std::string fence(run - at, '`');
        std::size_t close = text.find(fence, run);
        std::string code;
        if (close != std::string::npos && close > run) {
            code = text.substr(run, close - run);
            at = close + fence.size();
        } else {
            // No closing run: a fence opener such as ```html stands for its word alone.
            std::size_t end = text.find(' ', run);
            if (end == std::string::npos) end = text.size();
            code = text.substr(run, end - run);
            at = end;
        }
        flush_plain();
        if (!code.empty()) out += "\\fB" + escape_inline(code) + "\\fR";
    }
    flush_plain();
    return out;
}

std::string man_page(const CommandDoc& root, const std::string& version, const std::string& date,
                     const std::vector<ManExample>& examples) {
    std::string out;
    out += ".\\\" Generated from the orvane command tree; do not edit.\n";
    out += ".TH ORVANE 1 \"" + roff_escape(date) + "\" \"orvane " + roff_escape(version) + "\" \"User Commands\"\n";
    out += ".SH NAME\norvane \\- " + roff_escape(root.help) + "\n";
    out += ".SH SYNOPSIS\n" + bold("orvane") + " " + italic("command") + " [" + italic("subcommand") + "] [" +
           italic("options") + "]\n.br\n" + bold("orvane --help") + "\n.br\n" + bold("orvane --version") + "\n";
    out += ".SH DESCRIPTION\n";
    out += roff_text(
        "orvane is the command line of the Orvane macOS app. Commands that only read (routines and their "
        "outputs, to-dos, meetings, the Library, shared memory, connectors, the workspace) answer from the "
        "app's SQLite database, opened read-only, so they work whether or not the app is running. Commands "
        "that change something or need the app's services send one request to the running app over the Unix "
        "socket cli.sock and fail with a clear message when the app is not running.");
    out += ".PP\n";
    out += roff_text(
        "Every command prints human-readable text; those with a --json option print JSON instead. Progress "
        "notices go to standard error. Destructive commands ask for confirmation on a terminal and need "
        "--force otherwise. All options are long options; --help and --version are accepted by every command.");
    out += ".SH COMMANDS\n";
    for (const auto& cmd : root.subcommands) write_command(out, cmd);
    out += ".SH OPTIONS\n";
    for (const auto& o : root.options) out += ".TP\n" + bold(o.name) + "\n" + roff_text(o.help);
    out += ".SH ENVIRONMENT\n";
    out += ".TP\n" + bold("ORVANE_DATA_DIR") + "\n" +
           roff_text("The app's data directory, when set and not empty. It overrides the default location.");
    out += ".TP\n" + bold("HOME") + "\n" +
           roff_text("The home folder: the default data directory is under it, and Claude Code transcripts are "
                     "read from ~/.claude/projects.");
    out += ".TP\n" + bold("TZ") + "\n" +
           roff_text("The time zone used for today's date (to-do due dates) and as the default time zone of new "
                     "schedules.");
    out += ".SH FILES\n";
    out += ".TP\n" + italic(std::string("~/Library/Application Support/") + kBundleId + "/") + "\n" +
           roff_text("The data directory shared with the app (see ORVANE_DATA_DIR).");
    out += ".TP\n" + italic("orvane.db") + "\n" + roff_text("The app's SQLite database in the data directory, read-only.");
    out += ".TP\n" + italic("cli.sock") + "\n" +
           roff_text("The Unix socket in the data directory on which the running app answers requests.");
    out += ".SH EXIT STATUS\n";
    out += ".TP\n" + bold("0") + "\n" + roff_text("Success, also when a confirmation was answered no.");
    out += ".TP\n" + bold("1") + "\n" + roff_text("The command failed; the message is on standard error.");
    out += ".TP\n" + bold("2") + "\n" + roff_text("The arguments were not understood (usage error).");
    if (!examples.empty()) {
        out += ".SH EXAMPLES\n";
        for (const auto& e : examples) {
            out += ".PP\n" + roff_line(e.what) + ":\n.RS 4\n.nf\n";
            for (const auto& line : e.lines) out += roff_escape(line) + "\n";
            out += ".fi\n.RE\n";
        }
    }
    out += ".SH SEE ALSO\n";
    out += roff_text("orvane skill prints the full reference for AI agents; orvane agent-docs prints how to set it up.");
    return out;
}

}  // namespace orvane::docgen
