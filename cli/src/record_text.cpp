#include "record_text.h"

#include <charconv>
#include <cstring>
#include <span>
#include <type_traits>

#include "json_text.h"
#include "utf8.h"

namespace orvane {

namespace {

template <class V>
inline constexpr bool is_connector_list_v =
    std::is_same_v<V, std::vector<RoutineConnector>> || std::is_same_v<V, std::span<const RoutineConnector>>;
template <class V>
inline constexpr bool is_string_list_v =
    std::is_same_v<V, std::vector<std::string>> || std::is_same_v<V, std::span<const std::string>>;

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

    // The keys are our own plain ASCII names, given as literals: their lengths are known here.
    // Each member's key line, and a short value with it, is put together in a buffer of the
    // record's own and appended a few members at a time, since a list writes thirty of them
    // for every record.
    template <std::size_t N, class V>
    void member(const char (&key)[N], const V& value) {
        constexpr std::size_t kKey = N - 1;
        constexpr std::size_t kLine = kLeadRoom + kKey + 3 + kValueRoom;
        static_assert(kLine <= kHeldRoom);
        const std::size_t colon = indent_ < 0 ? 2 : 3;
        if (lead_len_ != 0) {
            if (held_ + kLine > kHeldRoom) flush();
            char* buf = held_buf_ + held_;
            // Copies of a fixed length, which the compiler writes as a few moves: what lies past
            // the lead and the colon is written over next.
            std::memcpy(buf, lead_, kLeadRoom);
            if (first_) buf[0] = '{';
            std::memcpy(buf + lead_len_, key, kKey);
            std::memcpy(buf + lead_len_ + kKey, "\": ", 3);
            const std::size_t line = lead_len_ + kKey + colon;
            first_ = false;
            // Most values are short and plain: they join their key line.
            if (const std::size_t n = short_value(value, buf + line); n != kNoRoom) {
                held_ += line + n;
                return;
            }
            held_ += line;
            flush();
        } else {
            out_ += first_ ? "{\n" : ",\n";
            out_.append(static_cast<std::size_t>(current_ + indent_), ' ');
            out_ += '"';
            out_.append(key, kKey);
            out_ += "\": ";
            first_ = false;
        }
        value_text(value);
    }

    void finish() {
        flush();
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
    static constexpr std::size_t kValueRoom = 258;  // a plain text of 256 bytes between quotes
    static constexpr std::size_t kNoRoom = static_cast<std::size_t>(-1);

    // The column of this object's members: 4 for indent 2 at current 2, and just current when
    // compact.
    int inner() const { return current_ + (indent_ < 0 ? 0 : indent_); }

    // Writes a scalar's text at `p`, which has kValueRoom bytes; kNoRoom, nothing written, for a
    // value that is not a scalar, or text that is long or must be escaped.
    template <class V>
    static std::size_t short_value(const V& v, char* p) {
        if constexpr (is_optional_v<V>) {
            if (v) return short_value(*v, p);
            std::memcpy(p, "null", 4);
            return 4;
        } else if constexpr (std::is_same_v<V, std::nullptr_t>) {
            std::memcpy(p, "null", 4);
            return 4;
        } else if constexpr (std::is_same_v<V, bool>) {
            std::memcpy(p, v ? "true" : "false", v ? 4 : 5);
            return v ? 4 : 5;
        } else if constexpr (std::is_integral_v<V>) {
            return static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - p);
        } else if constexpr (std::is_same_v<V, Timestamp>) {
            p[0] = '"';  // digits and punctuation only, between quotes
            const std::size_t n = put_rfc3339_utc(v, p + 1);
            p[n + 1] = '"';
            return n + 2;
        } else if constexpr (std::is_same_v<V, StoredTime>) {
            if (v.text.empty()) return short_value(v.at, p);
            return quoted(v.text, p);  // the written form: digits and punctuation
        } else if constexpr (std::is_same_v<V, CheckedText>) {
            if (!v.plain || v.text.size() + 2 > kValueRoom) return kNoRoom;
            return quoted(v.text, p);
        } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>) {
            const std::string_view s(v);
            if (s.size() + 2 > kValueRoom || !is_plain_text(s)) return kNoRoom;
            return quoted(s, p);
        } else {
            return kNoRoom;
        }
    }

    static std::size_t quoted(std::string_view s, char* p) {
        p[0] = '"';
        std::memcpy(p + 1, s.data(), s.size());
        p[s.size() + 1] = '"';
        return s.size() + 2;
    }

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
        } else if constexpr (std::is_same_v<V, StoredTime>) {
            if (v.text.empty()) {
                value_text(v.at);
            } else {
                char buf[kRfc3339Room + 2];
                out_.append(buf, quoted(v.text, buf));
            }
        } else if constexpr (std::is_same_v<V, CheckedText>) {
            if (v.plain) {
                // Quoted in one write, the quotes laid first and the text over them.
                const std::size_t at = out_.size();
                out_.append(v.text.size() + 2, '"');
                if (!v.text.empty()) std::memcpy(out_.data() + at + 1, v.text.data(), v.text.size());
            } else {
                append_json_string(out_, v.text);
            }
        } else if constexpr (is_connector_list_v<V>) {
            list_text(v, [&](const RoutineConnector& c, int at) {
                TextRecord one(out_, indent_, at);
                connector_members(one, c);
                one.finish();
            });
        } else if constexpr (is_string_list_v<V>) {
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

    void flush() {
        out_.append(held_buf_, held_);
        held_ = 0;
    }

    static constexpr std::size_t kLeadRoom = 64;
    static constexpr std::size_t kHeldRoom = 2048;
    std::string& out_;
    int indent_;
    int current_;
    bool first_ = true;
    char lead_[kLeadRoom] = {};
    std::size_t lead_len_ = 0;
    char held_buf_[kHeldRoom];  // what is put together but not yet appended
    std::size_t held_ = 0;
};

}  // namespace

void append_record(std::string& out, const Routine& r, int indent, int current) {
    TextRecord rec(out, indent, current);
    routine_members(rec, r);
    rec.finish();
}

void append_record(std::string& out, const RoutineView& r, int indent, int current) {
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
