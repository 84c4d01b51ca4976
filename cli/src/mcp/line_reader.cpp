#include "mcp/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>

namespace orvane::mcp {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

void drop_carriage_return(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

LineRead FdLineReader::next() {
    for (;;) {
        const char* base = buffer_.data();
        if (const void* nl = std::memchr(base + scanned_, '\n', buffer_.size() - scanned_)) {
            auto end = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
            std::string line = buffer_.substr(start_, end - start_);
            start_ = scanned_ = end + 1;
            drop_carriage_return(line);
            return line;
        }
        scanned_ = buffer_.size();
        if (at_end_) {
            if (start_ == buffer_.size()) return std::nullopt;
            std::string line = buffer_.substr(start_);
            start_ = scanned_ = buffer_.size();
            drop_carriage_return(line);
            return line;
        }
        // Keep only the unfinished line before reading more.
        if (start_ > 0) {
            buffer_.erase(0, start_);
            scanned_ -= start_;
            start_ = 0;
        }
        std::size_t old = buffer_.size();
        buffer_.resize(old + kChunk);
        ssize_t n;
        do n = ::read(fd_, buffer_.data() + old, kChunk);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            int saved = errno;
            buffer_.resize(old);
            return std::unexpected(std::string(std::strerror(saved)));
        }
        buffer_.resize(old + static_cast<std::size_t>(n));
        if (n == 0) at_end_ = true;
    }
}

LineRead StreamLineReader::next() {
    std::string line;
    errno = 0;
    if (!std::getline(in_, line)) {
        if (in_.bad()) return std::unexpected(std::string(errno != 0 ? std::strerror(errno) : "read error"));
        return std::nullopt;
    }
    drop_carriage_return(line);
    return line;
}

}  // namespace orvane::mcp
