/*
 * Turns requests into JSON text and answer texts into Response values. request_to_json visits the
 * parameter variant, and overload resolution picks the params_json for the record it holds, so a
 * record without one does not compile. ordered_json keeps members in the order they are first
 * assigned, which makes the order of lines in each params_json the order on the wire.
 * parse_response goes the other way: nesting, syntax and then the members are checked in turn, and
 * the first problem is returned as text.
 */
#include "protocol.h"

#include <array>
#include <exception>
#include <string_view>


namespace orvane {

namespace {

using ojson = nlohmann::ordered_json;

// Two records with one tag would send one command for another.
template <class... Ps>
constexpr bool tags_are_distinct(const std::variant<Ps...>*) {
    // Each pair is compared once, as j starts after i: tags a, b, a fail at i = 0, j = 2.
    std::array<std::string_view, sizeof...(Ps)> tags{Ps::tag...};
    for (std::size_t i = 0; i < tags.size(); ++i)
        for (std::size_t j = i + 1; j < tags.size(); ++j)
            if (tags[i] == tags[j]) return false;
    return true;
}
// The null pointer only carries the variant's type for deduction and is never followed, so no
// record has to be built.
static_assert(tags_are_distinct(static_cast<const RequestParams*>(nullptr)));

// Member written as null when the value is missing.
template <class T>
void put_nullable(ojson& j, const char* key, const std::optional<T>& v) {
    if (v) j[key] = *v;
    else j[key] = nullptr;
}

// Member left out when the value is missing.
template <class T>
void put_omittable(ojson& j, const char* key, const std::optional<T>& v) {
    if (v) j[key] = *v;
}

// A plain function wins over the template on an equal match, so the value goes out as to_string's
// text and not through the library's own enum conversion. It must stay above the params_json
// functions that use it, or they would silently bind to the template.
void put_nullable(ojson& j, const char* key, const std::optional<Intelligence>& v) {
    if (v) j[key] = std::string(to_string(*v));
    else j[key] = nullptr;
}

// Requests without parameters.
ojson params_json(const ListToolsParams&) { return ojson::object(); }
// The empty object is explicit because a default-made JSON value would be written as null.
ojson params_json(const FlowsListParams&) { return ojson::object(); }
ojson params_json(const SnippetsListParams&) { return ojson::object(); }

ojson params_json(const HandshakeParams& p) {
    ojson j = ojson::object();
    j["protocol_version"] = p.protocol_version;
    j["cli_version"] = p.cli_version;
    return j;
}

ojson params_json(const CreateRoutineParams& p) {
    ojson j = ojson::object();
    j["name"] = p.name;
    put_nullable(j, "description", p.description);
    j["system_prompt"] = p.system_prompt;
    j["cron_expr"] = p.cron_expr;
    put_nullable(j, "timezone", p.timezone);
    put_nullable(j, "intelligence", p.intelligence);
    put_nullable(j, "engine", p.engine);
    put_omittable(j, "max_iterations", p.max_iterations);
    put_omittable(j, "write_mode", p.write_mode);
    return j;
}

// With only id and name set, the six other nullable members are written as null, while
// max_iterations and write_mode do not appear at all.
ojson params_json(const UpdateRoutineParams& p) {
    ojson j = ojson::object();
    j["id"] = p.id;
    put_nullable(j, "name", p.name);
    put_nullable(j, "description", p.description);
    put_nullable(j, "system_prompt", p.system_prompt);
    put_nullable(j, "cron_expr", p.cron_expr);
    put_nullable(j, "timezone", p.timezone);
    put_nullable(j, "intelligence", p.intelligence);
    put_nullable(j, "engine", p.engine);
    put_omittable(j, "max_iterations", p.max_iterations);
    put_omittable(j, "write_mode", p.write_mode);
    return j;
}

// The inner braces form a key and value pair, which the library reads as an object: id r1 gives
// {"id":"r1"}.
ojson params_json(const DeleteRoutineParams& p) { return ojson{{"id", p.id}}; }

ojson params_json(const SetEnabledParams& p) {
    ojson j = ojson::object();
    j["id"] = p.id;
    j["enabled"] = p.enabled;
    return j;
}

ojson params_json(const RunRoutineParams& p) {
    ojson j = ojson::object();
    j["id"] = p.id;
    put_nullable(j, "engine", p.engine);
    return j;
}

ojson params_json(const RunTodoParams& p) {
    ojson j = ojson::object();
    j["id"] = p.id;
    j["mark_done"] = p.mark_done;
    return j;
}

ojson params_json(const InvokeToolParams& p) {
    ojson j = ojson::object();
    j["name"] = p.name;
    // The arguments come as the default json type, which sorts object keys, so they go out in key
    // order, unlike the members written here. The conversion rebuilds the whole value.
    j["arguments"] = ojson(p.arguments);
    return j;
}

ojson params_json(const RunClaudeTerminalParams& p) {
    ojson j = ojson::object();
    put_nullable(j, "dir", p.dir);
    put_nullable(j, "prompt", p.prompt);
    j["tab"] = p.tab;
    return j;
}

ojson params_json(const RunClaudeBrowserParams& p) {
    ojson j = ojson::object();
    j["prompt"] = p.prompt;
    put_nullable(j, "url", p.url);
    j["ensure_panel"] = p.ensure_panel;
    return j;
}

ojson params_json(const RunClaudeGoalParams& p) {
    ojson j = ojson::object();
    j["goal"] = p.goal;
    put_nullable(j, "dir", p.dir);
    j["tab"] = p.tab;
    return j;
}

ojson params_json(const FlowsShowParams& p) { return ojson{{"flow", p.flow}}; }
ojson params_json(const FlowsDeleteParams& p) { return ojson{{"flow", p.flow}}; }

ojson params_json(const FlowsCreateParams& p) {
    ojson j = ojson::object();
    j["name"] = p.name;
    put_nullable(j, "schedule", p.schedule);
    put_nullable(j, "timezone", p.timezone);
    return j;
}

ojson params_json(const FlowsRenameParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    j["name"] = p.name;
    return j;
}

ojson params_json(const FlowsAddStepParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    j["routine"] = p.routine;
    return j;
}

ojson params_json(const FlowsRemoveStepParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    j["step"] = p.step;
    return j;
}

// With max_loops 3 and neither check nor on_fail, the members are flow, from, to and max_loops; no
// null is written.
ojson params_json(const FlowsConnectParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    j["from"] = p.from;
    j["to"] = p.to;
    put_omittable(j, "check", p.check);
    put_omittable(j, "on_fail", p.on_fail);
    put_omittable(j, "max_loops", p.max_loops);
    return j;
}

ojson params_json(const FlowsDisconnectParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    j["from"] = p.from;
    j["to"] = p.to;
    return j;
}

ojson params_json(const FlowsSetInputParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    j["ask"] = p.ask;
    put_nullable(j, "hint", p.hint);
    return j;
}

// Only a missing value drops the key: an input holding an empty text is still sent as "input":"".
ojson params_json(const FlowsRunParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    put_omittable(j, "input", p.input);
    return j;
}

ojson params_json(const FlowsTraceParams& p) {
    ojson j = ojson::object();
    j["flow"] = p.flow;
    put_nullable(j, "run", p.run);
    return j;
}

ojson params_json(const SnippetsShowParams& p) { return ojson{{"snippet", p.snippet}}; }
ojson params_json(const SnippetsDeleteParams& p) { return ojson{{"snippet", p.snippet}}; }

ojson params_json(const SnippetsAddParams& p) {
    ojson j = ojson::object();
    j["name"] = p.name;
    j["keyword"] = p.keyword;
    j["content"] = p.content;
    return j;
}

// Lets the receiver tell an untouched member from one set to empty: content holding "" is written,
// content without a value is not.
ojson params_json(const SnippetsEditParams& p) {
    ojson j = ojson::object();
    j["snippet"] = p.snippet;
    put_omittable(j, "name", p.name);
    put_omittable(j, "keyword", p.keyword);
    put_omittable(j, "content", p.content);
    return j;
}

ojson params_json(const SnippetsSetEnabledParams& p) {
    ojson j = ojson::object();
    j["snippet"] = p.snippet;
    j["enabled"] = p.enabled;
    return j;
}

ojson params_json(const SnippetsSetMasterEnabledParams& p) { return ojson{{"enabled", p.enabled}}; }

// Deeper nesting than any real answer has; refused before parsing so that later
// recursive walks over the value (printing it) cannot exhaust the stack.
constexpr std::size_t kMaxNesting = kMaxJsonNesting;

// The words carry their article because they are set into sentences such as "member `ok` is a
// string, expected a boolean". The library's three number types share one wording.
std::string_view type_word(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "a boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return "a number";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::object: return "an object";
        default: return "an unsupported value";
    }
}

}  // namespace

