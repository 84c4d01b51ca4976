#include "lookups.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "answer_fields.h"
#include "input_reader.h"
#include "knowledge_queries.h"
#include "ownership.h"
#include "paths.h"
#include "routine_queries.h"
#include "utf8.h"

namespace orvane {

namespace {
LookupError unreadable(const std::filesystem::path& path, int error) {
    return LookupError{LookupError::Kind::Database, fmt::format("cannot read {}: {}", path.string(), std::strerror(error)), {}};
}
// What sits at a path in place of a file, in words.
const char* db_path_kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "something other than a file";
}

LookupError not_a_database_file(const std::filesystem::path& path, mode_t mode) {
    return LookupError{LookupError::Kind::Database,
                       fmt::format("{} is {}, not a database file", path.string(), db_path_kind(mode)), {}};
}
}  // namespace

namespace {
thread_local KeptDb* t_kept_db = nullptr;
// Leases of the kept connection alive on this thread; it is handed back when the last ends.
thread_local int t_kept_leases = 0;
}  // namespace

KeptDbScope::KeptDbScope(KeptDb& kept) : previous_(t_kept_db) { t_kept_db = &kept; }
KeptDbScope::~KeptDbScope() { t_kept_db = previous_; }

DbLease::DbLease(KeptDb& kept, const Db& lent) : kept_(&kept), lent_(&lent) { ++t_kept_leases; }

DbLease::~DbLease() {
    if (kept_ && --t_kept_leases == 0) kept_->returned();
}

LookupResult<DbLease> open_db() {
    if (t_kept_db) {
        auto lent = t_kept_db->lend();
        if (!lent) return std::unexpected(lent.error());
        return DbLease(*t_kept_db, **lent);
    }
    auto own = open_own_db();
    if (!own) return std::unexpected(own.error());
    return DbLease(std::move(*own));
}

LookupResult<Db> open_own_db() {
    auto path = db_path();
    if (!path) return std::unexpected(LookupError::paths(path.error()));
    // Another user's folder or database is not the app's: nothing of it is read.
    if (auto trusted = check_trusted_data(path->parent_path(), *path); !trusted)
        return std::unexpected(LookupError{LookupError::Kind::Paths, trusted.error().message(), {}});
    struct stat st {};
    if (::stat(path->c_str(), &st) != 0) {
        // Missing is "never installed"; anything else (a folder this user may not enter) is
        // reported as itself, or the advice to install the app would send them the wrong way.
        if (errno != ENOENT && errno != ENOTDIR) return std::unexpected(unreadable(*path, errno));
        return std::unexpected(LookupError::no_data(*path));
    }
    // Opening a named pipe would wait for a writer forever, and a device is no database.
    if (!S_ISREG(st.st_mode)) return std::unexpected(not_a_database_file(*path, st.st_mode));
    // SQLite would only say "unable to open database file". O_NONBLOCK: should a pipe have
    // taken the file's place since, this look must not wait on it.
    if (int fd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
    else if (errno == EACCES || errno == EPERM) return std::unexpected(unreadable(*path, errno));
    auto db = Db::open_readonly(*path);
    if (!db) return std::unexpected(LookupError::database(db.error()));
    return std::move(*db);
}

std::string candidate_line(const std::string& id, const std::string& label) { return "  " + id + "  " + label; }

bool long_enough_for_id_prefix(const std::string& typed) {
    // Counted in characters; fewer would match too many ids to be a handle worth trying.
    return char_count(typed) >= kMinIdPrefixLength;
}

LookupResult<Routine> resolve_routine(const Db& db, const std::string& typed) {
    auto by_id = get_routine(db, typed);
    if (!by_id) return std::unexpected(LookupError::database(by_id.error()));
    if (*by_id) return std::move(**by_id);
    auto by_name = find_routines_by_name(db, typed);
    if (!by_name) return std::unexpected(LookupError::database(by_name.error()));
    if (by_name->size() == 1) return std::move(by_name->front());
    auto candidates_of = [](const std::vector<Routine>& routines) {
        std::string list;
        for (const auto& r : routines) {
            if (!list.empty()) list += "\n";
            list += candidate_line(r.id, r.name);
        }
        return list;
    };
    if (!by_name->empty())
        return std::unexpected(LookupError{LookupError::Kind::AmbiguousRoutine, typed, candidates_of(*by_name)});
    if (long_enough_for_id_prefix(typed)) {
        auto by_prefix = find_routines_by_id_prefix(db, typed, kIdPrefixCandidateLimit);
        if (!by_prefix) return std::unexpected(LookupError::database(by_prefix.error()));
        if (by_prefix->size() == 1) return std::move(by_prefix->front());
        if (by_prefix->size() > 1)
            return std::unexpected(LookupError{LookupError::Kind::AmbiguousRoutineId, typed, candidates_of(*by_prefix)});
    }
    return std::unexpected(LookupError{LookupError::Kind::RoutineNotFound, typed, {}});
}

LookupResult<Meeting> resolve_meeting(const Db& db, const std::string& typed) {
    auto exact = get_meeting(db, typed);
    if (!exact) return std::unexpected(LookupError::database(exact.error()));
    if (*exact) return std::move(**exact);
    if (long_enough_for_id_prefix(typed)) {
        auto by_prefix = find_meetings_by_id_prefix(db, typed, kIdPrefixCandidateLimit);
        if (!by_prefix) return std::unexpected(LookupError::database(by_prefix.error()));
        if (by_prefix->size() == 1) return std::move(by_prefix->front());
        if (by_prefix->size() > 1) {
            std::string list;
            for (const Meeting& m : *by_prefix) {
                if (!list.empty()) list += "\n";
                list += candidate_line(m.id, m.meeting_title);
            }
            return std::unexpected(LookupError{LookupError::Kind::AmbiguousMeeting, typed, std::move(list)});
        }
    }
    return std::unexpected(LookupError{LookupError::Kind::MeetingNotFound, typed, {}});
}

LookupResult<Routine> resolve_routine_id(const std::string& typed) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    return resolve_routine(*db, typed);
}


