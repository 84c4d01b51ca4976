/*
 * Turns routines and their recorded outputs into terminal text, and pulls an html report off the
 * end of an output. The string builders only format; the two print functions at the end send text
 * out. print_routine_details passes its string straight on, while print_outputs walks the list
 * itself to style the status, sharing output_after_status and the separator with outputs_text so
 * both read alike. RoutineTableCells is the one type with state: it reuses its row and remembers
 * schedule wordings between calls.
 */
#include "routine_printers.h"

#include <cctype>

#include <fmt/format.h>

#include "output.h"
#include "schedule.h"

namespace orvane {

// A trigger other than cron ignores `cron_expr` and has the underscores of its name turned into
// spaces, so a name spelled new_mail would read "on new mail".
std::string schedule_label(TriggerType trigger, const std::string& cron_expr) {
    if (trigger == TriggerType::Cron) return cron_to_human(cron_expr);
    std::string t(to_string(trigger));
    for (auto& c : t)
        if (c == '_') c = ' ';
    return "on " + t;
}

// The order here is the column numbering: RoutineTableCells::of fills cells 0 to 3 to match, and
// kRoutineTableColumns uses the same indexes. Moving a column means changing all three.
const std::vector<std::string>& routine_table_headers() {
    static const std::vector<std::string> headers = {"NAME", "STATUS", "SCHEDULE", "ID"};
    return headers;
}

const std::vector<std::string>& RoutineTableCells::of(const RoutineSummary& r) {
    // Enough for every schedule a real list holds, and a bound for one that has no repeats.
    constexpr std::size_t kMaxRemembered = 1024;
    cells_[0] = r.name;
    cells_[1] = to_string(r.status);
    if (r.trigger_type != TriggerType::Cron) {
        cells_[2] = schedule_label(r.trigger_type, r.cron_expr);
    } else if (auto known = cron_words_.find(r.cron_expr); known != cron_words_.end()) {
        cells_[2] = known->second;
    } else {
        cells_[2] = cron_to_human(r.cron_expr);
        // Once 1024 expressions are held nothing is evicted: a new one is still put in words, but
        // again for each row that has it.
        if (cron_words_.size() < kMaxRemembered) cron_words_.emplace(r.cron_expr, cells_[2]);
    }
    cells_[3] = r.id;
    return cells_;
}

std::string routine_details(const Routine& r, const std::vector<ConnectorSummary>& services) {
    std::string s = r.name + "\n";
    s += field_line("ID", r.id);
    s += field_line("Status", to_string(r.status));
    if (r.trigger_type == TriggerType::Cron) {
        s += field_line("Schedule", fmt::format("{} (cron: {})", cron_to_human(r.cron_expr), r.cron_expr));
        s += field_line("Timezone", r.timezone);
    } else {
        s += field_line("Trigger", schedule_label(r));
    }
    s += field_line("Intelligence", to_string(r.intelligence));
    s += field_line("Write mode", r.write_mode);
    s += field_line("Max iterations", std::to_string(r.max_iterations));
    if (r.description) s += field_line("Description", *r.description);
    if (!r.connectors.empty()) {
        std::string labels;
        for (const auto& c : r.connectors) {
            if (!labels.empty()) labels += ", ";
            // The provider is the fallback label when no entry of `services` has the connector's
            // uuid, so an empty list still names every connector.
            std::string label = c.provider;
            for (const auto& svc : services)
                if (svc.id == c.uuid) {
                    label = svc.display_label();
                    break;
                }
            labels += label;
        }
        s += field_line("Connectors", labels);
    }
    s += field_line("Created", format_timestamp(r.created_at));
    s += field_line("Updated", format_timestamp(r.updated_at));
    s += "\nPrompt:\n" + r.system_prompt + "\n";
    return s;
}

namespace {

// One output after its "[status]" tag, the separator before it when it is not the first.
std::string output_after_status(const RoutineOutput& o) {
    std::string s = fmt::format(" {}  (id: {})\n", format_timestamp(o.started_at), o.id);
    if (o.error_msg) s += fmt::format("Error: {}\n", *o.error_msg);
    s += (o.content && !o.content->empty()) ? *o.content + "\n" : "(no content)\n";
    return s;
}

constexpr std::string_view kOutputSeparator = "\n────────\n\n";

}  // namespace

std::string outputs_text(const std::string& routine_name, const std::vector<RoutineOutput>& outputs) {
    if (outputs.empty()) return fmt::format("No outputs yet for \"{}\".\n", routine_name);
    std::string s;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (i) s += kOutputSeparator;
        s += fmt::format("[{}]", to_string(outputs[i].status)) + output_after_status(outputs[i]);
    }
    return s;
}

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Whether [pos, end of line) is blanks only; `pos` ends at the line's newline or the end.
bool rest_is_blank(std::string_view s, std::size_t pos, std::size_t& line_end) {
    // Set before either return, so the caller can use `line_end` whenever the answer is true; at
    // the end of the text it equals s.size().
    line_end = s.find('\n', pos);
    if (line_end == std::string_view::npos) line_end = s.size();
    for (std::size_t i = pos; i < line_end; ++i)
        if (!is_blank(s[i])) return false;
    return true;
}
}  // namespace

