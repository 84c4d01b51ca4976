#pragma once
// A small owner of an SQLite connection and its prepared statements, for the stand-in only.
//
// Errors are sticky: the first failure is remembered on the connection and every later
// call becomes a no-op, so seeding code can issue a long run of inserts and check once.
#include <sqlite3.h>

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::standin {

class Db;

class Stmt {
public:
    Stmt(Db& db, std::string_view sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Binds every argument positionally (?1, ?2, ...), steps once to completion and resets.
    template <typename... Args>
    void run(const Args&... args) {
        if (!ready()) return;
        int i = 0;
        (bind(++i, args), ...);
        step_and_reset();
    }

    // Binds like run(), steps once and resets. Gives the first result row's columns as text
    // (NULL as nothing), or nothing when there is no row or the step failed.
    template <typename... Args>
    std::optional<std::vector<std::optional<std::string>>> first_row(const Args&... args) {
        if (!ready()) return std::nullopt;
        int i = 0;
        (bind(++i, args), ...);
        return step_row_and_reset();
    }

private:
    bool ready() const;
    void bind(int i, std::nullptr_t);
    void bind_int(int i, std::int64_t v);
    template <std::integral T>
    void bind(int i, T v) { bind_int(i, static_cast<std::int64_t>(v)); }
    void bind(int i, double v);
    void bind(int i, std::string_view v);
    void bind(int i, const std::string& v) { bind(i, std::string_view(v)); }
    void bind(int i, const char* v) { bind(i, std::string_view(v)); }
    template <typename T>
    void bind(int i, const std::optional<T>& v) {
        if (v) bind(i, *v);
        else bind(i, nullptr);
    }
    void step_and_reset();
    std::optional<std::vector<std::optional<std::string>>> step_row_and_reset();

    Db& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Db {
public:
    // Opens (creating) the database file read-write.
    explicit Db(const std::filesystem::path& file);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs one or more statements without parameters.
    void exec(std::string_view sql);

    bool ok() const { return !error_; }
    const std::string& error() const { return *error_; }
    // Records `what` and SQLite's current message, unless an error is already recorded.
    void fail(std::string_view what);

    sqlite3* handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::optional<std::string> error_;
};

}  // namespace orvane::standin
