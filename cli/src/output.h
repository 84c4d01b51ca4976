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

// The notice for a listing its limit cut short (nothing when it was not cut): with the total
// when one query could count it, and how to see more. `shown` is what was printed, `more`
// how many rows lay past it (1 when the listing only knows there are more).
std::optional<std::string> cut_list_notice(std::size_t shown, std::optional<std::uint64_t> total, bool more,
                                           std::string_view what, std::string_view how_more);
// Writes that notice on stderr, so standard output stays the list itself.
void note_cut_list(std::size_t shown, std::optional<std::uint64_t> total, bool more, std::string_view what,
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
// The lines of a table too long to hold whole, as render_table writes them: every row is
// measured first, then the widths are fitted, then each line is made on its own.
class TableLayout {
public:
    TableLayout(std::vector<std::string> headers, std::vector<std::size_t> free_text);
    void measure(const std::vector<std::string>& row);
    // `max_width` as for render_table; the second form fits to the terminal as it does.
    void fit(std::size_t max_width);
    void fit();
    // One line, without its line break; the headers are a line like any other.
    std::string line(const std::vector<std::string>& cells) const;
    const std::vector<std::string>& headers() const { return headers_; }

private:
    std::vector<std::string> headers_;
    std::vector<std::size_t> free_text_;
    std::vector<std::size_t> widths_;
    std::vector<bool> shrunk_;
};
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
