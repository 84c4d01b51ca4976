#include "output.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "io.h"
#include "json_text.h"
#include "output_status.h"
#include "record_text.h"
#include "terminal_text.h"

namespace orvane {

namespace {
void write_all(std::FILE* f, std::string_view s) {
    if (s.empty()) return;
    const bool to_out = f == current_io().out;
    if (to_out && stdout_failed()) return;
    errno = 0;
    if (std::fwrite(s.data(), 1, s.size(), f) == s.size()) return;
    if (to_out) note_stdout_failure(errno);
}

// Most output sits in the output stream's buffer until a flush, so that is where a failure shows.
void flush_stdout() {
    errno = 0;
    if (std::fflush(current_io().out) != 0) note_stdout_failure(errno);
}
}  // namespace

template <class J>
static std::string dump_with(const J& j, int indent) {
    std::string text;
    append_json(text, j, indent);
    return text;
}

std::string dump_pretty(const nlohmann::ordered_json& j) { return dump_with(j, 2); }
std::string dump_pretty(const nlohmann::json& j) { return dump_with(j, 2); }
std::string dump_compact(const nlohmann::ordered_json& j) { return dump_with(j, -1); }
std::string dump_compact(const nlohmann::json& j) { return dump_with(j, -1); }

// Text printed to a terminal may hold stored text from anywhere (an email's body, a to-do):
// its controls are shown, not obeyed. Piped output keeps every byte.
void out(std::string_view s) {
    const Io& io = current_io();
    if (io.out_is_terminal && has_controls(s)) write_all(io.out, visible_controls(s));
    else write_all(io.out, s);
}
void err(std::string_view s) {
    flush_stdout();  // keep the order of writes across the two streams
    const Io& io = current_io();
    if (io.err_is_terminal && has_controls(s)) write_all(io.err, visible_controls(s));
    else write_all(io.err, s);
}
// JSON escapes C0 controls itself and is read by programs: its bytes go out as they are.
static void out_json(std::string_view s) { write_all(current_io().out, s); }

template <class J>
static void print_json_impl(const J& j) {
    std::string text;
    try {
        text = dump_pretty(j);
    } catch (const std::exception& e) {
        err(fmt::format("Error: failed to serialize output as JSON: {}\n", e.what()));
        std::exit(1);
    }
    text += '\n';
    out_json(text);
}

void print_json(const nlohmann::ordered_json& j) { print_json_impl(j); }
void print_json(const nlohmann::json& j) { print_json_impl(j); }

JsonListWriter::JsonListWriter() { buf_.reserve(1 << 16); }

JsonListWriter::~JsonListWriter() { finish(); }

void JsonListWriter::begin_element() {
    buf_ += any_ ? ",\n  " : "[\n  ";
    any_ = true;
}

void JsonListWriter::end_element() {
    if (buf_.size() >= (1 << 16)) {
        out_json(buf_);
        buf_.clear();
        flushed_ = true;
    }
}

void JsonListWriter::add(const nlohmann::ordered_json& element) {
    begin_element();
    try {
        append_json(buf_, element, 2, 2);
    } catch (const std::exception& e) {
        err(fmt::format("Error: failed to serialize output as JSON: {}\n", e.what()));
        std::exit(1);
    }
    end_element();
}

void JsonListWriter::add(const Routine& r) {
    begin_element();
    append_record(buf_, r, 2, 2);
    end_element();
}

void JsonListWriter::add(const RoutineOutput& o) {
    begin_element();
    append_record(buf_, o, 2, 2);
    end_element();
}

void JsonListWriter::abandon() {
    if (done_) return;
    done_ = true;
    buf_.clear();
    if (flushed_) out_json("\n");
}

void JsonListWriter::finish() {
    if (done_) return;
    done_ = true;
    buf_ += any_ ? "\n]\n" : "[]\n";
    out_json(buf_);
    buf_.clear();
}

void print_json_error(const std::string& message) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["error"] = message;
    out_json(dump_compact(j) + "\n");
}

std::optional<std::string> cut_list_notice(std::size_t shown, std::optional<std::uint64_t> total, bool more,
                                           std::string_view what, std::string_view how_more) {
    if (total) {
        if (*total <= shown) return std::nullopt;
        return fmt::format("Showing {} of {} {}; {}.\n", shown, *total, what,
                           fmt::format(fmt::runtime(how_more), *total));
    }
    if (!more) return std::nullopt;
    return fmt::format("Showing the first {} {}; {}.\n", shown, what, how_more);
}

void note_cut_list(std::size_t shown, std::optional<std::uint64_t> total, bool more, std::string_view what,
                   std::string_view how_more) {
    if (auto notice = cut_list_notice(shown, total, more, what, how_more)) err(*notice);
}

