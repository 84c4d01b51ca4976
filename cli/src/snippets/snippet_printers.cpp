/*
 * Builds the text and JSON that the snippet verbs print from the app's answers. Building is kept
 * apart from writing: the *_text functions return strings, and the print_* functions at the end
 * pass them to the output. Fields are read leniently, so a missing member becomes a placeholder or
 * an empty object instead of an error. The views over the whole list share answer_snippets, and
 * each view that mentions the master switch reads it through master_off.
 */
#include "snippets/snippet_printers.h"

#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "answer_fields.h"
#include "output.h"
#include "utf8.h"

namespace orvane {

namespace {

using nlohmann::json;

// Counted in characters, not bytes, with the ellipsis included.
constexpr std::size_t kPreviewChars = 45;

// Static because callers keep references and pointers to it after the call; a local object would
// leave them dangling.
const json& empty_object() {
    static const json kEmpty = json::object();
    return kEmpty;
}

// The answer's `snippet` member, or an empty object when it has none.
const json& answer_snippet(const json& answer) {
    // The reference points into `answer` when the member exists, so `answer` must outlive it.
    const json* s = object_field(answer, "snippet");
    return s ? *s : empty_object();
}

// The snippets of a list answer; elements that are not objects read as empty snippets.
std::vector<const json*> answer_snippets(const json& answer) {
    // Holds pointers into `answer`, so the list must not outlive it. An element that is not an
    // object keeps its place and still counts towards the total.
    std::vector<const json*> list;
    if (const json* a = array_field(answer, "snippets"))
        for (const json& s : *a) list.push_back(s.is_object() ? &s : &empty_object());
    return list;
}

// Only an explicit false means off; an answer without the field reads as on.
bool master_off(const json& answer) { return bool_field(answer, "snippets_enabled") == false; }

}  // namespace

// Shows the first line, with "…" when something was left out. For "a\tb\r\nc" the line is cut at
// the line feed, loses its carriage return, has the tab turned into a space and comes out as "a
// b…". "Best\n" gives plain "Best".
std::string snippet_preview(const std::string& text) {
    if (text.empty()) return {};
    auto nl = text.find('\n');
    std::string line = text.substr(0, nl);
    if (nl != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    for (char& c : line)
        if (c == '\t') c = ' ';
    // A single final line ending does not make a second line.
    bool more = nl != std::string::npos && nl + 1 < text.size();
    // A line of 45 characters or more keeps its first 44 plus the ellipsis, 45 in all. byte_prefix
    // turns the character count into a byte length, so a multi-byte character is not split.
    // Returning here also avoids a second ellipsis when more lines follow.
    if (char_count(line) >= kPreviewChars) return line.substr(0, byte_prefix(line, kPreviewChars - 1)) + "…";
    return more ? line + "…" : line;
}

std::optional<std::string> snippet_content(const json& snippet) {
    const json* c = find_field(snippet, "content");
    // Missing and non-string content both give nullopt, while an empty string is kept as a value.
    if (!c || !c->is_string()) return std::nullopt;
    return c->get<std::string>();
}

// A snippet without `enabled` counts as on, the same reading as the master switch.
bool snippet_is_off(const json& snippet) { return bool_field(snippet, "enabled") == false; }

std::string snippet_field_or_unknown(const json& snippet, const char* key) {
    return str_field(snippet, key).value_or("?");
}

std::string snippets_table_text(const json& answer) {
    std::vector<std::vector<std::string>> rows;
    for (const json* s : answer_snippets(answer)) {
        rows.push_back({str_field(*s, "name").value_or("(unnamed)"), str_field(*s, "keyword").value_or("-"),
                        snippet_is_off(*s) ? "off" : "on", snippet_preview(snippet_content(*s).value_or(""))});
    }
    return render_table({"NAME", "KEYWORD", "STATUS", "TEXT"}, rows, {3, 0}) + "\n";
}

std::string snippets_list_text(const json& answer) {
    std::string text;
    // The notice comes before the empty check, so it appears even when there are no snippets.
    if (master_off(answer)) text += "Snippets are off, so none of these expand. Turn them on with: orvane snippets on\n\n";
    if (answer_snippets(answer).empty())
        text += "No snippets yet. Add one with `orvane snippets add --name \"Signature\" --keyword \";sig\" --content "
                "\"Best, Kestor\"`.\n";
    else text += snippets_table_text(answer);
    return text;
}

std::string snippet_details_text(const json& snippet) {
    std::string text = str_field(snippet, "name").value_or("(unnamed)") + "\n";
    text += field_line("Keyword", str_field(snippet, "keyword").value_or("-"));
    text += field_line("Status", snippet_is_off(snippet) ? "off" : "on");
    text += field_line("Id", str_field(snippet, "id").value_or("-"));
    auto updated = str_field(snippet, "updatedAt");
    text += field_line("Updated", updated ? short_timestamp(*updated) : "-");
    text += "\n";
    // The text is printed as stored, and a line feed is added only if it lacks one, so no extra
    // blank line follows.
    if (auto content = snippet_content(snippet); content && !content->empty()) {
        text += *content;
        if (content->back() != '\n') text += "\n";
    }
    return text;
}

static json::size_type count_off(const std::vector<const json*>& snippets) {
    json::size_type n = 0;
    for (const json* s : snippets)
        if (snippet_is_off(*s)) ++n;
    return n;
}

std::string snippets_status_text(const json& answer) {
    auto snippets = answer_snippets(answer);
    std::string text = master_off(answer) ? "Snippets are off. Turn them on with: orvane snippets on\n"
                                          : "Snippets are on.\n";
    // With three snippets and one off this prints "3 snippets, 1 turned off"; zero takes the
    // plural too.
    text += fmt::format("{} {}, {} turned off\n", snippets.size(), snippets.size() == 1 ? "snippet" : "snippets",
                        count_off(snippets));
    return text;
}

nlohmann::ordered_json snippets_status_json(const json& answer) {
    auto snippets = answer_snippets(answer);
    // An ordered object prints its keys in the order they are inserted below, so moving these
    // lines changes the output.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["disabled"] = count_off(snippets);
    j["snippets_enabled"] = !master_off(answer);
    j["total"] = snippets.size();
    return j;
}

std::string snippet_added_text(const json& answer) {
    const json& s = answer_snippet(answer);
    std::string keyword = snippet_field_or_unknown(s, "keyword");
    return fmt::format("Added \"{}\" (keyword: {})\nType {} anywhere and the app pastes it for you.\n",
                       snippet_field_or_unknown(s, "name"), keyword, keyword);
}

std::string snippet_updated_text(const json& answer) {
    const json& s = answer_snippet(answer);
    return fmt::format("Updated \"{}\" (keyword: {})\n", snippet_field_or_unknown(s, "name"),
                       snippet_field_or_unknown(s, "keyword"));
}

std::string snippet_deleted_text(const json& answer) {
    // The delete's answer carries `name` and `deleted` at its top level, so it is read directly
    // and not through answer_snippet.
    return fmt::format("Deleted \"{}\" (id: {})\n", snippet_field_or_unknown(answer, "name"),
                       snippet_field_or_unknown(answer, "deleted"));
}

std::string snippet_enabled_text(const json& answer, bool enabled) {
    const json& s = answer_snippet(answer);
    if (enabled)
        return fmt::format("Enabled \"{}\". Type {} anywhere to expand it.\n", snippet_field_or_unknown(s, "name"),
                           snippet_field_or_unknown(s, "keyword"));
    return fmt::format("Disabled \"{}\". It will not expand until you enable it again.\n",
                       snippet_field_or_unknown(s, "name"));
}

std::string snippets_master_text(const json& answer) {
    // Reports the state in the answer, whichever of on or off was asked for.
    if (master_off(answer)) return "Snippets are off. Nothing expands until you turn them back on with: orvane snippets on\n";
    return "Snippets are on. Type a keyword anywhere and the app pastes the text.\n";
}

void print_snippets_table(const json& answer) { out(snippets_table_text(answer)); }
void print_snippet_details(const json& snippet) { out(snippet_details_text(snippet)); }
void print_snippets_status(const json& answer) { out(snippets_status_text(answer)); }

}  // namespace orvane
