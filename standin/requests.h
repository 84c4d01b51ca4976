#pragma once
// The app's side of the request protocol: one request line in, one response line out.
//
// A request is {"id": N, "cmd": tag, "params": {...}}; the answer carries the same id and is
// either {"id":N,"ok":true,"data":...} or {"id":N,"ok":false,"error":"..."}. A line that is
// not such a request is answered with id 0, so the sender still gets exactly one line back.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace orvane::standin {

// The request tags this app understands, in the order its parser lists them.
std::span<const std::string_view> known_commands();

// The response (without its newline) to one request line (without its newline). Routine
// requests change `db_file`.
std::string respond(std::string_view line, const std::filesystem::path& db_file);

}  // namespace orvane::standin