namespace {

// Lookups consider this many text or prefix matches; more only lengthen the ambiguity list.
constexpr std::int64_t kTodoCandidateLimit = 50;

bool looks_like_id_piece(const std::string& query) {
    // all_of is true for an empty string, so that case is ruled out first. Plain words can pass as
    // well: "add" and "bad" hold only hex letters, which is why resolve_todo merges text and
    // prefix matches.
    if (query.empty()) return false;
    return std::all_of(query.begin(), query.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
    });
}

LookupError todo_not_found(const std::string& query) { return LookupError{LookupError::Kind::TodoNotFound, query, {}}; }

}  // namespace

LookupError ambiguous_todo(const std::string& query, const std::vector<Todo>& candidates) {
    std::string list;
    for (const Todo& t : candidates) {
        if (!list.empty()) list += "\n";
        list += candidate_line(t.id, t.text);
    }
    return LookupError{LookupError::Kind::AmbiguousTodo, query, std::move(list)};
}

LookupResult<Todo> resolve_todo(const Db& db, const std::string& query, bool want_completed) {
    // Blank text is a substring of every to-do: a script's empty variable must not pick one.
    if (trim_whitespace(query).empty()) return std::unexpected(LookupError{LookupError::Kind::BlankTodo, query, {}});
    auto exact = get_todo(db, query);
    if (!exact) return std::unexpected(LookupError::database(exact.error()));
    if (*exact) return std::move(**exact);

    auto by_text = find_todos_by_text(db, query, kTodoCandidateLimit);
    if (!by_text) return std::unexpected(LookupError::database(by_text.error()));
    std::vector<Todo> candidates = std::move(*by_text);

    if (looks_like_id_piece(query)) {
        auto by_prefix = find_todos_by_id_prefix(db, query, kTodoCandidateLimit);
        if (!by_prefix) return std::unexpected(LookupError::database(by_prefix.error()));
        const bool prefix_matched = !by_prefix->empty();
        for (Todo& t : *by_prefix) {
            const bool known =
                std::any_of(candidates.begin(), candidates.end(), [&](const Todo& c) { return c.id == t.id; });
            if (!known) candidates.push_back(std::move(t));
        }
        if (candidates.empty()) return std::unexpected(todo_not_found(query));
        if (candidates.size() == 1) return std::move(candidates.front());
        // A typed id piece that names some to-do must not be settled by completion state.
        if (prefix_matched) return std::unexpected(ambiguous_todo(query, candidates));
    } else {
        if (candidates.empty()) return std::unexpected(todo_not_found(query));
        if (candidates.size() == 1) return std::move(candidates.front());
    }

    const Todo* wanted = nullptr;
    int wanted_count = 0;
    for (const Todo& t : candidates) {
        if (t.completed != want_completed) continue;
        wanted = &t;
        ++wanted_count;
    }
    if (wanted_count == 1) return *wanted;
    return std::unexpected(ambiguous_todo(query, candidates));
}

