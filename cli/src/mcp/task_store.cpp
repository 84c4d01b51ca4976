/*
 * Keeps tasks in a map by id, from creation through one ending until they are forgotten. A task
 * starts as working, and whichever of finish or cancel comes first ends it; the later one changes
 * nothing. No timer runs here: expired tasks are dropped when create or find is called, and create
 * also makes room for the new one. What create and find return points into the map, so it holds
 * only until that task is erased. The JSON forms for clients share the fields built by common.
 */
#include "mcp/task_store.h"

#include <ctime>
#include <random>

#include <fmt/format.h>

namespace orvane::mcp {

using nlohmann::json;

namespace {

// 128 random bits as hex: a task id is the only key to its result.
std::string random_task_id() {
    std::random_device source;
    std::string id;
    // Each draw is padded to eight digits, so 0x1f adds "0000001f" and an id has 32 characters.
    for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", static_cast<std::uint32_t>(source()));
    return id;
}

// ISO 8601 in UTC with milliseconds, as the task fields are written.
std::string iso_utc(std::chrono::system_clock::time_point when) {
    // Seconds and remainder come from one count, so they agree: 1500 ms gives second 1 and ".500".
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    ::gmtime_r(&secs, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
}

const char* status_name(TaskStatus status) {
    switch (status) {
        case TaskStatus::working: return "working";
        case TaskStatus::completed: return "completed";
        case TaskStatus::failed: return "failed";
        case TaskStatus::cancelled: return "cancelled";
    }
    return "failed";
}

}  // namespace

const Task& TaskStore::create() {
    // Expired tasks go first, so make_room gives up an unexpired result only when the store is
    // still full.
    forget_expired();
    make_room();
    Task task;
    do task.id = random_task_id();
    while (tasks_.contains(task.id));
    task.created = task.updated = std::chrono::system_clock::now();
    // Expiry runs on the steady clock, so setting the system clock neither shortens nor extends a
    // task's life; the system times are only for display.
    task.expires = std::chrono::steady_clock::now() + limits_.ttl;
    task.status_message = "waiting for the Orvane app";
    // The map entry builds its key before its value, so the id is copied before the task is moved
    // from.
    auto [it, added] = tasks_.emplace(task.id, std::move(task));
    return it->second;
}

void TaskStore::finish(const std::string& id, const json& answer) {
    auto it = tasks_.find(id);
    // An answer that arrives after a cancel is dropped here, and the task stays cancelled.
    if (it == tasks_.end() || it->second.status != TaskStatus::working) return;
    Task& task = it->second;
    if (!answer.is_object()) {
        task.status = TaskStatus::failed;
        task.outcome = json{{"code", -32603}, {"message", "internal error: the call gave no answer"}};
        task.status_message = "the call gave no answer";
    } else if (auto error = answer.find("error"); error != answer.end()) {
        task.status = TaskStatus::failed;
        task.outcome = *error;
        task.status_message = error->is_object() ? error->value("message", "the call failed") : "the call failed";
    } else {
        task.status = TaskStatus::completed;
        auto result = answer.find("result");
        // An answer with neither "error" nor "result" still completes the task, with an empty
        // object as its result.
        task.outcome = result != answer.end() ? *result : json::object();
        task.status_message = "finished";
    }
    task.updated = std::chrono::system_clock::now();
}

bool TaskStore::cancel(const std::string& id, std::string message) {
    auto it = tasks_.find(id);
    if (it == tasks_.end() || it->second.status != TaskStatus::working) return false;
    it->second.status = TaskStatus::cancelled;
    it->second.status_message = std::move(message);
    it->second.updated = std::chrono::system_clock::now();
    return true;
}

const Task* TaskStore::find(const std::string& id) {
    forget_expired();
    auto it = tasks_.find(id);
    return it == tasks_.end() ? nullptr : &it->second;
}

void TaskStore::forget_expired() {
    const auto now = std::chrono::steady_clock::now();
    // A working task outlives its ttl: its call still holds a slot and will end it.
    std::erase_if(tasks_, [&](const auto& entry) {
        return entry.second.status != TaskStatus::working && entry.second.expires <= now;
    });
}

void TaskStore::make_room() {
    // With 100 kept and a limit of 100, one is erased, and the new task brings the count back to
    // 100.
    while (tasks_.size() >= limits_.max_kept) {
        auto oldest = tasks_.end();
        for (auto it = tasks_.begin(); it != tasks_.end(); ++it)
            if (it->second.status != TaskStatus::working &&
                (oldest == tasks_.end() || it->second.created < oldest->second.created))
                oldest = it;
        // Only working tasks are left, and those are not erased, so the store may grow past
        // max_kept.
        if (oldest == tasks_.end()) break;
        tasks_.erase(oldest);
    }
}

json TaskStore::common(const Task& task) const {
    json fields = json::object();
    fields["createdAt"] = iso_utc(task.created);
    fields["lastUpdatedAt"] = iso_utc(task.updated);
    fields["pollIntervalMs"] = limits_.poll_interval.count();
    fields["status"] = status_name(task.status);
    if (!task.status_message.empty()) fields["statusMessage"] = task.status_message;
    fields["taskId"] = task.id;
    fields["ttlMs"] = limits_.ttl.count();
    return fields;
}

json TaskStore::handle(const Task& task) const {
    json result = common(task);
    result["resultType"] = "task";
    return result;
}

json TaskStore::detailed(const Task& task) const {
    json result = common(task);
    result["resultType"] = "complete";
    // A working or cancelled task gets neither member; its status and message say it all.
    if (task.status == TaskStatus::completed) result["result"] = task.outcome;
    if (task.status == TaskStatus::failed) result["error"] = task.outcome;
    return result;
}

}  // namespace orvane::mcp
