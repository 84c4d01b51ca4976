#include "client.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/fake_app.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Compared as text with the line received, so the order of the members and the absence of blanks
// count too.
const std::string kHandshakeLine = R"({"id":0,"cmd":"handshake","params":{"protocol_version":1,"cli_version":"1.6.1"}})";
const std::string kHandshakeOk = "{\"id\":0,\"ok\":true,\"data\":{\"app_version\":\"2.0\"}}\n";
// Shared by several tests, because a missing socket, a stale one and an app that hangs up during
// the handshake must all read the same to the user.
const std::string kNotRunning = "The Orvane app must be running for this command. Open Orvane and try again.";

using testing::ScriptedApp;
using testing::Peer;
using testing::TempDir;

// One deadline "second" of 100 ms: the deadline tests wait half a second, not five.
constexpr std::chrono::milliseconds kFastSecond{100};
// Only the length of a second changes, not the number of seconds: a 5-second deadline passes after
// 500 ms and is still reported as 5 seconds.
const ClientLimits kFastLimits{.second = kFastSecond};

// A command that changes something and has a 5-second deadline. If the connection closes after it
// was sent, the error must therefore warn that the change may have been made.
RequestCommand some_create() {
    return RequestCommand::create_routine({.name = "Morning brief", .system_prompt = "P", .cron_expr = "0 8 * * 1-5"});
}

// Restores one environment variable when the test ends.
struct EnvGuard : testing::ScopedEnv {
    explicit EnvGuard(const std::string& name) { keep(name); }
};

// --- Messages -------------------------------------------------------------------------------

