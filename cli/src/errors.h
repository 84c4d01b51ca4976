#pragma once
// The two error types of command handlers: LookupError for local lookups and the database,
// ActionError for everything a command can fail with. Their message() is what the user sees.
#include <expected>
#include <filesystem>
#include <string>

#include "db.h"
#include "paths.h"
#include "schedule.h"

namespace orvane {

class ClientError;

struct LookupError {
    enum class Kind {
        NoData,
        Paths,
        Database,
        RoutineNotFound,
        AmbiguousRoutine,
        MeetingNotFound,
        NoKnowledgeBase,
        NoVisualOutput,
        LibraryItemNotFound,
        AmbiguousLibraryItem,
        TodoNotFound,
        AmbiguousTodo,
        AmbiguousRoutineId,  // several routines' ids start with what was typed
        AmbiguousMeeting,
        BlankTodo,           // an empty or blank to-do reference, which would match every to-do's text
    };
    Kind kind;
    std::string subject;     // path, query, id or the database's message
    std::string candidates;  // the ambiguity variants' list, one line per candidate

    static LookupError no_data(const std::filesystem::path& p) { return {Kind::NoData, p.string(), {}}; }
    static LookupError paths(const PathsError& e) { return {Kind::Paths, e.message(), {}}; }
    static LookupError database(const DbError& e) { return {Kind::Database, e.message, {}}; }

    std::string message() const;
};

struct ActionError {
    enum class Kind { Lookup, Client, Schedule, Message };
    Kind kind;
    std::string text;  // the message, already rendered

    ActionError(const LookupError& e) : kind(Kind::Lookup), text(e.message()) {}  // NOLINT: implicit by design
    ActionError(const ClientError& e);                                      // NOLINT: defined with the client
    ActionError(const ScheduleError& e)                                     // NOLINT
        : kind(Kind::Schedule),
          text(e.message() + "\nFor example: \"every weekday at 9am\", \"mondays at 8\", \"every 30 minutes\"") {}
    static ActionError message(std::string t) { return ActionError(Kind::Message, std::move(t)); }

    std::string message() const { return text; }

private:
    ActionError(Kind k, std::string t) : kind(k), text(std::move(t)) {}
};

template <class T>
using LookupResult = std::expected<T, LookupError>;
template <class T>
using ActionResult = std::expected<T, ActionError>;

}  // namespace orvane
