/*
 * Writes a record's JSON by walking its member list instead of building a value. append_record
 * hands a TextRecord to routine_members or output_members, which feed it fields through member,
 * and finish then closes the object. Separators, indentation and empty forms have to follow the
 * library's dump exactly. Lists and connectors nest by passing on a deeper starting column.
 */
#include "record_text.h"

#include <charconv>
#include <type_traits>

#include "json_text.h"

namespace orvane {

namespace {

// The receiver of a member list (see routine_members), writing text as the library's dump
// lays it out.
class TextRecord {
public:
    TextRecord(std::string& out, int indent, int current) : out_(out), indent_(indent), current_(current) {}

    template <class V>
    void member(const char* key, const V& value) {
        // The separator goes before a member, never after it, so the last one needs no special
        // case; first_ chooses between the opening brace and a comma.
        if (indent_ < 0) {
            out_ += first_ ? "{\"" : ",\"";
            out_ += key;
            out_ += "\":";
        } else {
            out_ += first_ ? "{\n" : ",\n";
            out_.append(static_cast<std::size_t>(current_ + indent_), ' ');
            out_ += '"';
            out_ += key;  // the keys are our own plain ASCII names
            out_ += "\": ";
        }
        first_ = false;
        value_text(value);
    }

    void finish() {
        // No member has opened the brace, so the empty object is written whole, without a line
        // break.
        if (first_) {
            out_ += "{}";
            return;
        }
        if (indent_ >= 0) {
            out_ += '\n';
            out_.append(static_cast<std::size_t>(current_), ' ');
        }
        out_ += '}';
    }

private:
    // The column of this object's members: 4 for indent 2 at current 2, and just current when
    // compact.
    int inner() const { return current_ + (indent_ < 0 ? 0 : indent_); }

    template <class V>
    void value_text(const V& v) {
        if constexpr (is_optional_v<V>) {
            if (v) value_text(*v);
            else out_ += "null";
        } else if constexpr (std::is_same_v<V, std::nullptr_t>) {
            out_ += "null";
        } else if constexpr (std::is_same_v<V, bool>) {
            // is_integral is true for bool as well, so this branch has to stay ahead of the number
            // one.
            out_ += v ? "true" : "false";
        } else if constexpr (std::is_integral_v<V>) {
            // Room for a 64-bit number, which takes at most 20 characters with its sign; to_chars
            // adds no terminator, so the end pointer sets the length.
            char buf[24];
            auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
            out_.append(buf, end);
        } else if constexpr (std::is_same_v<V, Timestamp>) {
            out_ += '"';
            out_ += to_rfc3339_utc(v);  // digits and punctuation only
            out_ += '"';
        } else if constexpr (std::is_same_v<V, std::vector<RoutineConnector>>) {
            list_text(v, [&](const RoutineConnector& c, int at) {
                // A connector is an object of its own that starts at the item's column; its
                // members and closing brace are placed from there.
                TextRecord one(out_, indent_, at);
                connector_members(one, c);
                one.finish();
            });
        } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
            list_text(v, [&](const std::string& s, int) { append_json_string(out_, s); });
        } else if constexpr (std::is_same_v<V, ojson>) {
            append_json(out_, v, indent_, inner());
        } else {
            // The remaining types must convert to string_view; one that does not fails to compile
            // here.
            append_json_string(out_, std::string_view(v));
        }
    }

    template <class List, class Item>
    void list_text(const List& list, Item item) {
        if (list.empty()) {
            out_ += "[]";
            return;
        }
        // Items sit one level deeper than the member that holds the list.
        const int at = inner() + (indent_ < 0 ? 0 : indent_);
        bool first = true;
        for (const auto& x : list) {
            if (indent_ < 0) {
                out_ += first ? "[" : ",";
            } else {
                out_ += first ? "[\n" : ",\n";
                out_.append(static_cast<std::size_t>(at), ' ');
            }
            first = false;
            item(x, at);
        }
        if (indent_ >= 0) {
            out_ += '\n';
            out_.append(static_cast<std::size_t>(inner()), ' ');
        }
        out_ += ']';
    }

    std::string& out_;
    int indent_;
    int current_;
    bool first_ = true;
};

}  // namespace

void append_record(std::string& out, const Routine& r, int indent, int current) {
    TextRecord rec(out, indent, current);
    routine_members(rec, r);
    rec.finish();
}

void append_record(std::string& out, const RoutineOutput& o, int indent, int current) {
    TextRecord rec(out, indent, current);
    output_members(rec, o);
    rec.finish();
}

}  // namespace orvane
