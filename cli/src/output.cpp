/*
 * Writes the program's text, JSON and tables to the current output streams, asks for confirmation,
 * and formats times, ids and durations for display. Text meant for people goes through out and
 * err, which make control characters visible on a terminal, while JSON and already styled text go
 * straight to write_all. Write failures on standard output are noted centrally, and later writes
 * to it are then dropped. Tables take two passes: TableLayout measures every row, fits the widths
 * to the window once, and then renders each line with those fixed widths.
 */
#include "output.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "io.h"
#include "json_text.h"
#include "output_status.h"
#include "record_text.h"
#include "schedule.h"
#include "terminal_text.h"

namespace orvane {

namespace {
void write_all(std::FILE* f, std::string_view s) {
    if (s.empty()) return;
    const bool to_out = f == current_io().out;
    if (to_out && stdout_failed()) return;
    // Cleared first so that the noted cause belongs to this write and not to an earlier call. A
    // failure on another stream is not recorded.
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
    // The whole text is built before a byte is written, so a value that fails to serialize leaves
    // standard output untouched and ends the program with status 1.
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

// A list that goes out of scope still gets its closing bracket, unless abandon or finish has
// already set done_.
JsonListWriter::~JsonListWriter() { finish(); }

void JsonListWriter::begin_element() {
    // The separator is written ahead of an element, never after one, so the last element needs no
    // comma taken back.
    buf_ += any_ ? ",\n  " : "[\n  ";
    any_ = true;
}

void JsonListWriter::end_element() {
    // Checked only between elements, so the buffer can grow past 64 KiB by the size of one
    // element, and what goes out ends with a complete element. flushed_ tells abandon that part of
    // the list is already written.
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
    // Setting done_ keeps the destructor from closing the array, so a partial list can't pass for
    // a complete one. If nothing has been flushed, nothing is printed at all; otherwise a newline
    // ends the unfinished line.
    done_ = true;
    buf_.clear();
    if (flushed_) out_json("\n");
}

void JsonListWriter::finish() {
    if (done_) return;
    done_ = true;
    // With no elements begin_element never wrote the opening bracket, so both brackets are written
    // here.
    buf_ += any_ ? "\n]\n" : "[]\n";
    out_json(buf_);
    buf_.clear();
}

void print_json_error(const std::string& message) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["error"] = message;
    out_json(dump_compact(j) + "\n");
}

// A known total decides alone and `more` is ignored: 20 shown of 57 gives "Showing 20 of 57 ...",
// 57 of 57 gives no notice. In that branch `how_more` is a format string that may use {} for the
// total, so literal braces in it must be doubled. Without a total it is inserted as it stands, and
// a {} would be printed.
std::optional<std::string> cut_list_notice(std::size_t shown, std::optional<std::uint64_t> total, bool more,
                                           const CountedNoun& what, std::string_view how_more) {
    if (total) {
        if (*total <= shown) return std::nullopt;
        return fmt::format("Showing {} of {} {}; {}.\n", shown, *total, what.for_count(*total),
                           fmt::format(fmt::runtime(how_more), *total));
    }
    if (!more) return std::nullopt;
    return fmt::format("Showing the first {} {}; {}.\n", shown, what.for_count(shown), how_more);
}

// The notice goes to the error stream, so a piped list holds nothing but its rows.
void note_cut_list(std::size_t shown, std::optional<std::uint64_t> total, bool more, const CountedNoun& what,
                   std::string_view how_more) {
    if (auto notice = cut_list_notice(shown, total, more, what, how_more)) err(*notice);
}

void note_if_never_fires(std::string_view cron) {
    if (!cron_never_fires(cron)) return;
    err(fmt::format("Warning: \"{}\" never fires: none of the months it names has the day it names. It is sent as "
                    "given.\n",
                    cron));
}

// Surrounding blanks and ASCII case don't matter: " Yes " is yes, while "yep" and a blank line are
// not.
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
    // Without a terminal there is nobody to ask, so the caller's refusal comes back as an error
    // before the prompt is shown or any input is read.
    if (!io.in_is_terminal) return std::unexpected(ActionError::message(refusal));
    err(prompt);
    // The prompt need not end in a newline, so it is flushed explicitly before the read blocks.
    std::fflush(io.err);
    std::string line;
    errno = 0;
    bool ended_line = false;
    // The character is kept as an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(io.in)) != EOF;) {
        if (c == '\n') {
            ended_line = true;
            break;
        }
        line += static_cast<char>(c);
    }
    // EOF stands for both end of input and a failed read; only the latter is an error. Text typed
    // before an end of input is still judged below, so "yes" without a newline counts.
    if (std::ferror(io.in))
        return std::unexpected(ActionError::message(fmt::format("could not read confirmation: {}", std::strerror(errno))));
    // Ctrl-D echoes no newline: end the prompt's line, or what follows is written onto it.
    if (!ended_line) {
        err("\n");
        std::fflush(io.err);
    }
    // End of input before any answer counts as no, as does anything but yes.
    return is_yes(line) ? Answer::Yes : Answer::No;
}