TEST(ClientErrorMessage, EveryVariantShowsItsSentence) {
    struct Case {
        ClientError error;
        std::string message;
    };
    // The app's own text goes through untouched, blanks and newline included. Closed has two
    // forms: with a command to check by, it warns about a possible change; without one, it simply
    // suggests trying again.
    std::vector<Case> cases = {
        {{ClientError::NotRunning{}}, kNotRunning},
        {{ClientError::UnknownCommand{"flows_run"}},
         "the Orvane app is older than this CLI and does not understand \"flows_run\" yet. Update the Orvane app "
         "(Orvane \xE2\x86\x92 Check for Updates), then try again."},
        {{ClientError::Timeout{600}},
         "the Orvane app did not respond within 600 seconds \xE2\x80\x94 it may be busy or unresponsive. Try again, or "
         "restart the app."},
        {{ClientError::App{"  Routine not found\n"}}, "  Routine not found\n"},
        {{ClientError::Paths{PathsError{}}}, PathsError{}.message()},
        {{ClientError::Io{"Permission denied"}}, "could not talk to the Orvane app: Permission denied"},
        {{ClientError::Encode{"bad byte"}}, "failed to encode the request: bad byte"},
        {{ClientError::BadResponse{"oops"}}, "the Orvane app sent an unexpected response: oops"},
        {{ClientError::Closed{"orvane list"}},
         "the Orvane app closed the connection before answering, so the change may or may not have been made. "
         "Check with `orvane list` before trying again."},
        {{ClientError::Closed{}},
         "the Orvane app closed the connection before answering. Try again, or restart the app."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.message);
}

TEST(MapIoError, ByKindOfSystemError) {
    auto ec = [](int e) { return std::error_code(e, std::generic_category()); };
    // No socket file, nobody accepting, or a peer that has gone: to the user all of these mean
    // that the app is not there.
    for (int e : {ENOENT, ECONNREFUSED, EPIPE, ECONNRESET}) {
        auto r = map_io_error(ec(e), 120);
        EXPECT_TRUE(r.is<ClientError::NotRunning>()) << std::strerror(e);
    }
    // A socket with a send or receive timeout reports its expiry as EAGAIN or EWOULDBLOCK, which
    // are the same number on many systems, and not as ETIMEDOUT. All three have to be taken as a
    // timeout.
    for (int e : {EAGAIN, EWOULDBLOCK, ETIMEDOUT}) {
        auto r = map_io_error(ec(e), 120);
        ASSERT_TRUE(r.is<ClientError::Timeout>()) << std::strerror(e);
        // The second argument of map_io_error comes back as the seconds in the message. For other
        // kinds, such as EACCES below, it does not show.
        EXPECT_EQ(std::get<ClientError::Timeout>(r.value).seconds, 120u);
    }
    auto other = map_io_error(ec(EACCES), 5);
    EXPECT_TRUE(other.is<ClientError::Io>());
    EXPECT_EQ(other.message(), std::string("could not talk to the Orvane app: ") + std::strerror(EACCES));
}

// An error counts as "the app is too old" only if it holds the parser's exact words, "unknown
// variant", followed by this request's own tag in backquotes. A looser match would tell users to
// update the app because of an ordinary error that happens to mention the command.
TEST(UnknownCommand, OnlyTheRejectedTagOfThisRequest) {
    Request flows_run{1, RequestCommand::flows_run({.flow = "f"})};
    struct Case {
        std::string text;
        std::optional<std::string> tag;
    };
    std::vector<Case> cases = {
        {"unknown variant `flows_run`, expected one of `handshake`, `create_routine`", "flows_run"},
        {"bad request: unknown variant `flows_run` at line 1 column 30", "flows_run"},
        {"unknown variant `flows_trace`, expected `flows_list`", std::nullopt},  // another tag
        {"unknown variant flows_run", std::nullopt},                            // not in backquotes
        {"flow not found: `flows_run`", std::nullopt},                          // not a parser complaint
        {"Unknown Variant `flows_run`", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(unknown_command(c.text, flows_run), c.tag) << c.text;
}

// --- Connecting -----------------------------------------------------------------------------

TEST(ClientConnect, HandshakeIsRequestZeroAndTheCommandRequestOne) {
    // The script runs beside the test and plays the app's side in order. Its last step keeps the
    // connection open until the client hangs up.
    ScriptedApp app([](Peer& p) {
        p.answer_handshake();
        p.read_line();
        p.write("{\"id\":1,\"ok\":true,\"data\":{\"id\":\"r-42\"}}\n");
        p.wait_for_hangup();
    });
    {
        // The client lives in an inner block so that leaving it closes the connection. Without
        // that the script would still be waiting for the hangup when join() is called.
        auto client = Client::connect(app.socket());
        ASSERT_TRUE(client) << client.error().message();
        auto data = client->call(some_create());
        ASSERT_TRUE(data) << data.error().message();
        EXPECT_EQ(*data, (json{{"id", "r-42"}}));
    }
    app.join();
    // Read after join(), when the script can no longer be adding lines.
    ASSERT_EQ(app.received().size(), 2u);
    EXPECT_EQ(app.received()[0], kHandshakeLine);
    // Optional fields that were not set are sent as null, in a fixed order.
    EXPECT_EQ(app.received()[1],
              R"({"id":1,"cmd":"create_routine","params":{"name":"Morning brief","description":null,)"
              R"("system_prompt":"P","cron_expr":"0 8 * * 1-5","timezone":null,"intelligence":null,"engine":null}})");
}

TEST(ClientConnect, ResolvesTheSocketFromTheDataDirectory) {
    // Both guards are made before the variable is changed, so the values put back are the ones
    // from before the test.
    EnvGuard data_dir("ORVANE_DATA_DIR");
    EnvGuard home("HOME");
    ScriptedApp app([](Peer& p) {
        p.answer_handshake();
        p.wait_for_hangup();
    });
    ::setenv("ORVANE_DATA_DIR", app.dir().c_str(), 1);
    // Without a path, connect() has to find the socket through the data directory, here the
    // scripted app's own folder.
    auto client = Client::connect();
    EXPECT_TRUE(client) << client.error().message();
}

TEST(ClientConnect, UnresolvableDataDirectoryIsAPathsError) {
    EnvGuard data_dir("ORVANE_DATA_DIR");
    EnvGuard home("HOME");
    ::unsetenv("ORVANE_DATA_DIR");
    ::unsetenv("HOME");
    // With neither variable set no folder can be worked out, and the error must say so instead of
    // claiming that the app is not running.
    auto client = Client::connect();
    ASSERT_FALSE(client);
    EXPECT_TRUE(client.error().is<ClientError::Paths>());
    EXPECT_EQ(client.error().message(), PathsError{}.message());
}

TEST(ClientConnect, NoAppListeningIsNotRunning) {
    TempDir dir;
    // A socket file whose app quit without removing it.
    fs::path stale = dir.path() / "stale.sock";
    // bind() creates the socket file and close() does not remove it, which leaves what an app that
    // quit abruptly leaves behind.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies one byte less than the array holds; as addr starts zeroed, the path stays terminated.
    std::strncpy(addr.sun_path, stale.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(stale));
    // A plain file where the socket should be.
    fs::path plain = dir.path() / "plain.sock";
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before the client looks at it.
    std::ofstream(plain) << "x";

    // An absent file, a socket with no owner and a file that is no socket fail in different ways
    // inside connect(), yet must give the same error.
    for (const fs::path& p : {dir.path() / "cli.sock", stale, plain}) {
        auto client = Client::connect(p);
        ASSERT_FALSE(client) << p;
        EXPECT_TRUE(client.error().is<ClientError::NotRunning>()) << p << ": " << client.error().message();
        EXPECT_EQ(client.error().message(), kNotRunning);
    }
}

// A socket that is bound but refuses connections, as an app with a full listen backlog does on
// macOS (Linux refuses a bound socket that is not listening yet the same way).
struct RefusingSocket {
    // The order of these members matters: path is built from dir, and all three are ready before
    // the constructor binds. On the way out the socket is closed first and the folder goes last.
    TempDir dir;
    fs::path path = dir.path() / "cli.sock";
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    RefusingSocket() {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        // Throws because ASSERT macros return from the function and cannot be used in a
        // constructor.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind failed");
    }
    ~RefusingSocket() { ::close(fd); }
};

// A refusal while the socket is still bound must lead to another try. Here the app refuses for 300
// ms and then starts listening, so a client that gave up at the first refusal would report it as
// not running.
TEST(ClientConnect, AnAppThatRefusesForAMomentIsWaitedFor) {
    RefusingSocket app;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(::listen(app.fd, 4), 0);
        // Waits at most 10 seconds for a connection, because accept() alone would block forever if
        // the client never came back.
        pollfd p{app.fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 10000), 1);
        int conn = ::accept(app.fd, nullptr, nullptr);
        ASSERT_GE(conn, 0);
        std::vector<std::string> received;
        // The peer is put together by hand around the accepted connection, because this socket
        // belongs to RefusingSocket and not to a ScriptedApp.
        Peer peer{conn, testing::LineIn(conn), &received};
        peer.answer_handshake();
        peer.wait_for_hangup();
        ::close(conn);
    });
    {
        auto client = Client::connect(app.path);
        EXPECT_TRUE(client) << client.error().message();
    }
    later.join();
}

