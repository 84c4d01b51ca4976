#include "mcp/server.h"

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "answer_fields.h"
#include "cli.h"
#include "io.h"
#include "mcp/catalogue.h"
#include "mcp/line_reader.h"
#include "mcp/long_calls.h"
#include "mcp/message_writer.h"
#include "mcp/task_capability.h"
#include "mcp/request_id.h"
#include "mcp/session_db.h"
#include "mcp/tools.h"
#include "output.h"
#include "output_status.h"
#include "protocol.h"
#include "utf8.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

// JSON-RPC's code for an internal error, used for an exception that escapes dispatch.
constexpr int kInternalError = -32603;
// A parse error quotes what the reader saw; a 50 MB token must not come back whole.
constexpr std::size_t kMaxDescription = 400;

// Sent with each initialize answer. Tools are named literally in it, so renaming one in the
// catalogue means changing this text too.
constexpr const char* kInstructions =
    "Orvane is the user's local automations app on this Mac. It holds their scheduled routines and the "
    "outputs of past runs, a shared memory those routines read and write, recorded meetings, a Library of "
    "saved articles and notes, their to-do list, flows (routines chained into one graph), and text "
    "snippets.\n\n"
    "Start with a list or search tool (list_routines, list_todos, list_meetings, list_flows, snippets_list, "
    "search_memory, search_library), then open one item in full with the matching get tool.\n\n"
    "Reading routines, outputs, memory, meetings, Library and to-dos works with the Orvane app closed. "
    "Everything else needs the app open, flow and snippet reads included, and fails with a message to relay "
    "to the user when it is not.\n\n"
    "Destructive tools (delete_routine, delete_todo, delete_flow, snippets_delete) need the user to confirm "
    "first, then a confirm argument.";

// The reader's complaint, position last: "syntax error while parsing value - invalid literal;
// last read: 'x' (line 1, column 1)".
std::string describe_parse_failure(const std::exception& e) {
    // A text without the expected head, or with no ": " after it, keeps its own order.
    std::string text = json_error_text(e);
    constexpr std::string_view kHead = "parse error at ";
    if (text.starts_with(kHead)) {
        auto colon = text.find(": ", kHead.size());
        if (colon != std::string::npos)
            text = text.substr(colon + 2) + " (" + text.substr(kHead.size(), colon - kHead.size()) + ")";
    }
    if (text.size() > kMaxDescription) text = text.substr(0, byte_prefix(text, kMaxDescription)) + "…";
    return text;
}

// The description of a NUL byte, which the JSON reader would take for the end of the text and
// so accept whatever follows it.
std::optional<std::string> nul_byte_fault(std::string_view text) {
    auto at = text.find('\0');
    if (at == std::string_view::npos) return std::nullopt;
    return fmt::format("syntax error while parsing value - invalid literal; last read: a NUL byte (line 1, column {})",
                       at + 1);
}

json parse_error_answer(std::string_view description) {
    return rpc_error(nullptr, kParseError, fmt::format("parse error: {}", description));
}

// What dispatch gives for a request that answers later, from beside the loop.
json answered_later() { return json(json::value_t::discarded); }

// What a notification asks of the server: only a cancellation does anything.
void note_notification(const json& message, LongCalls* long_calls) {
    if (!long_calls) return;
    auto method = message.find("method");
    if (method == message.end() || *method != "notifications/cancelled") return;
    const json* params = object_field(message, "params");
    const json* request_id = params ? find_field(*params, "requestId") : nullptr;
    if (request_id && (request_id->is_string() || request_id->is_number())) long_calls->cancel(*request_id);
}

}  // namespace

// The id goes back just as it came, whatever its JSON type, because the client matches answers to
// requests by it.
json rpc_result(const json& id, json result) {
    json answer = json::object();
    answer["id"] = id;
    answer["jsonrpc"] = "2.0";
    answer["result"] = std::move(result);
    return answer;
}

json rpc_error(const json& id, int code, std::string_view message) {
    json answer = json::object();
    answer["error"] = json{{"code", code}, {"message", std::string(message)}};
    answer["id"] = id;
    answer["jsonrpc"] = "2.0";
    return answer;
}

json rpc_error(const json& id, int code, std::string_view message, json data) {
    json answer = rpc_error(id, code, message);
    if (!data.is_null()) answer["error"]["data"] = std::move(data);
    return answer;
}

Revision initialize_revision(const json* params) {
    if (!params) return kDefaultLegacyRevision;
    const json* asked = find_field(*params, "protocolVersion");
    if (!asked || !asked->is_string()) return kDefaultLegacyRevision;
    // The handshake era ends with 2025-11-25; a later date is no handshake revision.
    auto revision = revision_named(asked->get_ref<const std::string&>());
    return revision && *revision < kModernRevision ? *revision : kDefaultLegacyRevision;
}

