// Request lines past the cap: skipped without being held, answered with an error for the
// request they carried, and the session goes on.
#include "mcp/line_reader.h"

#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mcp/server.h"

namespace orvane::mcp {
namespace {

// The expected error text further down spells this number out as "1024 bytes", so the two must
// change together.
constexpr std::size_t kCap = 1024;

// The lines an FdLineReader hands out for `input` fed through a pipe, as "text" or
// "oversized:<head>".
std::vector<std::string> read_all(const std::string& input, std::size_t cap) {
    int fds[2];
    if (::pipe(fds) != 0) return {"pipe failed"};
    // Writing happens on its own thread because a pipe holds a limited amount: a 300 KiB input
    // would block the writer until someone reads. Capturing by reference works because the thread
    // is joined before this function returns.
    std::thread writer([&] {
        std::size_t at = 0;
        while (at < input.size()) {
            // A write may accept fewer bytes than offered, so the loop continues from where it
            // stopped. Closing the write end afterwards is what lets the reader see the end of
            // input.
            ssize_t n = ::write(fds[1], input.data() + at, input.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
    });
    std::vector<std::string> lines;
    FdLineReader reader(fds[0], cap);
    for (;;) {
        auto line = reader.next();
        if (!line) {
            lines.push_back("error: " + line.error());
            break;
        }
        // Two levels are checked: the outer result holds an error, the inner optional is empty at
        // the end of input.
        if (!*line) break;
        lines.push_back((*line)->oversized ? "oversized:" + (*line)->text.substr(0, 8) : (*line)->text);
    }
    // Joining comes before closing the read end, since a write to a pipe with no reader raises
    // SIGPIPE.
    writer.join();
    ::close(fds[0]);
    return lines;
}

TEST(FdLineReaderCap, OversizedLinesAreSkippedAndTheNextLineIsRead) {
    const std::string big(kCap * 300, 'x');  // many chunks long
    struct Case {
        std::string name;
        std::string input;
        std::vector<std::string> lines;
    };
    // The cap counts the line without its newline: 1024 bytes pass and 1025 do not. A "\r\n"
    // ending is removed as well, and a last line without a newline is still handed out.
    const std::vector<Case> cases = {
        {"at the cap", std::string(kCap, 'a') + "\nnext\n", {std::string(kCap, 'a'), "next"}},
        {"one past the cap", std::string(kCap + 1, 'a') + "\nnext\n", {"oversized:aaaaaaaa", "next"}},
        {"many chunks", "first\r\n{\"id\":9," + big + "\nnext\r\n", {"first", "oversized:{\"id\":9,", "next"}},
        {"unended at the end", "first\n" + big, {"first", "oversized:xxxxxxxx"}},
        {"two in a row", big + "\n" + big + "\nlast", {"oversized:xxxxxxxx", "oversized:xxxxxxxx", "last"}},
    };
    for (const auto& c : cases) EXPECT_EQ(read_all(c.input, kCap), c.lines) << c.name;
}

// The server over a stream with a small cap: what it writes for `input`.
std::string serve_text(const std::string& input, int* status = nullptr) {
    std::istringstream in(input);
    std::ostringstream out, err;
    int rc = serve(in, out, err, kCap);
    if (status) *status = rc;
    return out.str();
}

TEST(McpRequestCap, OversizedRequestIsAnErrorForItsIdAndTheSessionGoesOn) {
    const std::string huge_arg(kCap * 4, 'q');
    const std::string error_for = "{\"error\":{\"code\":-32600,\"message\":\"request too large: a request line may "
                                  "hold at most 1024 bytes\"},\"id\":";
    struct Case {
        std::string name;
        std::string request;
        std::string id;  // as the answer writes it
    };
    // The answer carries an id when the request's own id comes before the large argument. One that
    // comes after it, or sits inside params, gives null.
    const std::vector<Case> cases = {
        {"id first", R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"todos_add","arguments":{"text":")" +
                         huge_arg + "\"}}}",
         "7"},
        {"string id after the method", R"({"method":"tools/call","id":"a-1","params":{"x":")" + huge_arg + "\"}}",
         "\"a-1\""},
        {"nested id is not the request's", R"({"params":{"id":5,"x":")" + huge_arg + "\"},\"id\":3}", "null"},
        {"id after the oversized part", R"({"params":{"x":")" + huge_arg + "\"},\"id\":3}", "null"},
        {"not JSON at all", std::string(kCap * 4, '!'), "null"},
    };
    for (const auto& c : cases) {
        int status = -1;
        // The ping that follows must get its normal answer, which proves that reading resumed at
        // the next line.
        std::string out = serve_text(c.request + "\n{\"id\":2,\"method\":\"ping\"}\n", &status);
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(out, error_for + c.id + ",\"jsonrpc\":\"2.0\"}\n{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n")
            << c.name;
    }
}

TEST(McpRequestCap, AStreamLineAtTheCapIsAnsweredNormally) {
    std::string request = R"({"id":1,"method":"ping","pad":")";
    // The opening text is 31 bytes and the closing quote and brace take 2, so 1024 - 31 - 2 = 991
    // spaces bring the request to exactly the cap.
    request += std::string(kCap - request.size() - 2, ' ') + "\"}";
    ASSERT_EQ(request.size(), kCap);
    EXPECT_EQ(serve_text(request + "\n"), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

}  // namespace
}  // namespace orvane::mcp
