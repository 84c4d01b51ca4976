/*
 * Holds the text of a sample knowledge base and writes it to disk as a folder tree. A table ties
 * each note's path, title, kind and age to its sections; the sections are rendered to markdown and
 * written, and the file time is then set back by the note's age. Some extra entries and an empty
 * folder are added after the notes. The first failure stops the run and is returned, leaving what
 * was already written in place.
 */
#include "workspace.h"

#include "seed_util.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <system_error>

namespace orvane::standin {

namespace {

// An empty heading makes a section plain text directly under the title, while a named one gets its
// own second-level heading. Adjacent string literals are joined without a separator, so the space
// at the end of a piece is needed to keep words apart.
constexpr NoteSection kReadme[] = {
    {"", "This folder is Alex's knowledge base. Orvane routines read it before they run and write what they "
         "learn back into 03_memory. Library captures land in Library/ as enriched notes."},
    {"Layout", "01_personal holds the profile and preferences every routine should respect. 02_projects has one "
               "folder per project. 03_memory is written by routines; edit it freely."},
};

// The list is one section whose line breaks are part of the text; note_text() copies them
// unchanged and adds only the final newline.
constexpr NoteSection kInbox[] = {
    {"", "- Ask Priya whether the Q3 budget needs the contractor line\n- Try the new standup template on Monday\n"
         "- Look into moving the garden watering schedule to early mornings"},
};

constexpr NoteSection kAboutMe[] = {
    {"", "Alex Kim, product engineer at a twelve-person startup building note-taking tools. Based in Berlin "
         "(Europe/Berlin), works 09:00 to 17:30 on weekdays, usually offline on Fridays after 15:00."},
    {"Work", "Leads the sync engine and the Mac app. Reports to Priya Shah (CEO). Works closely with Marco "
             "Rossi on design and Dana Lee on customer success."},
    {"Profile", "Prefers short written updates over meetings. Reads long articles on weekends. Learning Italian; "
                "keeps a small balcony garden with tomatoes and basil."},
};

constexpr NoteSection kPreferences[] = {
    {"Writing style", "Write summaries as bullet points, most important first. No greetings, no sign-offs. Use "
                      "24-hour times and ISO dates (2026-07-15)."},
    {"Email", "Never send email on Alex's behalf without a draft first. Flag anything from Priya or from "
              "customers on the enterprise plan. Newsletters can be archived without asking."},
    {"Calendar", "Keep Tuesday and Thursday mornings free for focus time. Decline meetings without an agenda "
                 "politely and suggest an async update instead."},
};

// The numbered milestones are ordinary text with embedded newlines, not separate sections.
constexpr NoteSection kPlan[] = {
    {"Goal", "Ship Orvane 2.0 with flows and the command line by the end of Q3. Success: 500 weekly active "
             "routines and fewer than 1% failed runs."},
    {"Milestones", "1. Flows beta for internal users\n2. Command line and MCP server for coding agents\n"
                   "3. Public launch post and release notes"},
    {"Risks", "The sync engine rewrite may slip; keep the old path behind a flag until the rewrite has two "
              "quiet weeks in beta."},
};

constexpr NoteSection kRetro[] = {
    {"What went well", "Flows beta shipped on time. The release notes drafter routine saved about two hours a "
                       "week."},
    {"What to change", "Too many failed runs from expired Gmail tokens; the app should warn a day before a "
                       "token expires. Standups ran long: move status to the written template."},
};

constexpr NoteSection kGarden[] = {
    {"", "Balcony garden log. Tomatoes need water every morning in July; basil twice a week. Fertilise every "
         "second Sunday."},
};

constexpr NoteSection kConversation[] = {
    {"Recent decisions", "Agreed with Priya to move the launch review to Thursday 10:00. Marco owns the new "
                         "onboarding screens; Dana collects feedback from the three pilot customers."},
    {"Open questions", "Should flows retry automatically after a failed check, or always ask? Alex prefers "
                       "asking for anything that sends email."},
};

constexpr NoteSection kMorningMemory[] = {
    {"Last run", "Three meetings today, the first at 09:30 (design review). Two customer emails flagged, one "
                 "from Northwind about invoice numbers. Weather: light rain, 17 degrees."},
    {"Patterns", "Mondays are heavy on email; the brief is shorter on Fridays. Alex skips the weather section "
                 "most days."},
};

constexpr NoteSection kTriageMemory[] = {
    {"", "Rules learned: archive build notifications older than a day; newsletters from the design list go to "
         "Read Later; anything mentioning an invoice is flagged for Alex."},
};

// Library notes have their own rows; these two are the ones the memory index also knows.
constexpr NoteSection kLocalFirstNote[] = {
    {"Summary", "Local-first software keeps the primary copy of data on the user's device and syncs in the "
                "background, so apps work offline and stay fast."},
    {"Key points", "- Conflict-free replicated data types make merging automatic\n- The cloud becomes a relay, "
                   "not the owner\n- Ownership and longevity of data improve"},
};

constexpr NoteSection kOnboardingNote[] = {
    {"", "Ideas: start with one routine template per persona; show the first output within a minute; offer the "
         "command line only after the second routine."},
};

// Each entry gives the path below the root, the title, the kind, the age and the sections. The
// section arrays have static storage, so the entries can refer to them without owning them. One
// path ends in upper-case ".MD" and another lies three folders deep, so readers of this tree meet
// both cases. Ages are relative, which keeps the notes equally old whenever the tree is written.
constexpr WorkspaceNote kNotes[] = {
    {"README.md", "Workspace", "workspace_markdown", 40 * kDay, kReadme},
    {"Inbox.MD", "Inbox", "workspace_markdown", 5 * kHour, kInbox},
    {"01_personal/about-me.md", "About me", "workspace_markdown", 2 * kDay, kAboutMe},
    {"01_personal/preferences.md", "Preferences", "workspace_markdown", 1 * kHour, kPreferences},
    {"02_projects/orvane-launch/plan.md", "Orvane 2.0 launch plan", "workspace_markdown", 6 * kDay, kPlan},
    {"02_projects/orvane-launch/retro/2026-q2.md", "Q2 retro", "workspace_markdown", 20 * kDay, kRetro},
    {"02_projects/garden.md", "Garden", "workspace_markdown", 60 * kDay, kGarden},
    {"03_memory/conversation-memory.md", "Conversation memory", "conversation", 3 * kHour, kConversation},
    {"03_memory/routines/morning-brief.md", "Morning brief memory", "shared_memory", 2 * kHour, kMorningMemory},
    {"03_memory/routines/inbox-triage.md", "Inbox triage memory", "shared_memory", 30 * kMinute, kTriageMemory},
    {"Library/articles/local-first-software.md", "Local-first software: you own your data", "library_note",
     9 * kDay, kLocalFirstNote},
    {"Library/notes/onboarding-ideas.md", "Ideas for the Orvane onboarding", "library_note", 12 * kDay,
     kOnboardingNote},
};

// Sets the access and the modification time to the same whole second. AT_FDCWD resolves a relative
// path against the current directory, as the stream that wrote the file does.
std::expected<void, std::string> set_mtime(const std::filesystem::path& file, std::int64_t mtime_unix) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(mtime_unix);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    // errno is only meaningful right after the failed call, so its text is taken here.
    if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0)
        return std::unexpected(fmt::format("could not set the time of {}: {}", file.string(), std::strerror(errno)));
    return {};
}

}  // namespace