json initialize_result(const json* params) {
    json result = json::object();
    result["protocolVersion"] = revision_text(initialize_revision(params));
    result["capabilities"] = json{{"tools", json::object()}};
    result["serverInfo"] = server_info();
    result["instructions"] = kInstructions;
    return result;
}

json discover_result() {
    json versions = json::array();
    for (auto v : modern_versions()) versions.push_back(v);
    json result = json::object();
    result["supportedVersions"] = std::move(versions);
    result["capabilities"] = json{{"extensions", {{kTasksExtension, json::object()}}}, {"tools", json::object()}};
    result["instructions"] = kInstructions;
    result["ttlMs"] = kCacheTtlMs;
    result["cacheScope"] = "public";
    return result;
}

// One answer: its envelope as a value, or its line already written (a tool call's, whose
// result is written straight from the tool's outcome).
struct Session::Answer {
    Answer(json envelope) : value(std::move(envelope)) {}  // NOLINT: most answers are values
    explicit Answer(std::string line) : written(std::move(line)) {}

    json envelope() && { return written.empty() ? std::move(value) : json::parse(written); }
    // The compact line, the id written as `id_text` when one is given.
    std::string line(const std::optional<std::string>& id_text) && {
        return written.empty() ? envelope_text(value, id_text) : std::move(written);
    }

    json value;
    std::string written;
};

struct Session::Reply {
    std::vector<Answer> answers;
    std::vector<std::optional<std::string>> id_texts;  // one per answer; nothing where the parsed id will do
    bool batch = false;
};

Session::Reply Session::single_reply(json envelope) {
    Reply out;
    out.answers.emplace_back(std::move(envelope));
    out.id_texts.emplace_back();
    return out;
}

// A tools/call answered in the loop has its result written straight from the tool's outcome.
Session::Answer Session::tools_call_answer(const json& id, const json* params, const RequestEra& era) const {
    auto line = tools_call_line(id, dispatched_id_text_, params, era);
    if (!line) return std::move(line.error());
    return Answer(std::move(*line));
}

bool Session::dispatch_to_long_calls(const json& id, const std::string& method, const json* params,
                                     const RequestEra& era, json& answer) {
    if (method == "tools/call") {
        // A batch is answered as one array, so its calls run in place.
        const json* name = params ? find_field(*params, "name") : nullptr;
        if (in_batch_ || !name || !name->is_string() || !is_long_tool(name->get_ref<const std::string&>())) return false;
        auto now = long_calls_->start(id, dispatched_id_text_, *params, era, declares_tasks_extension(era));
        answer = now ? std::move(*now) : answered_later();
        return true;
    }
    if (method != "tasks/get" && method != "tasks/cancel") return false;
    if (!declares_tasks_extension(era)) answer = missing_tasks_capability(id);
    else if (method == "tasks/get") answer = long_calls_->get_task(id, params);
    else answer = long_calls_->cancel_task(id, params);
    return true;
}

Session::Answer Session::dispatch(const json& id, const std::string& method, const json* params) {
    auto era = request_era(params, legacy_);
    if (!era) return rpc_error(id, era.error().code, era.error().message, era.error().data);
    if (long_calls_) {
        json answer;
        if (dispatch_to_long_calls(id, method, params, *era, answer)) return answer;
    }
    if (era->modern) return dispatch_modern(id, method, params, *era);
    if (method == "ping") return rpc_result(id, json::object());
    if (method == "initialize") {
        legacy_ = initialize_revision(params);
        return rpc_result(id, initialize_result(params));
    }
    if (method == "tools/list") return rpc_result(id, json{{"tools", tool_definitions(legacy_)}});
    if (method == "tools/call") return tools_call_answer(id, params, *era);
    // Discovery belongs to the modern era alone: without its _meta the request is incomplete.
    if (method == "server/discover")
        return rpc_error(id, kInvalidParams,
                         fmt::format("server/discover requires params._meta with \"{}\" and \"{}\"",
                                     kProtocolVersionKey, kClientCapabilitiesKey));
    return rpc_error(id, kMethodNotFound, fmt::format("method not supported: {}", method));
}

Session::Answer Session::dispatch_modern(const json& id, const std::string& method, const json* params,
                                         const RequestEra& era) {
    if (method == "server/discover") return rpc_result(id, modern_result(discover_result()));
    if (method == "tools/list") {
        json result = json::object();
        result["tools"] = tool_definitions(era.revision);
        result["ttlMs"] = kCacheTtlMs;
        result["cacheScope"] = "public";
        return rpc_result(id, modern_result(std::move(result)));
    }
    if (method == "tools/call") return tools_call_answer(id, params, era);
    // initialize and ping are gone from this revision: they are unknown methods here.
    return rpc_error(id, kMethodNotFound, fmt::format("method not supported: {}", method));
}

