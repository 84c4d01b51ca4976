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
#include "mcp/session_db.h"
#include "mcp/tools.h"
#include "output.h"
#include "output_status.h"
#include "protocol.h"
#include "utf8.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

constexpr const char* kDefaultProtocolVersion = "2025-03-26";
constexpr const char* kOtherProtocolVersion = "2024-11-05";
constexpr int kInternalError = -32603;
// A parse error quotes what the reader saw; a 50 MB token must not come back whole.
constexpr std::size_t kMaxDescription = 400;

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

json dispatch(const json& id, const std::string& method, const json* params) {
    if (method == "ping") return rpc_result(id, json::object());
    if (method == "initialize") return rpc_result(id, initialize_result(params));
    if (method == "tools/list") return rpc_result(id, json{{"tools", tool_definitions()}});
    if (method == "tools/call") return handle_tools_call(id, params);
    return rpc_error(id, kMethodNotFound, fmt::format("method not supported: {}", method));
}

}  // namespace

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

json initialize_result(const json* params) {
    std::string version = kDefaultProtocolVersion;
    if (params) {
        const json* asked = find_field(*params, "protocolVersion");
        if (asked && asked->is_string() &&
            (*asked == kDefaultProtocolVersion || *asked == kOtherProtocolVersion))
            version = asked->get<std::string>();
    }
    json result = json::object();
    result["protocolVersion"] = version;
    result["capabilities"] = json{{"tools", json::object()}};
    result["serverInfo"] = json{{"name", "orvane"}, {"version", kVersion}};
    result["instructions"] = kInstructions;
    return result;
}

std::optional<json> answer_line(std::string_view line) {
    std::string_view text = trim_whitespace(line);
    if (text.empty()) return std::nullopt;
    if (!json_nesting_within(text, kMaxNesting))
        return rpc_error(nullptr, kParseError,
                         fmt::format("parse error: arrays and objects nested deeper than {} levels", kMaxNesting));
    json message;
    try {
        message = json::parse(text);
    } catch (const std::exception& e) {
        return rpc_error(nullptr, kParseError, "parse error: " + describe_parse_failure(e));
    }
    if (!message.is_object()) return rpc_error(nullptr, kInvalidRequest, "request must be a JSON object");

    auto id_it = message.find("id");
    if (id_it == message.end() || id_it->is_null()) return std::nullopt;  // a notification
    json id = std::move(*id_it);

    auto method_it = message.find("method");
    if (method_it == message.end() || !method_it->is_string())
        return rpc_error(id, kInvalidRequest, "request is missing a method");
    auto params_it = message.find("params");
    const json* params = params_it != message.end() && params_it->is_object() ? &*params_it : nullptr;
    try {
        return dispatch(id, method_it->get<std::string>(), params);
    } catch (const std::exception& e) {
        // Handlers return their failures; this only keeps an unforeseen fault from ending the server.
        return rpc_error(id, kInternalError, fmt::format("internal error: {}", e.what()));
    }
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
    bool binary(binary_t&) override { return value(nullptr); }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        at_id_ = depth_ == 1 && k == "id";
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool value(json v) {
        if (!at_id_) return true;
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
        return depth_ > 0;
    }
    int depth_ = 0;
    bool at_id_ = false;
};

json id_in_head(const std::string& head) {
    IdFinder finder;
    try {
        json::sax_parse(head, &finder);
    } catch (const std::exception&) {
    }
    return finder.id.value_or(nullptr);
}

int serve_lines(LineReader& in, std::ostream& out, std::ostream& err, std::size_t max_line) {
    // The reads this thread answers share one connection; other threads open their own.
    SessionDbScope session_db;
    for (std::size_t number = 1;; ++number) {
        auto line = in.next();
        if (!line) {
            err << "orvane mcp: failed to read stdin: " << line.error() << "\n" << std::flush;
            return 1;
        }
        if (!*line) return 0;
        const std::string& text_in = (*line)->text;
        if (!(*line)->oversized && !is_valid_utf8(text_in)) {
            err << fmt::format("orvane mcp: failed to read stdin: line {} is not valid UTF-8\n", number)
                << std::flush;
            return 1;
        }
        std::optional<json> answer;
        std::string text;
        try {
            // An oversized line is answered, not fatal: its rest was skipped unread.
            if ((*line)->oversized)
                answer = rpc_error(id_in_head(text_in), kInvalidRequest,
                                   fmt::format("request too large: a request line may hold at most {} bytes", max_line));
            else answer = answer_line(text_in);
            if (!answer) continue;
            text = dump_compact(*answer);
        } catch (const std::exception& e) {
            // Only memory exhaustion gets here; the line is lost, the server goes on.
            err << "orvane mcp: could not answer line " << number << ": " << e.what() << "\n" << std::flush;
            continue;
        }
        text += '\n';
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            err << "orvane mcp: failed to write to stdout\n" << std::flush;
            output_failure_reported();
            return 1;
        }
    }
}

}  // namespace

int serve(std::istream& in, std::ostream& out, std::ostream& err, std::size_t max_line) {
    StreamLineReader reader(in, max_line);
    return serve_lines(reader, out, err, max_line);
}

int serve() {
    // A client that hangs up must turn into a write failure, not a silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    const Io& io = current_io();
    FdLineReader reader(::fileno(io.in));
    std::fflush(io.out);
    FileOstream out(io.out), err(io.err);
    return serve_lines(reader, out, err, kMaxLineBytes);
}

}  // namespace orvane::mcp