namespace {

constexpr std::string_view kBold = "\x1b[1m", kReset = "\x1b[0m";

// The colour of a known status word; empty for any other text.
std::string_view status_colour(std::string_view word) {
    static constexpr std::pair<std::string_view, std::string_view> kColours[] = {
        {"active", "\x1b[32m"},   {"success", "\x1b[32m"},  {"completed", "\x1b[32m"}, {"done", "\x1b[32m"},
        {"failed", "\x1b[31m"},   {"error", "\x1b[31m"},    {"overdue", "\x1b[31m"},
        {"paused", "\x1b[33m"},   {"running", "\x1b[33m"},  {"partial", "\x1b[33m"},   {"deferred", "\x1b[33m"},
    };
    // The match is exact and case-sensitive, so "Failed" stays uncoloured.
    for (const auto& [name, colour] : kColours)
        if (name == word) return colour;
    return {};
}

// The colour of a status cell: its first known word ("2026-07-01 (overdue)" is overdue).
std::string_view cell_colour(std::string_view cell) {
    std::size_t at = 0;
    while (at < cell.size()) {
        while (at < cell.size() && !std::isalpha(static_cast<unsigned char>(cell[at]))) ++at;
        // A word is a whole run of letters, so "abandoned" isn't taken for "done". The cast to
        // unsigned char is needed because std::isalpha is undefined for negative values, which
        // bytes of UTF-8 text can be.
        std::size_t end = at;
        while (end < cell.size() && std::isalpha(static_cast<unsigned char>(cell[end]))) ++end;
        if (auto colour = status_colour(cell.substr(at, end - at)); !colour.empty()) return colour;
        at = end;
    }
    return {};
}

bool listed(const std::vector<std::size_t>& columns, std::size_t c) {
    return std::find(columns.begin(), columns.end(), c) != columns.end();
}

bool colour_wanted(const Io& io) {
    // https://no-color.org: set and not empty turns colour off.
    const char* no_colour = std::getenv("NO_COLOR");
    if (no_colour && *no_colour) return false;
    const char* term = std::getenv("TERM");
    // An unset TERM doesn't rule colour out; only "dumb" does.
    return io.out_is_terminal && !(term && std::string_view(term) == "dumb");
}

}  // namespace

TableStyle table_style() {
    const Io& io = current_io();
    // A width of 0 means no limit, so piped tables are never cut.
    return TableStyle{io.out_is_terminal ? io.columns : 0, io.out_is_terminal, colour_wanted(io)};
}

// The sizes are read from headers_ because the parameter has been moved from by then; headers_
// must therefore stay declared ahead of the vectors sized from it. Short widths also start at the
// header's width, so shortening ids never makes a column narrower than its title.
TableLayout::TableLayout(std::vector<std::string> headers, TableColumns columns, TableStyle style)
    : headers_(std::move(headers)),
      columns_(std::move(columns)),
      style_(style),
      widths_(headers_.size()),
      short_widths_(headers_.size()),
      shrunk_(headers_.size(), false),
      shortened_(headers_.size(), false) {
    // Widths in terminal columns, so wide characters and emoji keep the later columns in line.
    for (std::size_t c = 0; c < headers_.size(); ++c) widths_[c] = short_widths_[c] = display_width(headers_[c]);
}

// Must see each row before fit runs, since widths only grow here. Cells beyond the last header are
// ignored.
void TableLayout::measure(const std::vector<std::string>& row) {
    const std::size_t n = headers_.size();
    for (std::size_t c = 0; c < row.size() && c < n; ++c) {
        widths_[c] = std::max(widths_[c], display_width(row[c]));
        if (listed(columns_.id_columns, c)) short_widths_[c] = std::max(short_widths_[c], display_width(short_id(row[c])));
    }
}

