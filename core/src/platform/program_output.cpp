/*
 * Looks a program up on PATH, starts it with posix_spawn and gathers what it writes into a pipe.
 * run_program drives the steps: find_program gives the file, SpawnActions holds the child's
 * descriptor set-up and child_environment merges the variables. Order matters after the start: the
 * parent closes its write end, reads to end of file and only then waits, since a child that fills
 * the pipe cannot exit until someone reads.
 */
#include "program_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace orvane {

namespace {

std::string error_text(int code) { return std::strerror(code); }

// Destroys the actions only when their set-up worked. Copying is deleted because two owners would
// destroy the same actions twice.
class SpawnActions {
public:
    SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

// Resets the descriptor to -1, so a second call cannot close a number the system has since handed
// out again.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Waits for the child, retrying when a signal interrupts the wait.
int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// This process's environment with `settings` replacing or adding their variables.
std::vector<std::string> child_environment(const std::vector<EnvSetting>& settings) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        // The name must be followed by "=": a setting for PATH drops "PATH=/bin" but keeps
        // "PATHS=x". The size test comes first so that the index stays inside the entry.
        bool replaced = std::any_of(settings.begin(), settings.end(), [&](const EnvSetting& s) {
            return entry.size() > s.name.size() && entry.starts_with(s.name) && entry[s.name.size()] == '=';
        });
        if (!replaced) env.emplace_back(entry);
    }
    for (const EnvSetting& s : settings) env.push_back(s.name + "=" + s.value);
    return env;
}

}  // namespace

std::expected<std::string, int> find_program(const std::string& name, const char* path_value) {
    if (name.empty()) return std::unexpected(ENOENT);
    if (name.find('/') != std::string::npos) return name;
    std::string_view rest = path_value ? path_value : "/usr/bin:/bin";
    // Finding a file that may not be run only changes the error; the search goes on, and a later
    // executable still wins.
    int error = ENOENT;
    for (;;) {
        const auto colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        if (entry.starts_with("/")) {
            std::string candidate(entry);
            if (!candidate.ends_with("/")) candidate += '/';
            candidate += name;
            struct stat st {};
            // Folders commonly pass the X_OK test too, so only regular files (links followed) are
            // considered.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                if (::access(candidate.c_str(), X_OK) == 0) return candidate;
                error = EACCES;
            }
        }
        // Must come before the next line: npos + 1 wraps to 0, nothing would be removed and the
        // last entry would be tried forever.
        if (colon == std::string_view::npos) return std::unexpected(error);
        rest.remove_prefix(colon + 1);
    }
}

std::expected<ProgramOutput, std::string> run_program(const std::vector<std::string>& argv,
                                                      const std::vector<EnvSetting>& env) {
    if (argv.empty() || argv[0].empty()) return std::unexpected(error_text(ENOENT));
    auto program = find_program(argv[0], std::getenv("PATH"));
    if (!program) return std::unexpected(error_text(program.error()));
    int fds[2];
    if (::pipe(fds) != 0) return std::unexpected(error_text(errno));
    int read_end = fds[0], write_end = fds[1];
    // The read end must not leak into the child (or into anything else started meanwhile).
    ::fcntl(read_end, F_SETFD, FD_CLOEXEC);
    ::fcntl(write_end, F_SETFD, FD_CLOEXEC);

    SpawnActions actions;
    if (!actions.ok()) {
        close_fd(read_end);
        close_fd(write_end);
        return std::unexpected(error_text(ENOMEM));
    }
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    // The copy made as descriptor 1 does not inherit close-on-exec, so the child keeps its output
    // while the original write end closes.
    posix_spawn_file_actions_adddup2(actions.get(), write_end, 1);
    posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    std::vector<std::string> env_entries;
    std::vector<char*> env_pointers;
    char** child_env = environ;
    if (!env.empty()) {
        env_entries = child_environment(env);
        // Taken only once env_entries is complete, because growing that vector could move the
        // texts these pointers refer to. It must also outlive the posix_spawn call.
        for (std::string& e : env_entries) env_pointers.push_back(e.data());
        env_pointers.push_back(nullptr);
        child_env = env_pointers.data();
    }

    pid_t pid = -1;
    // posix_spawn returns its error code instead of setting errno, hence the use of rc below. The
    // path is already resolved, so no second PATH search takes place.
    int rc = ::posix_spawn(&pid, program->c_str(), actions.get(), nullptr, args.data(), child_env);
    // While this copy is open, read would never report end of file.
    close_fd(write_end);
    if (rc != 0) {
        close_fd(read_end);
        return std::unexpected(error_text(rc));
    }

    ProgramOutput result;
    char buf[65536];
    int read_error = 0;
    for (;;) {
        ssize_t n = ::read(read_end, buf, sizeof buf);
        if (n > 0) {
            result.out.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            read_error = errno;
            break;
        }
    }
    close_fd(read_end);
    // Always reaped, also after a failed read.
    int status = wait_for(pid);
    if (read_error != 0) return std::unexpected(error_text(read_error));
    // errno still holds waitpid's reason here, so no call that may change it belongs between the
    // wait and this line.
    if (status < 0) return std::unexpected(error_text(errno));
    if (WIFEXITED(status)) {
        result.success = WEXITSTATUS(status) == 0;
        result.status = std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        result.status = "signal " + std::to_string(WTERMSIG(status));
    } else {
        result.status = "status " + std::to_string(status);
    }
    return result;
}

}  // namespace orvane
