#pragma once
// Output held back while a database read is open. A reader that stops reading (a pager left
// open, a stuck pipe) would otherwise block the write while the read still holds SQLite's
// shared lock, and with a rollback journal the app could not write for as long. The first
// few megabytes stay in memory; the rest goes to an unnamed temporary file, so memory stays
// bounded however long the output.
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

private:
    void close_file();

    std::size_t memory_bytes_;
    std::string memory_;
    std::FILE* file_ = nullptr;
    bool no_file_ = false;  // none could be made: memory holds everything
    int file_errno_ = 0;
};

}  // namespace orvane