TEST(ClientConnect, AnAppThatKeepsRefusingIsBusyNotGone) {
    RefusingSocket app;
    auto start = std::chrono::steady_clock::now();
    auto client = Client::connect(app.path, kFastLimits);
    auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(client);
    // Somebody still holds the socket, so the app exists and is busy. Calling it "not running"
    // would send the user off to open an app that is already open.
    EXPECT_TRUE(client.error().is<ClientError::Timeout>()) << client.error().message();
    EXPECT_EQ(client.error().message(),
              "the Orvane app did not respond within 5 seconds \u2014 it may be busy or unresponsive. Try again, or "
              "restart the app.");
    // As long as a connect to a full backlog waits on Linux (5 deadline seconds), and no longer.
    EXPECT_GE(waited, 5 * kFastSecond - std::chrono::milliseconds(110));
    EXPECT_LT(waited, 5 * kFastSecond + std::chrono::milliseconds(1500));

    // Once the socket is gone the same file is stale: not running, at once.
    ::close(app.fd);
    // Keeps the destructor from closing the old number a second time, when it might already belong
    // to another open file.
    app.fd = -1;
    start = std::chrono::steady_clock::now();
    // Uses the normal limits on purpose: waiting out a full deadline would take about 5 seconds,
    // so an answer within one second shows that no retries took place.
    auto stale = Client::connect(app.path);
    ASSERT_FALSE(stale);
    EXPECT_TRUE(stale.error().is<ClientError::NotRunning>()) << stale.error().message();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(ClientConnect, SocketPathTooLongForTheSystemIsAClearError) {
    TempDir dir;
    // Folders are added until the path is at least 20 bytes longer than the address field. The
    // field's size differs between systems, so it is taken from the type here and in the expected
    // message.
    fs::path deep = dir.path();
    while (deep.native().size() < sizeof(sockaddr_un{}.sun_path) + 20) deep /= "a-rather-long-folder-name";
    fs::create_directories(deep);
    fs::path sock = deep / "cli.sock";
    std::ofstream(sock) << "";  // exists, so the length is what stops the connection

    auto client = Client::connect(sock);
    ASSERT_FALSE(client);
    EXPECT_TRUE(client.error().is<ClientError::Io>());
    EXPECT_EQ(client.error().message(),
              "could not talk to the Orvane app: the socket path " + sock.string() + " is " +
                  std::to_string(sock.native().size()) + " bytes long, but this system allows at most " +
                  std::to_string(sizeof(sockaddr_un{}.sun_path) - 1) + "; set ORVANE_DATA_DIR to a shorter folder");
}

TEST(ClientConnect, AppThatDoesNotKnowTheHandshakeIsOlderAndNoCommandIsSent) {
    ScriptedApp app([](Peer& p) {
        p.read_line();
        p.write("{\"id\":0,\"ok\":false,\"error\":\"unknown variant `handshake`, expected one of `create`\"}\n");
        p.wait_for_hangup();
    });
    auto client = Client::connect(app.socket());
    ASSERT_FALSE(client);
    EXPECT_TRUE(client.error().is<ClientError::UnknownCommand>());
    EXPECT_EQ(client.error().message(),
              "the Orvane app is older than this CLI and does not understand \"handshake\" yet. Update the Orvane app "
              "(Orvane \xE2\x86\x92 Check for Updates), then try again.");
    app.join();
    // The handshake is the only line received: a command sent to an app that failed the handshake
    // might be misread.
    EXPECT_EQ(app.received(), std::vector<std::string>{kHandshakeLine});
}

// The text does not complain about an unknown variant, so it is no sign of an older app and passes
// through without a prefix.
TEST(ClientConnect, HandshakeRefusedForAnotherReasonIsTheAppsText) {
    ScriptedApp app([](Peer& p) {
        p.read_line();
        p.write("{\"id\":0,\"ok\":false,\"error\":\"protocol_version 1 is no longer supported\"}\n");
        p.wait_for_hangup();
    });
    auto client = Client::connect(app.socket());
    ASSERT_FALSE(client);
    EXPECT_TRUE(client.error().is<ClientError::App>());
    EXPECT_EQ(client.error().message(), "protocol_version 1 is no longer supported");
}

TEST(ClientConnect, HandshakeNeverAnsweredTimesOutAfterFiveSeconds) {
    // The script accepts and then stays silent without hanging up, so only the client's own
    // deadline can end the wait.
    ScriptedApp app([](Peer& p) { p.wait_for_hangup(); });
    auto start = std::chrono::steady_clock::now();
    auto client = Client::connect(app.socket(), kFastLimits);
    auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(client);
    EXPECT_TRUE(client.error().is<ClientError::Timeout>());
    EXPECT_EQ(client.error().message(),
              "the Orvane app did not respond within 5 seconds \xE2\x80\x94 it may be busy or unresponsive. Try again, "
              "or restart the app.");
    EXPECT_GE(waited, 5 * kFastSecond - std::chrono::milliseconds(20));
    EXPECT_LT(waited, 5 * kFastSecond + std::chrono::milliseconds(1500));
}

// An app that answers one byte at a time and never ends its line cannot stretch the wait:
// the deadline counts from the request, not from the last byte.
TEST(ClientConnect, TricklingHandshakeAnswerEndsAtTheDeadline) {
    // Declared before the app so that it outlives the script that reads it. Setting it lets the
    // script stop soon after the client has given up.
    std::atomic<bool> done{false};
    ScriptedApp app([&done](Peer& p) {
        p.read_line();
        // 200 blanks at 25 ms apiece last about 5 seconds, ten times the 500 ms deadline. A wait
        // that began anew with each byte would run far past the 2-second bound below.
        for (char c : std::string(200, ' ')) {
            if (done) break;
            p.write(std::string(1, c));
            std::this_thread::sleep_for(kFastSecond / 4);
        }
    });
    auto start = std::chrono::steady_clock::now();
    auto client = Client::connect(app.socket(), kFastLimits);
    auto waited = std::chrono::steady_clock::now() - start;
    done = true;
    ASSERT_FALSE(client);
    EXPECT_TRUE(client.error().is<ClientError::Timeout>()) << client.error().message();
    EXPECT_LT(waited, 5 * kFastSecond + std::chrono::milliseconds(1500));
}

// --- One exchange after the handshake -------------------------------------------------------

// What the app writes in answer to request 1, and what the call must make of it.
struct ExchangeCase {
    // Holds one row of the table. If data is set the call must succeed with that value and message
    // is ignored; otherwise the call must fail with message, either as the whole text or, if
    // message_is_prefix is set, as its beginning.
    std::string name;
    RequestCommand command;
    std::function<void(Peer&)> answer;  // runs after the command line was read
    std::optional<json> data;           // expected success
    std::string message;                // expected failure message otherwise
    bool message_is_prefix = false;
};

TEST(ClientCall, AnswersAndMisbehaviours) {
    // Makes a script that writes one fixed text. The text is captured by value because the script
    // runs long after says() has returned.
    auto says = [](std::string text) { return [text](Peer& p) { p.write(text); }; };
    const std::string bad = "the Orvane app sent an unexpected response: ";
    std::vector<ExchangeCase> cases;
    cases.push_back({"data", some_create(), says("{\"id\":1,\"ok\":true,\"data\":[1,\"two\"]}\n"), json{1, "two"}, ""});
    // An answer without data is a success whose value is null, not a malformed answer.
    cases.push_back({"only id and ok", some_create(), says("{\"id\":1,\"ok\":true}\n"), json(nullptr), ""});
    // The carriage return before the newline is not part of the answer.
    cases.push_back({"crlf", some_create(), says("{\"id\":1,\"ok\":true,\"data\":\"x\"}\r\n"), json("x"), ""});
    // The script returns right after writing, which ends the connection. The end of the stream
    // then closes the last line just as a newline would.
    cases.push_back({"last line without newline", some_create(),
                     [](Peer& p) { p.write("{\"id\":1,\"ok\":true,\"data\":5}"); }, json(5), ""});
    // An answer to some other request must not be taken as this one's result, even though it says
    // ok.
    cases.push_back({"wrong id", some_create(), says("{\"id\":7,\"ok\":true,\"data\":1}\n"), std::nullopt,
                     bad + "response id 7 does not match request id 1"});
    // What follows the prefix is the JSON parser's own wording, so only the beginning is compared.
    cases.push_back({"not json", some_create(), says("Internal Server Error\n"), std::nullopt, bad, true});
    cases.push_back({"null", some_create(), says("null\n"), std::nullopt, bad + "expected a JSON object, got null"});
    cases.push_back({"missing ok", some_create(), says("{\"id\":1}\n"), std::nullopt, bad + "missing member `ok`"});
    cases.push_back({"error text", some_create(), says("{\"id\":1,\"ok\":false,\"error\":\"Routine not found\"}\n"),
                     std::nullopt, "Routine not found"});
    // A refusal without a reason, or with a blank one, still has to give the user a sentence to
    // read.
    cases.push_back({"error missing", some_create(), says("{\"id\":1,\"ok\":false}\n"), std::nullopt,
                     "the app reported an unknown error"});
    cases.push_back({"error blank", some_create(), says("{\"id\":1,\"ok\":false,\"error\":\" \"}\n"), std::nullopt,
                     "the app reported an unknown error"});
    cases.push_back({"unknown command", RequestCommand::flows_run({.flow = "f"}),
                     says("{\"id\":1,\"ok\":false,\"error\":\"unknown variant `flows_run`, expected one of "
                          "`handshake`\"}\n"),
                     std::nullopt,
                     "the Orvane app is older than this CLI and does not understand \"flows_run\" yet. Update the "
                     "Orvane app (Orvane \xE2\x86\x92 Check for Updates), then try again."});
    // The parser complained about a value inside the request and not about the command itself, so
    // the user is not told to update the app.
    cases.push_back({"unknown variant of another value", RequestCommand::flows_run({.flow = "f"}),
                     says("{\"id\":1,\"ok\":false,\"error\":\"unknown variant `weekly`\"}\n"), std::nullopt,
                     "unknown variant `weekly`"});
    const std::string closed_after_change =
        "the Orvane app closed the connection before answering, so the change may or may not have been made. "
        "Check with `orvane list` before trying again.";
    // The three cases that follow differ only in the command. A create points to `orvane list`, a
    // read has nothing to check, and a to-do run points to the to-do list.
    cases.push_back({"closed without answering", some_create(), [](Peer&) {}, std::nullopt, closed_after_change});
    cases.push_back({"read closed without answering", RequestCommand::flows_list(), [](Peer&) {}, std::nullopt,
                     "the Orvane app closed the connection before answering. Try again, or restart the app."});
    cases.push_back({"to-do run closed without answering", RequestCommand::run_todo({.id = "t1"}), [](Peer&) {},
                     std::nullopt,
                     "the Orvane app closed the connection before answering, so the change may or may not have "
                     "been made. Check with `orvane todos list --all` before trying again."});
    // The length is given because a string built from the literal alone would stop at the leading
    // NUL and be empty. The NUL, 18 characters of JSON and the newline make 20.
    cases.push_back({"NUL first", some_create(), says(std::string("\0{\"id\":1,\"ok\":true}\n", 20)), std::nullopt,
                     bad + "it is not a valid answer (it holds a NUL byte)"});

    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own app and connection, so the command is request 1 every time and an
        // app that hung up cannot affect the next case.
        ScriptedApp app([&c](Peer& p) {
            p.answer_handshake();
            // If the client leaves without sending a command there is nothing to answer, and the
            // script ends.
            if (!p.read_line()) return;
            c.answer(p);
        });
        auto client = Client::connect(app.socket());
        ASSERT_TRUE(client) << client.error().message();
        auto result = client->call(c.command);
        if (c.data) {
            ASSERT_TRUE(result) << result.error().message();
            EXPECT_EQ(*result, *c.data);
        } else {
            ASSERT_FALSE(result) << result->dump();
            if (c.message_is_prefix) {
                EXPECT_TRUE(result.error().message().starts_with(c.message)) << result.error().message();
                // The prefix alone would not do: some reason has to follow it.
                EXPECT_GT(result.error().message().size(), c.message.size());
            } else {
                EXPECT_EQ(result.error().message(), c.message);
            }
        }
    }
}

