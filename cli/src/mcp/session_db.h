#pragma once
// The one read-only connection `orvane mcp` keeps for the calls its loop answers, instead of
// opening the database (and reading its schema again) for every call; its statements are kept
// prepared too.
//
// It is exactly as current as a fresh connection: it holds no transaction between calls, so
// each call sees the latest commit and the app's writes are never held up; before each read
// the file at the database path is compared with the one the connection has open, and a file
// moved over it is opened afresh, a removed one reported as a fresh open would report it.
// SQLite itself reloads the schema when the app changes it.
//
// Only the thread that created the scope uses the connection (the loop thread); calls that
// run on other threads open connections of their own.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "db.h"
#include "lookups.h"

namespace orvane::mcp {

class SessionDb final : public KeptDb {
public:
    LookupResult<const Db*> lend() override;
    void returned() noexcept override;

    // How many times a connection was opened: once for a session whose file stays put.
    int opens() const { return opens_; }

private:
    void drop();
    // Whether the file at `path` is the one the connection has open.
    bool is_open_file(const std::filesystem::path& path) const;

    std::optional<Db> db_;
    std::filesystem::path path_;
    std::string path_source_;  // what path_ was made from (data_dir_source)
    std::uint64_t device_ = 0, inode_ = 0;
    int opens_ = 0;
};

// A session connection lent to every read of this thread while the scope lives.
class SessionDbScope {
public:
    SessionDbScope() : lent_(db_) {}
    const SessionDb& db() const { return db_; }

private:
    SessionDb db_;
    KeptDbScope lent_;
};

}  // namespace orvane::mcp
