#pragma once
// The tasks a modern client's long calls became: a call answered with a task handle runs on,
// and its status and, once it ends, its result are kept here for tasks/get. The store is plain
// data; LongCalls guards it with its lock.
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace orvane::mcp {

// How long a task is kept after it was created, how often a client is asked to poll, and how
// many tasks are kept at most: past that the oldest finished ones are forgotten first, so memory
// stays bounded however many tasks a client makes. Working tasks are bounded by the long-call
// limit.
struct TaskLimits {
    std::chrono::milliseconds ttl{60 * 60 * 1000};
    std::chrono::milliseconds poll_interval{1000};
    std::size_t max_kept = 100;
};

enum class TaskStatus { working, completed, failed, cancelled };

struct Task {
    std::string id;
    TaskStatus status = TaskStatus::working;
    std::string status_message;
    nlohmann::json outcome;  // the result once completed, the JSON-RPC error once failed
    std::chrono::system_clock::time_point created;
    std::chrono::system_clock::time_point updated;
    std::chrono::steady_clock::time_point expires;
};

class TaskStore {
public:
    explicit TaskStore(TaskLimits limits = {}) : limits_(limits) {}

    // A new working task; its id is random and unguessable.
    const Task& create();
    // Ends a working task with the answer its call would have sent: its "result" completes it,
    // its "error" fails it. A task that already ended is left as it is.
    void finish(const std::string& id, const nlohmann::json& answer);
    // Marks a working task cancelled; false when it already ended.
    bool cancel(const std::string& id, std::string message);
    // The task, unless unknown or expired.
    const Task* find(const std::string& id);

    // The handle a tools/call answers with ("resultType": "task").
    nlohmann::json handle(const Task& task) const;
    // What tasks/get answers with ("resultType": "complete"), the result or error inlined.
    nlohmann::json detailed(const Task& task) const;

    std::size_t size() const { return tasks_.size(); }

private:
    nlohmann::json common(const Task& task) const;
    void forget_expired();
    // Forgets the oldest finished tasks until one more fits.
    void make_room();

    TaskLimits limits_;
    std::map<std::string, Task> tasks_;
};

}  // namespace orvane::mcp
