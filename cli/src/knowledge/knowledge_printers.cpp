#include "knowledge_printers.h"

#include <fmt/format.h>

#include "dates.h"
#include "output.h"
#include "terminal_text.h"

namespace orvane {

namespace {

// A block of stored text on its own lines: a newline is added only when it has none at the end.
std::string text_block(const std::string& text) {
    // Empty text becomes a single newline, so a block takes up at least one line and whatever
    // follows starts on a fresh one.
    if (!text.empty() && text.back() == '\n') return text;
    return text + "\n";
}

// Stricter than present below: text made only of whitespace is blank here but still counts as
// present there.
bool is_blank(std::string_view s) { return trim(s).empty(); }

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (const auto& p : parts) {
        // The separator is skipped while the result is still empty, so empty parts at the front
        // leave no trace: "", "a", "b" gives "a, b" with ", " as separator.
        if (!out.empty()) out += sep;
        out += p;
    }
    return out;
}

// Padded to `width` terminal columns, so names with accents or wide characters line up.
std::string pad_right(std::string s, std::size_t width) {
    std::size_t n = display_width(s);
    // Text already at or over the width is returned uncut, so a long name pushes its row to the
    // right. The test also keeps the unsigned subtraction from wrapping.
    if (n < width) s.append(width - n, ' ');
    return s;
}

// The lines of a text: a trailing newline ends the last line rather than starting an empty one,
// and a carriage return before a newline belongs to the break.
std::vector<std::string_view> split_lines(std::string_view text) {
    // The views point into the caller's text, which must outlive the returned vector.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // Without a newline the line just pushed was the rest of the text. "a\r\nb" gives "a" and
        // "b"; "a\n\n" gives "a" and one empty line; empty text gives no lines.
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// Every line break (CR LF, LF or CR) as one space.
std::string one_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            // Steps over the LF of a CR LF pair so the pair yields one space. Two separate breaks
            // still yield two, so "a\n\nb" keeps both.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += ' ';
        } else if (c == '\n') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// An empty string is treated like a missing value, so the views do not print a label with nothing
// after it.
bool present(const std::optional<std::string>& s) { return s && !s->empty(); }

}  // namespace

// --- To-dos ---

std::string todos_table(const std::vector<Todo>& todos, std::string_view today, std::string_view empty_line) {
    if (todos.empty()) return std::string(empty_line) + "\n";
    std::vector<std::vector<std::string>> rows;
    rows.reserve(todos.size());
    // Cells follow the order of the header below, and the column numbers given to render_table
    // count from 0 in that same order. Adding or moving a column means changing all three
    // together.
    for (const Todo& t : todos)
        rows.push_back({short_id(t.id), t.text, todo_due_label(t.due_date, t.completed, today),
                        std::string(priority_name(t.priority)), t.completed ? "done" : "open"});
    // The id is short already and is the handle: the to-do's text is cut first.
    return render_table({"ID", "TODO", "DUE", "PRIORITY", "STATUS"}, rows, TableColumns{{1}, {}, {2, 4}}) + "\n";
}

std::string todo_details(const Todo& t, std::string_view today, Timestamp now) {
    std::string s = t.text + "\n";
    s += field_line("ID", t.id);
    s += field_line("Status", t.completed ? "done" : "open");
    s += field_line("Due", todo_due_label(t.due_date, t.completed, today));
    s += field_line("Priority", priority_name(t.priority));
    s += field_line("Created", humanize_rfc3339(t.created_at, now));
    // Depends on the timestamp alone, not on the completed flag that sets the Status line.
    if (t.completed_at) s += field_line("Completed", humanize_rfc3339(*t.completed_at, now));
    if (present(t.source_type)) s += field_line("Source", *t.source_type);
    // A prompt of only whitespace is dropped with its heading, but one that is shown keeps its own
    // spacing.
    if (t.prompt && !is_blank(*t.prompt)) s += "\nPrompt:\n" + text_block(*t.prompt);
    return s;
}

// --- Meetings ---

std::string meetings_table(const std::vector<Meeting>& meetings) {
    // An empty list returns a sentence, so no bare header row is printed.
    if (meetings.empty()) return "No recorded meetings yet.\n";
    std::vector<std::vector<std::string>> rows;
    rows.reserve(meetings.size());
    // Meetings are shown by exact id only, so the id stays whole.
    for (const Meeting& m : meetings)
        rows.push_back({m.meeting_title, m.start_time, format_duration(m.duration_seconds), m.id});
    return render_table({"TITLE", "STARTED", "DURATION", "ID"}, rows, {0}) + "\n";
}

