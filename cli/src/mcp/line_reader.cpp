/*
 * Splits input into lines while limiting how much of one line is held. FdLineReader keeps a buffer
 * between calls: next() searches it for a line break and calls fill() for another chunk only when
 * there is none, so one read may serve several lines. StreamLineReader takes a character at a time
 * and has no buffer of its own. In both, a line over max_line_ comes back as its head, marked
 * oversized, and the next call starts on the line after it.
 */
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

bool FdLineReader::fill() {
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
        // resize may change errno, which next() turns into the error text. The buffer shrinks back
        // so that the unread space is not taken for input.
        int saved = errno;
        buffer_.resize(old);
        errno = saved;
        return false;
    }
    buffer_.resize(old + static_cast<std::size_t>(n));
    // End of input is no failure: next() goes round once more and hands out a last line that has
    // no line break.
    if (n == 0) at_end_ = true;
    return true;
}

LineRead FdLineReader::next() {
    const std::size_t keep = std::min(kOversizedPrefixBytes, max_line_);
    for (;;) {
        const char* base = buffer_.data();
        // Searching from scanned_ instead of start_ means a line arriving in many chunks is not
        // searched again from its beginning.
        if (const void* nl = std::memchr(base + scanned_, '\n', buffer_.size() - scanned_)) {
            auto end = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
            // A "\r" still counts here: with a cap of 10, ten characters followed by "\r\n" have
            // length 11 and are oversized.
            const std::size_t length = end - start_;
            const bool oversized = length > max_line_;
            std::string line = buffer_.substr(start_, oversized ? keep : length);
            start_ = scanned_ = end + 1;
            if (!oversized) drop_carriage_return(line);
            return Line{std::move(line), oversized};
        }
        scanned_ = buffer_.size();
        if (buffer_.size() - start_ > max_line_) {
            // Too long: keep its head, then skip to its end a chunk at a time.
            std::string head = buffer_.substr(start_, keep);
            for (;;) {
                if (at_end_) {
                    start_ = scanned_ = buffer_.size();
                    return Line{std::move(head), true};
                }
                buffer_.clear();
                if (buffer_.capacity() > 4 * kChunk) buffer_.shrink_to_fit();  // give the cap's worth back
                start_ = scanned_ = 0;
                if (!fill()) return std::unexpected(std::string(std::strerror(errno)));
                if (const void* nl = std::memchr(buffer_.data(), '\n', buffer_.size())) {
                    start_ = scanned_ = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data()) + 1;
                    return Line{std::move(head), true};
                }
                scanned_ = buffer_.size();
            }
        }
        if (at_end_) {
            if (start_ == buffer_.size()) return std::nullopt;
            std::string line = buffer_.substr(start_);
            start_ = scanned_ = buffer_.size();
            drop_carriage_return(line);
            return Line{std::move(line), false};
        }
        if (!fill()) return std::unexpected(std::string(std::strerror(errno)));
    }
}

LineRead StreamLineReader::next() {
    // A line is read a bounded piece at a time, so an oversized one is skipped, not held.
    std::string line;
    bool oversized = false;
    bool any = false;
    // Cleared so that an older error is not reported as this read's reason.
    errno = 0;
    for (;;) {
        int c = in_.get();
        if (c == std::char_traits<char>::eof()) {
            if (in_.bad()) return std::unexpected(std::string(errno != 0 ? std::strerror(errno) : "read error"));
            if (!any) return std::nullopt;
            break;
        }
        // Tells an empty line from the end of input: "\n" alone gives an empty Line, no character
        // at all gives nothing.
        any = true;
        if (c == '\n') break;
        if (oversized) continue;
        line.push_back(static_cast<char>(c));
        if (line.size() > max_line_) {
            oversized = true;
            line.resize(std::min(kOversizedPrefixBytes, max_line_));
            line.shrink_to_fit();
        }
    }
    if (!oversized) drop_carriage_return(line);
    return Line{std::move(line), oversized};
}

}  // namespace orvane::mcp