// Once the request has gone out whole, the client cannot know whether the app acted on it
// before hanging up, read or not: it must not invite a blind retry.
TEST(ClientCall, HangingUpAfterTheRequestSaysTheChangeMayHaveBeenMade) {
    // Hanging up with unread bytes can make the client's read fail with a connection reset, which
    // map_io_error on its own would call "not running". After a complete send the result has to be
    // Closed instead.
    ScriptedApp app([](Peer& p) {
        p.answer_handshake();
        // Wait until the request has arrived, then hang up without reading it.
        pollfd in{p.fd, POLLIN, 0};
        ::poll(&in, 1, 20000);
    });
    auto client = Client::connect(app.socket());
    ASSERT_TRUE(client) << client.error().message();
    auto result = client->call(some_create());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is<ClientError::Closed>()) << result.error().message();
    EXPECT_NE(result.error().message().find("may or may not have been made"), std::string::npos);
}

TEST(ClientConnect, HangingUpAfterTheHandshakeRequestIsNotRunning) {
    // The same hangup one step earlier. A handshake changes nothing, so there is no doubt to
    // report and the app simply counts as not running.
    ScriptedApp app([](Peer& p) { p.read_line(); });
    auto client = Client::connect(app.socket());
    ASSERT_FALSE(client);
    EXPECT_EQ(client.error().message(), kNotRunning);
}

