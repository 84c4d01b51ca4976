#pragma once
// Printing shared by every command: JSON for --json, the common error report, the yes/no
// prompt, plain-text tables and the small formatters for ids, texts, times and durations.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "errors.h"
#include "io.h"
#include "models.h"
#include "timestamp.h"
#include "utf8.h"

namespace orvane {

// Text the way it is written everywhere: invalid UTF-8 is replaced, never thrown over.
std::string dump_pretty(const nlohmann::ordered_json& j);
std::string dump_pretty(const nlohmann::json& j);
std::string dump_compact(const nlohmann::ordered_json& j);
std::string dump_compact(const nlohmann::json& j);

// Pretty JSON (two-space indent) and a newline on stdout.
void print_json(const nlohmann::ordered_json& j);
void print_json(const nlohmann::json& j);
// Writes a pretty JSON array one element at a time, so a long list never exists as one
// document in memory; the text is the same as print_json of the whole array.
class JsonListWriter {
public:
    JsonListWriter();
    ~JsonListWriter();
    void add(const nlohmann::ordered_json& element);
    // Records with a text writer of their own (see record_text.h) skip the JSON value.
    void add(const Routine& r);
    void add(const RoutineOutput& o);
    template <class T>
    void add(const T& record) {
        add(to_json(record));
    }
    void finish();
    // Ends the list without closing it, after a failure: what is still buffered is dropped,
    // and if part of the list was already written, a newline ends its last line.
    void abandon();

private:
    void begin_element();
    void end_element();

    std::string buf_;
    bool any_ = false;
    bool flushed_ = false;
    bool done_ = false;
};

template <class T>
void print_json_list(const std::vector<T>& items) {
    JsonListWriter w;
    for (const auto& it : items) w.add(it);
    w.finish();
}
// {"error":"..."} on one line on stdout.
void print_json_error(const std::string& message);

// Writes text to stdout / stderr: unchanged, except that on a terminal control characters are
// shown as "\xHH" (see terminal_text.h). JSON is written by the print_json family unchanged.
void out(std::string_view s);
void err(std::string_view s);

// The common error report: "Error: {}" on stderr, and the JSON error on stdout with --json.
// Returns the exit status (0 on success).
template <class T, class E>
int report(bool json, const std::expected<T, E>& result) {
    if (result) return 0;
    std::string msg = result.error().message();
    err("Error: " + msg + "\n");
    if (json) print_json_error(msg);
    return 1;
}

// How a run the app carried out ended. One that failed is printed like any other, and the exit
// status says it failed, so `orvane run X && next` stops there.
enum class RunVerdict { Succeeded, Failed };

// report() for a run command: status 1 with no error report when the run failed.
template <class E>
int report_run(bool json, const std::expected<RunVerdict, E>& result) {
    int status = report(json, result);
    return status == 0 && *result == RunVerdict::Failed ? 1 : status;
}

// The notice for a listing its limit cut short (nothing when it was not cut): with the total
// when one query could count it, and how to see more. `shown` is what was printed, `more`
// how many rows lay past it (1 when the listing only knows there are more).
// What was listed, as one and as several ("output", "outputs").
struct CountedNoun {
    std::string_view one, many;
    std::string_view for_count(std::uint64_t n) const { return n == 1 ? one : many; }
};
std::optional<std::string> cut_list_notice(std::size_t shown, std::optional<std::uint64_t> total, bool more,
                                           const CountedNoun& what, std::string_view how_more);
// Warns on stderr that a cron expression names only days its months lack (31 February). The
// app accepts such a schedule, so it is sent all the same.
void note_if_never_fires(std::string_view cron);
// Writes that notice on stderr, so standard output stays the list itself.
void note_cut_list(std::size_t shown, std::optional<std::uint64_t> total, bool more, const CountedNoun& what,
                   std::string_view how_more);

enum class Answer { Yes, No };
// Asks on stderr; refuses (without reading) when stdin is not a terminal.
ActionResult<Answer> confirm(const std::string& prompt, const std::string& refusal);
// The answer rule alone: "y" or "yes" after trimming, ASCII case ignored.
bool is_yes(std::string_view line);

// Cells are measured in terminal columns. When the table is wider than `max_width` (0: no
// limit), the widest of the `free_text` columns (indexes) is shortened with an ellipsis.
std::string render_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
                         const std::vector<std::size_t>& free_text, std::size_t max_width);
// The same, fitted to the terminal's width when standard output is a terminal.
std::string render_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
                         const std::vector<std::size_t>& free_text = {});
// What each column of a table is, for how it gives way on a terminal too narrow for it and what
// it colours there. Past the width, first the `id_columns` (full ids) show their short form; then
// the widest `free_text` column is cut with an ellipsis, down to 10 columns; then the widest
// column of all, so the table fits exactly.
struct TableColumns {
    std::vector<std::size_t> free_text;
    std::vector<std::size_t> id_columns;
    std::vector<std::size_t> status_columns;  // status words coloured, when colour is on
};
// Where the table goes: `max_width` columns (0: no limit); on a terminal every cell is shown
// through visible_controls here, so the text goes out with out_styled; with `colour` (on a
// terminal only) headers are bold and status words coloured.
struct TableStyle {
    std::size_t max_width = 0;
    bool terminal = false;
    bool colour = false;
};
// The style for the current Io: fitted and coloured only when standard output is a terminal
// (colour also not under NO_COLOR, nor on a dumb terminal).
TableStyle table_style();

// The lines of a table made a row at a time, so a long one need not be held whole: every row
// is measured first, then the widths are fitted, then each line is made on its own.
// render_table is this over rows held in memory.
class TableLayout {
public:
    TableLayout(std::vector<std::string> headers, TableColumns columns, TableStyle style);
    void measure(const std::vector<std::string>& row);
    void fit();
    // One line, without its line break.
    std::string header_line() const { return make_line(headers_, true); }
    std::string line(const std::vector<std::string>& cells) const { return make_line(cells, false); }

private:
    std::string make_line(const std::vector<std::string>& cells, bool header) const;

    std::vector<std::string> headers_;
    TableColumns columns_;
    TableStyle style_;
    std::vector<std::size_t> widths_, short_widths_;
    std::vector<bool> shrunk_, shortened_;
};

std::string render_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
                         const TableColumns& columns, const TableStyle& style);
// The same for the current Io (table_style). Print it with out_styled.
std::string render_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
                         const TableColumns& columns);
// A status word for the current Io, to print with out_styled: in its colour ("failed" red) on a
// terminal with colour on; any other word with its controls shown visibly on a terminal.
std::string status_word(std::string_view word);
// Writes text that already shows stored controls visibly where it must (render_table's with
// columns, status_word's), so the colour codes in it reach the terminal.
void out_styled(std::string_view s);
// "  {label padded to 14} {value}\n": a field line of every detail view.
std::string field_line(std::string_view label, std::string_view value);
std::string short_id(std::string_view id);
std::string truncate_text(const std::string& text, bool full);
std::string format_timestamp(Timestamp t);
std::string short_timestamp(const std::string& text);
std::string humanize_rfc3339(const std::string& text, Timestamp now);
inline std::string humanize_rfc3339(const std::string& text) { return humanize_rfc3339(text, now_utc()); }
std::string format_duration(std::optional<double> seconds);
std::optional<std::string> strip_html_ci(std::string_view text);


}  // namespace orvane
