#pragma once
// Where a command's text goes and what it may assume of the other end. A command reaches its
// streams only through the current Io, so a test can run it with streams of its own.
#include <cstddef>
#include <cstdio>
#include <ostream>
#include <streambuf>

namespace orvane {

struct Io {
    std::FILE* in = stdin;  // read by the yes/no prompt and by commands that take text from stdin
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool in_is_terminal = false, out_is_terminal = false, err_is_terminal = false;
    std::size_t columns = 0;  // terminal width for tables; 0 = none known
    // The process's own streams; the terminal state from isatty, the width from the window
    // size of standard output, else $COLUMNS, else 80.
    static Io process();
};

// Makes sure descriptors 0, 1 and 2 are open before anything else is opened: a closed one
// would be taken by the next file or socket, and text meant for the terminal would go there.
// Each closed one gets /dev/null, opened against its use (standard input write-only, the
// outputs read-only), so reading or writing it still fails as it did. False when that cannot
// be done; the program must then stop before opening anything.
bool ensure_standard_descriptors();

// The Io of the command being run; outside any, the process's own (asked afresh each time).
const Io& current_io();

// Makes `io` the current Io for the object's lifetime.
class IoScope {
public:
    explicit IoScope(const Io& io);
    ~IoScope();
    IoScope(const IoScope&) = delete;
    IoScope& operator=(const IoScope&) = delete;

private:
    Io io_;
    const Io* previous_;
};

// A std::ostream writing to a FILE*, for code written against streams. A failed write sets
// the stream's badbit.
class FileOstream : public std::ostream {
public:
    explicit FileOstream(std::FILE* f);

private:
    class Buf : public std::streambuf {
    public:
        explicit Buf(std::FILE* f) : f_(f) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;

    private:
        std::FILE* f_;
    };
    Buf buf_;
};

}  // namespace orvane
