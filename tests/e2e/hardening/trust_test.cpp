// What belongs to another user on the machine is not the app's: a data folder or database that
// another user owns or may write is refused, reads included, and so is a process of another
// user answering on the socket, before a byte is sent to it. The tests run as root and play
// the two users with nobody and a uid that has no account.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;

// A user with no account, neither root nor nobody: "another user".
constexpr uid_t kStranger = 4242;

class Trust : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) GTEST_SKIP() << "no user nobody to run the program as";
        nobody_ = e2e::RunAs{nobody->pw_uid, nobody->pw_gid};
        // The program, run as nobody, must reach the folders.
        ::chmod(root_.path().c_str(), 0755);
        seeded_ = root_.path() / "seeded";
        fs::create_directory(seeded_);
        e2e::seed(seeded_);
        // A rollback journal: a reader that may not write the folder can still read it.
        sqlite3* h = nullptr;
        if (sqlite3_open((seeded_ / "orvane.db").c_str(), &h) == SQLITE_OK)
            sqlite3_exec(h, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }

    // A data folder holding a copy of the database, each with the owner and mode given.
    fs::path data_folder(const std::string& name, uid_t folder_owner, mode_t folder_mode, uid_t db_owner,
                         mode_t db_mode) {
        const fs::path folder = root_.path() / name;
        fs::create_directory(folder);
        fs::copy_file(seeded_ / "orvane.db", folder / "orvane.db");
        EXPECT_EQ(::chown((folder / "orvane.db").c_str(), db_owner, nobody_.gid), 0);
        EXPECT_EQ(::chmod((folder / "orvane.db").c_str(), db_mode), 0);
        EXPECT_EQ(::chown(folder.c_str(), folder_owner, nobody_.gid), 0);
        EXPECT_EQ(::chmod(folder.c_str(), folder_mode), 0);
        return folder;
    }

    e2e::Result as_nobody(const fs::path& data, const std::vector<std::string>& args) {
        e2e::RunOptions opts;
        opts.as_user = nobody_;
        return e2e::orvane(data, args, opts);
    }

    e2e::TempDir root_;
    fs::path seeded_;
    e2e::RunAs nobody_{};
};

std::string other_owner(const fs::path& p, const std::string& owner, uid_t nobody_uid) {
    return "Error: refusing to use " + p.string() + ": it belongs to " + owner + ", not to you (nobody (uid " +
           std::to_string(nobody_uid) + ")), so it is not your Orvane data. Set ORVANE_DATA_DIR to your own data "
           "folder, or unset it to use the app's.\n";
}

std::string writable(const fs::path& p, const std::string& mode) {
    return "Error: refusing to use " + p.string() + ": other users may write to it (mode " + mode +
           "), so anyone could change what it holds. Run `chmod go-w " + p.string() + "` and try again.\n";
}

TEST_F(Trust, AnotherUsersDataIsNotReadAndNotTalkedTo) {
    const std::string stranger = "uid " + std::to_string(kStranger);
    struct Case {
        std::string name;
        uid_t folder_owner;
        mode_t folder_mode;
        uid_t db_owner;
        mode_t db_mode;
        std::string refusal;  // "" when the data is the user's (or root's)
        std::string refused_path;
    };
    const uid_t me = nobody_.uid;
    std::vector<Case> cases = {
        {"mine", me, 0755, me, 0644, "", ""},
        {"roots", 0, 0755, 0, 0644, "", ""},
        {"strangers-folder", kStranger, 0755, me, 0644, "owner", ""},
        {"strangers-db", me, 0755, kStranger, 0644, "owner", "orvane.db"},
        {"open-folder", me, 0777, me, 0644, "0777", ""},
        {"group-folder", me, 0775, me, 0644, "0775", ""},
        {"sticky-tmp-like", 0, 01777, 0, 0644, "1777", ""},
        {"open-db", me, 0755, me, 0666, "0666", "orvane.db"},
    };
    for (const auto& c : cases) {
        const fs::path folder = data_folder(c.name, c.folder_owner, c.folder_mode, c.db_owner, c.db_mode);
        const fs::path refused = c.refused_path.empty() ? folder : folder / c.refused_path;
        std::string expected;
        if (c.refusal == "owner") expected = other_owner(refused, stranger, me);
        else if (!c.refusal.empty()) expected = writable(refused, c.refusal);

        auto read = as_nobody(folder, {"list"});
        if (expected.empty()) {
            EXPECT_EQ(read.status, 0) << c.name << ": " << read.err;
            EXPECT_NE(read.out.find("Morning"), std::string::npos) << c.name << ": " << read.out;
        } else {
            EXPECT_EQ(read.status, 1) << c.name;
            EXPECT_EQ(read.err, expected) << c.name;
            EXPECT_EQ(read.out, "") << c.name;
        }
        // A change never reaches a socket in a folder the user cannot trust (none listens here,
        // so a trusted folder reports the app as not running).
        if (c.refused_path.empty()) {
            auto send = as_nobody(folder, {"email", "send", "--to", "a@example.com", "--subject", "s", "--body", "my secret"});
            EXPECT_EQ(send.status, 1) << c.name;
            EXPECT_EQ(send.err, expected.empty()
                                    ? "Error: The Orvane app must be running for this command. Open Orvane and try again.\n"
                                    : expected)
                << c.name;
        }
    }
}