void TableLayout::fit() {
    const std::size_t max_width = style_.max_width;
    const std::size_t n = headers_.size();
    if (max_width == 0 || n == 0) return;
    auto& widths = widths_;
    // Two spaces stand between neighbouring columns, which makes 2 * (n - 1) on top of the widths.
    // The n == 0 return above keeps that subtraction from wrapping.
    std::size_t total = 2 * (n - 1);
    for (auto w : widths) total += w;
    // The ids first: their short form still names each row.
    for (std::size_t c : columns_.id_columns) {
        // Ids are shortened in the order listed and only until the table fits, so some may stay
        // whole. The bounds test must come before the widths are indexed.
        if (total <= max_width || c >= n || short_widths_[c] >= widths[c]) continue;
        total -= widths[c] - short_widths_[c];
        widths[c] = short_widths_[c];
        shortened_[c] = true;
    }
    // Then one column at a time, the widest first: free text down to a readable floor, then
    // anything, so the lines fit the window exactly.
    constexpr std::size_t kMinFreeText = 10;
    // Takes one column of width at a time from the widest candidate, the leftmost on a tie. Two
    // free-text columns of 30 and 20 in a window of 40 start at a total of 52 and end at 19 and
    // 19, plus 2 between them. It stops early once every candidate is at its floor.
    auto give_way = [&](auto floor_of, bool free_only) {
        while (total > max_width) {
            std::size_t widest = n;
            for (std::size_t c = 0; c < n; ++c) {
                if (free_only && !listed(columns_.free_text, c)) continue;
                if (widths[c] <= floor_of(c)) continue;
                if (widest == n || widths[c] > widths[widest]) widest = c;
            }
            if (widest == n) return;
            --widths[widest];
            shrunk_[widest] = true;
            --total;
        }
    };
    // The first pass touches free text only and keeps each column at least as wide as its header,
    // or 10 if that is more.
    give_way([&](std::size_t c) { return std::max(kMinFreeText, display_width(headers_[c])); }, true);
    // The second pass may cut any column, headers included, down to a width of 1. Ten columns
    // still need 28, so a narrower window gets longer lines.
    give_way([](std::size_t) { return std::size_t{1}; }, false);
}

std::string TableLayout::make_line(const std::vector<std::string>& cells, bool header) const {
    const bool colour = style_.colour && style_.terminal;
    std::string line;
    for (std::size_t c = 0; c < widths_.size(); ++c) {
        if (c) line += "  ";
        std::string_view text = c < cells.size() ? std::string_view(cells[c]) : std::string_view{};
        // Most cells go through unchanged; a copy is made only for those that change.
        std::string changed;
        // `text` may already point into `changed`, so the new string is built in full as an
        // argument before the old one is replaced.
        auto change = [&](std::string next) {
            changed = std::move(next);
            text = changed;
        };
        // The steps keep this order: shorten the id, make controls visible, then cut to width, so
        // that the cut applies to what is really shown. Headers aren't ids and keep their dashes.
        if (shortened_[c] && !header) change(short_id(text));
        if (style_.terminal && has_controls(text)) change(visible_controls(text));
        if (shrunk_[c]) change(fit_to_width(text, widths_[c]));
        // The min keeps the unsigned subtraction from wrapping when a text is wider than its
        // column; it then gets no padding.
        const std::size_t pad = widths_[c] - std::min(widths_[c], display_width(text));
        // Colour is chosen after cutting and added after the padding is worked out, so escape
        // codes neither count as width nor get made visible. A status word cut short by fitting no
        // longer matches and stays plain.
        std::string_view paint = !colour || text.empty()                ? std::string_view{}
                                 : header                               ? kBold
                                 : listed(columns_.status_columns, c)   ? cell_colour(text)
                                                                        : std::string_view{};
        if (paint.empty()) {
            line += text;
        } else {
            line += paint;
            line += text;
            line += kReset;
        }
        line.append(pad, ' ');
    }
    // Padding after the last column is dropped; a line of nothing but blanks becomes empty.
    auto end = line.find_last_not_of(" \t\n\r\f\v");
    line.erase(end == std::string::npos ? 0 : end + 1);
    return line;
}

std::string render_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
                         const TableColumns& columns, const TableStyle& style) {
    // Every row is visited twice, because the width of the first line depends on the longest cell
    // of the last. The text ends without a newline.
    TableLayout layout(headers, columns, style);
    for (const auto& row : rows) layout.measure(row);
    layout.fit();
    std::string text = layout.header_line();
    for (const auto& row : rows) {
        text += '\n';
        text += layout.line(row);
    }
    return text;
}

