#include "record_text.h"

#include <charconv>
#include <cstring>
#include <type_traits>

#include "json_text.h"

namespace orvane {

namespace {

// The receiver of a member list (see routine_members), writing text as the library's dump
// lays it out.
class TextRecord {
public:
    TextRecord(std::string& out, int indent, int current) : out_(out), indent_(indent), current_(current) {
        // What comes before every key, but the first character (",", or "{" for the first member).
        lead_[lead_len_++] = ',';
        if (indent_ >= 0) {
            lead_[lead_len_++] = '\n';
            const auto spaces = static_cast<std::size_t>(current_ + indent_);
            if (spaces + 3 > kLeadRoom) {  // deeper than any record sits: written the long way
                lead_len_ = 0;
                return;
            }
            std::memset(lead_ + lead_len_, ' ', spaces);
            lead_len_ += spaces;
        }
        lead_[lead_len_++] = '"';
    }

    // The keys are our own plain ASCII names, given as literals: their lengths are known here,
    // and each member's key line is put together on the stack and appended at once, since a list
    // writes thirty of them for every record.
    template <std::size_t N, class V>
    void member(const char (&key)[N], const V& value) {
        constexpr std::size_t kKey = N - 1;
        const std::size_t colon = indent_ < 0 ? 2 : 3;
        if (lead_len_ != 0) {
            char buf[kLeadRoom + kKey + 3];
            std::memcpy(buf, lead_, lead_len_);
            if (first_) buf[0] = '{';
            std::memcpy(buf + lead_len_, key, kKey);
            std::memcpy(buf + lead_len_ + kKey, "\": ", colon);
            out_.append(buf, lead_len_ + kKey + colon);
        } else {
            out_ += first_ ? "{\n" : ",\n";
            out_.append(static_cast<std::size_t>(current_ + indent_), ' ');
            out_ += '"';
            out_.append(key, kKey);
            out_ += "\": ";
        }
        first_ = false;
        value_text(value);
    }

    void finish() {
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
    int inner() const { return current_ + (indent_ < 0 ? 0 : indent_); }

    template <class V>
    void value_text(const V& v) {
        if constexpr (is_optional_v<V>) {
            if (v) value_text(*v);
            else out_ += "null";
        } else if constexpr (std::is_same_v<V, std::nullptr_t>) {
            out_ += "null";
        } else if constexpr (std::is_same_v<V, bool>) {
            out_ += v ? "true" : "false";
        } else if constexpr (std::is_integral_v<V>) {
            char buf[24];
            auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
            out_.append(buf, end);
        } else if constexpr (std::is_same_v<V, Timestamp>) {
            char buf[kRfc3339Room + 2];  // digits and punctuation only, between quotes
            buf[0] = '"';
            const std::size_t n = put_rfc3339_utc(v, buf + 1);
            buf[n + 1] = '"';
            out_.append(buf, n + 2);
        } else if constexpr (std::is_same_v<V, std::vector<RoutineConnector>>) {
            list_text(v, [&](const RoutineConnector& c, int at) {
                TextRecord one(out_, indent_, at);
                connector_members(one, c);
                one.finish();
            });
        } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
            list_text(v, [&](const std::string& s, int) { append_json_string(out_, s); });
        } else if constexpr (std::is_same_v<V, ojson>) {
            append_json(out_, v, indent_, inner());
        } else {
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

    static constexpr std::size_t kLeadRoom = 64;
    std::string& out_;
    int indent_;
    int current_;
    bool first_ = true;
    char lead_[kLeadRoom];
    std::size_t lead_len_ = 0;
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
