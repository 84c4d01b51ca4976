/*
 * Answers mail, calendar, chat, notification and memory tool calls from a JSON description of the
 * services, without contacting any of them. The table at the end pairs a tool's name, description
 * and argument schema with its handler, which takes the database path and the arguments. The mail,
 * calendar and chat handlers load the services on each call, check the arguments, filter and order
 * the lists, and return a readable "result" text beside structured fields. Sending a mail or a
 * notification writes to the outbox only after its checks have passed, so a refused call leaves no
 * entry. Handlers share nothing in memory except constants; what lasts between calls is in files
 * beside the database.
 */
#include "service_tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "seed_util.h"
#include "service_data.h"

namespace orvane::standin {

namespace {

namespace fs = std::filesystem;

// Unix time in seconds. The service data holds ages such as hours_ago, and the handlers subtract
// them from this value to get timestamps.
std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// obj[key] when it is a list, else an empty list.
const Json& list_in(const Json& obj, std::string_view key) {
    // The function returns a reference, so the fallback has to outlive the call; a plain local
    // would dangle. In the other case the result points into `obj`, which the caller must keep
    // alive.
    static const Json kEmpty = Json::array();
    if (!obj.is_object()) return kEmpty;
    auto it = obj.find(key);
    return it != obj.end() && it->is_array() ? *it : kEmpty;
}

// services[part][list], or an empty list when the data has no such member.
const Json& list_of(const Json& services, std::string_view part, std::string_view list) {
    static const Json kEmpty = Json::array();
    // find() on a JSON value that is not an object returns end(), so services of the wrong shape
    // also end in the empty list and callers can loop without checking.
    auto p = services.find(part);
    if (p == services.end() || !p->is_object()) return kEmpty;
    auto l = p->find(list);
    return l != p->end() && l->is_array() ? *l : kEmpty;
}

// An empty `word` is found in any text, so a query term like "from:" with nothing after it matches
// every message.
bool contains_ci(std::string_view text, std::string_view word) { return ascii_lower(text).find(ascii_lower(word)) != std::string::npos; }

// ---- reading a tool's arguments: absent is fine, mistyped is refused ----------------------------

Read<std::optional<std::string>> opt_text(std::string_view tool, const Json& args, std::string_view key) {
    // The result has two layers: an error means the value had the wrong type, while a success
    // holding nothing means the key was absent or null. Callers test `!v` for the first and `!*v`
    // for the second.
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) return std::unexpected(fmt::format("{}: \"{}\" must be a string", tool, key));
    return it->get<std::string>();
}

// Only JSON integers pass: 5 is accepted, 5.0 and "5" are refused. The range is left to the
// caller, because each tool has its own limits.
Read<std::int64_t> int_or(std::string_view tool, const Json& args, std::string_view key, std::int64_t fallback) {
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return fallback;
    if (!it->is_number_integer()) return std::unexpected(fmt::format("{}: \"{}\" must be a whole number", tool, key));
    return it->get<std::int64_t>();
}

// An absent key, null and [] all give an empty list, so callers cannot tell them apart. A single
// entry that is not a string refuses the whole list.
Read<std::vector<std::string>> text_list(std::string_view tool, const Json& args, std::string_view key) {
    std::vector<std::string> out;
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return out;
    if (!it->is_array()) return std::unexpected(fmt::format("{}: \"{}\" must be a list of strings", tool, key));
    for (const Json& v : *it) {
        if (!v.is_string()) return std::unexpected(fmt::format("{}: \"{}\" must be a list of strings", tool, key));
        out.push_back(v.get<std::string>());
    }
    return out;
}

// The account asked for, which must be one the service has; nothing means all of them.
Read<std::optional<std::string>> account_arg(std::string_view tool, std::string_view service, const Json& services,
                                             const Json& args) {
    // Hands on either the type error or the "no account" success unchanged. Otherwise the account
    // is returned as the caller typed it, not as the data spells it, so later comparisons have to
    // ignore case again.
    auto account = opt_text(tool, args, "account_email");
    if (!account || !*account) return account;
    const Json& known = list_of(services, service, "accounts");
    // Without an "accounts" list in the data this loop finds nothing, and any named account is
    // refused.
    for (const Json& a : known)
        if (a.is_string() && ascii_lower(a.get<std::string>()) == ascii_lower(**account)) return account;
    return std::unexpected(fmt::format("{} is not a connected {} account", **account,
                                       service == "gmail" ? "Gmail" : "Google Calendar"));
}

// Division drops the remainder: 119 minutes reads "1 h ago". Hours run up to 47, and 2880 minutes
// is the first value shown in days, as "2 days ago", so the text never needs a singular "day".
std::string ago_text(std::int64_t minutes) {
    if (minutes < 60) return fmt::format("{} min ago", minutes);
    if (minutes < 48 * 60) return fmt::format("{} h ago", minutes / 60);
    return fmt::format("{} days ago", minutes / (24 * 60));
}

// ---- Gmail ---------------------------------------------------------------------------------------

std::string attachment_names(const Json& m) {
    // Each name gets a space in front, so the result can be appended straight to other text
    // without gluing words together: two files give " a.pdf b.pdf".
    std::string names;
    for (const Json& a : list_in(m, "attachments")) {
        names += ' ';
        names += a.value("filename", "");
    }
    return names;
}

// "newer_than:2d" and the like: the age in hours, or nothing when the text is not such an age.
std::optional<std::int64_t> age_hours(std::string_view text) {
    // The shortest age is one digit and a unit letter; anything shorter has no number to read.
    if (text.size() < 2) return std::nullopt;
    std::int64_t n = 0;
    for (char c : text.substr(0, text.size() - 1)) {
        // The size check runs before the multiplication, so n stops growing at 1000009 at most.
        // Even multiplied by the hours in a year that fits easily in 64 bits.
        if (c < '0' || c > '9' || n > 100000) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    // "2d" gives 48 and "1y" gives 8760. "m" means a month of 30 days, not minutes. Units are
    // matched in lower case only, which holds because matches() lowers the word first.
    switch (text.back()) {
        case 'h': return n;
        case 'd': return n * 24;
        case 'm': return n * 24 * 30;
        case 'y': return n * 24 * 365;
        default: return std::nullopt;
    }
}

// A small Gmail query language: is:unread, is:read, has:attachment, from:, subject:, filename:,
// newer_than:, older_than: and plain words, all of which must match.
bool matches(const Json& m, std::string_view query) {
    // An empty query has no words to fail on and so matches every message; gmail_attachment relies
    // on this when it looks a message up by id.
    const std::string from = m.value("from", ""), subject = m.value("subject", "");
    const std::int64_t hours = m.value("hours_ago", 0);
    std::size_t pos = 0;
    while (pos < query.size()) {
        // Words are cut at spaces alone. Quotes have no meaning here, so subject:"weekly report"
        // becomes two separate terms. Repeated spaces produce empty words, which are skipped
        // below.
        auto end = query.find(' ', pos);
        if (end == std::string_view::npos) end = query.size();
        std::string_view word = query.substr(pos, end - pos);
        pos = end + 1;
        if (word.empty()) continue;
        std::string w = ascii_lower(word);
        // Cuts the operator off the front of the word; only the length of `op` is used, so it must
        // be the same text that starts_with() has just matched.
        auto value = [&](std::string_view op) { return std::string_view(word).substr(op.size()); };
        bool ok;
        // The order matters: an age operator whose age cannot be read, such as "newer_than:soon",
        // falls through to the last branch and is searched for as plain text. Both age comparisons
        // are strict, so a message exactly 24 hours old matches neither newer_than:1d nor
        // older_than:1d. Plain words look at sender, subject, snippet and attachment names
        // together.
        if (w == "is:unread") ok = m.value("unread", false);
        else if (w == "is:read") ok = !m.value("unread", false);
        else if (w == "has:attachment") ok = !m.value("attachments", Json::array()).empty();
        else if (w.starts_with("from:")) ok = contains_ci(from, value("from:"));
        else if (w.starts_with("subject:")) ok = contains_ci(subject, value("subject:"));
        else if (w.starts_with("filename:")) ok = contains_ci(attachment_names(m), value("filename:"));
        else if (w.starts_with("newer_than:") && age_hours(w.substr(11))) ok = hours < *age_hours(w.substr(11));
        else if (w.starts_with("older_than:") && age_hours(w.substr(11))) ok = hours > *age_hours(w.substr(11));
        else ok = contains_ci(from + " " + subject + " " + m.value("snippet", "") + attachment_names(m), word);
        if (!ok) return false;
    }
    return true;
}

// The messages of `account` (all when nothing) that match `query`, newest first.
std::vector<Json> find_messages(const Json& services, const std::optional<std::string>& account, std::string_view query) {
    // The messages are copied, so the result does not depend on `services` staying alive.
    std::vector<Json> found;
    for (const Json& m : list_of(services, "gmail", "messages"))
        if ((!account || ascii_lower(m.value("account", "")) == ascii_lower(*account)) && matches(m, query)) found.push_back(m);
    // Sorting by hours_ago ascending puts the newest first, and a message without that field
    // counts as 0 hours old. The stable sort keeps messages of equal age in the order of the data,
    // so repeated calls list them alike.
    std::stable_sort(found.begin(), found.end(),
                     [](const Json& a, const Json& b) { return a.value("hours_ago", 0) < b.value("hours_ago", 0); });
    return found;
}

// Turns a stored message into the shape a client sees: "account" becomes "account_email" and the
// relative age becomes an absolute time. `now` is passed in so that all messages of one answer are
// measured from the same moment. Each key is filled even when the data lacks it, which lets
// gmail_search read the view's fields without checking.
Json message_view(const Json& m, std::int64_t now) {
    return Json{{"id", m.value("id", "")},
                {"from", m.value("from", "")},
                {"subject", m.value("subject", "")},
                {"snippet", m.value("snippet", "")},
                {"unread", m.value("unread", false)},
                {"received_at", rfc3339_utc(now - m.value("hours_ago", 0) * kHour)},
                {"account_email", m.value("account", "")},
                {"attachments", m.value("attachments", Json::array())}};
}

Answer gmail_search(const fs::path& db_file, const Json& args) {
    constexpr std::string_view tool = "get_gmail_messages";
    auto services = load_services(db_file);
    // A failure to load the services is the answer itself; the later checks need the data, above
    // all the account check.
    if (!services) return services;
    auto query = opt_text(tool, args, "query");
    if (!query) return std::unexpected(query.error());
    auto limit = int_or(tool, args, "max_results", 10);
    if (!limit) return std::unexpected(limit.error());
    if (*limit < 1 || *limit > 20) return std::unexpected(fmt::format("{}: \"max_results\" must be 1 to 20", tool));
    auto account = account_arg(tool, "gmail", *services, args);
    if (!account) return std::unexpected(account.error());

    // The default applies only when the query is absent or null. A query given as "" stays empty
    // and matches all messages.
    std::string q = query->value_or("newer_than:1d");
    auto found = find_messages(*services, *account, q);
    // Cutting after the sort keeps the newest messages. The count in the result text is taken
    // after the cut, so 30 matches with a limit of 10 read "10 messages".
    if (found.size() > static_cast<std::size_t>(*limit)) found.resize(static_cast<std::size_t>(*limit));
    const std::int64_t now = now_seconds();
    Json messages = Json::array();
    std::string result = fmt::format("{} message{} matching \"{}\"", found.size(), found.size() == 1 ? "" : "s", q);
    for (const Json& m : found) {
        Json view = message_view(m, now);
        // ago_text takes minutes, hence the factor 60: hours_ago 0 shows as "0 min ago", 5 as "5 h
        // ago" and 50 as "2 days ago".
        result += fmt::format("\n\n{} — {} ({}{})\n  id {}\n  {}", view["from"].get<std::string>(),
                              view["subject"].get<std::string>(), ago_text(m.value("hours_ago", 0) * 60),
                              view["unread"].get<bool>() ? ", unread" : "", view["id"].get<std::string>(),
                              view["snippet"].get<std::string>());
        for (const Json& a : view["attachments"])
            result += fmt::format("\n  attachment {} (id {})", a.value("filename", ""), a.value("id", ""));
        // Moved last, because the text above still reads from the view.
        messages.push_back(std::move(view));
    }
    return Json{{"result", result}, {"messages", messages}};
}

Answer gmail_send(const fs::path& db_file, const Json& args) {
    constexpr std::string_view tool = "send_gmail_message";
    auto services = load_services(db_file);
    if (!services) return services;
    auto account = account_arg(tool, "gmail", *services, args);
    if (!account) return std::unexpected(account.error());
    std::vector<std::string> recipients;
    // One test covers a wrong type and an absent key, so all three must be present as strings. An
    // empty subject or body is accepted; an empty "to" fails the address check further down.
    for (std::string_view key : {"to", "subject", "body"})
        if (auto v = opt_text(tool, args, key); !v || !*v) return std::unexpected(fmt::format("{}: \"{}\" must be a string", tool, key));
    // Indexing a const JSON object requires the key to exist, which the loop above has just
    // established. "to" holds one address, while cc and bcc are lists.
    recipients.push_back(args["to"].get<std::string>());
    for (std::string_view key : {"cc", "bcc"}) {
        auto list = text_list(tool, args, key);
        if (!list) return std::unexpected(list.error());
        recipients.insert(recipients.end(), list->begin(), list->end());
    }
    for (const std::string& r : recipients)
        if (r.find('@') == std::string::npos || r.find(' ') != std::string::npos)
            return std::unexpected(fmt::format("\"{}\" is not an email address", r));
    auto attachments = text_list(tool, args, "attachments");
    if (!attachments) return std::unexpected(attachments.error());
    // Attachments are checked but not read. The checks go from form to existence to size, so the
    // message names the first thing wrong. A file of exactly 25 * 1024 * 1024 bytes passes. When
    // the size cannot be read, file_size returns the largest possible value, and the file is
    // refused as too large.
    for (const std::string& path : *attachments) {
        std::error_code ec;
        if (!fs::path(path).is_absolute()) return std::unexpected(fmt::format("Attachment path must be absolute: {}", path));
        if (!fs::is_regular_file(path, ec)) return std::unexpected(fmt::format("Attachment not found: {}", path));
        if (fs::file_size(path, ec) > 25u * 1024 * 1024)
            return std::unexpected(fmt::format("Attachment is larger than 25 MB: {}", path));
    }
    // Must come after all the checks, since an entry in the outbox stands for a mail that was
    // sent. The arguments are recorded as given, bcc included.
    if (auto recorded = record_sent(db_file, tool, args); !recorded) return std::unexpected(recorded.error());
    const Json& accounts = list_of(*services, "gmail", "accounts");
    // With no account asked for, the first one in the data is named as the sender, or nothing when
    // the data has none.
    std::string from = account->value_or(!accounts.empty() && accounts[0].is_string() ? accounts[0].get<std::string>() : "");
    // The message id is made from the current second, padded to twelve hex digits after a fixed
    // prefix. It is created after the outbox entry and is not part of the recorded arguments.
    return Json{{"result", fmt::format("Sent \"{}\" to {} from {}.", args["subject"].get<std::string>(),
                                       args["to"].get<std::string>(), from)},
                {"message_id", fmt::format("18f4{:012x}", static_cast<std::uint64_t>(now_seconds()))}};
}

// Whether `path` lies inside the home folder once "..", "." and symbolic links are resolved, so
// neither "~/../../etc" nor a link out of the home folder gets past the rule.
bool under_home(const fs::path& path) {
    const char* home = std::getenv("HOME");
    // Without an absolute HOME there is no folder to compare with, so every path is refused.
    if (!home || !*home || !fs::path(home).is_absolute()) return false;
    std::error_code ec;
    // weakly_canonical resolves the part of a path that exists and tidies the rest, so a path that
    // does not exist yet can be judged too. Both sides are resolved, because the home folder may
    // itself be reached through a link and would then not match a resolved target.
    fs::path root = fs::weakly_canonical(home, ec);
    if (ec) return false;
    fs::path target = fs::weakly_canonical(path, ec);
    if (ec) return false;
    // With root /home/u, the target /home/u/a gives "a" and is accepted, /home/u itself gives "."
    // and is accepted, and /home/u2 gives "../u2" and is refused. Comparing the paths as text
    // prefixes would let that last one through.
    auto rel = target.lexically_relative(root);
    if (rel.empty()) return false;
    auto first = rel.begin();
    return first == rel.end() || (*first != ".." && rel.is_relative());
}

// Where "downloads", "documents" and "desktop" are for the stand-in: folders of its data
// directory, so a test never writes into the real home folder.
Read<fs::path> output_folder(const fs::path& db_file, const std::optional<std::string>& typed) {
    // An absent folder becomes "downloads" and so returns from the loop below. Everything after
    // the loop can therefore dereference `typed`.
    std::string name = ascii_lower(typed.value_or("downloads"));
    std::error_code ec;
    for (const char* known : {"Downloads", "Documents", "Desktop"}) {
        if (name != ascii_lower(known)) continue;
        fs::path dir = db_file.parent_path() / known;
        // The error code is not examined here. A folder that cannot be created shows up later,
        // when gmail_attachment fails to open its file and reports that it could not write.
        fs::create_directories(dir, ec);
        return dir;
    }
    auto refuse = [&] {
        return std::unexpected(fmt::format(
            "output_folder must be downloads, documents, desktop or an absolute path under the home folder, not "
            "\"{}\"",
            *typed));
    };
    // Relative paths are refused before under_home gets to resolve them. "~" is not expanded, so
    // "~/x" counts as relative and is refused as well.
    if (!fs::path(*typed).is_absolute()) return refuse();
    if (!under_home(*typed)) return refuse();
    // Unlike the three named folders, a folder given by path must already exist; it is not
    // created.
    if (!fs::is_directory(*typed, ec)) return std::unexpected(fmt::format("The folder {} does not exist", *typed));
    return fs::path(*typed);
}

// `name` in `dir`, numbered like the Finder does when the name is taken.
fs::path free_name(const fs::path& dir, const fs::path& name) {
    // When "report.pdf" is taken the next tries are "report (1).pdf" and "report (2).pdf". Only
    // the last suffix counts as the extension, so "a.tar.gz" becomes "a.tar (1).gz". If exists()
    // fails with an error it returns false, and the loop ends with the current candidate. The name
    // is only chosen here; the caller creates the file.
    std::error_code ec;
    fs::path candidate = dir / name;
    for (int n = 1; fs::exists(candidate, ec); ++n)
        candidate = dir / fmt::format("{} ({}){}", name.stem().string(), n, name.extension().string());
    return candidate;
}

Answer gmail_attachment(const fs::path& db_file, const Json& args) {
    constexpr std::string_view tool = "download_gmail_attachment";
    auto services = load_services(db_file);
    if (!services) return services;
    // The values are stored in the order of `keys`, and the structured binding below names them by
    // position, so both lists must change together.
    std::optional<std::string> text[5];
    const char* keys[5] = {"message_id", "attachment_id", "query", "filename_pattern", "output_folder"};
    for (int i = 0; i < 5; ++i) {
        auto v = opt_text(tool, args, keys[i]);
        if (!v) return std::unexpected(v.error());
        text[i] = *v;
    }
    auto& [message_id, attachment_id, query, pattern, folder] = text;
    auto account = account_arg(tool, "gmail", *services, args);
    if (!account) return std::unexpected(account.error());
    // One of the two is enough. When both are given, message_id decides and the query is ignored.
    if (!message_id && !query) return std::unexpected(fmt::format("{}: pass message_id or query", tool));

    std::vector<Json> candidates;
    if (message_id) {
        // The empty query matches everything, so this call only applies the account filter. A
        // message that belongs to another account than the one asked for is reported as not found.
        for (const Json& m : find_messages(*services, *account, ""))
            if (m.value("id", "") == *message_id) candidates.push_back(m);
        if (candidates.empty()) return std::unexpected(fmt::format("No message with id {}", *message_id));
    } else {
        candidates = find_messages(*services, *account, *query);
        if (candidates.empty()) return std::unexpected(fmt::format("No message matches \"{}\"", *query));
    }
    // Both pointers refer into `candidates`, which must not be changed from here on.
    const Json* message = nullptr;
    const Json* attachment = nullptr;
    for (const Json& m : candidates) {
        for (const Json& a : list_in(m, "attachments")) {
            // attachment_id takes precedence over filename_pattern, which is a case-insensitive
            // piece of the name and not a wildcard. With neither given, any attachment will do.
            bool ok = attachment_id ? a.value("id", "") == *attachment_id
                                    : !pattern || contains_ci(a.value("filename", ""), *pattern);
            // Only the first match is kept. The candidates are sorted newest first, so it comes
            // from the newest message that has a fitting attachment.
            if (ok && !attachment) {
                message = &m;
                attachment = &a;
            }
        }
    }
    if (!attachment) {
        std::string what = attachment_id ? fmt::format("with id {}", *attachment_id)
                                         : pattern ? fmt::format("matching \"{}\"", *pattern) : std::string("at all");
        return std::unexpected(fmt::format("No attachment {} in the matching messages", what));
    }

    // Resolved only once an attachment has been found, so a failed search does not create a
    // folder.
    auto dir = output_folder(db_file, folder);
    if (!dir) return std::unexpected(dir.error());
    // The name comes from the mail: keep only its last part, so it cannot point elsewhere.
    fs::path name = fs::path(attachment->value("filename", "")).filename();
    // filename() gives nothing for "reports/" and ".." for "..". Neither can name a file, so a
    // fixed name is used instead.
    if (name.empty() || name == "." || name == "..") name = "attachment";
    fs::path target = free_name(*dir, name);
    // What gets saved is one line of text naming the file, the mail's subject and the size stated
    // in the data, not the attachment's content.
    std::ofstream out(target, std::ios::binary);
    out << fmt::format("{} from \"{}\" ({} bytes in the real mailbox)\n", name.string(), message->value("subject", ""),
                       attachment->value("size", 0));
    if (!out) return std::unexpected(fmt::format("could not write {}", target.string()));
    return Json{{"result", fmt::format("Saved {} to {}", name.string(), target.string())},
                {"path", target.string()},
                {"filename", name.string()},
                {"message_id", message->value("id", "")},
                {"attachment_id", attachment->value("id", "")}};
}

// ---- Calendar ------------------------------------------------------------------------------------

std::string day_label(int day, const std::string& date) {
    static constexpr const char* kNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // `date` must have the form YYYY-MM-DD: the year, month and day are read from offsets 0, 5 and
    // 8, and stoi throws when it finds no digits there.
    int y = std::stoi(date.substr(0, 4));
    unsigned m = static_cast<unsigned>(std::stoi(date.substr(5, 2))), d = static_cast<unsigned>(std::stoi(date.substr(8, 2)));
    std::chrono::weekday wd{std::chrono::sys_days{std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d}}};
    // c_encoding() counts from 0 for Sunday, which is why kNames starts there. The days next to
    // today get a relative name instead, so day 1 reads "Tomorrow" followed by the date.
    std::string name = day == 0 ? "Today" : day == 1 ? "Tomorrow" : day == -1 ? "Yesterday" : kNames[wd.c_encoding()];
    return fmt::format("{}, {}", name, date);
}

Answer calendar_events(const fs::path& db_file, const Json& args) {
    constexpr std::string_view tool = "get_calendar_events";
    auto services = load_services(db_file);
    if (!services) return services;
    auto back = int_or(tool, args, "days_back", 0);
    if (!back) return std::unexpected(back.error());
    auto ahead = int_or(tool, args, "days_ahead", 7);
    if (!ahead) return std::unexpected(ahead.error());
    // The upper bound also keeps both values small enough for the casts to int in the "No events"
    // text.
    if (*back < 0 || *ahead < 0 || *back > 366 || *ahead > 366)
        return std::unexpected(fmt::format("{}: days_back and days_ahead must be 0 to 366", tool));
    auto account = account_arg(tool, "calendar", *services, args);
    if (!account) return std::unexpected(account.error());

    std::vector<Json> found;
    for (const Json& e : list_of(*services, "calendar", "events")) {
        // "day" is an offset from today, and an event without it counts as today's. With days_back
        // 1 and days_ahead 2, events from -1 to 2 are kept, both ends included.
        int day = e.value("day", 0);
        if (day < -*back || day > *ahead) continue;
        if (*account && ascii_lower(e.value("account", "")) != ascii_lower(**account)) continue;
        found.push_back(e);
    }
    // Start times are compared as text, which follows the clock only when they are zero-padded:
    // "09:00" sorts before "10:30", but "9:00" would come after it.
    std::stable_sort(found.begin(), found.end(), [](const Json& a, const Json& b) {
        return std::pair(a.value("day", 0), a.value("start", "")) < std::pair(b.value("day", 0), b.value("start", ""));
    });
    // Read once for the whole answer, so that a call running over midnight does not count its days
    // from two different dates.
    const std::int64_t now = now_seconds();
    Json events = Json::array();
    std::string result;
    // The days found lie between -366 and 366, so this start value equals none of them and the
    // first event always prints a heading.
    int shown_day = INT32_MIN;
    for (const Json& e : found) {
        int day = e.value("day", 0);
        std::string date = local_date(now, day);
        // One heading per day works only because the events are sorted by day.
        if (day != shown_day) {
            result += fmt::format("{}{}:", result.empty() ? "" : "\n\n", day_label(day, date));
            shown_day = day;
        }
        std::string where = e.contains("location") ? " · " + e.value("location", "") : "";
        result += fmt::format("\n  {}–{}  {}{}", e.value("start", ""), e.value("end", ""), e.value("title", ""), where);
        Json view{{"date", date}, {"start", e.value("start", "")}, {"end", e.value("end", "")},
                  {"title", e.value("title", "")}, {"account_email", e.value("account", "")}};
        // The key is left out when the event has no location, so clients see its absence and not
        // an empty string.
        if (e.contains("location")) view["location"] = e["location"];
        events.push_back(std::move(view));
    }
    // Only the text changes when nothing is found; "events" is still returned, as an empty list.
    if (found.empty())
        result = *ahead == 0 && *back == 0 ? "No events today."
                                           : fmt::format("No events from {} to {}.", local_date(now, static_cast<int>(-*back)),
                                                         local_date(now, static_cast<int>(*ahead)));
    return Json{{"result", result}, {"events", events}};
}

// ---- Slack ---------------------------------------------------------------------------------------

Answer slack_messages(const fs::path& db_file, const Json& args) {
    constexpr std::string_view tool = "get_slack_messages";
    auto services = load_services(db_file);
    if (!services) return services;
    auto limit = int_or(tool, args, "message_limit", 5);
    if (!limit) return std::unexpected(limit.error());
    if (*limit < 1 || *limit > 200) return std::unexpected(fmt::format("{}: \"message_limit\" must be 1 to 200", tool));
    auto ids = text_list(tool, args, "channel_ids");
    if (!ids) return std::unexpected(ids.error());
    const Json& channels = list_of(*services, "slack", "channels");
    // One unknown id refuses the whole call before any output is built. If the data has no
    // channels, any id is unknown.
    for (const std::string& id : *ids) {
        bool known = std::any_of(channels.begin(), channels.end(), [&](const Json& c) { return c.value("id", "") == id; });
        if (!known) return std::unexpected(fmt::format("Slack: channel_not_found ({} is not a connected channel)", id));
    }

    Json out = Json::array();
    std::string result;
    for (const Json& c : channels) {
        const std::string id = c.value("id", "");
        // An empty id list means all channels. The loop follows the data, so the order of the ids
        // asked for has no effect and an id given twice does not show its channel twice.
        if (!ids->empty() && std::find(ids->begin(), ids->end(), id) == ids->end()) continue;
        const Json& all = list_in(c, "messages");
        // The limit applies to each channel and keeps the end of its list, which relies on the
        // data being ordered oldest first. With 12 messages and a limit of 5, skip is 7 and
        // entries 7 to 11 are shown. The comparison comes first because the sizes are unsigned,
        // and 3 - 5 would wrap to a huge number.
        std::size_t skip = all.size() > static_cast<std::size_t>(*limit) ? all.size() - static_cast<std::size_t>(*limit) : 0;
        // The heading is written even for a channel without messages.
        result += fmt::format("{}#{} ({})", result.empty() ? "" : "\n\n", c.value("name", ""), id);
        for (std::size_t i = skip; i < all.size(); ++i) {
            const Json& m = all[i];
            result += fmt::format("\n  {} ({}): {}", m.value("user", ""), ago_text(m.value("minutes_ago", 0)), m.value("text", ""));
            out.push_back(Json{{"channel_id", id}, {"channel", "#" + c.value("name", "")}, {"user", m.value("user", "")},
                               {"text", m.value("text", "")},
                               {"ts", rfc3339_utc(now_seconds() - m.value("minutes_ago", 0) * kMinute)}});
        }
    }
    return Json{{"result", result}, {"messages", out}};
}

// ---- Notifications and memory --------------------------------------------------------------------

Answer notify(const fs::path& db_file, const Json& args) {
    constexpr std::string_view tool = "notify_phone";
    // Without an account the app does not offer the tool at all.
    if (signed_out(db_file)) return std::unexpected(fmt::format("Unknown tool: {}", tool));
    auto body = opt_text(tool, args, "body");
    // A wrong type, an absent body and an empty one all get the same message.
    if (!body || !*body || (*body)->empty()) return std::unexpected(fmt::format("{}: \"body\" must be a non-empty string", tool));
    auto title = opt_text(tool, args, "title");
    if (!title) return std::unexpected(title.error());
    auto kind = opt_text(tool, args, "kind");
    if (!kind) return std::unexpected(kind.error());
    // These kinds are also spelled out in the error text below and in the tool's schema in the
    // table; a new kind has to be added in all three places.
    static constexpr std::string_view kKinds[] = {"task_done", "routine_output", "meeting_ready", "todo_due", "note"};
    std::string k = kind->value_or("task_done");
    if (std::find(std::begin(kKinds), std::end(kKinds), k) == std::end(kKinds))
        return std::unexpected(fmt::format("{}: unknown kind \"{}\" (task_done, routine_output, meeting_ready, todo_due, note)", tool, k));
    if (auto link = args.find("link"); link != args.end() && !link->is_null()) {
        std::string type = link->is_object() ? link->value("type", "") : "";
        bool ok = type == "url" ? link->value("url", "").size() > 0
                                : (type == "output" || type == "meeting" || type == "todo") && link->value("id", "").size() > 0;
        if (!ok) return std::unexpected(fmt::format("{}: \"link\" must be {{type: url, url}} or {{type, id}}", tool));
    }
    // The arguments are recorded as given, so the defaults for title and kind do not appear in the
    // outbox.
    if (auto recorded = record_sent(db_file, tool, args); !recorded) return std::unexpected(recorded.error());
    std::string shown = title->value_or("Orvane");
    return Json{{"result", fmt::format("Sent \"{}\" to your iPhone.", shown)}, {"delivered", true}};
}

// There is no memory behind this tool: a well-typed query always gets an empty list of hits. The
// unnamed path parameter is there so that the signature fits the table like the other handlers.
Answer memory_search(const fs::path&, const Json& args) {
    auto query = opt_text("memory_search", args, "query");
    if (!query) return std::unexpected(query.error());
    return Json{{"result", fmt::format("No memory matches \"{}\".", query->value_or(""))}, {"hits", Json::array()}};
}

}  // namespace