TEST(ClientCall, AnswerPastTheCapIsRefusedWithoutReadingItAll) {
    // 1 MiB, against an answer of 64 chunks of 64 KiB, which is 4 MiB.
    const std::size_t cap = 1 << 20;
    // Counts the bytes that the socket accepted; the script's thread adds to it.
    std::atomic<std::size_t> written{0};
    ScriptedApp app([&](Peer& p) {
        p.answer_handshake();
        p.read_line();
        const std::string chunk(64 * 1024, 'z');
        p.write("{\"id\":1,\"ok\":true,\"data\":\"");
        // Far more than the cap; the writes stop mattering once the client hangs up.
        for (int i = 0; i < 64; ++i) {
            // Sends directly to learn how much was taken and to stop at the first failure.
            // MSG_NOSIGNAL turns a write to a closed connection into an error; without it the
            // signal would end the whole test program.
            ssize_t n = ::send(p.fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
    });
    {
        auto client = Client::connect(app.socket(), {.max_answer = cap});
        ASSERT_TRUE(client) << client.error().message();
        auto result = client->call(RequestCommand::list_tools());
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().is<ClientError::BadResponse>());
        EXPECT_EQ(result.error().message(), "the Orvane app sent an unexpected response: the answer is longer than " +
                                                std::to_string(cap) + " bytes, the most this CLI accepts");
    }  // hangs up
    app.join();
    // Compared with the full 4 MiB and not with the cap, because the sockets buffer some bytes
    // that the client never reads.
    EXPECT_LT(written.load(), 64u * 64 * 1024) << "the client read the whole answer";
}

// The handshake was answered, so the app is there: a write it cuts off is its hang-up on this
// request, not an app that is not running.
TEST(ClientCall, WriteToAClosedSocketSaysTheAppHungUpAndDoesNotKillTheProcess) {
    ScriptedApp app([](Peer& p) { p.answer_handshake(); });
    auto client = Client::connect(app.socket());
    ASSERT_TRUE(client) << client.error().message();
    app.join();  // the app's end is closed now, so the write itself fails
    auto result = client->call(some_create());
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.error().is<ClientError::ClosedWhileSending>()) << result.error().message();
    EXPECT_EQ(result.error().message(),
              "the Orvane app closed the connection while the request was being sent, so it did not receive all of "
              "it. Try again, or restart the app.");
}

