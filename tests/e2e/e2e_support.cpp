/*
 * Starts programs with fork and exec and collects what they print, how they end and their peak
 * memory. start() wires up the pipes and returns a Running; finish() drains its captured output,
 * waits for the process and joins the thread that feeds its input; run() chains the two.
 * orvane_at_terminal() does the same work on its own, with a pseudo-terminal in place of the stdin
 * pipe. Throughout, output is read before the wait, because a program blocked on a full pipe or
 * terminal would never exit.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace e2e {

namespace {

// A waited-for program's status as a shell reports it: its exit code, or 128 + the signal.
int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

namespace {
// Overrides go in after removals, so a name listed in both `unset` and `env` ends up set. The map
// leaves one entry per name. Values are cut at the first '=' alone: "A=b=c" becomes A with the
// value "b=c".
std::vector<std::string> build_env(const RunOptions& opts) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& u : opts.unset) env.erase(u);
    for (const auto& [k, v] : opts.env) env[k] = v;
    std::vector<std::string> out;
    for (const auto& [k, v] : env) out.push_back(k + "=" + v);
    return out;
}
}  // namespace

// Returns a Running with pid -1 when a pipe cannot be made. Otherwise the caller must pass the
// result to finish(), which reaps the process and joins the feeder; destroying a joinable
// std::thread would terminate the test program.
Running start(const std::string& program, const std::vector<std::string>& args, const RunOptions& opts) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) return {};
    auto env = build_env(opts);
    // The argument and environment arrays are built before the fork, so the child need not
    // allocate memory: another thread may hold the allocator's lock at that moment. They point
    // into `program`, `args` and `env`, which must stay unchanged until the exec.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        if (opts.input || opts.stdin_pipe) dup2(in_pipe[0], 0);
        else {
            int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, 0);
        }
        // `stdout_closed` takes precedence over `stdout_fd`.
        if (opts.stdout_closed) close(1);
        else dup2(opts.stdout_fd >= 0 ? opts.stdout_fd : out_pipe[1], 1);
        if (opts.stderr_closed) close(2);
        else dup2(err_pipe[1], 2);
        // The child must drop its copy of the stdin pipe's write end above all: while it held one,
        // it would never see the end of its own input.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        // The group changes first, since a process that has given up root may no longer change it.
        // Status 99 tells a failed switch from the 127 of a failed exec.
        if (opts.as_user && (setgid(opts.as_user->gid) != 0 || setuid(opts.as_user->uid) != 0)) _exit(99);
        // An ignored signal stays ignored across exec, and the feeder thread below ignores SIGPIPE
        // for the whole test process. Resetting it gives the program the usual default.
        signal(SIGPIPE, SIG_DFL);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The parent gives up the child's ends. Were it to keep the write ends of the output pipes,
    // finish() would never reach the end of either one.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    Running running;
    running.pid = pid;
    running.err_fd = err_pipe[0];
    running.close_stdout_early = opts.close_stdout_early;
    // With nothing to capture, `out_fd` stays -1, and finish() then waits for the end of standard
    // error alone.
    if (opts.stdout_closed || opts.stdout_fd >= 0) close(out_pipe[0]);
    else running.out_fd = out_pipe[0];
    // No feeder is started here: the test owns `in_fd`, and the program sees the end of its input
    // once the test has closed it.
    if (opts.stdin_pipe) {
        running.in_fd = in_pipe[1];
        return running;
    }
    // Without `input` the thread merely closes the pipe. With it, a program that stops reading
    // early makes write() fail instead of killing the test with SIGPIPE, and the rest of the input
    // is dropped.
    running.feeder = std::thread([fd = in_pipe[1], input = opts.input] {
        signal(SIGPIPE, SIG_IGN);
        if (input) {
            std::size_t off = 0;
            while (off < input->size()) {
                ssize_t n = write(fd, input->data() + off, input->size() - off);
                if (n <= 0) break;
                off += static_cast<std::size_t>(n);
            }
        }
        close(fd);
    });
    return running;
}

// Takes the Running by value; its thread can only be moved, so a caller hands it over with
// std::move.
Result finish(Running running) {
    Result r;
    pollfd fds[2] = {{running.out_fd, POLLIN, 0}, {running.err_fd, POLLIN, 0}};
    // Counts the descriptors still to be drained. poll() skips negative ones, so an uncaptured or
    // finished stream can keep its slot as -1.
    int open_fds = running.out_fd >= 0 ? 2 : 1;
    char buf[65536];
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up can arrive without POLLIN. It is still passed to read(), which returns any
            // remaining bytes and then 0, the sign to close.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
                // Up to one buffer of output is kept before the reader goes away. The program's
                // next write to standard output then meets a broken pipe, while standard error is
                // still drained to its end.
                if (i == 0 && running.close_stdout_early) {
                    close(fds[0].fd);
                    fds[0].fd = -1;
                    --open_fds;
                }
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    int status = 0;
    struct rusage usage {};
    // wait4() reports the resource use of this one child, where getrusage(RUSAGE_CHILDREN) would
    // cover all children waited for so far.
    wait4(running.pid, &status, 0, &usage);
    // Joined after the wait: once the pipe has no reader left, a write still blocked in the feeder
    // fails and the thread ends.
    if (running.feeder.joinable()) running.feeder.join();
    r.status = exit_status(status);
#ifdef __APPLE__
    r.peak_kib = usage.ru_maxrss / 1024;  // bytes there
#else
    r.peak_kib = usage.ru_maxrss;
#endif
    return r;
}

Result run(const std::string& program, const std::vector<std::string>& args, const RunOptions& opts) {
    Running running = start(program, args, opts);
    // A failed start gives the default Result, whose status -1 no finished program can have.
    if (running.pid <= 0) return {};
    return finish(std::move(running));
}

Result orvane(const std::filesystem::path& data_dir, const std::vector<std::string>& args, RunOptions opts) {
    // emplace() leaves an existing entry alone, so a test that puts its own ORVANE_DATA_DIR in
    // `opts.env` overrides `data_dir`.
    opts.env.emplace("ORVANE_DATA_DIR", data_dir.string());
    return run(ORVANE_BIN, args, opts);
}

Running start_orvane(const std::filesystem::path& data_dir, const std::vector<std::string>& args, RunOptions opts) {
    opts.env.emplace("ORVANE_DATA_DIR", data_dir.string());
    return start(ORVANE_BIN, args, opts);
}

namespace {

// Reads `fd` to its end: for a terminal's master side, until the program has closed the terminal.
std::string read_to_end(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) text.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else return text;  // 0, or EIO once the terminal's other side is closed
    }
}

}  // namespace

// The child opens the terminal by name as its standard input, and the parent plays the person on
// the master side. With `output_on_terminal` the function returns early and `typed` and `after`
// play no part; otherwise the text is typed first and the pipes are drained afterwards.
Result orvane_at_terminal(const std::filesystem::path& data_dir, const std::vector<std::string>& args,
                          const TerminalOptions& terminal) {
    Result r;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return r;
    }
    std::string slave_name = ptsname(master);
    // Held open until the child has it, so the terminal's other side is never closed before the
    // program ends; the window and raw mode are set here, before the program can look.
    int held = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    if (held < 0) {
        ADD_FAILURE() << "cannot open " << slave_name;
        return r;
    }
    if (terminal.output_on_terminal) {
        struct termios raw {};
        tcgetattr(held, &raw);
        cfmakeraw(&raw);
        tcsetattr(held, TCSANOW, &raw);
        struct winsize size {};
        size.ws_col = terminal.columns;
        size.ws_row = 50;
        ioctl(held, TIOCSWINSZ, &size);
    }
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return r;
    std::vector<std::string> owned{ORVANE_BIN};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    // putenv() stores this very string rather than a copy, so it must live until the exec.
    std::string data_env = "ORVANE_DATA_DIR=" + data_dir.string();
    pid_t pid = fork();
    if (pid == 0) {
        // A new session has no controlling terminal. On Linux, opening the terminal next, without
        // O_NOCTTY, makes it the controlling one.
        setsid();
        int slave = open(slave_name.c_str(), O_RDWR);
        if (slave < 0) _exit(126);
        dup2(slave, 0);
        dup2(terminal.output_on_terminal ? slave : out_pipe[1], 1);
        dup2(terminal.output_on_terminal || terminal.stderr_on_terminal ? slave : err_pipe[1], 2);
        for (int fd : {slave, held, master, out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        putenv(data_env.data());
        if (terminal.output_on_terminal) unsetenv("COLUMNS");
        // Applied last and with overwriting on, so a test can replace ORVANE_DATA_DIR or give
        // COLUMNS a value again.
        for (const auto& [name, value] : terminal.env) setenv(name.c_str(), value.c_str(), 1);
        execv(ORVANE_BIN, argv.data());
        _exit(127);
    }
    // The child has its own copy by now. If the parent kept this one, the terminal's other side
    // would stay open and read_to_end() would not return.
    close(held);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (terminal.output_on_terminal) {
        // Nothing is piped: the terminal is read while the program writes, so it never fills.
        close(out_pipe[0]);
        close(err_pipe[0]);
        r.out = read_to_end(master);
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = exit_status(status);
        close(master);
        return r;
    }
    // Waits for the prompt on standard error first, when asked to.
    std::string err;
    char buf[4096];
    if (!terminal.after.empty() && !terminal.stderr_on_terminal) {
        // The search covers all text so far, so a prompt split over two reads is still found. What
        // is read here stays in `err` and reaches the result; the loop also ends if the program
        // closes standard error without showing the prompt.
        while (err.find(terminal.after) == std::string::npos) {
            ssize_t n = read(err_pipe[0], buf, sizeof buf);
            if (n <= 0) break;
            err.append(buf, static_cast<std::size_t>(n));
        }
    }
    // The terminal holds the line until the program reads it.
    if (!terminal.typed.empty() && write(master, terminal.typed.data(), terminal.typed.size()) < 0)
        ADD_FAILURE() << "typing failed";
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? r.out : err).append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = exit_status(status);
    r.err = err;
    // What is still buffered once the program has gone; then the terminal reports an error.
    if (terminal.stderr_on_terminal) r.err = read_to_end(master);
    close(master);
    return r;
}

void seed(const std::filesystem::path& dir, const std::vector<std::string>& extra) {
    std::vector<std::string> args{"seed", dir.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    Result r = run(STANDIN_BIN, args);
    // A failed ASSERT leaves this function, not the test that called it; the test is marked failed
    // but runs on.
    ASSERT_EQ(r.status, 0) << r.err;
}

// Blocks until the socket file appears, for at most 100 waits of 50 ms, about 5 seconds. A timeout
// is recorded as a test failure, while ready() tells only whether a process was started.
StandinApp::StandinApp(const std::filesystem::path& dir) {
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        execl(STANDIN_BIN, STANDIN_BIN, "serve", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    pid_ = pid;
    auto sock = dir / "cli.sock";
    for (int i = 0; i < 100; ++i) {
        std::error_code ec;
        if (std::filesystem::is_socket(sock, ec)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the stand-in app did not start answering on " << sock;
}

int StandinApp::stop(int signal) {
    // Guards kill(), for which 0 and -1 mean a process group and every process it may signal.
    // Setting `pid_` back to -1 below makes a second stop(), or the destructor after one, do
    // nothing.
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return exit_status(status);
}

// The whole string must match: the third group starts with the version digit 4 and the fourth with
// 8, 9, a or b. "cafe0001-0000-4000-8000-000000000000" passes; the same id in capitals does not.
bool is_uuid_v4(const std::string& id) {
    static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    return std::regex_match(id, uuid);
}

std::string local_date(int days) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    tm.tm_hour = 12;  // noon keeps a daylight-saving change from moving the date
    tm.tm_min = tm.tm_sec = 0;
    // mktime() carries an out-of-range day into the next or previous month: April 30 plus 3 is
    // April 33, which becomes May 3. Negative `days` work the same way.
    tm.tm_mday += days;
    // -1 makes mktime() work out whether daylight saving applies on the new date, instead of
    // keeping today's answer.
    tm.tm_isdst = -1;
    std::mktime(&tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

StandinApp::~StandinApp() { stop(SIGTERM); }

}  // namespace e2e
