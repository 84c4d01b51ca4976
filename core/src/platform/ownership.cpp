/*
 * Decides whether a file or a socket peer belongs to the user running the program or to root, and
 * words the refusal when it does not. The path checks look at owner and then permission bits,
 * while the socket check asks the kernel which uid is at the other end. Both apply the same owner
 * rule and return a TrustError holding the facts found; the sentence is built only when message()
 * is called, which looks up account names then.
 */
#include "ownership.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace orvane {

namespace {
// Group or everyone may write: the bits ssh's StrictModes refuses.
constexpr unsigned kOthersWrite = S_IWGRP | S_IWOTH;

// «alice (uid 501)», or «uid 4242» for a uid without an account.
std::string owner_phrase(uid_t uid) {
    std::string name = user_name(uid);
    // user_name already answers "uid 4242" when it finds no account name, so the comparison avoids
    // "uid 4242 (uid 4242)".
    if (name == fmt::format("uid {}", uid)) return name;
    return fmt::format("{} (uid {})", name, uid);
}
}  // namespace

// The effective uid counts, not the real one, so under sudo the user is root.
bool is_trusted_owner(uid_t uid) { return uid == ::geteuid() || uid == 0; }

std::string user_name(uid_t uid) {
    // getpwuid_r puts the strings that `pw` points to in this buffer, so the name must be copied
    // out before returning. An unknown uid gives 0 with `found` still null, hence both tests.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name && *found->pw_name)
        return found->pw_name;
    return fmt::format("uid {}", uid);
}

std::string TrustError::message() const {
    const std::string me = owner_phrase(::geteuid());
    switch (kind) {
        case Kind::OtherOwner:
            return fmt::format(
                "refusing to use {}: it belongs to {}, not to you ({}), so it is not your Orvane data. Set "
                "ORVANE_DATA_DIR to your own data folder, or unset it to use the app's.",
                path.string(), owner_phrase(owner), me);
        case Kind::WritableByOthers:
            return fmt::format(
                "refusing to use {}: other users may write to it (mode {:04o}), so anyone could change what it "
                "holds. Run `chmod go-w {}` and try again.",
                path.string(), mode, path.string());
        case Kind::OtherPeer:
            // A filled `detail` means the peer's uid was never learned; `owner` is then a
            // placeholder 0 and must not be printed as root.
            if (!detail.empty())
                return fmt::format("refusing to talk to {}: could not tell who answers there ({}); nothing was sent.",
                                   path.string(), detail);
            return fmt::format(
                "refusing to talk to {}: the program answering there runs as {}, not as you ({}), so it is not "
                "your Orvane app; nothing was sent. Set ORVANE_DATA_DIR to your own data folder, or quit that "
                "program.",
                path.string(), owner_phrase(owner), me);
    }
    return {};
}

// stat follows symbolic links, so the target's owner and mode are judged. A path that stat cannot
// read, such as one not yet created, raises no objection.
std::expected<void, TrustError> check_trusted_path(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    if (!is_trusted_owner(st.st_uid)) return std::unexpected(TrustError{TrustError::Kind::OtherOwner, path, st.st_uid, 0, {}});
    // Drops the file type bits: 0100664 becomes 0664, whose group write bit 020 leads to refusal,
    // while 0644 passes.
    const unsigned mode = static_cast<unsigned>(st.st_mode) & 07777u;
    if (mode & kOthersWrite) return std::unexpected(TrustError{TrustError::Kind::WritableByOthers, path, st.st_uid, mode, {}});
    return {};
}

std::expected<void, TrustError> check_trusted_data(const std::filesystem::path& data_dir,
                                                   const std::filesystem::path& db_file) {
    // The folder's error wins; the database file is examined only once the folder passes.
    if (auto folder = check_trusted_path(data_dir); !folder) return folder;
    return check_trusted_path(db_file);
}

std::expected<void, TrustError> check_socket_peer(int fd, const std::filesystem::path& path) {
    uid_t peer = 0;
#if defined(SO_PEERCRED) && !defined(__APPLE__)
    ucred cred{};
    socklen_t len = sizeof cred;
    const bool asked = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
    if (asked) peer = cred.uid;
#else
    gid_t group = 0;
    const bool asked = ::getpeereid(fd, &peer, &group) == 0;
#endif
    if (!asked)
        return std::unexpected(TrustError{TrustError::Kind::OtherPeer, path, 0, 0, std::strerror(errno)});
    if (!is_trusted_owner(peer)) return std::unexpected(TrustError{TrustError::Kind::OtherPeer, path, peer, 0, {}});
    return {};
}

}  // namespace orvane