// Each entry holds the name, the description, the argument schema as JSON text and the handler.
// The handlers check their arguments themselves, so a limit such as max_results 1 to 20 stands
// both here and in gmail_search and must be changed in both. The names are repeated in the
// handlers as well, where they go into error messages and the outbox. The array size is written
// out and has to grow with a new entry.
const Tool kServiceTools[7] = {
    {"get_gmail_messages",
     "Search Gmail messages with a Gmail query (from:, subject:, is:unread, has:attachment, newer_than:). Returns "
     "sender, subject, a snippet and attachment ids.",
     R"({"type":"object","properties":{"query":{"type":"string","description":"Gmail search query; default newer_than:1d"},"max_results":{"type":"integer","minimum":1,"maximum":20},"account_email":{"type":"string"}}})",
     gmail_search},
    {"send_gmail_message", "Send an email from a connected Gmail account. Plain-text body, optional attachments.",
     R"({"type":"object","properties":{"to":{"type":"string"},"subject":{"type":"string"},"body":{"type":"string"},"cc":{"type":"array","items":{"type":"string"}},"bcc":{"type":"array","items":{"type":"string"}},"attachments":{"type":"array","items":{"type":"string"},"description":"Absolute file paths, each at most 25 MB"},"account_email":{"type":"string"}},"required":["to","subject","body"]})",
     gmail_send},
    {"download_gmail_attachment",
     "Download an attachment of a Gmail message to a local folder. Find the message by id or by a query.",
     R"({"type":"object","properties":{"message_id":{"type":"string"},"attachment_id":{"type":"string"},"query":{"type":"string"},"filename_pattern":{"type":"string"},"output_folder":{"type":"string","description":"downloads (default), documents, desktop or an absolute path under the home folder"},"account_email":{"type":"string"}}})",
     gmail_attachment},
    {"get_calendar_events", "List Google Calendar events around today. days_ahead 0 means today only.",
     R"({"type":"object","properties":{"days_back":{"type":"integer","minimum":0},"days_ahead":{"type":"integer","minimum":0},"account_email":{"type":"string"}}})",
     calendar_events},
    {"get_slack_messages", "Read recent messages from connected Slack channels. One list per channel, oldest first.",
     R"({"type":"object","properties":{"message_limit":{"type":"integer","minimum":1,"maximum":200},"channel_ids":{"type":"array","items":{"type":"string"}}}})",
     slack_messages},
    {"notify_phone", "Send a push notification to the user's iPhone. It also lands in the app's Notifications list.",
     R"({"type":"object","properties":{"title":{"type":"string"},"body":{"type":"string"},"kind":{"type":"string","enum":["task_done","routine_output","meeting_ready","todo_due","note"]},"link":{"type":"object","properties":{"type":{"type":"string"},"id":{"type":"string"},"url":{"type":"string"}}}},"required":["body"]})",
     notify},
    {"memory_search", "Search the shared memory that routines read and write. Returns matching passages.",
     R"({"type":"object","properties":{"query":{"type":"string"},"limit":{"type":"integer","minimum":1}},"required":["query"]})",
     memory_search},
};

}  // namespace orvane::standin
