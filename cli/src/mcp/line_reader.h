#pragma once
// Reading the server's input one line at a time, from a file descriptor or from a stream.
#include <expected>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::mcp {

// One line without its "\n" or "\r\n"; nothing at end of input; on failure the system's
// description of it.
using LineRead = std::expected<std::optional<std::string>, std::string>;

class LineReader {
public:
    virtual ~LineReader() = default;
    virtual LineRead next() = 0;
};

// Reads the descriptor directly, so a failing read reports the system's own reason.
class FdLineReader final : public LineReader {
public:
    explicit FdLineReader(int fd) : fd_(fd) {}
    LineRead next() override;

private:
    int fd_;
    std::string buffer_;
    std::size_t start_ = 0;    // first byte not yet handed out
    std::size_t scanned_ = 0;  // bytes before this hold no line break past start_
    bool at_end_ = false;
};

class StreamLineReader final : public LineReader {
public:
    explicit StreamLineReader(std::istream& in) : in_(in) {}
    LineRead next() override;

private:
    std::istream& in_;
};

}  // namespace orvane::mcp