// The span points into the static table, so it stays valid for the whole run and callers must not
// expect a copy.
std::span<const WorkspaceNote> workspace_notes() { return kNotes; }

// Each heading and each text is preceded by a blank line. Title "Garden" with one unnamed section
// "Basil." gives "# Garden\n\nBasil.\n"; naming that section "Log" gives "# Garden\n\n##
// Log\n\nBasil.\n".
std::string note_text(const WorkspaceNote& note) {
    std::string out = fmt::format("# {}\n", note.title);
    for (const NoteSection& s : note.sections) {
        if (!s.heading.empty()) out += fmt::format("\n## {}\n", s.heading);
        out += fmt::format("\n{}\n", s.text);
    }
    return out;
}

// Replaces an existing file's content and creates missing parent folders, so callers can write
// nested paths in any order.
std::expected<void, std::string> write_text_file(const std::filesystem::path& file, std::string_view text,
                                                 std::int64_t mtime_unix) {
    std::error_code ec;
    // Folders that already exist are not an error; ec is set only when the path could not be made.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return std::unexpected(fmt::format("could not create {}: {}", file.parent_path().string(), ec.message()));
    {
        // Binary mode keeps newlines as they are. The inner scope closes the stream before the
        // time is set, because buffered text flushed afterwards would move the modification time
        // to the present again.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) return std::unexpected(fmt::format("could not write {}", file.string()));
    }
    return set_mtime(file, mtime_unix);
}

// The caller supplies the current time in Unix seconds, so one value of now always yields the same
// file times. Running it again over the same root overwrites these files and leaves others alone.
std::expected<void, std::string> write_workspace(const std::filesystem::path& root, std::int64_t now) {
    for (const WorkspaceNote& note : kNotes) {
        // The age is subtracted from now: with now at 1000000 and an age of 3600 seconds, the file
        // is dated 996400.
        auto r = write_text_file(root / note.path, note_text(note), now - note.age_seconds);
        if (!r) return r;
    }
    // What an editor and version control leave behind: hidden entries, never listed.
    struct Extra {
        std::string_view path;
        std::string_view text;
    };
    // Besides dot files and dot folders, the list has an image and a CSV file under visible names,
    // which differ from the notes by their extension. These entries are missing from
    // workspace_notes(), so that table does not describe everything on disk.
    constexpr Extra kExtras[] = {
        {".obsidian/workspace.json", "{\"main\":{\"type\":\"split\"},\"lastOpenFiles\":[\"Inbox.MD\"]}\n"},
        {".obsidian/snippets/hidden-note.md", "# Hidden\n\nEditor settings, not part of the knowledge base.\n"},
        {".git/HEAD", "ref: refs/heads/main\n"},
        {".draft.md", "# Draft\n\nA hidden draft at the root.\n"},
        {"02_projects/.scratch/secret.md", "# Scratch\n\nHidden folder inside a section.\n"},
        {"assets/diagram.png", "\x89PNG\r\n\x1a\n(not really an image)"},
        {"02_projects/orvane-launch/budget.csv", "item,amount\ncontractor,12000\n"},
    };
    // These share one age, and their text is written as it stands, without the title line that
    // note_text() adds.
    for (const Extra& e : kExtras) {
        auto r = write_text_file(root / e.path, e.text, now - 3 * kDay);
        if (!r) return r;
    }
    std::error_code ec;
    // The other folders come into being as parents of files; this one has none, so it must be
    // created explicitly.
    std::filesystem::create_directories(root / "archive", ec);  // an empty section folder
    if (ec) return std::unexpected(fmt::format("could not create {}: {}", (root / "archive").string(), ec.message()));
    return {};
}

}  // namespace orvane::standin