TEST(ClientCall, AnAppHangingUpInTheMiddleOfALargeRequestIsNamedWithItsSize) {
    // Far more than a socket's buffers hold, so the client is still writing when the app goes.
    const std::string big(8u << 20, 'q');
    ScriptedApp app([](Peer& p) {
        p.answer_handshake();
        char some[4096];
        (void)::recv(p.fd, some, sizeof some, 0);  // the head of the request, then away
    });
    auto client = Client::connect(app.socket());
    ASSERT_TRUE(client) << client.error().message();
    auto result = client->call(RequestCommand::invoke_tool({.name = "decide", .arguments = json{{"state", big}}}));
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.error().is<ClientError::ClosedWhileSending>()) << result.error().message();
    const auto bytes = std::get<ClientError::ClosedWhileSending>(result.error().value).bytes;
    EXPECT_GT(bytes, big.size());
    EXPECT_EQ(result.error().message(),
              "the Orvane app closed the connection while the request (" + std::to_string(bytes) +
                  " bytes) was being sent, so it did not receive all of it. A request this large may be more than "
                  "the app accepts; send less.");
}

// A peer that hangs up on the handshake itself is still an app that is not there.
TEST(ClientConnect, AHangUpWhileTheHandshakeIsWrittenIsNotRunning) {
    ScriptedApp app([](Peer&) {});  // accepts, then closes at once
    auto client = Client::connect(app.socket());
    ASSERT_FALSE(client);
    EXPECT_EQ(client.error().message(), kNotRunning);
}

