#pragma once
// A thin RAII layer over the SQLite C API. Errors come back as values carrying SQLite's message.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <forward_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "utf8.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace orvane {

struct DbError {
    std::string message;
};

template <class T>
using DbResult = std::expected<T, DbError>;

class Stmt;

class Db {
public:
    // The app's database: read-only, no-mutex, never created, no URI parsing, 5-second busy wait.
    static DbResult<Db> open_readonly(const std::filesystem::path& path);
    // Read-write (creating the file): only the stand-in app and test fixtures write.
    static DbResult<Db> open_readwrite(const std::filesystem::path& path);

    Db(Db&& o) noexcept;
    Db& operator=(Db&& o) noexcept;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    ~Db();

    DbResult<Stmt> prepare(std::string_view sql) const;
    DbResult<void> exec(const std::string& sql) const;
    sqlite3* handle() const { return h_; }

    // From now on each statement is prepared once for the connection's life: a Stmt made from
    // it is reset, not finalized, when it goes (so it holds no read open). For a connection
    // that runs the same reads many times; SQLite prepares a kept statement again by itself
    // when the schema changes.
    void keep_statements();

private:
    struct KeptStatements;
    explicit Db(sqlite3* h);
    static DbResult<Db> open_with(const std::filesystem::path& path, int flags);
    void close();
    sqlite3* h_ = nullptr;
    std::unique_ptr<KeptStatements> kept_;
};

using DbValue = std::variant<std::monostate, std::int64_t, double, std::string>;

class Stmt {
public:
    Stmt(Stmt&& o) noexcept : db_(o.db_), s_(o.s_), kept_in_use_(o.kept_in_use_) {
        o.s_ = nullptr;
        o.kept_in_use_ = nullptr;
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt();

    // Parameters are 1-based as in SQL (?1, ?2 ...).
    DbResult<void> bind(int index, std::string_view text);
    DbResult<void> bind(int index, std::int64_t value);
    DbResult<void> bind(int index, double value);
    DbResult<void> bind_null(int index);

    // True when a row is ready, false when the statement is done.
    DbResult<bool> step();
    DbResult<void> reset();

private:
    friend class Db;
    friend class Row;
    Stmt(sqlite3* db, sqlite3_stmt* s, bool* kept_in_use = nullptr) : db_(db), s_(s), kept_in_use_(kept_in_use) {}
    DbError last_error() const;
    sqlite3* db_;
    sqlite3_stmt* s_;
    bool* kept_in_use_;  // a kept statement's flag, cleared when this is done with it
};

// Reads the columns of the current row. Text that is not UTF-8 comes back with U+FFFD for each
// bad byte. The first failure (NULL in a required column, a value of the wrong type) is kept,
// naming the row by its id column when the query has one, and every later read returns a
// default, so a row is read straight through and checked once with error().
class Row {
public:
    explicit Row(const Stmt& s) : s_(s.s_) {}

    bool is_null(int col) const;
    std::string text(int col);                          // required
    std::optional<std::string> opt_text(int col);       // NULL gives nothing
    // The same two reads into a caller's string, reusing its storage: for loops over many rows.
    void text_into(int col, std::string& out);
    void opt_text_into(int col, std::optional<std::string>& out);
    // The same two reads without a copy, for a reader that is done with the row before the next
    // step: the text stays in the statement (or, mended, in this Row) until the statement steps
    // on. Whether it is also plain is found in the same look.
    CheckedText checked_text(int col);
    std::optional<CheckedText> opt_checked_text(int col);
    // A required text column's bytes as stored, unchecked and uncopied: for a column that is
    // only compared with known words, never shown.
    std::string_view raw_text(int col);
    std::int64_t integer(int col);                      // required
    std::optional<std::int64_t> opt_integer(int col);
    double real(int col);
    std::optional<double> opt_real(int col);
    bool boolean(int col) { return integer(col) != 0; }
    std::optional<bool> opt_boolean(int col);

    const std::optional<DbError>& error() const { return err_; }

private:
    [[gnu::cold, gnu::noinline]] void fail(int col, const std::string& why);
    bool assign_text(int col, sqlite3_value* value, std::string& out);
    // False for NULL; a value of another type fails the row and reads as empty.
    bool check_text_of(int col, sqlite3_value* value, CheckedText& out);
    std::optional<std::int64_t> integer_of(int col, int type);
    sqlite3_stmt* s_;
    std::optional<DbError> err_;
    std::forward_list<std::string> mended_;  // mended texts handed out as views: they must not move
};

// Steps through every row, turning each into a value with `read(Row&)`; stops at the first
// step error or row error.
template <class F>
auto collect_rows(Stmt& st, F&& read) -> DbResult<std::vector<std::invoke_result_t<F&, Row&>>> {
    std::vector<std::invoke_result_t<F&, Row&>> out;
    while (true) {
        auto more = st.step();
        if (!more) return std::unexpected(more.error());
        if (!*more) return out;
        Row row(st);
        auto v = read(row);
        if (row.error()) return std::unexpected(*row.error());
        out.push_back(std::move(v));
    }
}

// Prepares `sql`, binds the parameters in order (?1, ?2 ...) and collects every row.
template <class F, class... Args>
auto query_rows(const Db& db, std::string_view sql, F&& read, const Args&... args)
    -> DbResult<std::vector<std::invoke_result_t<F&, Row&>>> {
    auto st = db.prepare(sql);
    if (!st) return std::unexpected(st.error());
    int i = 0;
    DbResult<void> bound{};
    ((bound = bound ? st->bind(++i, args) : bound), ...);
    if (!bound) return std::unexpected(bound.error());
    return collect_rows(*st, read);
}

// One read transaction: every statement run while it lives reads the same commit. It ends when
// the object goes, whatever happened in between, so none is ever left open. Inside a
// transaction already open it does nothing.
class ReadTransaction {
public:
    static DbResult<ReadTransaction> begin(const Db& db);
    ReadTransaction(ReadTransaction&& o) noexcept : db_(o.db_) { o.db_ = nullptr; }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    ReadTransaction& operator=(ReadTransaction&&) = delete;
    ~ReadTransaction();

private:
    explicit ReadTransaction(const Db* db) : db_(db) {}
    const Db* db_;
};

}  // namespace orvane
