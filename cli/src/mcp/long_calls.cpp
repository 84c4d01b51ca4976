#include "mcp/long_calls.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "answer_fields.h"
#include "cancel_token.h"
#include "mcp/request_id.h"
#include "mcp/server.h"
#include "mcp/tools.h"

namespace orvane::mcp {

using nlohmann::json;
using LongClock = std::chrono::steady_clock;

namespace {
constexpr int kLongCallInternalError = -32603;
}  // namespace

// A call holding a slot: until its answer is written, it is cancelled, or the server ends.
struct LongCallInFlight {
    std::uint64_t serial = 0;
    json id;
    std::optional<std::string> id_text;  // the id as sent, where the parsed value would not echo it
    std::shared_ptr<CancelToken> token;
    std::optional<json> progress_token;
    std::string task_id;  // empty for a call answered in place
    LongClock::time_point started;
    std::int64_t progress_sent = 0;  // intervals reported so far
};

struct LongCalls::State {
    std::shared_ptr<MessageWriter> writer;
    LongCallLimits limits;
    mutable std::mutex mutex;
    std::condition_variable changed;  // a call came or went, a thread ended, or the end began
    std::vector<LongCallInFlight> calls;
    TaskStore tasks;
    std::size_t threads = 0;
    std::uint64_t next_serial = 1;
    bool stopping = false;

    State(std::shared_ptr<MessageWriter> w, LongCallLimits l) : writer(std::move(w)), limits(l), tasks(l.tasks) {}