std::optional<Session::Answer> Session::answer_message(const json& message) {
    if (!message.is_object()) return rpc_error(nullptr, kInvalidRequest, "request must be a JSON object");

    auto id_it = message.find("id");
    if (id_it == message.end() || id_it->is_null()) {  // a notification
        note_notification(message, long_calls_);
        return std::nullopt;
    }
    const json& id = *id_it;

    auto method_it = message.find("method");
    if (method_it == message.end() || !method_it->is_string())
        return rpc_error(id, kInvalidRequest, "request is missing a method");
    auto params_it = message.find("params");
    const json* params = params_it != message.end() && params_it->is_object() ? &*params_it : nullptr;
    try {
        Answer answer = dispatch(id, method_it->get<std::string>(), params);
        if (answer.written.empty() && answer.value.is_discarded()) return std::nullopt;
        return answer;
    } catch (const std::exception& e) {
        // Handlers return their failures; this only keeps an unforeseen fault from ending the server.
        return rpc_error(id, kInternalError, fmt::format("internal error: {}", e.what()));
    }
}

std::optional<Session::Reply> Session::reply(std::string_view line) {
    std::string_view text = trim_whitespace(line);
    if (text.empty()) return std::nullopt;
    // One bad line is one error: the session goes on with the next.
    if (!is_valid_utf8(text)) return single_reply(parse_error_answer("the line is not valid UTF-8 text"));
    if (auto fault = nul_byte_fault(text)) return single_reply(parse_error_answer(*fault));
    if (!json_nesting_within(text, kMaxNesting))
        return single_reply(
            parse_error_answer(fmt::format("arrays and objects nested deeper than {} levels", kMaxNesting)));
    json message;
    try {
        message = json::parse(text);
    } catch (const std::exception& e) {
        return single_reply(parse_error_answer(describe_parse_failure(e)));
    }

    const bool batch = message.is_array() && !message.empty() && allows_batches(legacy_);
    bool exact = false;
    if (batch) {
        for (const auto& element : message)
            if (element.is_object() && element.contains("id") && id_needs_exact_text(element["id"])) exact = true;
    } else if (message.is_object() && message.contains("id")) {
        exact = id_needs_exact_text(message["id"]);
    }
    std::vector<std::optional<std::string>> sent_ids;
    if (exact) sent_ids = exact_id_texts(text);
    auto sent_id = [&](std::size_t i) { return i < sent_ids.size() ? sent_ids[i] : std::nullopt; };

    if (!batch) {
        dispatched_id_text_ = sent_id(0);
        auto answer = answer_message(message);
        dispatched_id_text_.reset();
        if (!answer) return std::nullopt;
        Reply out;
        out.answers.push_back(std::move(*answer));
        out.id_texts.push_back(sent_id(0));
        return out;
    }
    // A batch: the answers in request order, notifications left out, none at all when only
    // notifications came.
    Reply out{{}, {}, true};
    in_batch_ = true;
    struct BatchEnd {
        bool& flag;
        ~BatchEnd() { flag = false; }
    } batch_end{in_batch_};
    for (std::size_t i = 0; i < message.size(); ++i) {
        dispatched_id_text_ = sent_id(i);
        auto answer = answer_message(message[i]);
        dispatched_id_text_.reset();
        if (!answer) continue;
        out.answers.push_back(std::move(*answer));
        out.id_texts.push_back(sent_id(i));
    }
    if (out.answers.empty()) return std::nullopt;
    return out;
}

std::optional<json> Session::answer(std::string_view line) {
    auto r = reply(line);
    if (!r) return std::nullopt;
    if (!r->batch) return std::move(r->answers[0]).envelope();
    json all = json::array();
    for (auto& a : r->answers) all.push_back(std::move(a).envelope());
    return all;
}

std::optional<std::string> Session::answer_text(std::string_view line) {
    auto r = reply(line);
    if (!r) return std::nullopt;
    if (!r->batch) return std::move(r->answers[0]).line(r->id_texts[0]);
    std::string text = "[";
    for (std::size_t i = 0; i < r->answers.size(); ++i) {
        if (i > 0) text += ',';
        text += std::move(r->answers[i]).line(r->id_texts[i]);
    }
    return text + "]";
}

std::optional<json> answer_line(std::string_view line) {
    Session session;
    return session.answer(line);
}

