/*
 * Wraps SQLite's C calls so that a failure becomes one text on the connection instead of a return
 * code at each call site. A statement prepares itself against a connection, binds its arguments,
 * steps once and resets. It reports trouble through the connection it refers to, so that
 * connection must outlive it.
 */
#include "sqlite_db.h"

#include <fmt/format.h>

namespace orvane::standin {

Db::Db(const std::filesystem::path& file) {
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite normally hands back a handle even when opening fails, so the message can be read from
    // it and the destructor still has to close it.
    if (rc != SQLITE_OK) fail(fmt::format("could not open {}", file.string()));
}

Db::~Db() { sqlite3_close_v2(db_); }

void Db::fail(std::string_view what) {
    if (error_) return;
    const char* msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    error_ = fmt::format("{}: {}", what, msg);
}

void Db::exec(std::string_view sql) {
    if (error_) return;
    std::string text(sql);
    char* err = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        error_ = fmt::format("{}\n  in: {}", err ? err : "unknown error", text);
        sqlite3_free(err);
    }
}

Stmt::Stmt(Db& db, std::string_view sql) : db_(db) {
    if (!db_.ok()) return;
    if (sqlite3_prepare_v2(db_.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        db_.fail(fmt::format("could not prepare \"{}\"", sql));
        stmt_ = nullptr;
    }
}

Stmt::~Stmt() { sqlite3_finalize(stmt_); }

bool Stmt::ready() const { return stmt_ && db_.ok(); }

void Stmt::bind(int i, std::nullptr_t) {
    if (sqlite3_bind_null(stmt_, i) != SQLITE_OK) db_.fail("bind");
}

void Stmt::bind_int(int i, std::int64_t v) {
    if (sqlite3_bind_int64(stmt_, i, v) != SQLITE_OK) db_.fail("bind");
}

void Stmt::bind(int i, double v) {
    if (sqlite3_bind_double(stmt_, i, v) != SQLITE_OK) db_.fail("bind");
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call.
void Stmt::bind(int i, std::string_view v) {
    if (sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        db_.fail("bind");
}

void Stmt::step_and_reset() {
    int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) db_.fail(fmt::format("\"{}\"", sqlite3_sql(stmt_)));
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::optional<std::vector<std::optional<std::string>>> Stmt::step_row_and_reset() {
    std::optional<std::vector<std::optional<std::string>>> row;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        row.emplace();
        for (int c = 0; c < sqlite3_column_count(stmt_); ++c) {
            // The text is fetched before its length because this call may convert the value, and
            // the length must be that of the converted text. NULL gives a null pointer, while an
            // empty string does not.
            const unsigned char* text = sqlite3_column_text(stmt_, c);
            if (text)
                row->emplace_back(std::string(reinterpret_cast<const char*>(text),
                                              static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c))));
            else
                row->emplace_back(std::nullopt);
        }
    } else if (rc != SQLITE_DONE) {
        db_.fail(fmt::format("\"{}\"", sqlite3_sql(stmt_)));
    }
    sqlite3_reset(stmt_);
    // Resetting alone keeps the old arguments; once cleared, an unbound parameter reads as NULL.
    sqlite3_clear_bindings(stmt_);
    return row;
}

}  // namespace orvane::standin
