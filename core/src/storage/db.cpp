#include "db.h"

#include <atomic>

#include <sqlite3.h>

#include <fmt/format.h>

#include "db_wait.h"
#include "utf8.h"
#include "utf8_lossy.h"


namespace orvane {

namespace {
std::atomic<long long> g_busy_wait_ms{kDefaultBusyWait.count()};

DbError error_of(sqlite3* h, int rc) {
    if (h) return DbError{sqlite3_errmsg(h)};
    return DbError{sqlite3_errstr(rc)};
}
}  // namespace

std::chrono::milliseconds busy_wait() { return std::chrono::milliseconds(g_busy_wait_ms.load()); }
// Connections already open keep the wait they were opened with.
void set_busy_wait(std::chrono::milliseconds wait) { g_busy_wait_ms = wait.count(); }

DbResult<Db> Db::open_with(const std::filesystem::path& path, int flags) {
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &h, flags, nullptr);
    // Wait out the app's write lock.
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(h, static_cast<int>(busy_wait().count()));
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, so it must be closed, and
        // the message is read first because it belongs to the handle.
        DbError e = error_of(h, rc);
        sqlite3_close(h);
        return std::unexpected(e);
    }
    return Db(h);
}

DbResult<Db> Db::open_readonly(const std::filesystem::path& path) {
    // NOMUTEX leaves out SQLite's per-connection lock, so two threads must not use one connection
    // at the same time.
    return open_with(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
}

DbResult<Db> Db::open_readwrite(const std::filesystem::path& path) {
    return open_with(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
}

// The statements a connection keeps, each with the text it was prepared from.
struct Db::KeptStatements {
    struct Entry {
        std::string sql;
        sqlite3_stmt* stmt;
        bool in_use;
    };
    // A bound, for a caller that prepares texts of its own making.
    static constexpr std::size_t kMax = 64;
    std::vector<std::unique_ptr<Entry>> entries;  // pointers stay put as it grows

    ~KeptStatements() {
        for (auto& e : entries) sqlite3_finalize(e->stmt);
    }
};

Db::Db(sqlite3* h) : h_(h) {}

Db::Db(Db&& o) noexcept : h_(o.h_), kept_(std::move(o.kept_)) { o.h_ = nullptr; }

void Db::close() {
    kept_.reset();  // the statements first: a connection with statements left does not close
    sqlite3_close(h_);
    h_ = nullptr;
}

Db& Db::operator=(Db&& o) noexcept {
    if (this != &o) {
        close();
        h_ = o.h_;
        kept_ = std::move(o.kept_);
        o.h_ = nullptr;
    }
    return *this;
}

Db::~Db() { close(); }

void Db::keep_statements() {
    if (!kept_) kept_ = std::make_unique<KeptStatements>();
}

DbResult<Stmt> Db::prepare(std::string_view sql) const {
    bool known = false;
    if (kept_) {
        for (auto& e : kept_->entries) {
            if (e->sql != sql) continue;
            known = true;
            // Two reads of one text at once: the second gets a statement of its own.
            if (e->in_use) break;
            e->in_use = true;
            return Stmt(h_, e->stmt, &e->in_use);
        }
    }
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(h_, sql.data(), static_cast<int>(sql.size()), &s, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(s);
        return std::unexpected(error_of(h_, rc));
    }
    if (kept_ && !known && kept_->entries.size() < KeptStatements::kMax) {
        kept_->entries.push_back(std::make_unique<KeptStatements::Entry>(KeptStatements::Entry{std::string(sql), s, true}));
        return Stmt(h_, s, &kept_->entries.back()->in_use);
    }
    return Stmt(h_, s);
}

// Runs the statements in order and stops at the first error; earlier ones stay in effect unless
// they are in a transaction that is rolled back.
DbResult<void> Db::exec(const std::string& sql) const {
    char* msg = nullptr;
    int rc = sqlite3_exec(h_, sql.c_str(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        DbError e{msg ? msg : sqlite3_errstr(rc)};
        sqlite3_free(msg);
        return std::unexpected(e);
    }
    return {};
}

Stmt::~Stmt() {
    if (!kept_in_use_) {
        sqlite3_finalize(s_);
        return;
    }
    // Kept for the next read of the same text, ready and holding nothing open.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
    *kept_in_use_ = false;
}

DbError Stmt::last_error() const { return DbError{sqlite3_errmsg(db_)}; }

DbResult<void> Stmt::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT has SQLite copy the text, so the caller's buffer may go away before step().
    // Parameter indexes start at 1.
    if (sqlite3_bind_text(s_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        return std::unexpected(last_error());
    return {};
}

DbResult<void> Stmt::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(s_, index, value) != SQLITE_OK) return std::unexpected(last_error());
    return {};
}

DbResult<void> Stmt::bind(int index, double value) {
    if (sqlite3_bind_double(s_, index, value) != SQLITE_OK) return std::unexpected(last_error());
    return {};
}

DbResult<void> Stmt::bind_null(int index) {
    if (sqlite3_bind_null(s_, index) != SQLITE_OK) return std::unexpected(last_error());
    return {};
}

DbResult<bool> Stmt::step() {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return std::unexpected(last_error());
}

DbResult<void> Stmt::reset() {
    // The code returned here would repeat the last step's error, so it is ignored. Clearing the
    // bindings sets them to NULL, which keeps one run's values out of the next.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
    return {};
}

// Through prepare, so a connection that keeps its statements (the MCP session's) parses BEGIN
// and COMMIT once, not on every call.
DbResult<ReadTransaction> ReadTransaction::begin(const Db& db) {
    if (!sqlite3_get_autocommit(db.handle())) return ReadTransaction(nullptr);
    auto st = db.prepare("BEGIN");
    if (!st) return std::unexpected(st.error());
    if (auto begun = st->step(); !begun) return std::unexpected(begun.error());
    return ReadTransaction(&db);
}

ReadTransaction::~ReadTransaction() {
    if (!db_ || sqlite3_get_autocommit(db_->handle())) return;
    // Ending a read cannot fail for want of a lock; should it fail anyway, nothing stays open.
    bool ended = false;
    if (auto st = db_->prepare("COMMIT")) ended = st->step().has_value();
    if (!ended) sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// ---- Row ----

bool Row::is_null(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

namespace {

// The column that names a row: one called "id", else a first column whose name ends in "id"
// (memory_chunk_id); -1 when there is none.
int id_column(sqlite3_stmt* s) {
    const int n = sqlite3_column_count(s);
    for (int c = 0; c < n; ++c)
        if (const char* name = sqlite3_column_name(s, c); name && std::string_view(name) == "id") return c;
    if (n > 0) {
        const char* first = sqlite3_column_name(s, 0);
        if (first && std::string_view(first).ends_with("id")) return 0;
    }
    return -1;
}

}  // namespace

void Row::fail(int col, const std::string& why) {
    if (err_) return;
    const char* name = sqlite3_column_name(s_, col);
    std::string what = fmt::format("{} at index: {}, name: {}", why, col, name ? name : "?");
    // Which row, so the one to mend can be found among thousands.
    if (int at = id_column(s_); at >= 0 && sqlite3_column_type(s_, at) != SQLITE_NULL) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, at));
        const int n = sqlite3_column_bytes(s_, at);
        if (p) what = fmt::format("the row with id \"{}\" could not be read: {}", utf8_lossy({p, static_cast<std::size_t>(n)}), what);
    }
    err_ = DbError{std::move(what)};
}

// Every text is read through the column's value: one call to reach it, where each
// sqlite3_column_* call reaches it again. The value is used on this connection's thread only.
// Bad bytes are mended here, once, so nothing later prints them, and one costs the reader that
// character, not the row or the list it is in.
bool Row::assign_text(int col, sqlite3_value* value, std::string& out) {
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        fail(col, "invalid column type (expected text)");
        return false;
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!p) {
        out.clear();
        return true;
    }
    const std::string_view v(p, static_cast<std::size_t>(sqlite3_value_bytes(value)));
    if (is_valid_utf8(v)) out.assign(v);
    else out = utf8_lossy(v);
    return true;
}

