#pragma once
// Reading the server's input one line at a time, from a file descriptor or from a stream.
#include <cstddef>
#include <expected>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::mcp {

// The most one request line may hold: 32 MiB. An agent's request is a few kilobytes, and even
// a whole document handed to a tool as an argument is far below this; past it the line is
// skipped without being held, so a runaway peer cannot make the server's memory grow with it.
inline constexpr std::size_t kMaxLineBytes = std::size_t{32} << 20;
// How much of an oversized line is kept, to find the request's id in it.
inline constexpr std::size_t kOversizedPrefixBytes = 64 * 1024;

// One line without its "\n" or "\r\n". An oversized line comes with only its first
// kOversizedPrefixBytes bytes.
struct Line {
    std::string text;
    bool oversized = false;
};

// A line; nothing at end of input; on failure the system's description of it.
using LineRead = std::expected<std::optional<Line>, std::string>;

class LineReader {
public:
    virtual ~LineReader() = default;
    virtual LineRead next() = 0;
};

// Reads the descriptor directly, so a failing read reports the system's own reason.
class FdLineReader final : public LineReader {
public:
    explicit FdLineReader(int fd, std::size_t max_line = kMaxLineBytes) : fd_(fd), max_line_(max_line) {}
    LineRead next() override;

private:
    // Reads the next chunk into the buffer; false with errno set on failure.
    bool fill();

    int fd_;
    std::size_t max_line_;
    std::string buffer_;
    std::size_t start_ = 0;    // first byte not yet handed out
    std::size_t scanned_ = 0;  // bytes before this hold no line break past start_
    bool at_end_ = false;
};

class StreamLineReader final : public LineReader {
public:
    explicit StreamLineReader(std::istream& in, std::size_t max_line = kMaxLineBytes) : in_(in), max_line_(max_line) {}
    LineRead next() override;

private:
    std::istream& in_;
    std::size_t max_line_;
};

}  // namespace orvane::mcp
