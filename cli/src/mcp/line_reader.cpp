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

bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c == 0xE0) len = 3, lo = 0xA0;
        else if (c == 0xED) len = 3, hi = 0x9F;  // no surrogates
        else if (c >= 0xE1 && c <= 0xEF) len = 3;
        else if (c == 0xF0) len = 4, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) len = 4;
        else if (c == 0xF4) len = 4, hi = 0x8F;
        else return false;
        if (static_cast<std::size_t>(end - p) < len) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (std::size_t i = 2; i < len; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += len;
    }
    return true;
}

}  // namespace orvane::mcp
