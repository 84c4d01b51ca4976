// Long tool calls beside the server's loop: while a call waits on a fake app that holds its
// answer, the loop answers everything else; a cancel, progress, the long-call limit, tasks and
// the end of input are each checked with the call in flight. No test waits out a real interval.
#include "mcp/long_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "cancel_token.h"
#include "client.h"
#include "mcp/catalogue.h"
#include "mcp/server.h"
#include "mcp/task_store.h"
#include "support/data_dir_test.h"
#include "support/held_app.h"

namespace orvane::mcp {
namespace {

using nlohmann::json;
using orvane::testing::HeldApp;
using namespace std::chrono_literals;

// The server's input: lines the test hands over one at a time, then the end.
class LongCallInput final : public LineReader {
public:
    // Blocks until a line is queued or the input has ended. The queue is checked before the end
    // flag matters, so lines handed over before end() are still delivered, and the empty optional
    // that marks the end comes only once the queue has drained.
    LineRead next() override {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !lines_.empty() || ended_; });
        if (lines_.empty()) return std::optional<Line>{};
        Line line{std::move(lines_.front()), false};
        lines_.pop_front();
        return std::optional<Line>{std::move(line)};
    }
    // The lock is dropped before notifying so that the woken reader does not at once block on the
    // mutex again.
    void hand(std::string line) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
        }
        ready_.notify_all();
    }
    // Setting the flag under the mutex matters: otherwise next() could test its predicate, miss
    // the change, and sleep through the notification.
    void end() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        ready_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> lines_;
    bool ended_ = false;
};

// The server's output, kept as the lines it flushed, for a test to wait on.
class LongCallOutput final : public std::streambuf {
public:
    // Every message written so far.
    std::vector<json> messages() const {
        // Hands back a copy taken under the lock, so a test can walk a stable snapshot while the
        // server thread goes on writing.
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // Waits (bounded) for a message `match` accepts, looking from the start.
    std::optional<json> await(const std::function<bool(const json&)>& match) {
        // `match` runs with mutex_ held, so it must not call back into this object. Each wake-up
        // scans from the first message again, so a message written before the wait began is found
        // at once; after 20 seconds without a match the result is empty.
        std::unique_lock lock(mutex_);
        std::optional<json> found;
        written_.wait_for(lock, 20s, [&] {
            for (const auto& m : messages_)
                if (match(m)) return (found = m), true;
            return false;
        });
        return found;
    }
    // Waits (bounded) until `n` messages `match` accepts have been written.
    bool await_count(const std::function<bool(const json&)>& match, std::size_t n) {
        std::unique_lock lock(mutex_);
        return written_.wait_for(lock, 20s, [&] {
            return static_cast<std::size_t>(std::count_if(messages_.begin(), messages_.end(), match)) >= n;
        });
    }
    // Ids are compared as JSON values, so 1 and "1" are different requests. As the scan starts at
    // the beginning, a reused id would give back the older answer; tests need a fresh id for each
    // request whose answer they await.
    std::optional<json> await_answer(const json& id) {
        return await([&](const json& m) { return m.contains("id") && m["id"] == id; });
    }

protected:
    // No put area is ever set up, so output arrives here one character at a time or through xsputn
    // in blocks. Both only fill pending_; nothing is visible to a waiting test until the stream is
    // flushed.
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) pending_.push_back(static_cast<char>(c));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    // Runs on flush. Each complete line in pending_ is parsed and published, and a trailing piece
    // without a newline stays for the next flush. With "{}\n{}\n{" pending, two messages are added
    // and the last "{" is kept.
    int sync() override {
        std::lock_guard lock(mutex_);
        std::size_t start = 0;
        for (std::size_t nl; (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1)
            messages_.push_back(json::parse(pending_.substr(start, nl - start)));
        pending_.erase(0, start);
        written_.notify_all();
        return 0;
    }

private:
    std::string pending_;  // only the writer, under its own lock, touches this
    // Mutable so that the const messages() can lock it.
    mutable std::mutex mutex_;
    std::condition_variable written_;
    std::vector<json> messages_;
};

// A server running on its own thread over handed lines, with the given limits.
class LongCallSession {
public:
    // The thread starts in the constructor body, after every member is initialised, because
    // serve() uses the input, output and error stream straight away. The limits are captured by
    // value since the parameter is gone once the constructor returns.
    explicit LongCallSession(LongCallLimits limits = {}) : out_(&written_) {
        loop_ = std::thread([this, limits] { status_ = serve(lines_, out_, err_, limits); });
    }
    // Joins even when a failed ASSERT leaves a test early. Without it the std::thread would be
    // destroyed while joinable, which terminates the process, and the loop would outlive the
    // streams it uses.
    ~LongCallSession() { end(); }