bool is_yes(std::string_view line) {
    constexpr std::string_view ws = " \t\n\r\f\v";
    auto b = line.find_first_not_of(ws);
    if (b == std::string_view::npos) return false;
    auto e = line.find_last_not_of(ws);
    std::string t(line.substr(b, e - b + 1));
    for (auto& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t == "y" || t == "yes";
}

ActionResult<Answer> confirm(const std::string& prompt, const std::string& refusal) {
    const Io& io = current_io();
    if (!io.in_is_terminal) return std::unexpected(ActionError::message(refusal));
    err(prompt);
    std::fflush(io.err);
    std::string line;
    errno = 0;
    for (int c; (c = std::fgetc(io.in)) != EOF;) {
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (std::ferror(io.in))
        return std::unexpected(ActionError::message(fmt::format("could not read confirmation: {}", std::strerror(errno))));
    // End of input before any answer counts as no, as does anything but yes.
    return is_yes(line) ? Answer::Yes : Answer::No;
}

TableLayout::TableLayout(std::vector<std::string> headers, std::vector<std::size_t> free_text)
    : headers_(std::move(headers)), free_text_(std::move(free_text)), widths_(headers_.size()), shrunk_(headers_.size()) {
    // Widths in terminal columns, so wide characters and emoji keep the later columns in line.
    for (std::size_t c = 0; c < headers_.size(); ++c) widths_[c] = display_width(headers_[c]);
}

void TableLayout::measure(const std::vector<std::string>& row) {
    for (std::size_t c = 0; c < row.size() && c < widths_.size(); ++c)
        widths_[c] = std::max(widths_[c], display_width(row[c]));
}

void TableLayout::fit(std::size_t max_width) {
    auto& widths = widths_;
    if (max_width > 0 && !widths.empty()) {
        // One long free text should not push every row past the terminal's edge: take columns
        // off the widest free-text column until the table fits or none can give more.
        constexpr std::size_t kMinFreeText = 10;
        std::size_t total = 2 * (widths.size() - 1);
        for (auto w : widths) total += w;
        while (total > max_width) {
            std::size_t widest = widths.size();
            for (std::size_t c : free_text_) {
                if (c >= widths.size()) continue;
                std::size_t floor = std::max(kMinFreeText, display_width(headers_[c]));
                if (widths[c] <= floor) continue;
                if (widest == widths.size() || widths[c] > widths[widest]) widest = c;
            }
            if (widest == widths.size()) break;
            --widths[widest];
            shrunk_[widest] = true;
            --total;
        }
    }
}

void TableLayout::fit() {
    const Io& io = current_io();
    fit(io.out_is_terminal ? io.columns : 0);
}

std::string TableLayout::line(const std::vector<std::string>& cells) const {
    std::string line;
    for (std::size_t c = 0; c < widths_.size(); ++c) {
        if (c) line += "  ";
        std::string_view cell = c < cells.size() ? std::string_view(cells[c]) : std::string_view{};
        std::string cut;
        if (shrunk_[c]) {
            cut = fit_to_width(cell, widths_[c]);
            cell = cut;
        }
        line += cell;
        line.append(widths_[c] - std::min(widths_[c], display_width(cell)), ' ');
    }
    auto end = line.find_last_not_of(" \t\n\r\f\v");
    line.erase(end == std::string::npos ? 0 : end + 1);
    return line;
}

std::string render_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
                         const std::vector<std::size_t>& free_text, std::size_t max_width) {
    TableLayout layout(headers, free_text);
    for (const auto& row : rows) layout.measure(row);
    layout.fit(max_width);
    std::string text = layout.line(headers);
    for (const auto& row : rows) {
        text += '\n';
        text += layout.line(row);
    }
    return text;
}

std::string render_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
                         const std::vector<std::size_t>& free_text) {
    const Io& io = current_io();
    return render_table(headers, rows, free_text, io.out_is_terminal ? io.columns : 0);
}

std::string field_line(std::string_view label, std::string_view value) {
    return fmt::format("  {:<14} {}\n", label, value);
}

std::string short_id(std::string_view id) { return std::string(id.substr(0, id.find('-'))); }

std::string truncate_text(const std::string& text, bool full) {
    constexpr std::size_t kMax = 2000;
    if (full) return text;
    std::size_t total = char_count(text);
    if (total <= kMax) return text;
    return text.substr(0, byte_prefix(text, kMax)) +
           fmt::format("\n… [truncated, {} more characters — rerun with --full]", total - kMax);
}

std::string format_timestamp(Timestamp t) { return format_time_point(t, "%Y-%m-%d %H:%M UTC"); }

std::string short_timestamp(const std::string& text) {
    auto p = parse_rfc3339(text);
    if (!p) return text;
    return format_time_point(p->utc, "%Y-%m-%d %H:%M", local_offset_seconds(p->utc));
}

std::string humanize_rfc3339(const std::string& text, Timestamp now) {
    auto p = parse_rfc3339(text);
    if (!p) return text;
    using namespace std::chrono;
    auto elapsed = duration_cast<seconds>(now - p->utc).count();  // truncates toward zero
    if (elapsed < 60) return "just now";
    if (elapsed < 3600) return fmt::format("{}m ago", elapsed / 60);
    if (elapsed < 86400) return fmt::format("{}h ago", elapsed / 3600);
    if (elapsed < 2592000) return fmt::format("{}d ago", elapsed / 86400);
    return format_time_point(p->utc, "%Y-%m-%d", p->offset_seconds);
}

std::string format_duration(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds)) return "-";
    double m = std::round(*seconds / 60.0);
    if (m < 1) return fmt::format("{}s", static_cast<long long>(std::round(*seconds)));
    auto mins = static_cast<long long>(m);
    if (mins > 59) return fmt::format("{}h {}m", mins / 60, mins % 60);
    return fmt::format("{}m", mins);
}

std::optional<std::string> strip_html_ci(std::string_view text) {
    if (text.size() < 4) return std::nullopt;
    constexpr std::string_view want = "html";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != want[i]) return std::nullopt;
    }
    return std::string(text.substr(4));
}

}  // namespace orvane