    std::vector<LongCallInFlight>::iterator find_serial(std::uint64_t serial) {
        return std::find_if(calls.begin(), calls.end(), [&](const LongCallInFlight& c) { return c.serial == serial; });
    }
};

namespace {

// Run tools, decide and the to-do changes (which go through the app's tools) wait 120 or 600
// seconds; everything else the app answers within the quick exchange, or is a local read.
const std::vector<std::string_view> kLongTools = {
    "add_todo",     "complete_todo", "reopen_todo", "update_todo", "delete_todo", "set_todo_prompt",
    "generate_todo_prompt", "run_todo", "run_routine", "run_flow", "decide",
};

// The progress value: whole seconds when the interval is, so a client sees 5, 10, 15.
json progress_seconds(std::chrono::milliseconds elapsed) {
    if (elapsed.count() % 1000 == 0) return elapsed.count() / 1000;
    return static_cast<double>(elapsed.count()) / 1000.0;
}

json progress_notification(const json& token, std::chrono::milliseconds elapsed) {
    json params = json::object();
    params["message"] = fmt::format("waiting for the Orvane app: {} s", (elapsed.count() + 500) / 1000);
    params["progress"] = progress_seconds(elapsed);
    params["progressToken"] = token;
    json note = json::object();
    note["jsonrpc"] = "2.0";
    note["method"] = "notifications/progress";
    note["params"] = std::move(params);
    return note;
}

// A progress token is a string or an integer; anything else asks for nothing.
std::optional<json> progress_token_of(const json& params) {
    const json* meta = object_field(params, "_meta");
    if (!meta) return std::nullopt;
    const json* token = find_field(*meta, "progressToken");
    if (!token || !(token->is_string() || token->is_number_integer())) return std::nullopt;
    return *token;
}

// Sends progress for every call that asked, each on its own interval, until the end. Holding
// the lock while writing is what keeps a notification from following its call's answer.
void run_progress_ticker(const std::shared_ptr<LongCalls::State>& s) {
    std::unique_lock lock(s->mutex);
    const auto every = s->limits.progress_every;
    while (!s->stopping) {
        auto next = LongClock::time_point::max();
        for (const auto& c : s->calls)
            if (c.progress_token) next = std::min(next, c.started + every * (c.progress_sent + 1));
        if (next == LongClock::time_point::max()) s->changed.wait(lock);
        else s->changed.wait_until(lock, next);
        if (s->stopping) break;
        const auto now = LongClock::now();
        for (auto& c : s->calls) {
            if (!c.progress_token || c.started + every * (c.progress_sent + 1) > now) continue;
            // Intervals missed behind a slow reader are not made up: one notice says where it is now.
            c.progress_sent = std::chrono::duration_cast<std::chrono::milliseconds>(now - c.started) / every;
            s->writer->write(progress_notification(*c.progress_token, every * c.progress_sent));
        }
    }
}

// One long call's thread: the same tools/call the loop would run, then its answer, unless the
// call was cancelled or the server is ending meanwhile.
void run_long_call(std::shared_ptr<LongCalls::State> s, std::uint64_t serial, json id, json params, Revision legacy,
                   std::shared_ptr<CancelToken> token) {
    json answer;
    try {
        ScopedCancelToken scope(token.get());
        // The era again, from this thread's own copy of the params it points into.
        auto era = request_era(&params, legacy);
        answer = era ? handle_tools_call(id, &params, *era)
                     : rpc_error(id, era.error().code, era.error().message, era.error().data);
    } catch (const std::exception& e) {
        try {
            answer = rpc_error(id, kLongCallInternalError, fmt::format("internal error: {}", e.what()));
        } catch (const std::exception&) {
            // No memory even for the error: a task records that it failed, a plain call stays unanswered.
        }
    }
    std::lock_guard lock(s->mutex);
    if (auto it = s->find_serial(serial); it != s->calls.end()) {
        if (it->task_id.empty() && !answer.is_null()) {
            try {
                s->writer->write_line(envelope_text(answer, it->id_text));
            } catch (const std::exception&) {
                // Only memory exhaustion: this answer is lost, the server goes on.
            }
        }
        else s->tasks.finish(it->task_id, answer);
        s->calls.erase(it);
    }
    --s->threads;
    s->changed.notify_all();
}

json task_id_error(const json& id, std::string_view what) {
    return rpc_error(id, kInvalidParams, fmt::format("Failed to {} task: Task not found", what));
}

const std::string* task_id_param(const json* params) {
    if (!params) return nullptr;
    const json* task_id = find_field(*params, "taskId");
    return task_id && task_id->is_string() ? &task_id->get_ref<const std::string&>() : nullptr;
}

json acknowledged() { return modern_result(json::object()); }

}  // namespace

bool is_long_tool(std::string_view tool) {
    return std::find(kLongTools.begin(), kLongTools.end(), tool) != kLongTools.end();
}

const std::vector<std::string_view>& long_tool_names() { return kLongTools; }

LongCalls::LongCalls(std::shared_ptr<MessageWriter> writer, LongCallLimits limits)
    : state_(std::make_shared<State>(std::move(writer), limits)) {
    ticker_ = std::thread([s = state_] { run_progress_ticker(s); });
}

LongCalls::~LongCalls() { stop(); }

std::optional<json> LongCalls::start(const json& id, std::optional<std::string> id_text, json params,
                                     const RequestEra& era, bool as_task) {
    std::unique_lock lock(state_->mutex);
    if (state_->stopping) return std::nullopt;
    if (state_->calls.size() >= state_->limits.max_in_flight)
        return rpc_result(id, tool_result(std::unexpected(fmt::format(
                                              "orvane mcp is already waiting on the Orvane app for {} long calls, the "
                                              "most it runs at once. Wait for one of them to finish, or cancel one, "
                                              "then try again.",
                                              state_->limits.max_in_flight)),
                                          era));
    auto token = CancelToken::create();
    if (!token)
        return rpc_result(
            id, tool_result(std::unexpected(fmt::format("could not start the call: {}", token.error())), era));

    LongCallInFlight call;
    call.serial = state_->next_serial++;
    call.id = id;
    call.id_text = std::move(id_text);
    call.token = *token;
    call.started = LongClock::now();
    std::optional<json> answer_now;
    if (as_task) {
        const Task& task = state_->tasks.create();
        call.task_id = task.id;
        json handle = state_->tasks.handle(task);
        handle["_meta"] = modern_result_meta();
        answer_now = rpc_result(id, std::move(handle));
    } else {
        call.progress_token = progress_token_of(params);
    }
    const std::uint64_t serial = call.serial;
    const std::string task_id = call.task_id;
    state_->calls.push_back(std::move(call));
    try {
        std::thread(run_long_call, state_, serial, id, std::move(params), era.revision, *token).detach();
    } catch (const std::exception& e) {
        state_->calls.erase(state_->find_serial(serial));
        if (!task_id.empty()) state_->tasks.finish(task_id, rpc_error(id, kLongCallInternalError, e.what()));
        if (!task_id.empty()) return answer_now;
        return rpc_result(id, tool_result(std::unexpected(fmt::format("could not start the call: {}", e.what())), era));
    }
    ++state_->threads;
    state_->changed.notify_all();
    return answer_now;
}

void LongCalls::cancel(const json& request_id) {
    std::lock_guard lock(state_->mutex);
    // A task is cancelled through tasks/cancel only, so its creating request's id is not matched.
    auto it = std::find_if(state_->calls.begin(), state_->calls.end(),
                           [&](const LongCallInFlight& c) { return c.task_id.empty() && c.id == request_id; });
    if (it == state_->calls.end()) return;
    it->token->cancel();
    state_->calls.erase(it);
    state_->changed.notify_all();
}

json LongCalls::get_task(const json& id, const json* params) {
    const std::string* task_id = task_id_param(params);
    std::lock_guard lock(state_->mutex);
    const Task* task = task_id ? state_->tasks.find(*task_id) : nullptr;
    if (!task) return task_id_error(id, "retrieve");
    json detailed = state_->tasks.detailed(*task);
    detailed["_meta"] = modern_result_meta();
    return rpc_result(id, std::move(detailed));
}

json LongCalls::cancel_task(const json& id, const json* params) {
    const std::string* task_id = task_id_param(params);
    std::lock_guard lock(state_->mutex);
    if (!task_id || !state_->tasks.find(*task_id)) return task_id_error(id, "cancel");
    if (state_->tasks.cancel(*task_id, "cancelled; the Orvane app may already have started it")) {
        auto it = std::find_if(state_->calls.begin(), state_->calls.end(),
                               [&](const LongCallInFlight& c) { return c.task_id == *task_id; });
        if (it != state_->calls.end()) {
            it->token->cancel();
            state_->calls.erase(it);
        }
        state_->changed.notify_all();
    }
    return rpc_result(id, acknowledged());
}

void LongCalls::stop() {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->stopping) {
            state_->stopping = true;
            state_->writer->close();
            for (auto& c : state_->calls) c.token->cancel();
            state_->calls.clear();
            state_->changed.notify_all();
        }
    }
    if (ticker_.joinable()) ticker_.join();
    // The cancelled waits end at once; only a thread inside a database read can take longer, and
    // the server does not wait past end_wait for it: nothing of it is written any more.
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, state_->limits.end_wait, [&] { return state_->threads == 0; });
}

std::size_t LongCalls::in_flight() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls.size();
}

}  // namespace orvane::mcp