    // dump() without an indent gives a single line, with newlines inside strings escaped, so one
    // message is exactly one input line.
    void send(const json& message) { lines_.hand(message.dump()); }
    // A null `meta` leaves "_meta" out altogether, which is how a plain client's call looks;
    // progress tokens and declared capabilities both travel in it.
    void call(const json& id, const std::string& tool, json arguments, json meta = nullptr) {
        json params = {{"name", tool}, {"arguments", std::move(arguments)}};
        if (!meta.is_null()) params["_meta"] = std::move(meta);
        send({{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"}, {"params", std::move(params)}});
    }
    std::optional<json> answer(const json& id) { return written_.await_answer(id); }
    // Ends the input and waits for the loop; its status and how long it took.
    int end() {
        // Only the first call ends the input and joins, so a test may call end() and the
        // destructor may call it again. status_ is written by the loop's thread and read here
        // after the join, which makes the read free of a race.
        if (loop_.joinable()) {
            const auto start = std::chrono::steady_clock::now();
            lines_.end();
            loop_.join();
            ended_in_ = std::chrono::steady_clock::now() - start;
        }
        return status_;
    }
    std::chrono::steady_clock::duration ended_in() const { return ended_in_; }
    std::vector<json> messages() const { return written_.messages(); }
    LongCallOutput& written() { return written_; }

private:
    LongCallInput lines_;
    LongCallOutput written_;
    std::ostream out_;
    std::ostringstream err_;
    std::thread loop_;
    int status_ = -1;
    std::chrono::steady_clock::duration ended_in_{};
};

// Looks at a snapshot, so a false result only means "not yet" unless the session has ended or a
// later answer is known to have been written.
bool long_call_answered(const std::vector<json>& messages, const json& id) {
    for (const auto& m : messages)
        if (m.contains("id") && m["id"] == id) return true;
    return false;
}

const json kLongFlowArgs = {{"flow", "Morning"}};

// Without tasks the client still sends its capabilities, as an empty object. That lets tests tell
// a client which does not declare the extension from a request with no "_meta" at all.
json long_call_meta(bool with_tasks) {
    json capabilities = json::object();
    if (with_tasks) capabilities["extensions"] = {{"io.modelcontextprotocol/tasks", json::object()}};
    return {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"},
            {"io.modelcontextprotocol/clientCapabilities", capabilities}};
}

// The session is never told this socket path; the server has to find the app by itself in the data
// directory the base fixture sets up.
class McpLongCalls : public orvane::testing::DataDirTest {
protected:
    std::filesystem::path socket() const { return dir_ / "cli.sock"; }
};

TEST_F(McpLongCalls, TheLoopAnswersEverythingElseInOrderWhileACallWaits) {
    // Declared before the session, here and in the tests below, so that it is destroyed after it:
    // the server loop has stopped by the time the fake app goes away.
    HeldApp app(socket(), {"flows_run"});
    LongCallSession s;
    s.call(1, "run_flow", kLongFlowArgs);
    // Call 1 must be waiting at the app before anything else is sent, or the later answers would
    // prove nothing about a loop with a call in flight.
    ASSERT_TRUE(app.wait_held(1));
    s.send({{"id", 2}, {"method", "ping"}});
    s.send({{"id", 3}, {"method", "tools/list"}});
    s.call(4, "list_routines", json::object());  // a local read: no database here, still answered
    // Call 4 was sent last, so once its answer is there those to 2 and 3 must be too. Exactly
    // three messages in that order then shows both that the loop kept the order and that call 1 is
    // still open.
    ASSERT_TRUE(s.answer(4));
    auto before = s.messages();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[0], json({{"id", 2}, {"jsonrpc", "2.0"}, {"result", json::object()}}));
    EXPECT_EQ(before[1]["id"], 3);
    EXPECT_EQ(before[2]["id"], 4);
    EXPECT_FALSE(long_call_answered(before, 1));

    app.release();
    auto done = s.answer(1);
    ASSERT_TRUE(done);
    EXPECT_EQ((*done)["result"]["isError"], false) << done->dump();
    EXPECT_EQ(s.end(), 0);
}

TEST_F(McpLongCalls, CancelClosesTheAppConnectionFreesTheSlotAndAnswersNothing) {
    HeldApp app(socket(), {"flows_run"});
    LongCallLimits limits;
    limits.max_in_flight = 1;
    LongCallSession s(limits);
    s.call("c1", "run_flow", kLongFlowArgs);
    ASSERT_TRUE(app.wait_held(1));
    // Cancels naming other requests, or malformed, change nothing.
    s.send({{"method", "notifications/cancelled"}, {"params", {{"requestId", "other"}}}});
    s.send({{"method", "notifications/cancelled"}, {"params", {{"requestId", {1, 2}}}}});
    s.send({{"method", "notifications/cancelled"}});
    s.send({{"id", 9}, {"method", "ping"}});
    // The ping is a barrier. The loop takes lines in order, so its answer means the three cancels
    // above have been read, and only then does a count of zero hangups say anything.
    ASSERT_TRUE(s.answer(9));
    EXPECT_EQ(app.hangups(), 0u);

    s.send({{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", "c1"}, {"reason", "user"}}}});
    // The hangup is what shows that the cancel reached the app's connection; release() has not
    // been called, so the app has not let the call go by itself.
    ASSERT_TRUE(app.wait_hangups(1));
    // The one slot is free again: the next call waits at the app rather than being refused.
    s.call("c2", "run_flow", kLongFlowArgs);
    // The count takes in the cancelled c1 as well, so 2 means that c2 has arrived at the app.
    ASSERT_TRUE(app.wait_held(2));
    app.release();
    ASSERT_TRUE(s.answer("c2"));
    EXPECT_EQ(s.end(), 0);
    // Checked after end(), when the loop has stopped and no late answer to c1 can still be
    // written.
    EXPECT_FALSE(long_call_answered(s.messages(), "c1"));
}

TEST_F(McpLongCalls, ACallPastTheLimitIsAToolErrorAtOnce) {
    HeldApp app(socket(), {"flows_run"});
    LongCallLimits limits;
    limits.max_in_flight = 2;
    LongCallSession s(limits);
    s.call(1, "run_flow", kLongFlowArgs);
    s.call(2, "run_flow", kLongFlowArgs);
    // Both slots have to be taken before the third call is sent, otherwise the refusal would
    // depend on timing.
    ASSERT_TRUE(app.wait_held(2));
    s.call(3, "run_flow", kLongFlowArgs);
    auto refused = s.answer(3);
    ASSERT_TRUE(refused);
    // The refusal is an ordinary result with isError set, not a JSON-RPC error, and its text names
    // the limit in force, here 2.
    EXPECT_EQ((*refused)["result"]["isError"], true);
    EXPECT_EQ((*refused)["result"]["content"][0]["text"],
              "orvane mcp is already waiting on the Orvane app for 2 long calls, the most it runs at once. Wait for "
              "one of them to finish, or cancel one, then try again.");
    app.release();
    // The refused call must leave the two waiting ones untouched, so both still get their answers
    // after the release.
    ASSERT_TRUE(s.answer(1));
    ASSERT_TRUE(s.answer(2));
    EXPECT_EQ(s.end(), 0);
}

TEST_F(McpLongCalls, ProgressComesAtTheIntervalUntilTheAnswerAndNeverAfter) {
    HeldApp app(socket(), {"flows_run"});
    LongCallLimits limits;
    // Short enough that three notifications take about 60 ms instead of a real interval.
    limits.progress_every = 20ms;
    LongCallSession s(limits);
    s.call(1, "run_flow", kLongFlowArgs, {{"progressToken", "p-1"}});
    s.call(2, "run_flow", kLongFlowArgs);  // asks for none
    ASSERT_TRUE(app.wait_held(2));
    auto progress = [](const json& m) { return m.value("method", "") == "notifications/progress"; };
    // Waiting for three before the release shows that progress repeats while the call is held, and
    // gives the loop below several values to compare.
    ASSERT_TRUE(s.written().await_count(progress, 3));
    app.release();
    ASSERT_TRUE(s.answer(1));
    ASSERT_TRUE(s.answer(2));
    // A few more intervals pass: any late notification would land now.
    std::this_thread::sleep_for(limits.progress_every * 5);
    s.end();

    // Starting at 0 requires the first progress value to be above zero, and each later one has to
    // be strictly greater than the one before.
    double last = 0;
    bool answered = false;
    std::size_t count = 0;
    for (const auto& m : s.messages()) {
        // Messages are kept in the order they were written, so setting this flag at the answer to
        // call 1 exposes any progress that follows it.
        if (m.contains("id") && m["id"] == 1) answered = true;
        if (!progress(m)) continue;
        ++count;
        EXPECT_FALSE(answered) << "progress after the answer: " << m.dump();
        const json& p = m["params"];
        // Call 2 sent no token, so finding only "p-1" here also shows that nothing was reported
        // for it.
        EXPECT_EQ(p["progressToken"], "p-1");
        EXPECT_GT(p["progress"].get<double>(), last);
        last = p["progress"].get<double>();
        EXPECT_TRUE(p["message"].get<std::string>().starts_with("waiting for the Orvane app: ")) << m.dump();
        EXPECT_EQ(m["jsonrpc"], "2.0");
        EXPECT_FALSE(m.contains("id"));
    }
    EXPECT_GE(count, 3u);
}

TEST_F(McpLongCalls, EndOfInputGivesUpTheCallsAndWritesNothingMore) {
    HeldApp app(socket(), {"flows_run"});
    LongCallSession s;
    s.call(1, "run_flow", kLongFlowArgs);
    s.call(2, "run_flow", kLongFlowArgs, {{"progressToken", 5}});
    ASSERT_TRUE(app.wait_held(2));
    // The app is never released, so the loop can only finish by abandoning both calls. Giving them
    // up is a normal end, with status 0.
    EXPECT_EQ(s.end(), 0);
    EXPECT_LT(s.ended_in(), 5s);  // generous: it is a wake-up, not a wait
    EXPECT_TRUE(app.wait_hangups(2));
    // Covers the answers to both calls and any progress for the one that carried a token. The
    // streamed front() is evaluated only if the expectation fails, so it is never called on an
    // empty list.
    EXPECT_TRUE(s.messages().empty()) << s.messages().front().dump();
}

// tasks/get with the extension declared, until the task leaves "working" (bounded).
json poll_long_task(LongCallSession& s, const std::string& task_id, int& next_id) {
    json last;
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < give_up) {
        // The counter is the caller's, taken by reference, so ids stay unique across polls. With a
        // repeated id, answer() would find the earlier "working" reply and the loop would never
        // see the task finish.
        const int id = next_id++;
        s.send({{"id", id}, {"method", "tasks/get"}, {"params", {{"taskId", task_id}, {"_meta", long_call_meta(true)}}}});
        auto answer = s.answer(id);
        if (!answer) break;
        last = *answer;
        // Any status but "working" ends the polling, including a missing one. On a timeout the
        // last answer is handed back instead, so the caller's status check fails and prints it.
        if (last["result"].value("status", "") != "working") return last;
        std::this_thread::sleep_for(1ms);
    }
    return last;
}

TEST_F(McpLongCalls, ATaskIsPolledToTheResultTheCallWouldHaveGiven) {
    HeldApp app(socket(), {"flows_run"});
    LongCallSession s;
    s.call("t", "run_flow", kLongFlowArgs, long_call_meta(true));
    // The handle arrives while the app still holds the call: it answers request "t" itself, and
    // the outcome is fetched later by task id.
    auto handle = s.answer("t");
    ASSERT_TRUE(handle);
    const json& task = (*handle)["result"];
    EXPECT_EQ(task["resultType"], "task");
    EXPECT_EQ(task["status"], "working");
    // One hour in milliseconds: 60 * 60 * 1000.
    EXPECT_EQ(task["ttlMs"], 3600000);
    EXPECT_EQ(task["pollIntervalMs"], 1000);
    EXPECT_TRUE(task["createdAt"].is_string() && task["lastUpdatedAt"].is_string());
    const std::string task_id = task["taskId"];
    EXPECT_EQ(task_id.size(), 32u);
    ASSERT_TRUE(app.wait_held(1));

    // Polling ids start at 100 to stay clear of the id 1 used just below.
    int next_id = 100;
    s.send({{"id", 1}, {"method", "tasks/get"}, {"params", {{"taskId", task_id}, {"_meta", long_call_meta(true)}}}});
    auto working = s.answer(1);
    ASSERT_TRUE(working);
    EXPECT_EQ((*working)["result"]["status"], "working");
    // "complete" describes the tasks/get reply, not the task. The task's own state is in "status",
    // and "result" is absent until there is one.
    EXPECT_EQ((*working)["result"]["resultType"], "complete");
    EXPECT_FALSE((*working)["result"].contains("result"));

    app.release();
    json done = poll_long_task(s, task_id, next_id);
    EXPECT_EQ(done["result"]["status"], "completed") << done.dump();
    // The same call from a client without the extension is answered in place, with that result.
    s.call("plain", "run_flow", kLongFlowArgs, long_call_meta(false));
    auto plain = s.answer("plain");
    ASSERT_TRUE(plain);
    // Compares the whole result, so a task may not add to, drop or reshape anything the direct
    // call returns.
    EXPECT_EQ(done["result"]["result"], (*plain)["result"]);
    EXPECT_EQ(s.end(), 0);
}

TEST_F(McpLongCalls, ACancelledTaskStopsWaitingAndSaysSo) {
    HeldApp app(socket(), {"flows_run"});
    LongCallLimits limits;
    limits.max_in_flight = 1;
    LongCallSession s(limits);
    s.call("t", "run_flow", kLongFlowArgs, long_call_meta(true));
    auto handle = s.answer("t");
    ASSERT_TRUE(handle);
    const std::string task_id = (*handle)["result"]["taskId"];
    ASSERT_TRUE(app.wait_held(1));

    // notifications/cancelled is not how a task is cancelled.
    s.send({{"method", "notifications/cancelled"}, {"params", {{"requestId", "t"}}}});
    s.send({{"id", 1}, {"method", "tasks/cancel"}, {"params", {{"taskId", task_id}, {"_meta", long_call_meta(true)}}}});
    auto ack = s.answer(1);
    ASSERT_TRUE(ack);
    EXPECT_EQ((*ack)["result"]["resultType"], "complete");
    // The acknowledgement carries no task state. The client learns of the cancelled status from
    // the tasks/get that follows, which also shows that a cancelled task can still be looked up.
    EXPECT_FALSE((*ack)["result"].contains("status"));
    EXPECT_TRUE(app.wait_hangups(1));
    s.send({{"id", 2}, {"method", "tasks/get"}, {"params", {{"taskId", task_id}, {"_meta", long_call_meta(true)}}}});
    auto cancelled = s.answer(2);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ((*cancelled)["result"]["status"], "cancelled");
    EXPECT_NE((*cancelled)["result"]["statusMessage"].get<std::string>().find("may already have started"),
              std::string::npos);
    // The slot is free again.
    s.call("next", "run_flow", kLongFlowArgs);
    // With a limit of one, a second call can reach the app only if the cancelled task gave its
    // slot back.
    EXPECT_TRUE(app.wait_held(2));
    app.release();
    EXPECT_TRUE(s.answer("next"));
    EXPECT_EQ(s.end(), 0);
}

TEST_F(McpLongCalls, TaskMethodsRefuseUnknownTasksAndUndeclaredClients) {
    LongCallSession s;
    struct Case {
        json params;
        int code;
        std::string message;
    };
    // The third row pairs an unknown task with an undeclared client and expects the capability
    // error, so the capability is checked before the task is looked up. A missing taskId is
    // treated like an unknown one.
    const std::vector<Case> cases = {
        {{{"taskId", "nope"}, {"_meta", long_call_meta(true)}}, -32602, "Failed to retrieve task: Task not found"},
        {{{"_meta", long_call_meta(true)}}, -32602, "Failed to retrieve task: Task not found"},
        {{{"taskId", "nope"}, {"_meta", long_call_meta(false)}}, -32021, "Missing required client capability"},
        {{{"taskId", "nope"}}, -32021, "Missing required client capability"},
    };
    int id = 0;
    for (const auto& c : cases) {
        for (std::string method : {"tasks/get", "tasks/cancel"}) {
            s.send({{"id", ++id}, {"method", method}, {"params", c.params}});
            auto a = s.answer(id);
            ASSERT_TRUE(a);
            EXPECT_EQ((*a)["error"]["code"], c.code) << c.params.dump();
            std::string message = c.message;
            // Only the not-found text depends on the method; the capability error reads the same
            // for both.
            if (method == "tasks/cancel" && c.code == -32602) message = "Failed to cancel task: Task not found";
            EXPECT_EQ((*a)["error"]["message"], message) << c.params.dump();
        }
    }
    s.send({{"id", ++id}, {"method", "tasks/get"}});
    auto bare = s.answer(id);
    ASSERT_TRUE(bare);
    // With no params at all the request still counts as undeclared, and the error data spells out
    // which extension the client has to declare.
    EXPECT_EQ((*bare)["error"]["data"], json::parse(R"({"requiredCapabilities":{"extensions":{"io.modelcontextprotocol/tasks":{}}}})"));
}

TEST(McpTaskStore, KeepsAtMostItsLimitForgettingTheOldestFinishedFirst) {
    TaskStore store(TaskLimits{.ttl = std::chrono::hours(1), .poll_interval = 1000ms, .max_kept = 3});
    std::vector<std::string> ids;
    // Created first and never finished, this is the oldest entry throughout, so a store that
    // forgot purely by age would drop it.
    const std::string working = store.create().id;
    for (int i = 0; i < 6; ++i) {
        ids.push_back(store.create().id);
        store.finish(ids.back(), json{{"result", {{"n", i}}}});
        // From i = 2 on, a fourth task meets a limit of three, so a finished one has to go each
        // time. The working task keeps its place, which leaves room for two finished ones.
        EXPECT_LE(store.size(), 3u);
    }
    EXPECT_NE(store.find(working), nullptr) << "a working task is never the one forgotten";
    EXPECT_EQ(store.find(ids[0]), nullptr);
    ASSERT_NE(store.find(ids.back()), nullptr);
    // finish() takes the response body with its "result" member, and detailed() shows the value
    // under that same key; the last task was finished with n = 5.
    EXPECT_EQ(store.detailed(*store.find(ids.back()))["result"], json({{"n", 5}}));

    // Past its ttl a finished task is gone; a failed one carries its error.
    TaskStore brief(TaskLimits{.ttl = 0ms, .poll_interval = 1000ms, .max_kept = 10});
    const std::string failed = brief.create().id;
    ASSERT_NE(brief.find(failed), nullptr) << "working tasks outlive their ttl";
    brief.finish(failed, json{{"error", {{"code", -32603}, {"message", "boom"}}}});
    EXPECT_EQ(brief.find(failed), nullptr);
}

TEST(McpLongTools, AreCatalogueToolsThatReachTheApp) {
    // Ties the two lists together: a long tool name that is missing from the catalogue would be
    // one no client could see.
    for (auto name : long_tool_names()) {
        auto tool = find_tool(name);
        ASSERT_TRUE(tool) << name;
        EXPECT_TRUE(is_long_tool(name));
    }
    // Mixes a protocol method, catalogue tools that are not long, and a wrong-case name, since the
    // match is by exact spelling.
    for (auto name : {"ping", "list_routines", "get_outputs", "snippets_list", "create_routine", "RUN_ROUTINE"})
        EXPECT_FALSE(is_long_tool(name)) << name;
    // The run tools say what a cancel leaves behind.
    for (auto name : {"run_routine", "run_flow", "run_todo"}) {
        auto definition = tool_definition(name);
        ASSERT_TRUE(definition);
        EXPECT_NE((*definition)["description"].get<std::string>().find("may already have started"), std::string::npos)
            << name;
    }
}

TEST(ClientCancel, ACancelledTokenStopsTheWaitAndClosesTheConnection) {
    orvane::testing::ScriptedApp app([](orvane::testing::Peer& peer) {
        peer.answer_handshake();
        peer.wait_for_hangup();  // holds the answer until the client hangs up
    });
    auto token = CancelToken::create();
    ASSERT_TRUE(token);
    std::thread canceller;
    // Declared outside the block so that it outlives the client. A default std::expected holds a
    // value, so the ASSERT_FALSE below passes only if the call really stored an error.
    std::expected<json, ClientError> answer;
    {
        // The client is not handed the token; it picks up the one in scope. The block also
        // destroys the client before app.join(), which waits for the hangup.
        ScopedCancelToken scope(token->get());
        auto client = Client::connect(app.socket());
        ASSERT_TRUE(client);
        // The cancel may land before call() starts or while it waits, and both must end in
        // Cancelled. The thread keeps its own copy of the token pointer.
        canceller = std::thread([t = *token] { t->cancel(); });
        answer = client->call(RequestCommand::flows_show({"Morning"}));
    }
    canceller.join();
    app.join();  // returns only once the connection was closed
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().is<ClientError::Cancelled>()) << answer.error().message();

    // Already cancelled: the app is not even reached.
    ScopedCancelToken scope(token->get());
    auto late = Client::connect(app.socket());
    ASSERT_FALSE(late);
    EXPECT_TRUE(late.error().is<ClientError::Cancelled>());
}

}  // namespace
}  // namespace orvane::mcp
