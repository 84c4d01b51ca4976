#pragma once
// To-dos, recorded meetings and Library items as read from the app's database; their JSON forms
// are what --json prints (to-dos in camel case, the others in snake case, absent values as null).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db.h"
#include "models.h"

namespace orvane {

// Only rows with deleted = 0 are ever read.
struct Todo {
    std::string id;
    std::string text;
    bool completed = false;
    std::string created_at;  // as stored
    std::optional<std::string> completed_at;
    std::optional<std::string> due_date;  // "%Y-%m-%d"
    std::optional<std::int64_t> priority;  // 1 high, 2 medium, 3 low
    std::optional<std::string> source_type;
    std::optional<std::string> prompt;  // what an agent is told when the to-do is run
};

struct Meeting {
    std::string id;
    std::string meeting_title;
    std::string start_time;
    std::optional<std::string> end_time;
    std::optional<double> duration_seconds;  // stored as real or integer
    std::vector<std::string> attendees;      // empty when the column is not a JSON array of strings
    std::optional<std::string> transcription;
    std::optional<std::string> notes;
    std::string status;
};

struct LibraryItem {
    std::string id;
    std::optional<std::string> note_path;  // relative to the workspace root
    std::optional<std::string> title;
    std::optional<std::string> url;
    std::optional<std::string> canonical_url;
    std::optional<std::string> source;
    std::optional<std::string> author;
    std::string kind;
    std::optional<std::string> published_at;
    std::string captured_at;
    std::optional<std::string> summary;
    std::vector<std::string> key_points;  // from key_points_json
    std::vector<std::string> tags;        // from tags_json
    std::string status;
    std::optional<std::string> error;
    std::optional<std::string> extracted_via;
};

// The column lists the readers below expect, in this order.
inline constexpr const char* kTodoColumns =
    "id, text, completed, created_at, completed_at, due_date, priority, source_type, prompt";
inline constexpr const char* kMeetingColumns =
    "id, meeting_title, start_time, end_time, duration_seconds, attendees, transcription, notes, status";
inline constexpr const char* kLibraryColumns =
    "id, note_path, title, url, canonical_url, source, author, kind, published_at, captured_at, summary, "
    "key_points_json, tags_json, status, error, extracted_via";

// Read the current row selected with the column list above; failures stay in the row.
Todo todo_from_row(Row& row);
Meeting meeting_from_row(Row& row);
LibraryItem library_item_from_row(Row& row);

// The members of each JSON form, in order (see routine_members in models.h): one list for the
// JSON value and for the schema the MCP server declares for it.
template <class Rec>
void todo_members(Rec& j, const Todo& t) {
    j.member("id", t.id);
    j.member("text", t.text);
    j.member("completed", t.completed);
    j.member("createdAt", t.created_at);
    j.member("completedAt", t.completed_at);
    j.member("dueDate", t.due_date);
    j.member("priority", t.priority);
    j.member("sourceType", t.source_type);
    j.member("prompt", t.prompt);
}

template <class Rec>
void meeting_members(Rec& j, const Meeting& m) {
    j.member("id", m.id);
    j.member("meeting_title", m.meeting_title);
    j.member("start_time", m.start_time);
    j.member("end_time", m.end_time);
    j.member("duration_seconds", m.duration_seconds);
    j.member("attendees", m.attendees);
    j.member("transcription", m.transcription);
    j.member("notes", m.notes);
    j.member("status", m.status);
}

template <class Rec>
void library_item_members(Rec& j, const LibraryItem& i) {
    j.member("id", i.id);
    j.member("note_path", i.note_path);
    j.member("title", i.title);
    j.member("url", i.url);
    j.member("canonical_url", i.canonical_url);
    j.member("source", i.source);
    j.member("author", i.author);
    j.member("kind", i.kind);
    j.member("published_at", i.published_at);
    j.member("captured_at", i.captured_at);
    j.member("summary", i.summary);
    j.member("key_points", i.key_points);
    j.member("tags", i.tags);
    j.member("status", i.status);
    j.member("error", i.error);
    j.member("extracted_via", i.extracted_via);
}

ojson to_json(const Todo& t);
ojson to_json(const Meeting& m);
ojson to_json(const LibraryItem& i);

// The same forms for nlohmann's conversions, so lists convert with ojson(records).
inline void to_json(ojson& j, const Todo& t) { j = to_json(t); }
inline void to_json(ojson& j, const Meeting& m) { j = to_json(m); }
inline void to_json(ojson& j, const LibraryItem& i) { j = to_json(i); }

}  // namespace orvane
