#pragma once
// The connected services the stand-in pretends to reach: one Gmail inbox with a few messages
// (some with attachments), a week of calendar events and a Slack workspace with two channels.
// They are kept in <data-dir>/services.json, written from the built-in sample the first time a
// service tool runs, so a test or a demo can read or replace them. What the stand-in "sends"
// (mail, notifications) is appended to <data-dir>/outbox.jsonl, one JSON object a line.
//
// Times in the sample are relative (hours ago, days from today), so queries such as
// "newer_than:1d" and "today's events" keep working whenever the data is read.
#include <filesystem>

#include "params.h"

namespace orvane::standin {

// The services of the data directory that holds `db_file`: {"gmail", "calendar", "slack"}.
Answer load_services(const std::filesystem::path& db_file);

// Appends {"tool", "arguments", "sent_at"} to the outbox beside `db_file`.
std::expected<void, std::string> record_sent(const std::filesystem::path& db_file, std::string_view tool,
                                             const Json& arguments);

// True when <data-dir>/signed-out exists: the app has no account signed in, so it does not
// offer the tools that need one (notify_phone).
bool signed_out(const std::filesystem::path& db_file);

}  // namespace orvane::standin