// Each column's type is asked for once, and its text looked at once: a list reads thirty
// columns a row.
bool Row::check_text_of(int col, sqlite3_value* value, CheckedText& out) {
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) return false;
    if (type != SQLITE_TEXT) {
        fail(col, "invalid column type (expected text)");
        out = CheckedText{{}, true};
        return true;
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!p) {
        out = CheckedText{{}, true};
        return true;
    }
    const std::string_view v(p, static_cast<std::size_t>(sqlite3_value_bytes(value)));
    const TextCheck check = check_text(v);
    if (check.valid) {
        out = CheckedText{v, check.plain};
    } else {
        mended_.push_front(utf8_lossy(v));
        out = CheckedText{mended_.front(), false};
    }
    return true;
}

CheckedText Row::checked_text(int col) {
    CheckedText out{{}, true};
    if (err_) return out;
    if (!check_text_of(col, sqlite3_column_value(s_, col), out)) fail(col, "unexpected NULL value");
    return out;
}

std::optional<CheckedText> Row::opt_checked_text(int col) {
    CheckedText out;
    if (err_ || !check_text_of(col, sqlite3_column_value(s_, col), out)) return std::nullopt;
    return out;
}

std::string_view Row::raw_text(int col) {
    sqlite3_value* value = err_ ? nullptr : sqlite3_column_value(s_, col);
    if (!value) return {};
    const int type = sqlite3_value_type(value);
    if (type != SQLITE_TEXT) {
        fail(col, type == SQLITE_NULL ? "unexpected NULL value" : "invalid column type (expected text)");
        return {};
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!p) return {};
    return {p, static_cast<std::size_t>(sqlite3_value_bytes(value))};
}