// Works in two passes: the first finds the last opening fence, the second the first closing fence
// after it. If the opening line is exactly the fence and html (7 characters), the body starts at
// 8; with 9 characters of body the closing line starts at 18, and 18 - 1 - 8 = 9 characters are
// kept.
std::optional<std::string> extract_trailing_html(std::string_view content) {
    if (content.empty()) return std::nullopt;
    // The last opening fence: blanks, ```, html in any case, blanks to the end of the line.
    std::optional<std::size_t> body_start;
    for (std::size_t line = 0; line < content.size();) {
        std::size_t p = line;
        while (p < content.size() && is_blank(content[p])) ++p;
        std::size_t line_end;
        if (content.substr(p, 3) == "```") {
            if (auto rest = strip_html_ci(content.substr(p + 3)); rest) {
                // Three backticks and the four letters of html make 7; what follows on the line
                // must be blank.
                std::size_t after = p + 7;
                // Overwritten at each match, so the last opening fence wins. One on a final line
                // without a newline puts the body at content.size(), where the second pass finds
                // no closing fence and the result is nothing.
                if (rest_is_blank(content, after, line_end)) body_start = line_end < content.size() ? line_end + 1 : line_end;
            }
        }
        line_end = content.find('\n', line);
        if (line_end == std::string_view::npos) break;
        line = line_end + 1;
    }
    if (!body_start) return std::nullopt;
    // The first closing fence after it: a line of blanks, ``` and blanks only.
    std::size_t line = *body_start;
    while (line <= content.size()) {
        std::size_t p = line;
        while (p < content.size() && is_blank(content[p])) ++p;
        std::size_t line_end;
        if (content.substr(p, 3) == "```" && rest_is_blank(content, p + 3, line_end)) {
            // Text after this fence means the report is not at the very end. The search stops
            // here, without trying a later closing fence.
            for (std::size_t i = line_end; i < content.size(); ++i)
                if (!std::isspace(static_cast<unsigned char>(content[i]))) return std::nullopt;
            // `line - 1` leaves out the newline before the closing fence. When that fence comes
            // right after the opening line, `line` equals the body's start and the unsigned
            // subtraction would wrap round, hence the 0.
            std::string_view body = content.substr(*body_start, line > *body_start ? line - 1 - *body_start : 0);
            return trim(body);
        }
        std::size_t nl = content.find('\n', line);
        if (nl == std::string_view::npos) break;
        line = nl + 1;
    }
    return std::nullopt;
}

void print_routine_details(const Routine& r, const std::vector<ConnectorSummary>& services) {
    out(routine_details(r, services));
}
void print_outputs(const std::string& routine_name, const std::vector<RoutineOutput>& outputs) {
    if (outputs.empty()) return out(outputs_text(routine_name, outputs));
    // As outputs_text, with the status word in its colour on a terminal.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (i) out(kOutputSeparator);
        out_styled("[" + status_word(to_string(outputs[i].status)) + "]");
        out(output_after_status(outputs[i]));
    }
}

}  // namespace orvane
