#pragma once
// Output made while a database read is open. A reader that stops reading (a pager left open, a
// stuck pipe) must never block a write while the read still holds SQLite's shared lock: with a
// rollback journal the app could not write for as long. So what the reader takes at once goes
// out at once (a pipe or socket is written without waiting, a file as usual), and the rest is
// held: the first few megabytes in memory, beyond them an unnamed temporary file, so memory
// stays bounded however long the output. A terminal's output is held whole, since it may be
// stopped and its text is shown, not passed on.
#include <cstddef>
#include <cstdio>
#include <expected>
#include <string>
#include <string_view>

namespace orvane {

class OutputSpool {
public:
    static constexpr std::size_t kMemoryBytes = std::size_t{2} << 20;

    explicit OutputSpool(std::size_t memory_bytes = kMemoryBytes) : memory_bytes_(memory_bytes) {}
    // Held output that was never released is dropped; when part of the output already went out
    // and left a line open, the line is ended, so a message after it starts on a line of its own.
    ~OutputSpool();
    OutputSpool(const OutputSpool&) = delete;
    OutputSpool& operator=(const OutputSpool&) = delete;

    void write(std::string_view text);
    // Writes everything held to stdout, in order, and empties the spool; call once the read
    // is over. Fails when the temporary file lost part of the output. `Styled` text already
    // shows stored controls visibly and carries colour codes that must reach the terminal.
    enum class Text { Plain, Styled };
    std::expected<void, std::string> release(Text text = Text::Plain);
    // Whether part of the output went to a temporary file.
    bool spilled() const { return file_ != nullptr; }
    // How many bytes went out before the release.
    std::size_t passed() const { return passed_; }

private:
    // How the output's other end is written before the release.
    enum class Passing { Undecided, Held, Blocking, Nonblocking };
    void decide();
    void pass(std::string_view& text);
    void hold(std::string_view text);
    void close_file();

    std::size_t memory_bytes_;
    std::string memory_;
    std::size_t sent_ = 0;  // bytes at the front of memory_ that went out already
    std::FILE* file_ = nullptr;
    bool no_file_ = false;  // none could be made: memory holds everything
    int file_errno_ = 0;
    Passing passing_ = Passing::Undecided;
    std::size_t passed_ = 0;
    bool line_open_ = false;  // the last byte that went out was not a newline
    // An output passed in pieces this long is a long one; its pipe is grown once.
    static constexpr std::size_t kLongOutput = std::size_t{1} << 16;
    bool pipe_grown_ = false;
};

}  // namespace orvane