nlohmann::ordered_json request_to_json(const Request& request) {
    ojson j = ojson::object();
    j["id"] = request.id;
    j["cmd"] = std::string(request.command.tag());
    // Tag and parameters are read from the same command, so they cannot come from different
    // requests.
    j["params"] = std::visit([](const auto& p) { return params_json(p); }, request.command.params());
    return j;
}

std::expected<std::string, std::string> serialize_request(const Request& request) {
    try {
        // Compact, non-ASCII kept as UTF-8; invalid UTF-8 throws and is reported.
        return request_to_json(request).dump();
    } catch (const std::exception& e) {
        return std::unexpected(json_error_text(e));
    }
}

std::expected<Response, std::string> parse_response(std::string_view text) {
    // This scan sees the raw text before its syntax is known, so malformed text that also nests
    // too deeply is reported as too deep.
    if (!json_nesting_within(text, kMaxNesting))
        return std::unexpected(std::string("nesting deeper than ") + std::to_string(kMaxNesting) + " levels");
    nlohmann::json j;
    try {
        // parse accepts exactly one JSON value: empty text, or anything but white space after the
        // value, throws and ends up as an error text.
        j = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        return std::unexpected(json_error_text(e));
    }
    if (!j.is_object())
        return std::unexpected("expected a JSON object, got " + std::string(type_word(j)));

    Response r;
    auto id = j.find("id");
    if (id == j.end()) return std::unexpected(std::string("missing member `id`"));
    // The parser stores 7 as unsigned and -1 as signed, so the first is taken and the second
    // refused. 7.0 and numbers too big for 64 bits are stored as floating point and refused as
    // well, never rounded to an id that might match another request.
    if (!id->is_number_unsigned() && !(id->is_number_integer() && id->get<std::int64_t>() >= 0))
        return std::unexpected("member `id` is " + std::string(type_word(*id)) + ", expected an unsigned integer");
    r.id = id->get<std::uint64_t>();

    auto ok = j.find("ok");
    if (ok == j.end()) return std::unexpected(std::string("missing member `ok`"));
    // No conversion is tried: 1 or "true" is refused.
    if (!ok->is_boolean())
        return std::unexpected("member `ok` is " + std::string(type_word(*ok)) + ", expected a boolean");
    r.ok = ok->get<bool>();

    // Moved, not copied, since this may be a large tree; j's own member must not be read
    // afterwards. A missing member leaves r.data null, the same as one sent as null.
    if (auto data = j.find("data"); data != j.end()) r.data = std::move(*data);

    // Read independently of ok: an answer with ok false and no error text is still returned as a
    // Response, so callers must cope with an empty error.
    if (auto err = j.find("error"); err != j.end() && !err->is_null()) {
        if (!err->is_string())
            return std::unexpected("member `error` is " + std::string(type_word(*err)) + ", expected a string");
        r.error = err->get<std::string>();
    }
    return r;
}

}  // namespace orvane
