#pragma once
// Opening the app's database and turning what the user typed (an id, a piece of an id, some
// text, a name or a title) into exactly one routine, to-do or Library item, and finding the
// workspace folder. The command line and the MCP tools both resolve through here.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db.h"
#include "errors.h"
#include "knowledge_records.h"
#include "models.h"
#include "workspace.h"

namespace orvane {

// A connection a long-lived loop keeps for the reads of its own thread (mcp/session_db.h).
class KeptDb {
public:
    virtual ~KeptDb() = default;
    // The connection for the next read, checked against the file on disk first; or why there
    // is none, in the words a fresh open would use.
    virtual LookupResult<const Db*> lend() = 0;
    // Every read that borrowed the connection has ended.
    virtual void returned() noexcept = 0;
};

// While it lives, open_db on this thread lends `kept` instead of opening a connection. Other
// threads are not affected: they keep opening their own.
class KeptDbScope {
public:
    explicit KeptDbScope(KeptDb& kept);
    ~KeptDbScope();
    KeptDbScope(const KeptDbScope&) = delete;
    KeptDbScope& operator=(const KeptDbScope&) = delete;

private:
    KeptDb* previous_;
};

// One read's connection: opened for it and closed with it, or lent by the thread's kept one.
class DbLease {
public:
    explicit DbLease(Db owned) : owned_(std::move(owned)) {}
    DbLease(KeptDb& kept, const Db& lent);
    DbLease(DbLease&& o) noexcept : owned_(std::move(o.owned_)), kept_(o.kept_), lent_(o.lent_) { o.kept_ = nullptr; }
    DbLease& operator=(DbLease&&) = delete;
    ~DbLease();

    const Db& get() const { return lent_ ? *lent_ : *owned_; }
    operator const Db&() const { return get(); }

private:
    std::optional<Db> owned_;
    KeptDb* kept_ = nullptr;
    const Db* lent_ = nullptr;
};

// The app's database, read-only. NoData when the file is not there.
LookupResult<DbLease> open_db();
// A connection of its own, whatever this thread keeps.
LookupResult<Db> open_own_db();

// Typed text this long or longer may be a unique id prefix, as short ids are used elsewhere.
inline constexpr std::size_t kMinIdPrefixLength = 4;
// Prefix lookups consider this many matches; more only lengthen the ambiguity list.
inline constexpr std::int64_t kIdPrefixCandidateLimit = 50;
bool long_enough_for_id_prefix(const std::string& typed);

// An exact id first, then a case-insensitive whole name, then a unique id prefix.
LookupResult<Routine> resolve_routine(const Db& db, const std::string& typed);
// Opens the database and resolves.
LookupResult<Routine> resolve_routine_id(const std::string& typed);

// An exact id, then a unique id prefix.
LookupResult<Meeting> resolve_meeting(const Db& db, const std::string& typed);

// "  {id}  {label}" lines joined with newlines, as every ambiguity message lists candidates.
std::string candidate_line(const std::string& id, const std::string& label);


// Refuses a blank query. Tries the exact id, then a case-insensitive substring of the text, then (for queries made of
// hex digits and "-") an id prefix. Several text matches are narrowed to the one whose completion
// state is `want_completed`, if exactly one is.
LookupResult<Todo> resolve_todo(const Db& db, const std::string& query, bool want_completed);
// The "multiple to-dos" error listing every candidate in order.
LookupError ambiguous_todo(const std::string& query, const std::vector<Todo>& candidates);
// Opens the database and resolves what the user typed to one to-do, as resolve_todo does.
LookupResult<Todo> resolve_todo_handle(const std::string& query, bool want_completed);

// Tries the exact id, then an id prefix, then a substring of the title.
LookupResult<LibraryItem> resolve_library_item(const Db& db, const std::string& query);
// The "multiple library items" error; items without a title are listed as "(untitled)".
LookupError ambiguous_library_item(const std::string& query, const std::vector<LibraryItem>& candidates);
// A Library item's enriched note: its text, or nothing when there is none to read (no note
// path, no workspace, a missing or unreadable file); or, for a stored path that is absolute or
// leads outside the workspace folder (through "..", or a link), why it was not read.
struct LibraryNote {
    std::optional<std::string> text;
    std::optional<std::string> refused;
};
// Reads the note from the workspace. Never an error: a refusal is part of the answer.
LibraryNote read_library_note(const Db& db, const LibraryItem& item);

// The workspace root from the app's settings, defaulting to the data directory's "memory" folder.
LookupResult<WorkspaceRoot> resolve_workspace(const Db& db);

}  // namespace orvane
