#pragma once
// `orvane mcp`: a Model Context Protocol server speaking JSON-RPC 2.0 over standard input and
// output, one message per line. Every line is answered (or dropped) before the next is read,
// except the long tool calls, which run beside the loop (long_calls.h) and answer when they end.
// Both protocol eras are served (see protocol_era.h).
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mcp/line_reader.h"
#include "mcp/long_calls.h"
#include "mcp/protocol_era.h"

namespace orvane::mcp {

// JSON-RPC error codes the server answers with.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;

// Values deeper than this are refused as a parse error before parsing, so no recursive walk
// over a hostile value (writing it, copying it) can run out of stack.
inline constexpr std::size_t kMaxNesting = 512;

// Runs the server on the process's standard input and output until input ends (status 0) or
// reading or writing fails (status 1, with a message on standard error).
int serve();
// The same loop over the given streams; a line longer than `max_line` bytes is answered with
// an error and skipped (see kMaxLineBytes in line_reader.h).
int serve(std::istream& in, std::ostream& out, std::ostream& err, std::size_t max_line = kMaxLineBytes);
// The loop over any line source, with the given long-call limits (tests shorten the intervals).
int serve(LineReader& in, std::ostream& out, std::ostream& err, const LongCallLimits& limits,
          std::size_t max_line = kMaxLineBytes);

// The server's one piece of state: the revision the legacy handshake chose, which requests
// without modern _meta follow.
class Session {
public:
    Session() = default;
    // With `long_calls`, a long tool call is handed to them (and answers when it ends),
    // notifications/cancelled reaches them, and the task methods are answered; without, every
    // call runs in place.
    explicit Session(LongCalls* long_calls) : long_calls_(long_calls) {}

    // The answer line to one input line (compact JSON, no newline), or nothing when the line
    // gets none (blank lines, notifications, a batch of notifications).
    std::optional<std::string> answer_text(std::string_view line);
    // The same answer as a value; ids are as parsed, so an id beyond 64 bits reads as a double.
    std::optional<nlohmann::json> answer(std::string_view line);

    Revision legacy_revision() const { return legacy_; }

private:
    struct Answer;
    struct Reply;
    std::optional<Reply> reply(std::string_view line);
    static Reply single_reply(nlohmann::json envelope);
    Answer tools_call_answer(const nlohmann::json& id, const nlohmann::json* params, const RequestEra& era) const;
    std::optional<Answer> answer_message(const nlohmann::json& message);
    Answer dispatch(const nlohmann::json& id, const std::string& method, const nlohmann::json* params);
    Answer dispatch_modern(const nlohmann::json& id, const std::string& method, const nlohmann::json* params,
                           const RequestEra& era);

    // Hands a long tools/call to the calls beside the loop, and answers the task methods.
    bool dispatch_to_long_calls(const nlohmann::json& id, const std::string& method, const nlohmann::json* params,
                                const RequestEra& era, nlohmann::json& answer);

    Revision legacy_ = kDefaultLegacyRevision;
    LongCalls* long_calls_ = nullptr;
    // The request's id as sent, while a request is dispatched, for an answer written as text (a
    // tool call's, now or from beside the loop).
    std::optional<std::string> dispatched_id_text_;
    bool in_batch_ = false;
};

// The answer to one input line in a session of its own, or nothing when the line gets none.
std::optional<nlohmann::json> answer_line(std::string_view line);

// {"id": id, "jsonrpc": "2.0", "result": result}
nlohmann::json rpc_result(const nlohmann::json& id, nlohmann::json result);
// {"error": {"code": code, "message": message}, "id": id, "jsonrpc": "2.0"}
nlohmann::json rpc_error(const nlohmann::json& id, int code, std::string_view message);
// The same with the error's "data" member.
nlohmann::json rpc_error(const nlohmann::json& id, int code, std::string_view message, nlohmann::json data);

// The revision initialize answers for the given params (nullptr when there are none).
Revision initialize_revision(const nlohmann::json* params);
// The result of initialize for the given params (nullptr when there are none).
nlohmann::json initialize_result(const nlohmann::json* params);
// The result of server/discover (without the modern _meta and resultType every result gets).
nlohmann::json discover_result();

// How long a client may keep the catalogue and the discovery answer: they change only with the
// program, and a new program is a new process.
inline constexpr std::int64_t kCacheTtlMs = 3'600'000;

}  // namespace orvane::mcp
