#pragma once
// The tool calls that wait on the app longer than the quick exchange (a run, a decision, a to-do
// change through the app's tools) run beside the loop, each on a thread of its own, so the loop
// goes on reading and answering. This is the only place the server is not single-threaded.
//
// A call runs the same tools/call the loop would and its answer goes out through the one
// writer when it ends. notifications/cancelled stops its wait (its connection to the app is
// closed and it is never answered); a request that asked for progress gets notifications/progress
// at a steady interval until it ends; a modern client that declares the tasks extension gets a
// task handle at once and polls tasks/get. At most `max_in_flight` calls wait at once; one past
// that is refused with a tool error rather than queued, so nothing waits unseen.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "mcp/message_writer.h"
#include "mcp/protocol_era.h"
#include "mcp/task_store.h"

namespace orvane::mcp {

// The most long calls waiting on the app at once. The app runs each on a connection of its own;
// an agent has a handful going at most, and each holds a thread and a socket.
inline constexpr std::size_t kMaxLongCalls = 8;

struct LongCallLimits {
    std::size_t max_in_flight = kMaxLongCalls;
    // How often a call that asked for progress hears from the server.
    std::chrono::milliseconds progress_every{5000};
    // How long the end of the server waits for the cancelled calls' threads to let go.
    std::chrono::milliseconds end_wait{900};
    TaskLimits tasks;
};

// Whether a tools/call of `tool` waits on the app longer than the quick exchange.
bool is_long_tool(std::string_view tool);

// The tool names that are long, in catalogue order (for tests and the docs).
const std::vector<std::string_view>& long_tool_names();

class LongCalls {
public:
    explicit LongCalls(std::shared_ptr<MessageWriter> writer, LongCallLimits limits = {});
    ~LongCalls();
    LongCalls(const LongCalls&) = delete;
    LongCalls& operator=(const LongCalls&) = delete;

    // Starts tools/call `id` (sent as `id_text` when that is given) with `params`, of the
    // request era `era`, beside the loop. Returns the answer to write now (a task handle when
    // `as_task`, or the refusal past the limit), or nothing when the call answers for itself
    // once it ends.
    std::optional<nlohmann::json> start(const nlohmann::json& id, std::optional<std::string> id_text,
                                        nlohmann::json params, const RequestEra& era, bool as_task);

    // notifications/cancelled for `request_id`: a plain call in flight stops waiting and is
    // never answered. Unknown or finished ids are ignored.
    void cancel(const nlohmann::json& request_id);

    // The answers to tasks/get and tasks/cancel (modern results).
    nlohmann::json get_task(const nlohmann::json& id, const nlohmann::json* params);
    nlohmann::json cancel_task(const nlohmann::json& id, const nlohmann::json* params);

    // The server is ending: nothing more is written, every call's wait is given up (its app
    // connection closed), and the threads get up to `end_wait` to finish.
    void stop();

    // Calls holding a slot now.
    std::size_t in_flight() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread ticker_;
};

}  // namespace orvane::mcp