TEST(ClientCall, AnswerJustBelowTheCapIsRead) {
    const std::size_t cap = 1 << 20;
    // The JSON around the payload takes 29 bytes with its newline, so the whole line is 35 bytes
    // short of the cap. Together with the test of the too-long answer this checks the limit from
    // both sides.
    const std::string payload(cap - 64, 'z');
    ScriptedApp app([&payload](Peer& p) {
        p.answer_handshake();
        p.read_line();
        p.write("{\"id\":1,\"ok\":true,\"data\":\"" + payload + "\"}\n");
        p.wait_for_hangup();
    });
    auto client = Client::connect(app.socket(), {.max_answer = cap});
    ASSERT_TRUE(client) << client.error().message();
    auto result = client->call(RequestCommand::list_tools());
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->get_ref<const std::string&>().size(), payload.size());
}

TEST(ClientCall, LongResponseLineIsReadWhole) {
    // Over 5 MiB, so the line has to be gathered from many reads, and the default cap has to allow
    // it. The extra 17 bytes keep the size from being a multiple of a round buffer size.
    const std::string payload(5 * 1024 * 1024 + 17, 'z');
    ScriptedApp app([&payload](Peer& p) {
        p.answer_handshake();
        p.read_line();
        p.write("{\"id\":1,\"ok\":true,\"data\":\"" + payload + "\"}\n");
        p.wait_for_hangup();
    });
    auto client = Client::connect(app.socket());
    ASSERT_TRUE(client) << client.error().message();
    auto result = client->call(RequestCommand::list_tools());
    ASSERT_TRUE(result) << result.error().message();
    ASSERT_TRUE(result->is_string());
    EXPECT_EQ(result->get_ref<const std::string&>().size(), payload.size());
}