void Row::text_into(int col, std::string& out) {
    sqlite3_value* value = err_ ? nullptr : sqlite3_column_value(s_, col);
    if (!value || sqlite3_value_type(value) == SQLITE_NULL) {
        if (!err_) fail(col, "unexpected NULL value");
        out.clear();
        return;
    }
    if (!assign_text(col, value, out)) out.clear();
}

void Row::opt_text_into(int col, std::optional<std::string>& out) {
    sqlite3_value* value = err_ ? nullptr : sqlite3_column_value(s_, col);
    if (!value || sqlite3_value_type(value) == SQLITE_NULL) {
        out.reset();
        return;
    }
    if (!out) out.emplace();
    if (!assign_text(col, value, *out)) out.reset();
}

std::optional<std::string> Row::opt_text(int col) {
    if (err_) return std::nullopt;
    sqlite3_value* value = sqlite3_column_value(s_, col);
    if (sqlite3_value_type(value) == SQLITE_NULL) return std::nullopt;
    std::string out;
    if (!assign_text(col, value, out)) return std::nullopt;
    return out;
}

std::string Row::text(int col) {
    if (err_) return {};
    sqlite3_value* value = sqlite3_column_value(s_, col);
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        fail(col, "unexpected NULL value");
        return {};
    }
    std::string out;
    if (!assign_text(col, value, out)) return {};
    return out;
}

std::optional<std::int64_t> Row::integer_of(int col, int type) {
    if (type != SQLITE_INTEGER) {
        fail(col, "invalid column type (expected integer)");
        return std::nullopt;
    }
    return sqlite3_column_int64(s_, col);
}

std::optional<std::int64_t> Row::opt_integer(int col) {
    if (err_) return std::nullopt;
    const int type = sqlite3_column_type(s_, col);
    if (type == SQLITE_NULL) return std::nullopt;
    return integer_of(col, type);
}

std::int64_t Row::integer(int col) {
    if (err_) return 0;
    const int type = sqlite3_column_type(s_, col);
    if (type == SQLITE_NULL) {
        fail(col, "unexpected NULL value");
        return 0;
    }
    return integer_of(col, type).value_or(0);
}

std::optional<double> Row::opt_real(int col) {
    if (err_ || is_null(col)) return std::nullopt;
    // Integers are accepted because SQLite may store a whole number such as 3 that way.
    if (int t = sqlite3_column_type(s_, col); t != SQLITE_FLOAT && t != SQLITE_INTEGER) {
        fail(col, "invalid column type (expected a number)");
        return std::nullopt;
    }
    return sqlite3_column_double(s_, col);
}

double Row::real(int col) {
    if (!err_ && is_null(col)) fail(col, "unexpected NULL value");
    return opt_real(col).value_or(0.0);
}

std::optional<bool> Row::opt_boolean(int col) {
    // A wrong column type also gives nothing here, but unlike NULL it leaves an error in the row.
    auto v = opt_integer(col);
    if (!v) return std::nullopt;
    return *v != 0;
}

}  // namespace orvane
