#pragma once
// Whether what the program trusts as the app's own (its data folder, its database, the process
// answering on its socket) belongs to the user running the program. Another user's folder,
// file or process could feed this user false data or take what is sent to it; root, who could
// do both anyway, may own them too.
#include <expected>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace orvane {

// Why a path or a peer is not trusted. `message()` names it, its owner and what to do.
struct TrustError {
    enum class Kind { OtherOwner, WritableByOthers, OtherPeer };
    Kind kind;
    std::filesystem::path path;
    uid_t owner = 0;
    unsigned mode = 0;  // the permission bits, for WritableByOthers
    std::string detail;  // for OtherPeer: the system's reason when the peer could not be asked
    std::string message() const;
};

// Whether `uid` is this process's user or root.
bool is_trusted_owner(uid_t uid);

// The user's name for `uid`, or "uid N" when it has none.
std::string user_name(uid_t uid);

// Refuses a folder or file (links followed) that another user owns, or that its group or
// everyone may write, as ssh's StrictModes refuses its files. A path that cannot be looked at
// (missing, or behind a folder this user may not enter) is not refused here: whoever reads it
// next reports that.
std::expected<void, TrustError> check_trusted_path(const std::filesystem::path& path);

// The data folder and, when it is there, the database in it.
std::expected<void, TrustError> check_trusted_data(const std::filesystem::path& data_dir,
                                                   const std::filesystem::path& db_file);

// Refuses the connected Unix socket `fd` (reached at `path`) when the process at its other end
// runs as another user. The peer is asked of the kernel: SO_PEERCRED on Linux, getpeereid on
// macOS and the BSDs. A peer that cannot be asked about is refused too.
std::expected<void, TrustError> check_socket_peer(int fd, const std::filesystem::path& path);

}  // namespace orvane
