#pragma once
// Shared by the database hardening tests: a file's bytes and modification time, a second process
// holding SQLite locks, and the reading commands run against a data directory.
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace hardening {

// Byte content and modification time (nanoseconds) of a file; equal snapshots mean untouched.
struct FileState {
    bool exists = false;
    std::string bytes;
    long long mtime_ns = 0;
    bool operator==(const FileState&) const = default;
};

inline FileState file_state(const std::filesystem::path& p) {
    FileState s;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return s;
    s.exists = true;
#ifdef __APPLE__
    s.mtime_ns = st.st_mtimespec.tv_sec * 1'000'000'000LL + st.st_mtimespec.tv_nsec;
#else
    s.mtime_ns = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
#endif
    std::ifstream in(p, std::ios::binary);
    std::ostringstream b;
    b << in.rdbuf();
    s.bytes = b.str();
    return s;
}

// Runs `sql` on the database in this process; fails loudly (empty string = fine).
inline std::string exec_sql(const std::filesystem::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    std::string error;
    if (sqlite3_open(db.c_str(), &h) != SQLITE_OK) {
        error = sqlite3_errmsg(h);
    } else {
        char* msg = nullptr;
        if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) error = msg ? msg : "?";
        sqlite3_free(msg);
    }
    sqlite3_close(h);
    return error;
}

// Another process with the database open: it runs `sql` (say, a transaction it leaves open),
// then keeps the connection for `hold`, then either finishes cleanly or vanishes without closing
// (`crash`), as an app killed mid-write would. The object going lets it finish at once: a test
// that is done with the lock does not wait out the rest of the hold.
class SecondProcess {
public:
    SecondProcess(const std::filesystem::path& db, const std::string& sql, std::chrono::milliseconds hold,
                  bool crash = false) {
        int ready[2], release[2];
        if (::pipe(ready) != 0) return;
        if (::pipe(release) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3* h = nullptr;
            char ok = 'n';
            if (sqlite3_open(db.c_str(), &h) == SQLITE_OK &&
                sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
                ok = 'y';
            (void)!::write(ready[1], &ok, 1);
            // Until the hold is over or the parent lets go (its end of the pipe closes).
            pollfd p{release[0], POLLIN, 0};
            (void)::poll(&p, 1, static_cast<int>(hold.count()));
            if (crash) ::_exit(0);
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(h);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char ok = 'n';
        started_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~SecondProcess() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        wait();
    }
    SecondProcess(const SecondProcess&) = delete;
    SecondProcess& operator=(const SecondProcess&) = delete;

    bool started() const { return started_; }
    // Waits for the whole hold to pass and the process to end.
    void wait() {
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool started_ = false;
};

// The reading commands, each with arguments that find something in the stand-in's sample data.
inline const std::vector<std::vector<std::string>>& reading_commands() {
    static const std::vector<std::vector<std::string>> commands{
        {"list"},
        {"list", "--json"},
        {"show", "Morning brief"},
        {"show", "Morning brief", "--json"},
        {"outputs", "Morning brief"},
        {"outputs", "Morning brief", "--limit", "5", "--json"},
        {"outputs", "Morning brief", "--last"},
        {"todos"},
        {"todos", "list", "--json"},
        {"todos", "today"},
        {"todos", "overdue"},
        {"todos", "show", "weekly report"},
        {"todos", "prompt", "weekly report"},
        {"memory", "search", "email preferences"},
        {"meetings", "list"},
        {"meetings", "list", "--json"},
        {"library", "list"},
        {"library", "search", "sync"},
        {"library", "show", "cron EXPRESSIONS"},
        {"connectors"},
        {"workspace"},
        {"workspace", "path"},
    };
    return commands;
}

// One `orvane mcp` session calling every reading tool that reads the database.
inline std::string reading_tool_session() {
    const char* calls[] = {
        R"({"name":"list_routines","arguments":{}})",
        R"({"name":"get_routine","arguments":{"name_or_id":"Morning brief"}})",
        R"({"name":"get_outputs","arguments":{"name_or_id":"Morning brief","limit":5}})",
        R"({"name":"search_memory","arguments":{"query":"email preferences"}})",
        R"({"name":"list_meetings","arguments":{}})",
        R"({"name":"get_meeting","arguments":{"id":"no such meeting"}})",
        R"({"name":"search_library","arguments":{"query":"sync"}})",
        R"({"name":"get_library_item","arguments":{"id_or_title":"cron EXPRESSIONS"}})",
        R"({"name":"list_todos","arguments":{"scope":"all"}})",
        R"({"name":"get_todo_prompt","arguments":{"todo":"weekly report"}})",
    };
    std::string input =
        R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})" "\n";
    int id = 1;
    for (const char* call : calls)
        input += std::string(R"({"jsonrpc":"2.0","id":)") + std::to_string(id++) +
                 R"(,"method":"tools/call","params":)" + call + "}\n";
    return input;
}
inline constexpr int kReadingToolCalls = 10;

}  // namespace hardening