// Only a line read after the request was written can answer it. One that came before, with the
// handshake's answer or on its own, is a fault of the peer, and the request is not sent: taking
// the early "ok" would report a change the app never made.
TEST(ClientCall, ALineBeforeTheRequestIsAProtocolFaultAndNothingIsSent) {
    const std::string early = "{\"id\":1,\"ok\":true,\"data\":{\"id\":\"early\"}}\n";
    struct Case {
        const char* name;
        bool with_handshake;  // in the same write as the handshake's answer, or a moment later
    };
    for (const Case c : {Case{"with the handshake answer", true}, Case{"after it", false}}) {
        SCOPED_TRACE(c.name);
        ScriptedApp app([&](Peer& p) {
            p.read_line();
            if (c.with_handshake) {
                p.write(kHandshakeOk + early);
            } else {
                p.write(kHandshakeOk);
                p.write(early);
            }
            // Anything the client still sends is recorded; the refusal comes after it.
            while (auto line = p.read_line()) p.write("{\"id\":1,\"ok\":false,\"error\":\"refused\"}\n");
        });
        auto client = Client::connect(app.socket());
        ASSERT_TRUE(client) << client.error().message();
        if (!c.with_handshake) std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it arrive
        auto result = client->call(some_create());
        ASSERT_FALSE(result) << result->dump();
        EXPECT_EQ(result.error().message(),
                  "the Orvane app sent an unexpected response: a line arrived before request 1 was sent, so it cannot "
                  "be its answer; request 1 was not sent");
        client = std::unexpected(ClientError{ClientError::NotRunning{}});  // hang up
        app.join();
        EXPECT_EQ(app.received(), std::vector<std::string>{kHandshakeLine});
    }
}

TEST(ClientCall, UnencodableRequestIsAnEncodeErrorAndNothingIsSent) {
    ScriptedApp app([](Peer& p) {
        p.answer_handshake();
        p.wait_for_hangup();
    });
    {
        auto client = Client::connect(app.socket());
        ASSERT_TRUE(client) << client.error().message();
        // The byte 0xFF can never occur in UTF-8, so this id cannot be written as JSON.
        auto result = client->call(RequestCommand::delete_routine({.id = "r\xFF"}));
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().is<ClientError::Encode>());
        EXPECT_TRUE(result.error().message().starts_with("failed to encode the request: ")) << result.error().message();
    }
    app.join();
    // Encoding has to finish before the first byte is sent. Otherwise the app could receive half a
    // line.
    EXPECT_EQ(app.received(), std::vector<std::string>{kHandshakeLine});
}

TEST(ClientCall, CommandNeverAnsweredTimesOutAtItsDeadline) {
    ScriptedApp app([](Peer& p) {
        p.answer_handshake();
        p.wait_for_hangup();
    });
    auto client = Client::connect(app.socket(), kFastLimits);
    ASSERT_TRUE(client) << client.error().message();
    // Started after the connection is made, so the time spent on the handshake does not count
    // towards the command's deadline.
    auto start = std::chrono::steady_clock::now();
    auto result = client->call(some_create());  // a 5-second command
    auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is<ClientError::Timeout>());
    EXPECT_EQ(result.error().message(),
              "the Orvane app did not respond within 5 seconds \xE2\x80\x94 it may be busy or unresponsive. Try again, "
              "or restart the app.");
    // The wait may fall 20 ms short of the 500 ms, which allows for coarse timers; a client that
    // gave up clearly too soon would still fail.
    EXPECT_GE(waited, 5 * kFastSecond - std::chrono::milliseconds(20));
    EXPECT_LT(waited, 5 * kFastSecond + std::chrono::milliseconds(1500));
}

TEST(ClientCall, TricklingAnswerEndsAtTheDeadline) {
    std::atomic<bool> done{false};
    ScriptedApp app([&done](Peer& p) {
        p.answer_handshake();
        p.read_line();
        // One byte every quarter "second", no newline: a receive timeout that restarts with
        // each byte would wait for all of them.
        for (char c : std::string("{\"id\":1,\"ok\":true,\"data\":\"") + std::string(200, 'x')) {
            if (done) break;
            p.write(std::string(1, c));
            std::this_thread::sleep_for(kFastSecond / 4);
        }
    });
    auto client = Client::connect(app.socket(), kFastLimits);
    ASSERT_TRUE(client) << client.error().message();
    auto start = std::chrono::steady_clock::now();
    // Here the caller gives the deadline, and the same 5 must come back in the error.
    auto result = client->call_with_timeout(RequestCommand::flows_list(), 5);
    auto waited = std::chrono::steady_clock::now() - start;
    // Stops the trickle, so the test does not sit through the bytes that are left.
    done = true;
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.error().is<ClientError::Timeout>()) << result.error().message();
    EXPECT_EQ(std::get<ClientError::Timeout>(result.error().value).seconds, 5u);
    EXPECT_GE(waited, 5 * kFastSecond - std::chrono::milliseconds(20));
    EXPECT_LT(waited, 5 * kFastSecond + std::chrono::milliseconds(1500));
}

}  // namespace
}  // namespace orvane
