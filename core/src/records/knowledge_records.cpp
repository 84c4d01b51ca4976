/*
 * Turns database rows into to-do, meeting and Library records, and those records into ordered
 * JSON. Columns are fetched by position, so each reader depends on the order of its column list in
 * the header. Member names and order come from the shared member templates.
 */
#include "knowledge_records.h"

namespace orvane {

// A column inserted into kTodoColumns just before due_date moves that from index 5 to 6, and the
// later indexes here shift too.
Todo todo_from_row(Row& row) {
    Todo t;
    t.id = row.text(0);
    t.text = row.text(1);
    t.completed = row.boolean(2);
    t.created_at = row.text(3);
    t.completed_at = row.opt_text(4);
    t.due_date = row.opt_text(5);
    t.priority = row.opt_integer(6);
    t.source_type = row.opt_text(7);
    t.prompt = row.opt_text(8);
    return t;
}

Meeting meeting_from_row(Row& row) {
    Meeting m;
    m.id = row.text(0);
    m.meeting_title = row.text(1);
    m.start_time = row.text(2);
    m.end_time = row.opt_text(3);
    m.duration_seconds = row.opt_real(4);  // whole durations are stored as integers
    // Text such as ["a", 1] gives an empty list, indistinguishable here from a stored [].
    m.attendees = parse_string_array(row.text(5));
    m.transcription = row.opt_text(6);
    m.notes = row.opt_text(7);
    m.status = row.text(8);
    return m;
}

LibraryItem library_item_from_row(Row& row) {
    LibraryItem i;
    i.id = row.text(0);
    i.note_path = row.opt_text(1);
    i.title = row.opt_text(2);
    i.url = row.opt_text(3);
    i.canonical_url = row.opt_text(4);
    i.source = row.opt_text(5);
    i.author = row.opt_text(6);
    i.kind = row.text(7);
    i.published_at = row.opt_text(8);
    i.captured_at = row.text(9);
    i.summary = row.opt_text(10);
    i.key_points = parse_string_array(row.text(11));
    i.tags = parse_string_array(row.text(12));
    i.status = row.text(13);
    i.error = row.opt_text(14);
    i.extracted_via = row.opt_text(15);
    return i;
}

ojson to_json(const Todo& t) {
    JsonRecord j(9);
    todo_members(j, t);
    return j.take();
}

ojson to_json(const Meeting& m) {
    JsonRecord j(9);
    meeting_members(j, m);
    return j.take();
}

ojson to_json(const LibraryItem& i) {
    // 16 matches the members library_item_members writes.
    JsonRecord j(16);
    library_item_members(j, i);
    return j.take();
}

}  // namespace orvane
