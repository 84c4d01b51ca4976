/*
 * Opens the app's database and finds the one routine the typed text stands for. The file is probed
 * with system calls before SQLite sees it, so a missing file, a forbidden one and a database fault
 * each give their own error. Lookups return those errors unchanged and add their own for no match
 * and for several.
 */
#include "ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "routine_queries.h"

namespace orvane {

namespace {
// Takes the errno value as a parameter, since later calls may overwrite the global one.
OpsError unreadable(const std::filesystem::path& path, int error) {
    return OpsError{OpsError::Kind::Database, fmt::format("cannot read {}: {}", path.string(), std::strerror(error)), {}};
}
}  // namespace

OpsResult<Db> open_db() {
    auto path = db_path();
    if (!path) return std::unexpected(OpsError::paths(path.error()));
    struct stat st {};
    if (::stat(path->c_str(), &st) != 0) {
        // Missing is "never installed"; anything else (a folder this user may not enter) is
        // reported as itself, or the advice to install the app would send them the wrong way.
        if (errno != ENOENT && errno != ENOTDIR) return std::unexpected(unreadable(*path, errno));
        return std::unexpected(OpsError::no_data(*path));
    }
    // SQLite would only say "unable to open database file".
    if (int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) ::close(fd);
    else if (errno == EACCES || errno == EPERM) return std::unexpected(unreadable(*path, errno));
    // A trial open that failed for a reason other than permissions also gets this far, and
    // SQLite's own error is then reported.
    auto db = Db::open_readonly(*path);
    if (!db) return std::unexpected(OpsError::database(db.error()));
    return std::move(*db);
}

std::string candidate_line(const std::string& id, const std::string& label) { return "  " + id + "  " + label; }

OpsResult<Routine> resolve_routine(const Db& db, const std::string& typed) {
    auto by_id = get_routine(db, typed);
    if (!by_id) return std::unexpected(OpsError::database(by_id.error()));
    // Two layers are unwrapped: the outer one is a failed query, the inner one an id that matched
    // nothing. A matching id wins even if another routine has the same text as its name.
    if (*by_id) return std::move(**by_id);
    auto by_name = find_routines_by_name(db, typed);
    if (!by_name) return std::unexpected(OpsError::database(by_name.error()));
    if (by_name->size() == 1) return std::move(by_name->front());
    if (by_name->empty()) return std::unexpected(OpsError{OpsError::Kind::RoutineNotFound, typed, {}});
    // Several routines share the name, so the error lists them all for the user to pick an id. Ids
    // a1 and b2, both named Daily, give "  a1  Daily", a newline, then "  b2  Daily", with no
    // newline at the end.
    std::string list;
    for (const auto& r : *by_name) {
        if (!list.empty()) list += "\n";
        list += candidate_line(r.id, r.name);
    }
    return std::unexpected(OpsError{OpsError::Kind::AmbiguousRoutine, typed, list});
}

// The connection lasts only for this call; a caller that already holds a Db can use
// resolve_routine directly.
OpsResult<Routine> resolve_routine_id(const std::string& typed) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    return resolve_routine(*db, typed);
}

}  // namespace orvane
