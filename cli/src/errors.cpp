/*
 * Turns a failed lookup into the text shown to the user. The kind picks the wording, and the
 * subject fills it in: a path, the reference that was looked up, or a detail of the failure. Kinds
 * that mean several matches also print the candidates, so the user can pick an id.
 */
#include "errors.h"

#include <fmt/format.h>

namespace orvane {

// The subject is passed as a format argument, never as the format string, so braces in it print as
// they are.
std::string LookupError::message() const {
    switch (kind) {
        case Kind::NoData:
            return fmt::format("no Orvane data found at {}\nInstall the Orvane app and launch it once, then try again.",
                               subject);
        // Here the subject is already the whole message, so nothing is put around it.
        case Kind::Paths: return subject;
        case Kind::Database: return fmt::format("database error: {}", subject);
        case Kind::RoutineNotFound:
            return fmt::format("no routine found matching \"{}\" (tried id, then name, then id prefix)\nRun `orvane list` to see what exists.",
                               subject);
        // The candidates go in verbatim after the line break, so they must arrive already laid
        // out, one per line if they are to read as a list.
        case Kind::AmbiguousRoutine:
            return fmt::format("multiple routines are named \"{}\" — pick one by id:\n{}", subject, candidates);
        case Kind::MeetingNotFound:
            return fmt::format(
                "no meeting found matching \"{}\" (tried id, then id prefix)\nRun `orvane meetings list` to see "
                "recorded meetings.",
                               subject);
        case Kind::NoKnowledgeBase:
            return fmt::format("no knowledge base found at {}\nSet up the workspace in the Orvane app (Settings → Workspace).",
                               subject);
        case Kind::NoVisualOutput: return "no visual (html) output found in this run";
        case Kind::LibraryItemNotFound:
            return fmt::format(
                "no library item found matching \"{}\" (tried id prefix, then title)\nRun `orvane library list` to see "
                "what exists.",
                subject);
        case Kind::AmbiguousLibraryItem:
            return fmt::format("multiple library items match \"{}\" — pick one by id:\n{}", subject, candidates);
        case Kind::TodoNotFound:
            return fmt::format(
                "no to-do found matching \"{}\" (tried id, then text, then id prefix)\nRun `orvane todos list --all` to "
                "see what exists.",
                subject);
        case Kind::AmbiguousTodo:
            return fmt::format("multiple to-dos match \"{}\" — pick one by id:\n{}", subject, candidates);
        case Kind::AmbiguousRoutineId:
            return fmt::format("multiple routines have an id starting with \"{}\" — pick one by id:\n{}", subject,
                               candidates);
        case Kind::AmbiguousMeeting:
            return fmt::format("multiple meetings have an id starting with \"{}\" — pick one by id:\n{}", subject,
                               candidates);
        case Kind::BlankTodo:
            return "no to-do given: the reference is empty — pass its id, a piece of its id, or some of its text";
    }
    // Reached only if kind holds a value that no case handles; the bare subject is then the
    // message.
    return subject;
}

}  // namespace orvane
