#pragma once
// `orvane-standin serve <data-dir>`: plays the running app's socket side. Answers the command
// line's requests on <data-dir>/cli.sock until SIGINT or SIGTERM, then removes the socket.
#include <span>
#include <string_view>

namespace orvane::standin {

// Returns the process exit status: 0 after a stop signal, 1 when it cannot start (another
// instance answering, a path too long for a socket, no data directory), 2 for bad usage.
int run_serve(std::span<const std::string_view> args);

}  // namespace orvane::standin