// A listener on a Unix socket, run as `uid`, that counts the bytes it is sent and writes the
// count to `report` when its one client goes (or after its first line). Bound in a folder of that user's, then moved.
pid_t listen_as(e2e::RunAs user, const fs::path& bind_dir, int report) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (user.uid != 0 && (::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)) _exit(2);
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = (bind_dir / "cli.sock").string();
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 4) != 0) _exit(3);
    ::chmod(path.c_str(), 0777);
    int c = ::accept(s, nullptr, nullptr);
    long total = 0;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        total += n;
        // One line is enough to know something was sent; hang up so the client ends.
        if (std::memchr(buf, '\n', static_cast<std::size_t>(n))) break;
    }
    const std::string count = std::to_string(total);
    (void)!::write(report, count.data(), count.size());
    _exit(0);
}

TEST_F(Trust, AnotherUsersProcessOnTheSocketIsSentNothing) {
    struct Case {
        std::string name;
        uid_t listener;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"stranger", kStranger, true},
        {"root", 0, false},
        {"me", nobody_.uid, false},
    };
    for (const auto& c : cases) {
        // The user's own folder, and the listener's, from which its socket is moved in: so the
        // folder passes and only the peer can be refused.
        const fs::path folder = data_folder("data-" + c.name, nobody_.uid, 0755, nobody_.uid, 0644);
        const fs::path bind_dir = root_.path() / ("bind-" + c.name);
        fs::create_directory(bind_dir);
        ASSERT_EQ(::chown(bind_dir.c_str(), c.listener, nobody_.gid), 0);
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        pid_t listener = listen_as({c.listener, nobody_.gid}, bind_dir, report[1]);
        ::close(report[1]);
        for (int i = 0; i < 200 && !fs::exists(bind_dir / "cli.sock"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(::rename((bind_dir / "cli.sock").c_str(), (folder / "cli.sock").c_str()), 0) << c.name;

        auto send = as_nobody(folder, {"email", "send", "--to", "a@example.com", "--subject", "s", "--body", "my secret"});
        EXPECT_EQ(send.status, 1) << c.name;
        const std::string refusal = "Error: refusing to talk to " + (folder / "cli.sock").string() +
                                    ": the program answering there runs as uid 4242, not as you (nobody (uid " +
                                    std::to_string(nobody_.uid) + ")), so it is not your Orvane app; nothing was sent. "
                                    "Set ORVANE_DATA_DIR to your own data folder, or quit that program.\n";
        if (c.refused) EXPECT_EQ(send.err, refusal) << c.name;
        else EXPECT_EQ(send.err.find("refusing"), std::string::npos) << c.name << ": " << send.err;

        // The listener tells how much reached it once the client is gone.
        pollfd p{report[0], POLLIN, 0};
        ::poll(&p, 1, 5000);
        char buf[32] = {};
        ssize_t n = ::read(report[0], buf, sizeof buf - 1);
        ::close(report[0]);
        ::kill(listener, SIGKILL);
        ::waitpid(listener, nullptr, 0);
        ASSERT_GT(n, 0) << c.name << ": the listener never reported";
        const long received = std::stol(std::string(buf, static_cast<std::size_t>(n)));
        if (c.refused) EXPECT_EQ(received, 0) << c.name;
        else EXPECT_GT(received, 0) << c.name << ": the handshake reached the user's own listener";
    }
}

}  // namespace