std::string meeting_details(const Meeting& m) {
    std::string s = m.meeting_title + "\n";
    s += field_line("ID", m.id);
    s += field_line("Started", m.start_time);
    if (m.end_time) s += field_line("Ended", *m.end_time);
    s += field_line("Duration", format_duration(m.duration_seconds));
    if (!m.attendees.empty()) s += field_line("Attendees", join(m.attendees, ", "));
    s += field_line("Status", m.status);
    if (present(m.notes)) s += "\nNotes:\n" + text_block(*m.notes);
    // The heading is printed even without a transcript, so the reader is told that none exists.
    // Notes, by contrast, disappear together with their heading.
    s += "\nTranscript:\n";
    s += present(m.transcription) ? text_block(*m.transcription) : "(no transcript)\n";
    return s;
}

Meeting truncate_meeting(Meeting m, bool full) {
    // Only the transcription is cut; notes stay whole. A missing transcription stays missing, so
    // meeting_details still prints its "(no transcript)" line.
    if (m.transcription) m.transcription = truncate_text(*m.transcription, full);
    return m;
}

// --- Library ---

std::string library_source_label(const LibraryItem& item) {
    // An empty URL counts as missing and gives way to the canonical one. If that is empty too, the
    // host below comes out empty and the source is used.
    const std::optional<std::string>& link = present(item.url) ? item.url : item.canonical_url;
    if (link) {
        std::string_view host = *link;
        // The order of these cuts matters. The scheme goes first, because its own slashes would
        // otherwise end the host at the next step.
        if (auto scheme = host.find("://"); scheme != std::string_view::npos) host.remove_prefix(scheme + 3);
        // Dropping path, query and fragment before looking for "@" keeps an "@" in a path from
        // being taken for the end of a user name.
        host = host.substr(0, host.find_first_of("#/?"));
        if (auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
        host = host.substr(0, host.find(':'));
        if (host.starts_with("www.")) host.remove_prefix(4);
        if (!host.empty()) return std::string(host);
    }
    if (present(item.source)) return *item.source;
    return "-";
}

std::string library_table(const std::vector<LibraryItem>& items, Timestamp now) {
    if (items.empty()) return "No library items yet. Capture pages in the Orvane app (Library).\n";
    std::vector<std::vector<std::string>> rows;
    rows.reserve(items.size());
    for (const LibraryItem& i : items) {
        std::string captured = humanize_rfc3339(i.captured_at, now);
        // The table has no status column, so a status other than "ready" is shown in brackets
        // after the capture time.
        if (i.status != "ready") captured += fmt::format(" [{}]", i.status);
        // The replacement title is for a missing title only; a stored empty title is shown as an
        // empty cell.
        rows.push_back({short_id(i.id), i.title.value_or("(untitled)"), i.kind, library_source_label(i), captured});
    }
    return render_table({"ID", "TITLE", "KIND", "SOURCE", "CAPTURED"}, rows, {1, 3}) + "\n";
}

std::string library_item_text(const LibraryItem& item, const std::optional<std::string>& note, bool show_note,
                              Timestamp now, const std::optional<std::string>& refused) {
    std::string s = item.title.value_or("(untitled)") + "\n";
    s += field_line("ID", item.id);
    // At most one URL line is printed, with the item's own URL before the canonical one, the same
    // preference as in library_source_label.
    if (present(item.url)) s += field_line("URL", *item.url);
    else if (present(item.canonical_url)) s += field_line("URL", *item.canonical_url);
    if (present(item.author)) s += field_line("Author", *item.author);
    if (present(item.source)) s += field_line("Source", *item.source);
    s += field_line("Kind", item.kind);
    s += field_line("Captured", humanize_rfc3339(item.captured_at, now));
    if (present(item.published_at)) s += field_line("Published", *item.published_at);
    // "ready" is the ordinary state and goes unmentioned, as in the table.
    if (item.status != "ready") s += field_line("Status", item.status);
    if (present(item.error)) s += field_line("Error", *item.error);
    if (!item.tags.empty()) s += field_line("Tags", join(item.tags, ", "));
    if (present(item.summary)) s += "\nSummary:\n" + text_block(*item.summary);
    if (!item.key_points.empty()) {
        s += "\nKey points:\n";
        for (const auto& p : item.key_points) s += "  - " + p + "\n";
    }
    if (show_note) {
        s += "\n";
        // A note that was read wins, then the reason for refusing its path, then the general
        // sentence. Without show_note both arguments are ignored.
        if (note) s += "Note:\n" + text_block(*note);
        else if (refused) s += fmt::format("(note not read: {})\n", *refused);
        else s += "(no note file on disk — enriched note not available)\n";
    }
    return s;
}

std::string library_hits_text(const std::vector<LibrarySearchHit>& hits, std::string_view query) {
    if (hits.empty()) return fmt::format("No library items match \"{}\".\n", query);
    std::string s;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const LibrarySearchHit& h = hits[i];
        if (i > 0) s += "\n";
        // Numbers start at 1 for the reader, while the index starts at 0.
        s += fmt::format("{}. {}  ({})\n", i + 1, h.title.value_or("(untitled)"), short_id(h.id));
        if (present(h.url)) s += fmt::format("   {}\n", *h.url);
        // Folding breaks into spaces keeps the snippet on the one indented line, so stored text
        // cannot run into the next hit's heading.
        if (!is_blank(h.snippet)) s += fmt::format("   {}\n", one_line(h.snippet));
    }
    return s;
}

