/*
 * Keeps everything the service tools read or send in plain files beside the database, all found
 * from the database path. No copy stays in memory: each load reads services.json again, so an edit
 * to it shows in the next call. Loading checks only that the file holds a JSON object, and its
 * readers have to cope with missing members. The outbox is only ever appended to, and a marker
 * file decides whether an account counts as signed in.
 */
#include "service_data.h"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

#include "seed_util.h"

namespace orvane::standin {

namespace {

namespace fs = std::filesystem;

// The account addresses match the connectors the seed writes.
constexpr std::string_view kSample = R"({
  "gmail": {
    "accounts": ["alex.kim@example.com"],
    "messages": [
      {"id": "18f3a1c2b4d5e6f7", "account": "alex.kim@example.com", "hours_ago": 3, "unread": true,
       "from": "Priya Shah <priya@example.com>", "subject": "Q3 budget draft",
       "snippet": "Could you send the draft before Friday? Last quarter's numbers are attached.",
       "attachments": [{"id": "ANGjdJ8q2numbers", "filename": "q2-numbers.xlsx", "size": 18432}]},
      {"id": "18f3a1c2b4d5e6f8", "account": "alex.kim@example.com", "hours_ago": 20, "unread": true,
       "from": "Northwind Billing <billing@northwind.example>", "subject": "Invoice INV-0042 for November",
       "snippet": "Your invoice for November is attached. Payment is due within 30 days.",
       "attachments": [{"id": "ANGjdJ8inv0042", "filename": "invoice-0042.pdf", "size": 48213}]},
      {"id": "18f3a1c2b4d5e6f9", "account": "alex.kim@example.com", "hours_ago": 30, "unread": false,
       "from": "Marco Rossi <marco@team.example.com>", "subject": "Onboarding screens",
       "snippet": "The onboarding screens are ready for review; comments welcome until Thursday.",
       "attachments": []},
      {"id": "18f3a1c2b4d5e6fa", "account": "alex.kim@example.com", "hours_ago": 50, "unread": false,
       "from": "The Weekly Letter <news@letters.example>", "subject": "This week: calendars that plan themselves",
       "snippet": "Five ideas for a calmer week, and a reader question about inbox zero.",
       "attachments": []},
      {"id": "18f3a1c2b4d5e6fb", "account": "alex.kim@example.com", "hours_ago": 620, "unread": false,
       "from": "Dana Lee <dana@northwind.example>", "subject": "Contract signed",
       "snippet": "Here is the signed contract, and the kickoff agenda for next month.",
       "attachments": [{"id": "ANGjdJ8contract", "filename": "contract-signed.pdf", "size": 230411},
                       {"id": "ANGjdJ8agenda", "filename": "kickoff-agenda.pdf", "size": 51200}]}
    ]
  },
  "calendar": {
    "accounts": ["alex.kim@example.com"],
    "events": [
      {"account": "alex.kim@example.com", "day": -1, "start": "15:00", "end": "15:45", "title": "Sprint retro"},
      {"account": "alex.kim@example.com", "day": 0, "start": "09:30", "end": "10:15", "title": "Design review", "location": "Room 2"},
      {"account": "alex.kim@example.com", "day": 0, "start": "11:00", "end": "11:30", "title": "Northwind call", "location": "Zoom"},
      {"account": "alex.kim@example.com", "day": 0, "start": "16:00", "end": "16:30", "title": "1:1 with Priya"},
      {"account": "alex.kim@example.com", "day": 1, "start": "10:00", "end": "11:00", "title": "Q3 budget review"},
      {"account": "alex.kim@example.com", "day": 2, "start": "14:00", "end": "15:00", "title": "Onboarding walkthrough"},
      {"account": "alex.kim@example.com", "day": 3, "start": "12:30", "end": "13:30", "title": "Lunch with Dana", "location": "Cafe Lumen"},
      {"account": "alex.kim@example.com", "day": 5, "start": "09:00", "end": "09:30", "title": "Weekly planning"},
      {"account": "alex.kim@example.com", "day": 7, "start": "10:00", "end": "11:00", "title": "Northwind kickoff"},
      {"account": "alex.kim@example.com", "day": 9, "start": "13:00", "end": "14:00", "title": "Quarterly review"}
    ]
  },
  "slack": {
    "channels": [
      {"id": "C01LAUNCH42", "name": "launch", "messages": [
        {"user": "priya", "minutes_ago": 300, "text": "Launch checklist is in the doc, please tick your items."},
        {"user": "dana", "minutes_ago": 180, "text": "Northwind asked for invoice numbers in the subject line."},
        {"user": "marco", "minutes_ago": 95, "text": "Onboarding screens ready for review."},
        {"user": "priya", "minutes_ago": 20, "text": "Thanks! Review call moved to 16:00."}]},
      {"id": "C02GENERAL7", "name": "general", "messages": [
        {"user": "sam", "minutes_ago": 1500, "text": "Office is closed on Friday afternoon."},
        {"user": "alex", "minutes_ago": 600, "text": "Morning brief now includes the calendar."},
        {"user": "dana", "minutes_ago": 45, "text": "Coffee machine is fixed."}]}
    ]
  }
})";

// A bare file name has an empty parent, which makes the files resolve against the working
// directory.
fs::path data_dir(const fs::path& db_file) { return db_file.parent_path(); }

// Leaving out the milliseconds argument gives whole seconds, as in 2026-03-01T08:00:00Z.
std::string now_seconds_text() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return rfc3339_utc(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace

// Returns the whole services object by value, so a caller may keep references into its own copy
// without touching the file or another call. An existing file is never overwritten, even when it
// cannot be parsed; that is reported as an error instead.
Answer load_services(const fs::path& db_file) {
    fs::path file = data_dir(db_file) / "services.json";
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        std::ofstream out(file, std::ios::binary);
        out << kSample;
        if (!out) return std::unexpected(fmt::format("could not write {}", file.string()));
        // The built-in text is parsed directly rather than read back. This call throws on bad
        // JSON, so an edit to the sample has to keep it valid.
        return Json::parse(kSample);
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, a syntax error comes back as a discarded value, which the next check
    // turns into an error text naming the file. The null argument is the unused parser callback.
    Json services = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (services.is_discarded() || !services.is_object())
        return std::unexpected(fmt::format("{} is not a JSON object", file.string()));
    return services;
}

// Append mode creates the outbox on first use and keeps earlier entries. The arguments are stored
// as given, without the defaults a tool may have filled in for its answer.
std::expected<void, std::string> record_sent(const fs::path& db_file, std::string_view tool, const Json& arguments) {
    fs::path file = data_dir(db_file) / "outbox.jsonl";
    std::ofstream out(file, std::ios::binary | std::ios::app);
    Json line{{"tool", tool}, {"arguments", arguments}, {"sent_at", now_seconds_text()}};
    // An indent of -1 prints the object on one line, and a line break inside a string is escaped,
    // so one entry stays one line. The replace handler swaps invalid UTF-8 for the replacement
    // character; the default handler would throw on such text.
    out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    if (!out) return std::unexpected(fmt::format("could not write {}", file.string()));
    return {};
}

// Only the existence of the marker counts, not its content. The error-code form does not throw,
// and a failed lookup reads as false, that is, signed in.
bool signed_out(const fs::path& db_file) {
    std::error_code ec;
    return fs::exists(data_dir(db_file) / "signed-out", ec);
}

}  // namespace orvane::standin