LookupResult<Todo> resolve_todo_handle(const std::string& query, bool want_completed) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    return resolve_todo(*db, query, want_completed);
}

LookupError ambiguous_library_item(const std::string& query, const std::vector<LibraryItem>& candidates) {
    std::string list;
    for (const LibraryItem& i : candidates) {
        if (!list.empty()) list += "\n";
        list += candidate_line(i.id, i.title.value_or("(untitled)"));
    }
    return LookupError{LookupError::Kind::AmbiguousLibraryItem, query, std::move(list)};
}

// The first step that matches anything decides, and later ones are not tried: two ids sharing the
// typed prefix are ambiguous even if exactly one title fits. This differs from resolve_todo, which
// pools text and prefix matches.
LookupResult<LibraryItem> resolve_library_item(const Db& db, const std::string& query) {
    auto exact = get_library_item(db, query);
    if (!exact) return std::unexpected(LookupError::database(exact.error()));
    if (*exact) return std::move(**exact);

    auto by_prefix = find_library_items_by_id_prefix(db, query);
    if (!by_prefix) return std::unexpected(LookupError::database(by_prefix.error()));
    if (by_prefix->size() == 1) return std::move(by_prefix->front());
    if (by_prefix->size() > 1) return std::unexpected(ambiguous_library_item(query, *by_prefix));

    auto by_title = find_library_items_by_title(db, query);
    if (!by_title) return std::unexpected(LookupError::database(by_title.error()));
    if (by_title->size() == 1) return std::move(by_title->front());
    if (by_title->size() > 1) return std::unexpected(ambiguous_library_item(query, *by_title));
    return std::unexpected(LookupError{LookupError::Kind::LibraryItemNotFound, query, {}});
}

namespace {
// Whether `path` is `folder` itself or below it; both already resolved, links and all.
bool lies_within(const std::filesystem::path& folder, const std::filesystem::path& path) {
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    // A trailing separator leaves an empty last element in `folder`.
    return f == folder.end() || (std::next(f) == folder.end() && f->empty());
}
}  // namespace

LibraryNote read_library_note(const Db& db, const LibraryItem& item) {
    if (!item.note_path || item.note_path->empty()) return {};
    std::filesystem::path relative(*item.note_path);
    // Joining an absolute path would drop the workspace root and read a file outside it.
    if (relative.is_absolute())
        return {std::nullopt, fmt::format("its path {} is absolute, and a note's path must lie inside the workspace folder",
                                          *item.note_path)};
    auto root = resolve_workspace(db);
    if (!root) return {};
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::canonical(root->path, ec);
    if (ec) return {};
    auto outside = [&] {
        return LibraryNote{std::nullopt, fmt::format("its path {} leads outside the workspace folder {}",
                                                     *item.note_path, folder.string())};
    };
    // Checked before the file is looked at, so a hostile path learns nothing of what exists.
    if (!lies_within(folder, (folder / relative).lexically_normal())) return outside();
    // The file as the system reaches it, through every link on the way.
    const std::filesystem::path file = std::filesystem::canonical(folder / relative, ec);
    if (ec) return {};
    if (!lies_within(folder, file)) return outside();
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    // A note past the input cap is no note a person wrote.
    auto read = read_file_capped(file);
    if (!read) return {};
    std::string note = std::move(*read);
    // A note is text; bytes that are not UTF-8 mean it is not a note we can show.
    if (!is_valid_utf8(note)) return {};
    return {std::move(note), std::nullopt};
}

LookupResult<WorkspaceRoot> resolve_workspace(const Db& db) {
    auto dir = data_dir();
    // Failing to locate the data folder stays a paths error, kept apart from a failed query below.
    if (!dir) return std::unexpected(LookupError::paths(dir.error()));
    auto root = resolve_workspace_root(db, *dir / "memory");
    if (!root) return std::unexpected(LookupError::database(root.error()));
    return std::move(*root);
}

}  // namespace orvane
