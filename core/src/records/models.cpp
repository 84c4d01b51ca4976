#include "models.h"

#include <array>

#include "bounded_json.h"

namespace orvane {

namespace {
// These tables follow the declaration order of their enums, because to_string uses the
// enumerator's value as the index. Reordering an enum without its table would print wrong names.
constexpr std::array<std::string_view, 4> kIntelligence{"fast", "average", "smart", "genius"};
constexpr std::array<std::string_view, 3> kStatus{"active", "paused", "error"};
constexpr std::array<std::string_view, 2> kSource{"recipe", "prompt"};
constexpr std::array<std::string_view, 8> kTrigger{"cron",    "manual",      "after_routine", "app_launch",
                                                   "mac_wake", "webhook",    "file_change",   "hotkey"};
constexpr std::array<std::string_view, 4> kOutputStatus{"success", "partial", "failed", "deferred"};
}  // namespace

std::string_view to_string(Intelligence v) { return kIntelligence[static_cast<int>(v)]; }
std::string_view to_string(RoutineStatus v) { return kStatus[static_cast<int>(v)]; }
std::string_view to_string(RoutineSource v) { return kSource[static_cast<int>(v)]; }
std::string_view to_string(TriggerType v) { return kTrigger[static_cast<int>(v)]; }
std::string_view to_string(OutputStatus v) { return kOutputStatus[static_cast<int>(v)]; }

Intelligence intelligence_from_db(std::string_view s) {
    if (s == "average") return Intelligence::Average;
    if (s == "smart") return Intelligence::Smart;
    if (s == "genius") return Intelligence::Genius;
    return Intelligence::Fast;
}

TriggerType trigger_type_from_db_str(std::string_view s) {
    // Starts at 1 because index 0 is cron, which the fallback returns anyway.
    for (std::size_t i = 1; i < kTrigger.size(); ++i)
        if (s == kTrigger[i]) return static_cast<TriggerType>(i);
    return TriggerType::Cron;
}

OutputStatus output_status_from_db(std::string_view s) {
    // The stored word is "completed" while to_string writes "success", so the two functions are
    // not inverses.
    if (s == "completed") return OutputStatus::Success;
    if (s == "failed") return OutputStatus::Failed;
    if (s == "deferred") return OutputStatus::Deferred;
    return OutputStatus::Partial;
}

ojson opt_time_json(const std::optional<Timestamp>& t) { return t ? ojson(to_rfc3339_utc(*t)) : ojson(nullptr); }

ojson to_json(const RoutineConnector& c) {
    JsonRecord j(2);
    connector_members(j, c);
    return j.take();
}

ojson to_json(const Routine& r) {
    // The count only reserves space for the 30 entries of routine_members; it does not limit them.
    JsonRecord j(30);
    routine_members(j, r);
    return j.take();
}

ojson to_json(const RoutineOutput& o) {
    JsonRecord j(16);
    output_members(j, o);
    return j.take();
}

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Sets element `i` of `out` to `v`, growing `out` by one when `i` is its size.
void put_at(std::vector<std::string>& out, std::size_t i, std::string_view v) {
    if (i < out.size()) out[i].assign(v);
    else out.emplace_back(v);
}

// What the plain reader made of a text.
enum class PlainRead { list, not_a_list, needs_parser };

// Reads the plain form of the list (ASCII strings without escapes, JSON spaces between) without
// the parser. A text it sees cannot be a list of strings (a non-string element, an end too soon,
// text after the list: whether JSON or not, the list counts as empty) is decided here too, as the
// parser's failures cost more than a whole plain read; only a string with an escape, a control or
// a byte from 0x80 up is left to the parser. `out` is unspecified unless the answer is `list`.
PlainRead read_plain_string_array(std::string_view text, std::vector<std::string>& out) {
    std::size_t at = 0, n = 0;
    auto skip_space = [&] {
        while (at < text.size() && is_json_space(text[at])) ++at;
    };
    skip_space();
    if (at == text.size() || text[at++] != '[') return PlainRead::not_a_list;
    skip_space();
    if (at < text.size() && text[at] == ']') {
        ++at;
    } else {
        for (;;) {
            if (at == text.size() || text[at++] != '"') return PlainRead::not_a_list;
            const std::size_t start = at;
            while (at < text.size()) {
                const auto c = static_cast<unsigned char>(text[at]);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++at;
            }
            if (at == text.size()) return PlainRead::not_a_list;
            if (text[at] != '"') return PlainRead::needs_parser;
            put_at(out, n++, text.substr(start, at - start));
            ++at;
            skip_space();
            if (at == text.size()) return PlainRead::not_a_list;
            if (text[at] == ']') {
                ++at;
                break;
            }
            if (text[at++] != ',') return PlainRead::not_a_list;
            skip_space();
        }
    }
    skip_space();
    if (at != text.size()) return PlainRead::not_a_list;
    out.resize(n);
    return PlainRead::list;
}

}  // namespace

void parse_string_array_into(std::string_view text, std::vector<std::string>& out) {
    const PlainRead plain = read_plain_string_array(text, out);
    if (plain == PlainRead::list) return;
    out.clear();
    if (plain == PlainRead::not_a_list) return;
    auto j = read_json_quietly(text);  // too deep or not JSON: not a list
    if (!j || !j->is_array()) return;
    for (const auto& v : *j) {
        if (!v.is_string()) {  // not an array of strings: counts as empty
            out.clear();
            return;
        }
        out.push_back(v.get<std::string>());
    }
}

std::vector<std::string> parse_string_array(std::string_view text) {
    std::vector<std::string> out;
    parse_string_array_into(text, out);
    return out;
}

}  // namespace orvane
