#pragma once
// `orvane mcp`: a Model Context Protocol server speaking JSON-RPC 2.0 over standard input and
// output, one message per line. Every line is answered (or dropped) before the next is read,
// except the long tool calls, which run beside the loop (long_calls.h) and answer when they end.
#include <iosfwd>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mcp/line_reader.h"
#include "mcp/long_calls.h"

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

// The answer to one input line, or nothing when the line gets none (blank lines and
// notifications). With `long_calls`, a long tool call is handed to them (and answers later),
// notifications/cancelled reaches them, and the task methods are answered; without, every call
// runs in place.
std::optional<nlohmann::json> answer_line(std::string_view line, LongCalls* long_calls = nullptr);

// {"id": id, "jsonrpc": "2.0", "result": result}
nlohmann::json rpc_result(const nlohmann::json& id, nlohmann::json result);
// {"error": {"code": code, "message": message}, "id": id, "jsonrpc": "2.0"}
nlohmann::json rpc_error(const nlohmann::json& id, int code, std::string_view message);

// The result of initialize for the given params (nullptr when there are none).
nlohmann::json initialize_result(const nlohmann::json* params);

}  // namespace orvane::mcp
