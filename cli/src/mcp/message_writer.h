#pragma once
// The one writer of the server's output. The loop and the calls running beside it write
// through it, so every message goes out whole, as one line, flushed, and never interleaved.
#include <mutex>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace orvane::mcp {

class MessageWriter {
public:
    explicit MessageWriter(std::ostream& out) : out_(out) {}

    // Writes `message` as compact JSON and "\n", then flushes. False when the write fails or
    // failed before, and once closed (nothing is written then).
    bool write(const nlohmann::json& message);
    // The same for a line already in compact form, without its "\n".
    bool write_line(std::string line);

    // After this nothing more is written: the server is ending.
    void close();
    // Whether a write has failed; the loop reports it, once.
    bool failed() const;

private:
    mutable std::mutex mutex_;
    std::ostream& out_;
    bool closed_ = false;
    bool failed_ = false;
};

// Standard output as the server writes it: unbuffered, each write handed to the system whole,
// so a line goes out in one system call however long it is (a stdio stream cuts a line longer
// than its buffer in two). A short or failed write sets badbit.
class FdOstream final : public std::ostream {
public:
    explicit FdOstream(int fd);

private:
    class Buf final : public std::streambuf {
    public:
        explicit Buf(int fd) : fd_(fd) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;

    private:
        int fd_;
    };
    Buf buf_;
};

}  // namespace orvane::mcp
