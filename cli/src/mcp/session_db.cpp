#include "mcp/session_db.h"

#include <sys/stat.h>

#include <sqlite3.h>

#include "paths.h"

namespace orvane::mcp {

void SessionDb::drop() {
    db_.reset();
    path_.clear();
    path_source_.clear();
}

bool SessionDb::is_open_file(const std::filesystem::path& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == device_ &&
           static_cast<std::uint64_t>(st.st_ino) == inode_;
}

LookupResult<const Db*> SessionDb::lend() {
    // While what the path is made from stays the same, so does the path, and only the file at it
    // is looked at: making the path again was most of this check's cost.
    std::string source = data_dir_source();
    if (db_ && source == path_source_ && is_open_file(path_)) return &*db_;
    auto path = db_path();
    if (!path) {
        drop();
        return std::unexpected(LookupError::paths(path.error()));
    }
    // Noted before the open: should the file be replaced in between, the next call finds the
    // names differ and opens again, which costs a reopen and is never wrong.
    struct stat st {};
    const bool present = ::stat(path->c_str(), &st) == 0;
    if (db_ && present && *path == path_ && static_cast<std::uint64_t>(st.st_dev) == device_ &&
        static_cast<std::uint64_t>(st.st_ino) == inode_) {
        path_source_ = std::move(source);
        return &*db_;
    }
    drop();
    // A fresh open words a missing or unreadable file.
    auto db = open_own_db();
    if (!db) return std::unexpected(db.error());
    db_ = std::move(*db);
    // The loop runs the same few reads again and again.
    db_->keep_statements();
    path_ = std::move(*path);
    path_source_ = std::move(source);
    device_ = static_cast<std::uint64_t>(st.st_dev);
    inode_ = static_cast<std::uint64_t>(st.st_ino);
    ++opens_;
    return &*db_;
}

void SessionDb::returned() noexcept {
    // A read left a transaction open (it cannot on the read paths, but a held snapshot would
    // hide the app's commits and block its writes): end it before the next call.
    if (db_ && !sqlite3_get_autocommit(db_->handle())) sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace orvane::mcp