// --- Memory ---

std::string memory_hits_text(const std::vector<MemoryChunkHit>& hits, std::string_view query) {
    if (hits.empty()) return fmt::format("No memory entries match \"{}\".\n", query);
    std::string s;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const MemoryChunkHit& h = hits[i];
        if (i > 0) s += "\n";
        if (present(h.heading)) s += fmt::format("{}. {} — {}\n", i + 1, h.source_path, *h.heading);
        else s += fmt::format("{}. {}\n", i + 1, h.source_path);
        // Here line breaks are kept, and each line gets the same indent so the chunk stays visibly
        // under its heading. An empty chunk prints the heading alone.
        for (std::string_view line : split_lines(h.chunk_text)) s += fmt::format("   {}\n", line);
    }
    return s;
}

// --- Connectors ---

std::string connector_detail(const ConnectorSummary& c) {
    std::optional<std::string> value;
    // A blank endpoint counts as missing, so an MCP connector falls back to its command.
    if (c.is_mcp()) value = (c.server_endpoint && !is_blank(*c.server_endpoint)) ? c.server_endpoint : c.server_command;
    else value = c.provider_email;
    // Trimming comes before the empty test, so a value of only spaces ends up as "-" too.
    std::string shown = value ? trim(*value) : std::string();
    return shown.empty() ? "-" : shown;
}

std::string connectors_table(const std::vector<ConnectorSummary>& connectors) {
    if (connectors.empty())
        return "No connectors configured. Connect services in the Orvane app (Settings → Connectors).\n";
    std::vector<std::vector<std::string>> rows;
    rows.reserve(connectors.size());
    for (const ConnectorSummary& c : connectors) rows.push_back({c.display_label(), connector_detail(c), c.connector_type});
    return render_table({"NAME", "ACCOUNT", "TYPE"}, rows, {0, 1}) + "\n";
}

// --- Workspace ---

std::string workspace_text(const std::filesystem::path& root, const std::vector<WorkspaceSectionSummary>& sections,
                           Timestamp now) {
    std::string s = fmt::format("Knowledge base: {}\n", path_text_lossy(root));
    if (sections.empty()) {
        s += "\nNo markdown files yet. Set up the workspace in the Orvane app (Settings → Workspace).\n";
    } else {
        s += "\n";
        for (const WorkspaceSectionSummary& sec : sections) {
            // The section with id "." stands for the root folder itself and gets a readable name.
            std::string name = sec.id == "." ? "(root)" : sec.id;
            // An empty time is caught here so that humanize_rfc3339 is not handed text with no
            // date in it.
            std::string updated = sec.last_modified.empty() ? "-" : humanize_rfc3339(sec.last_modified, now);
            // Names are padded to 20 columns, counts are right-aligned in 4 and ages padded to 12,
            // so 7 files prints as "   7". The file names come last because their length varies.
            s += fmt::format("  {} {:>4} files   updated {} {}\n", pad_right(name, 20), sec.file_count,
                             pad_right(updated, 12), join(sec.recent_files, ", "));
        }
    }
    // Both branches reach these closing lines, so the search hint appears even when no files were
    // found.
    s += "\nThese are plain markdown files — read them directly.\n";
    s += "Indexed search: orvane memory search \"<query>\"\n";
    return s;
}

// --- stdout wrappers ---

void print_todos_table(const std::vector<Todo>& todos, std::string_view today, std::string_view empty_line) {
    out_styled(todos_table(todos, today, empty_line));
}
// One clock reading serves the whole view, so the ages within it are measured from the same
// moment.
void print_todo_details(const Todo& t, std::string_view today) { out(todo_details(t, today, now_utc())); }
void print_meetings_table(const std::vector<Meeting>& meetings) { out(meetings_table(meetings)); }
void print_meeting_details(const Meeting& m) { out(meeting_details(m)); }
void print_library_table(const std::vector<LibraryItem>& items) { out(library_table(items, now_utc())); }
void print_library_item(const LibraryItem& item, const std::optional<std::string>& note, bool show_note,
                        const std::optional<std::string>& refused) {
    // The view takes the time before the refusal reason, so the arguments are not simply passed on
    // in order.
    out(library_item_text(item, note, show_note, now_utc(), refused));
}
void print_library_hits(const std::vector<LibrarySearchHit>& hits, std::string_view query) {
    out(library_hits_text(hits, query));
}
void print_memory_hits(const std::vector<MemoryChunkHit>& hits, std::string_view query) {
    out(memory_hits_text(hits, query));
}
void print_connectors_table(const std::vector<ConnectorSummary>& connectors) { out(connectors_table(connectors)); }
void print_workspace(const std::filesystem::path& root, const std::vector<WorkspaceSectionSummary>& sections) {
    out(workspace_text(root, sections, now_utc()));
}

}  // namespace orvane
