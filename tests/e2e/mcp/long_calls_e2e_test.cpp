// The built `orvane mcp` with a long call in flight: a ping is answered meanwhile, and the end of
// its input ends it at once, status 0, with nothing more written and the app connection closed.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e_support.h"
#include "support/held_app.h"
#include "support/temp_dir.h"

namespace orvane::testing {
namespace {

using nlohmann::json;

void write_line(int fd, const json& message) {
    std::string text = message.dump() + "\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST(McpLongCallsE2e, EndOfInputEndsTheServerAtOnceWithACallInFlight) {
    TempDir dir("orvane-lc");
    HeldApp app(dir.path() / "cli.sock", {"flows_run"});
    e2e::RunOptions opts;
    opts.stdin_pipe = true;
    auto running = e2e::start_orvane(dir.path(), {"mcp"}, opts);
    ASSERT_GT(running.pid, 0);
    write_line(running.in_fd, {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"},
                               {"params", {{"name", "run_flow"}, {"arguments", {{"flow", "Morning"}}}}}});
    ASSERT_TRUE(app.wait_held(1));
    write_line(running.in_fd, {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "ping"}});
    // The ping's answer comes while the run waits: read it before ending the input.
    std::string seen;
    char buf[4096];
    while (seen.find('\n') == std::string::npos) {
        ssize_t n = ::read(running.out_fd, buf, sizeof buf);
        ASSERT_GT(n, 0);
        seen.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(seen, "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");

    const auto closed = std::chrono::steady_clock::now();
    ::close(running.in_fd);
    auto r = e2e::finish(std::move(running));
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(5));  // generous; measured ~1 ms
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << "nothing is written after the end of input";
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(app.wait_hangups(1));
}

}  // namespace
}  // namespace orvane::testing
