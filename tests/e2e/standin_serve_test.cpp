// The stand-in app's socket side: the answers the command line's client meets, the database
// changes behind the routine requests, and the socket file's life from start to stop.
#include "e2e_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#if !defined(MSG_NOSIGNAL)
// Sending to a socket whose other end has closed raises SIGPIPE, which by default ends the whole
// test program. With the flag defined as 0 the send call compiles unchanged.
#define MSG_NOSIGNAL 0  // macOS: SO_NOSIGPIPE on the socket instead
#endif

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Requests are single lines of JSON. The handshake takes id 0, so the tests number their commands
// from 1. The text has no newline of its own; whoever sends it adds one.
const std::string kHandshake =
    R"({"id":0,"cmd":"handshake","params":{"protocol_version":1,"cli_version":"1.6.1"}})";

// One client connection that sends a line and reads one line back, never waiting long.
class Peer {
public:
    // A failed connection does not throw or report anything; it leaves fd_ at -1 for connected()
    // to tell. connect_when_answering relies on this to try again while the app is still starting.
    explicit Peer(const fs::path& sock) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // strncpy writes no terminator when it has to cut the path. Copying one byte less than the
        // array holds into a zeroed struct keeps the last byte as the terminator.
        std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close();
            return;
        }
        // With five seconds for each direction, an app that hangs makes recv or send fail instead
        // of blocking the test run for good.
        timeval timeout{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
#if defined(SO_NOSIGPIPE)
        int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    }
    ~Peer() { close(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool connected() const { return fd_ >= 0; }

    // The raw answer line without its newline; empty when the connection closed or stalled.
    std::string ask_raw(const std::string& line_with_end) {
        if (fd_ < 0) return "";
        // A short count means that the line did not go out whole, and the app could not answer
        // half a request, so this counts as no answer.
        if (::send(fd_, line_with_end.data(), line_with_end.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(line_with_end.size()))
            return "";
        std::size_t nl;
        // A stream socket keeps no message boundaries: an answer may arrive in several pieces, or
        // together with the start of the next one. The buffer is searched before reading, so a
        // line that is already complete is returned without waiting for more data.
        while ((nl = buffer_.find('\n')) == std::string::npos) {
            char buf[4096];
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // 0 means that the app closed the connection, and a negative value is an error or the
            // timeout; the caller sees an empty string for both.
            if (n <= 0) return "";
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
        std::string out = buffer_.substr(0, nl);
        // Removes the line and its newline but keeps the bytes after it, which belong to the next
        // answer.
        buffer_.erase(0, nl + 1);
        return out;
    }

    // Parsing runs with exceptions off, so bad text becomes a discarded value and is reported with
    // the request that caused it. The null returned in its place lets a caller write answer["id"],
    // which then gives null and fails the comparison.
    json ask(const std::string& line) {
        std::string answer = ask_raw(line + "\n");
        json parsed = json::parse(answer, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << "not JSON: \"" << answer << "\" for " << line;
        return parsed.is_discarded() ? json() : parsed;
    }
    // dump() escapes line breaks inside strings, so the request stays on one line. A std::string
    // argument picks the other overload, which is how the tests send malformed text without it
    // being encoded as JSON first.
    json ask(const json& request) { return ask(request.dump()); }

private:
    // Setting fd_ back to -1 makes a second call harmless; after a failed connection both the
    // constructor and the destructor come through here.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    // Holds received bytes that have not been returned yet, possibly an incomplete line.
    std::string buffer_;
};

// Returns a plain yes or no without a test expectation, because a failed handshake is normal while
// connect_when_answering is still polling. is_object() has to come before the lookups, since
// value() throws on anything but an object; a missing member falls back to a default that counts
// as no.
bool handshake_ok(Peer& peer) {
    std::string answer = peer.ask_raw(kHandshake + "\n");
    json parsed = json::parse(answer, nullptr, false);
    return !parsed.is_discarded() && parsed.is_object() && parsed.value("id", -1) == 0 &&
           parsed.value("ok", false) == true;
}

// A connection on which the handshake has been answered, as soon as an app answers on `sock`
// (within a few seconds); nothing when nobody does.
std::unique_ptr<Peer> connect_when_answering(const fs::path& sock) {
    // A hundred tries with 50 ms between them give about five seconds when connections are refused
    // at once. Each try needs a new Peer, because one that failed to connect never tries again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto peer = std::make_unique<Peer>(sock);
        if (peer->connected() && handshake_ok(*peer)) return peer;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

// Leaves a socket file behind that nobody listens on, as an app that crashed would.
void leave_stale_socket(const fs::path& sock) {
    // bind() creates the file and closing the descriptor does not remove it. Since listen() is
    // never called, a connection to the file is refused, just as after a crash.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    ::close(fd);
    // The ASSERTs in this helper only leave the helper; the test that called it carries on with
    // the failure recorded.
    ASSERT_TRUE(fs::is_socket(sock));
}

json request(std::uint64_t id, const std::string& cmd, json params) {
    return json{{"id", id}, {"cmd", cmd}, {"params", std::move(params)}};
}

// Sends one command the way the command line does: a fresh connection, handshake as 0, command as 1.
json send_command(const fs::path& dir, const std::string& cmd, json params) {
    // Every command gets its own connection, so no state of an earlier one can influence the
    // answer.
    Peer peer(dir / "cli.sock");
    EXPECT_TRUE(peer.connected());
    EXPECT_TRUE(handshake_ok(peer));
    json answer = peer.ask(request(1, cmd, std::move(params)));
    // Reports a wrong id but still returns the answer, so the caller can check the rest of it.
    EXPECT_EQ(answer.value("id", -1), 1) << answer.dump();
    return answer;
}

// Reads the database as a separate program would, after the app has answered.
std::vector<std::vector<std::string>> query(const fs::path& dir, const std::string& sql,
                                            const std::string& param = {}) {
    // Opens a new connection for each call, so it sees only what the app has committed to the file
    // and nothing held in an open transaction. Failures are recorded with ADD_FAILURE, because a
    // function that returns a value cannot use ASSERT.
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((dir / "orvane.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open the database";
        sqlite3_close_v2(db);
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
    } else {
        // Only ?1 can be supplied. It is bound when the statement has a parameter at all, so the
        // empty default is harmless for the others.
        if (sqlite3_bind_parameter_count(stmt) > 0) sqlite3_bind_text(stmt, 1, param.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                row.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
            }
            rows.push_back(std::move(row));
        }
    }
    // Finalizing a null statement does nothing, so the failed prepare can share this exit.
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return rows;
}

std::string scalar(const fs::path& dir, const std::string& sql, const std::string& param = {}) {
    auto rows = query(dir, sql, param);
    return rows.empty() || rows[0].empty() ? "<no row>" : rows[0][0];
}

const std::regex kUtcStamp(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{3})?Z)");

// Each test gets a freshly seeded database, because the requests change it. The app is started in
// the test bodies and not in SetUp, since some tests must prepare the socket path first or expect
// the start to fail.
class StandinServe : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        dir_ = temp_.path() / "data";
        e2e::seed(dir_);
    }
    fs::path sock() const { return dir_ / "cli.sock"; }

    // Outlives the app: a StandinApp is a local of the test body and is destroyed before the
    // fixture's members.
    e2e::TempDir temp_;
    fs::path dir_;
};

// Everything here goes over one Peer on purpose, so each later answer also shows that the lines
// before it neither closed the connection nor left it out of step.
TEST_F(StandinServe, AnswersEveryLineOnOneConnectionWithItsId) {
    e2e::StandinApp app(dir_);
    Peer peer(sock());
    ASSERT_TRUE(peer.connected());

    json hello = peer.ask(kHandshake);
    EXPECT_EQ(hello["id"], 0);
    EXPECT_EQ(hello["ok"], true);
    EXPECT_TRUE(hello.contains("data"));

    // A command this app does not know gets the strict parser's text, which the client
    // turns into "the app is older than this CLI".
    json unknown = peer.ask(request(1, "archive_routine", json::object()));
    EXPECT_EQ(unknown["id"], 1);
    EXPECT_EQ(unknown["ok"], false);
    EXPECT_EQ(unknown["error"],
              "unknown variant `archive_routine`, expected one of `handshake`, `create_routine`, `update_routine`, "
              "`delete_routine`, `set_enabled`, `run_routine`, `run_todo`, `list_tools`, `invoke_tool`, "
              "`run_claude_terminal`, `run_claude_browser`, `run_claude_goal`, `flows_list`, `flows_show`, "
              "`flows_create`, `flows_delete`, `flows_rename`, `flows_add_step`, `flows_remove_step`, "
              "`flows_connect`, `flows_disconnect`, `flows_set_input`, `flows_run`, `flows_trace`, "
              "`snippets_list`, `snippets_show`, `snippets_add`, `snippets_edit`, `snippets_delete`, "
              "`snippets_set_enabled`, `snippets_set_master_enabled`");

    // Lines that are no request are refused under id 0, and the connection carries on. The
    // last one nests deep enough to run a recursive copy out of stack.
    const std::string deep = R"({"id":4,"cmd":"invoke_tool","params":{"name":"get_slack_messages","arguments":{"x":)" +
                             std::string(100000, '[') + std::string(100000, ']') + "}}}";
    // An id that is missing, the text "7" or the negative -1 cannot be echoed as an unsigned
    // number, so the answer falls back to 0. The deeply nested line has a valid id of 4 and is
    // still answered under 0, as is the one that is cut off inside its params.
    for (const std::string& bad : {std::string("not json"), std::string("[1,2]"), std::string("\"text\""),
                                   std::string(R"({"cmd":"handshake"})"), std::string(R"({"id":"7","cmd":"handshake"})"),
                                   std::string(R"({"id":-1,"cmd":"list_tools"})"),
                                   std::string("{\"id\":3,\"cmd\":\"handshake\",\"params\":{"), deep}) {
        json answer = peer.ask(bad);
        // The message is cut to 80 characters because the nested line is over 200,000 characters
        // long.
        EXPECT_EQ(answer["id"], 0) << bad.substr(0, 80);
        EXPECT_EQ(answer["ok"], false) << bad.substr(0, 80);
        EXPECT_TRUE(answer["error"].is_string() && !answer["error"].get<std::string>().empty()) << bad.substr(0, 80);
    }

    // A request with an id but faulty params is refused under its own id, naming the member.
    json missing = peer.ask(request(5, "set_enabled", json{{"id", "x"}}));
    EXPECT_EQ(missing["id"], 5);
    EXPECT_EQ(missing["ok"], false);
    EXPECT_EQ(missing["error"], "missing field `enabled`");

    // Large ids come back unchanged, and a line ending in CR LF reads like one ending in LF.
    std::string crlf = peer.ask_raw(R"({"id":18446744073709551615,"cmd":"list_tools","params":{}})"
                                    "\r\n");
    json tools = json::parse(crlf, nullptr, false);
    ASSERT_FALSE(tools.is_discarded()) << crlf;
    EXPECT_EQ(tools["id"].get<std::uint64_t>(), 18446744073709551615ULL);
    EXPECT_EQ(tools["ok"], true);
}

// The steps build on each other: the routine created first is then renamed, disabled and run. The
// results are read from the database file as well as from the answers, so an answer that claims a
// change nobody stored would fail.
TEST_F(StandinServe, RoutineRequestsChangeTheDatabaseAsTheAppWould) {
    e2e::StandinApp app(dir_);
    const int routines_before = std::stoi(scalar(dir_, "SELECT COUNT(*) FROM routines"));

    // create: the optional members as the command line sends them (null, or left out).
    json created = send_command(dir_, "create_routine",
                                json{{"name", "Evening digest"}, {"description", nullptr},
                                     {"system_prompt", "Summarise the day."}, {"cron_expr", "0 18 * * 1-5"},
                                     {"timezone", "Europe/Bucharest"}, {"intelligence", "smart"},
                                     {"engine", nullptr}});
    // ASSERT, because the steps after this one need the id from the answer.
    ASSERT_EQ(created["ok"], true) << created.dump();
    const std::string id = created["data"].value("id", "");
    EXPECT_TRUE(e2e::is_uuid_v4(id)) << id;
    EXPECT_EQ(created["data"]["name"], "Evening digest");
    auto row = query(dir_,
                     "SELECT name, description, system_prompt, cron_expr, timezone, intelligence, engine, enabled, "
                     "trigger_type, created_at, updated_at FROM routines WHERE id = ?1",
                     id);
    ASSERT_EQ(row.size(), 1u);
    // The expected list takes created_at from the row itself and uses it for both stamps, so the
    // comparison shows that updated_at equals created_at on a new routine. The stamp's form is
    // checked separately below. An optional member sent as null is stored as NULL, as description
    // and engine show.
    EXPECT_EQ(row[0], (std::vector<std::string>{"Evening digest", "<null>", "Summarise the day.", "0 18 * * 1-5",
                                                "Europe/Bucharest", "smart", "<null>", "1", "cron", row[0][9],
                                                row[0][9]}));
    EXPECT_TRUE(std::regex_match(row[0][9], kUtcStamp)) << row[0][9];

    json second = send_command(dir_, "create_routine",
                               json{{"name", "Evening digest"}, {"system_prompt", "p"}, {"cron_expr", "0 9 * * *"}});
    ASSERT_EQ(second["ok"], true) << second.dump();
    // Names need not be unique: the second routine has the same name and must still get an id of
    // its own.
    EXPECT_NE(second["data"]["id"], id);

    // update: null members leave their values alone.
    json updated = send_command(dir_, "update_routine",
                                json{{"id", id}, {"name", "Night digest"}, {"description", nullptr},
                                     {"system_prompt", nullptr}, {"cron_expr", nullptr}, {"timezone", nullptr},
                                     {"intelligence", nullptr}, {"engine", "direct"}, {"max_iterations", 3}});
    ASSERT_EQ(updated["ok"], true) << updated.dump();
    EXPECT_EQ(updated["data"]["name"], "Night digest");
    // Only the name, the engine and max_iterations carried values. The prompt, schedule, timezone
    // and intelligence were sent as null, so they must still read as they were created.
    EXPECT_EQ(query(dir_,
                    "SELECT name, system_prompt, cron_expr, timezone, intelligence, engine, max_iterations "
                    "FROM routines WHERE id = ?1",
                    id)[0],
              (std::vector<std::string>{"Night digest", "Summarise the day.", "0 18 * * 1-5", "Europe/Bucharest",
                                        "smart", "direct", "3"}));

    json disabled = send_command(dir_, "set_enabled", json{{"id", id}, {"enabled", false}});
    ASSERT_EQ(disabled["ok"], true) << disabled.dump();
    EXPECT_EQ(scalar(dir_, "SELECT enabled FROM routines WHERE id = ?1", id), "0");

    // run: a finished output whose report ends in an html block.
    json run = send_command(dir_, "run_routine", json{{"id", id}, {"engine", nullptr}});
    ASSERT_EQ(run["ok"], true) << run.dump();
    EXPECT_EQ(run["data"]["status"], "completed");
    auto output = query(dir_, "SELECT id, status, content, started_at, completed_at FROM routine_outputs "
                              "WHERE routine_id = ?1", id);
    // Exactly one, since a routine that was just created has no earlier outputs.
    ASSERT_EQ(output.size(), 1u);
    // The column is wrapped in a JSON string so that both sides have the same type.
    EXPECT_EQ(json(output[0][0]), run["data"]["output_id"]);
    EXPECT_EQ(output[0][1], "completed");
    EXPECT_NE(output[0][2].find("```html\n"), std::string::npos) << output[0][2];
    EXPECT_TRUE(output[0][2].ends_with("\n```\n")) << output[0][2];
    EXPECT_TRUE(std::regex_match(output[0][3], kUtcStamp)) << output[0][3];
    // A run is recorded as starting and finishing at the same moment.
    EXPECT_EQ(output[0][4], output[0][3]);

    // delete: a seeded routine with linked connectors and past outputs takes them along.
    const std::string brief = scalar(dir_, "SELECT id FROM routines WHERE name = 'Morning brief'");
    // The routine must have links and outputs before the delete; otherwise the zero counts
    // afterwards would prove nothing.
    ASSERT_NE(scalar(dir_, "SELECT COUNT(*) FROM routine_connectors WHERE routine_id = ?1", brief), "0");
    ASSERT_NE(scalar(dir_, "SELECT COUNT(*) FROM routine_outputs WHERE routine_id = ?1", brief), "0");
    json deleted = send_command(dir_, "delete_routine", json{{"id", brief}});
    ASSERT_EQ(deleted["ok"], true) << deleted.dump();
    EXPECT_EQ(deleted["data"]["name"], "Morning brief");
    EXPECT_EQ(scalar(dir_, "SELECT COUNT(*) FROM routines WHERE id = ?1", brief), "0");
    EXPECT_EQ(scalar(dir_, "SELECT COUNT(*) FROM routine_connectors WHERE routine_id = ?1", brief), "0");
    EXPECT_EQ(scalar(dir_, "SELECT COUNT(*) FROM routine_outputs WHERE routine_id = ?1", brief), "0");
    // Two routines were created and one deleted, so ten at the start would be eleven now.
    EXPECT_EQ(std::stoi(scalar(dir_, "SELECT COUNT(*) FROM routines")), routines_before + 2 - 1);
}

TEST_F(StandinServe, RoutineRequestsForAnUnknownIdChangeNothing) {
    e2e::StandinApp app(dir_);
    // Joins the count and the latest update stamp into one string. The count reveals an added or
    // removed routine, and the maximum reveals an update that sets a newer stamp. Outputs are
    // counted separately, because a run adds its row to another table.
    const std::string before = scalar(dir_, "SELECT COUNT(*) || '/' || MAX(updated_at) FROM routines");
    const std::string outputs = scalar(dir_, "SELECT COUNT(*) FROM routine_outputs");
    // The params carry the members these commands are sent elsewhere in this suite, so the unknown
    // id is what the refusal must name.
    const std::pair<std::string, json> cases[] = {
        {"update_routine", json{{"id", "nope"}, {"name", "X"}}},
        {"delete_routine", json{{"id", "nope"}}},
        {"set_enabled", json{{"id", "nope"}, {"enabled", true}}},
        {"run_routine", json{{"id", "nope"}, {"engine", nullptr}}},
    };
    for (const auto& [cmd, params] : cases) {
        json answer = send_command(dir_, cmd, params);
        EXPECT_EQ(answer["ok"], false) << cmd;
        EXPECT_EQ(answer["error"], "Routine not found: nope") << cmd;
    }
    EXPECT_EQ(scalar(dir_, "SELECT COUNT(*) || '/' || MAX(updated_at) FROM routines"), before);
    EXPECT_EQ(scalar(dir_, "SELECT COUNT(*) FROM routine_outputs"), outputs);
}

TEST_F(StandinServe, ListsItsToolsAndAnswersOnlyThoseItHas) {
    e2e::StandinApp app(dir_);
    json listed = send_command(dir_, "list_tools", json::object());
    ASSERT_EQ(listed["ok"], true) << listed.dump();
    ASSERT_TRUE(listed["data"]["tools"].is_array());
    EXPECT_EQ(listed["data"]["issues"],
              json::parse(R"([{"label":"Team wiki","reason":"did not answer within 10 seconds"}])"));
    std::vector<std::string> names;
    for (const json& tool : listed["data"]["tools"]) {
        // A tool without a name is recorded as "?" so that the loop can go on and check the
        // others.
        names.push_back(tool.value("name", "?"));
        EXPECT_TRUE(tool["description"].is_string()) << tool.dump();
        EXPECT_EQ(tool["input_schema"]["type"], "object") << tool.dump();
    }
    // Only these four are required; the list may hold further tools.
    for (const char* expected : {"get_gmail_messages", "get_calendar_events", "get_slack_messages", "notify_phone"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;

    json unknown = send_command(dir_, "invoke_tool", json{{"name", "crystal_ball"}, {"arguments", json::object()}});
    EXPECT_EQ(unknown["ok"], false);
    EXPECT_EQ(unknown["error"], "Unknown tool: crystal_ball");

    const json args = {{"days_back", 0}, {"days_ahead", 7}};
    json events = send_command(dir_, "invoke_tool", json{{"name", "get_calendar_events"}, {"arguments", args}});
    ASSERT_EQ(events["ok"], true) << events.dump();
    EXPECT_TRUE(events["data"]["result"].is_string());
    // The arguments must come back as they were sent. JSON objects compare by content, so the
    // order of the members does not matter.
    EXPECT_EQ(events["data"]["arguments"], args);

    json incomplete = send_command(dir_, "invoke_tool", json{{"name", "notify_phone"}, {"arguments", json::object()}});
    EXPECT_EQ(incomplete["ok"], false);
    EXPECT_EQ(incomplete["error"], "notify_phone: missing required argument \"body\"");
}

TEST_F(StandinServe, ReplacesAStaleSocketFile) {
    // Has to come before the app starts. Binding to a path that already exists fails, so the app
    // can answer only if it removes the old file first.
    leave_stale_socket(sock());
    e2e::StandinApp app(dir_);
    auto peer = connect_when_answering(sock());
    ASSERT_NE(peer, nullptr) << "nobody answers after the stale socket file";
    EXPECT_EQ(peer->ask(request(1, "list_tools", json::object()))["ok"], true);
}

TEST_F(StandinServe, RefusesToStartWhileAnotherInstanceAnswers) {
    e2e::StandinApp first(dir_);
    // The first instance must be answering before the second one starts; otherwise the second
    // could find nobody there and take over the socket.
    ASSERT_NE(connect_when_answering(sock()), nullptr);

    // Waits for a result, so the refused instance has to exit on its own.
    e2e::Result second = e2e::run(STANDIN_BIN, {"serve", dir_.string()});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("already answering"), std::string::npos) << second.err;

    // The refused instance left the running one's socket alone.
    EXPECT_NE(connect_when_answering(sock()), nullptr);
}

TEST_F(StandinServe, RefusesASocketPathTooLongForAUnixSocket) {
    // The directory name alone is 120 characters, more than sun_path holds on Linux (108 bytes) or
    // macOS (104). Ordinary files may have longer paths, so seeding there still works and only the
    // socket is refused.
    const fs::path deep = temp_.path() / std::string(120, 'd');
    e2e::seed(deep);
    e2e::Result r = e2e::run(STANDIN_BIN, {"serve", deep.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("too long"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(deep / "cli.sock"));
}

TEST_F(StandinServe, StopSignalsRemoveTheSocket) {
    // Both rounds use the same directory, so the second also shows that the app can start again
    // where one was stopped before.
    for (int sig : {SIGTERM, SIGINT}) {
        e2e::StandinApp app(dir_);
        ASSERT_TRUE(app.ready()) << strsignal(sig);
        // A client still connected must not hold the stop up.
        auto peer = connect_when_answering(sock());
        ASSERT_NE(peer, nullptr) << strsignal(sig);
        // The peer is destroyed at the end of the loop body, so its connection is still open
        // during the stop. The exit status must be 0, which a process killed by the signal itself
        // would not have.
        EXPECT_EQ(app.stop(sig), 0) << strsignal(sig);
        EXPECT_FALSE(fs::exists(sock())) << strsignal(sig);
    }
}

}  // namespace