namespace {

// Finds the top-level "id" member in the head of a request line too long to read whole,
// so the error can go to the request it answers. Stops at the first fault, and the head of
// an oversized line always ends in one.
class IdFinder final : public nlohmann::json_sax<json> {
public:
    std::optional<json> id;

    bool null() override { return value(nullptr); }
    bool boolean(bool v) override { return value(v); }
    bool number_integer(number_integer_t v) override { return value(v); }
    bool number_unsigned(number_unsigned_t v) override { return value(v); }
    bool number_float(number_float_t v, const string_t&) override { return value(v); }
    bool string(string_t& v) override { return value(v); }
    // JSON text has no binary values; the interface requires the method all the same.
    bool binary(binary_t&) override { return value(nullptr); }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        // Set afresh at each key, so it speaks only for the value that follows. In
        // {"a":{"id":1},"id":7} the inner id is met at depth 2 and passed over, and 7 is taken.
        at_id_ = depth_ == 1 && k == "id";
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool value(json v) {
        if (!at_id_) return true;
        // An id that is null or a boolean is not kept. The search ends either way, since returning
        // false stops the parser.
        if (v.is_string() || v.is_number()) id = std::move(v);
        return false;
    }
    bool open() {
        if (at_id_) return false;  // an object or array is no id
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        // False once the outermost container is closed, so nothing after it is examined.
        return depth_ > 0;
    }
    // Containers now open, arrays included; 1 means directly inside the outermost one.
    int depth_ = 0;
    bool at_id_ = false;
};

json id_in_head(const std::string& head) {
    IdFinder finder;
    try {
        // The returned bool is ignored because it is false both when the id was found and when the
        // text broke off. finder.id alone tells them apart, and stays empty if the fault came
        // first.
        json::sax_parse(head, &finder);
    } catch (const std::exception&) {
    }
    return finder.id.value_or(nullptr);
}

// Reports a failed write once and ends the server with status 1.
int write_failure(LongCalls& long_calls, std::ostream& err) {
    long_calls.stop();
    err << "orvane mcp: failed to write to stdout\n" << std::flush;
    output_failure_reported();
    return 1;
}

int serve_lines(LineReader& in, std::ostream& out, std::ostream& err, const LongCallLimits& limits,
                std::size_t max_line) {
    // The reads this thread answers share one connection; the long calls' threads open their own.
    SessionDbScope session_db;
    auto writer = std::make_shared<MessageWriter>(out);
    LongCalls long_calls(writer, limits);
    Session session(&long_calls);
    for (std::size_t number = 1;; ++number) {
        auto line = in.next();
        if (!line) {
            long_calls.stop();
            err << "orvane mcp: failed to read stdin: " << line.error() << "\n" << std::flush;
            return 1;
        }
        if (!*line) {
            // End of input: the calls still waiting are given up and nothing more is written.
            long_calls.stop();
            if (writer->failed()) return write_failure(long_calls, err);
            return 0;
        }
        const std::string& text_in = (*line)->text;
        std::string text;
        try {
            // An oversized line is answered, not fatal: its rest was skipped unread.
            std::optional<std::string> answer;
            if ((*line)->oversized)
                answer = dump_compact(rpc_error(id_in_head(text_in), kInvalidRequest,
                                   fmt::format("request too large: a request line may hold at most {} bytes", max_line)));
            else answer = session.answer_text(text_in);
            if (!answer) {
                if (writer->failed()) return write_failure(long_calls, err);
                continue;
            }
            text = std::move(*answer);
        } catch (const std::exception& e) {
            // Only memory exhaustion gets here; the line is lost, the server goes on.
            err << "orvane mcp: could not answer line " << number << ": " << e.what() << "\n" << std::flush;
            continue;
        }
        if (!writer->write_line(std::move(text))) return write_failure(long_calls, err);
    }
}

}  // namespace

int serve(std::istream& in, std::ostream& out, std::ostream& err, std::size_t max_line) {
    StreamLineReader reader(in, max_line);
    return serve_lines(reader, out, err, LongCallLimits{}, max_line);
}

int serve(LineReader& in, std::ostream& out, std::ostream& err, const LongCallLimits& limits, std::size_t max_line) {
    return serve_lines(in, out, err, limits, max_line);
}

int serve() {
    // A client that hangs up must turn into a write failure, not a silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    const Io& io = current_io();
    FdLineReader reader(::fileno(io.in));
    std::fflush(io.out);
    FdOstream out(::fileno(io.out));
    FileOstream err(io.err);
    return serve_lines(reader, out, err, LongCallLimits{}, kMaxLineBytes);
}

}  // namespace orvane::mcp