std::string render_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
                         const TableColumns& columns) {
    return render_table(headers, rows, columns, table_style());
}

std::string render_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
                         const std::vector<std::size_t>& free_text, std::size_t max_width) {
    // Its text goes out through out(), which shows the controls itself.
    return render_table(headers, rows, TableColumns{free_text, {}, {}}, TableStyle{max_width, false, false});
}

std::string render_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
                         const std::vector<std::size_t>& free_text) {
    const Io& io = current_io();
    return render_table(headers, rows, free_text, io.out_is_terminal ? io.columns : 0);
}

std::string status_word(std::string_view word) {
    const Io& io = current_io();
    auto paint = colour_wanted(io) ? status_colour(word) : std::string_view{};
    // This text now holds real escape codes, so it has to be printed with out_styled; out would
    // show them as visible characters on a terminal. Only words from the colour table get here, so
    // none carries controls of its own.
    if (!paint.empty()) return std::string(paint) + std::string(word) + std::string(kReset);
    return io.out_is_terminal ? visible_controls(word) : std::string(word);
}

// Controls pass through untouched, so stored text must have had its own made visible beforehand,
// as make_line does for terminal tables.
void out_styled(std::string_view s) { write_all(current_io().out, s); }

std::string field_line(std::string_view label, std::string_view value) {
    return fmt::format("  {:<14} {}\n", label, value);
}

// Keeps what precedes the first dash: "ab12-cd34" gives "ab12", and an id without a dash stays
// whole.
std::string short_id(std::string_view id) { return std::string(id.substr(0, id.find('-'))); }

std::string truncate_text(const std::string& text, bool full) {
    constexpr std::size_t kMax = 2000;
    if (full) return text;
    std::size_t total = char_count(text);
    if (total <= kMax) return text;
    // The limit counts characters, so byte_prefix converts it into a byte length for substr. A
    // text of 2100 characters keeps 2000 and reports 100 more.
    return text.substr(0, byte_prefix(text, kMax)) +
           fmt::format("\n… [truncated, {} more characters — rerun with --full]", total - kMax);
}

std::string format_timestamp(Timestamp t) { return format_time_point(t, "%Y-%m-%d %H:%M UTC"); }

std::string short_timestamp(const std::string& text) {
    auto p = parse_rfc3339(text);
    if (!p) return text;
    // The local offset is looked up for the timestamp's own moment, not for now, so daylight
    // saving is right for past dates. Text that doesn't parse is returned unchanged.
    return format_time_point(p->utc, "%Y-%m-%d %H:%M", local_offset_seconds(p->utc));
}

std::string humanize_rfc3339(const std::string& text, Timestamp now) {
    auto p = parse_rfc3339(text);
    if (!p) return text;
    using namespace std::chrono;
    auto elapsed = duration_cast<seconds>(now - p->utc).count();  // truncates toward zero
    // A time in the future gives a negative number and also reads "just now". Later steps round
    // down: 7199 seconds is "1h ago". From 30 days on, the date is shown in the timestamp's own
    // offset.
    if (elapsed < 60) return "just now";
    if (elapsed < 3600) return fmt::format("{}m ago", elapsed / 60);
    if (elapsed < 86400) return fmt::format("{}h ago", elapsed / 3600);
    if (elapsed < 2592000) return fmt::format("{}d ago", elapsed / 86400);
    return format_time_point(p->utc, "%Y-%m-%d", p->offset_seconds);
}

std::string format_duration(std::optional<double> seconds) {
    // NaN and infinity are turned away here because converting them to an integer below would be
    // undefined.
    if (!seconds || !std::isfinite(*seconds)) return "-";
    // Rounding to minutes comes before the unit is chosen: 29 seconds stays "29s", 30 becomes
    // "1m", and 3570 rounds to 60 minutes and so prints "1h 0m".
    double m = std::round(*seconds / 60.0);
    if (m < 1) return fmt::format("{}s", static_cast<long long>(std::round(*seconds)));
    auto mins = static_cast<long long>(m);
    if (mins > 59) return fmt::format("{}h {}m", mins / 60, mins % 60);
    return fmt::format("{}m", mins);
}

// Removes a leading "html" in any case and keeps the rest as it is, blanks included. Exactly
// "html" gives an empty string, which differs from the nullopt for text without that prefix.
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
