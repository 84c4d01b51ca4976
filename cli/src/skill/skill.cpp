#include "skill.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "cli.h"
#include "commands.h"
#include "completion/offered_values.h"
#include "output.h"
#include "ownership.h"
#include "skill_document.h"

namespace orvane {

namespace {

constexpr const char* kSkillName = "use-orvane";

// Writes the whole text to a new file beside `path` and renames it over `path`, so an
// interrupted install leaves the earlier file whole rather than half a new one. The system's
// reason on failure.
std::optional<std::string> write_file(const std::filesystem::path& path, const std::string& text) {
    std::string tmp = (path.parent_path() / ".SKILL.md.XXXXXX").string();
    int fd = mkstemp(tmp.data());
    if (fd < 0) return std::strerror(errno);
    auto fail = [&](int code) -> std::optional<std::string> {
        ::close(fd);
        ::unlink(tmp.c_str());
        return std::strerror(code);
    };
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; the skill is an ordinary document.
    if (::fchmod(fd, 0644) != 0) return fail(errno);
    // On the disk before the rename, so the name never points at a file still being written.
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        int code = errno;
        ::unlink(tmp.c_str());
        return std::strerror(code);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(tmp.c_str());
        return std::strerror(code);
    }
    return std::nullopt;
}

// What sits at the target now: nothing, the same document, or something else to report.
enum class Earlier { None, Same, Different };

Earlier earlier_file(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    // Only a file is compared; anything else makes the write fail with its own message.
    if (!std::filesystem::is_regular_file(path, ec)) return Earlier::None;
    // Another size is another document: no need to read it, whatever its size.
    if (std::filesystem::file_size(path, ec) != text.size() || ec) return Earlier::Different;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Earlier::None;
    std::ostringstream old;
    old << in.rdbuf();
    return old.str() == text ? Earlier::Same : Earlier::Different;
}

// The first link on the way to `folder` (itself included) that another user owns: through it
// they choose where the skill lands. Root's links (/tmp on macOS) are the system's own.
std::optional<std::string> foreign_link_on_the_way(const std::filesystem::path& folder) {
    std::filesystem::path prefix;
    for (const auto& part : folder) {
        prefix /= part;
        struct stat st {};
        if (::lstat(prefix.c_str(), &st) != 0) return std::nullopt;  // the rest is still to be made
        if (S_ISLNK(st.st_mode) && !is_trusted_owner(st.st_uid))
            return fmt::format("{} is a link that belongs to {}, not to you, so the skill would land wherever "
                               "they chose. Remove the link or install into another folder.",
                               prefix.string(), user_name(st.st_uid));
    }
    return std::nullopt;
}

}  // namespace

int run_skill(const std::optional<std::string>& install_dir) {
    const std::string doc(kSkillDocument);
    if (!install_dir) {
        out(doc);
        out("\n");
        return 0;
    }
    // The shell expands "~" only at the start of a word, not after "--install=": taken as
    // typed it would make a folder named "~" here, which a later `rm -rf ~` cleanup empties home.
    if (install_dir->starts_with("~")) {
        const std::string& typed = *install_dir;
        if (typed == "~" || typed.starts_with("~/"))
            err(fmt::format("Error: --install {} starts with ~, which the shell did not expand; write $HOME "
                            "instead: --install \"$HOME{}\"\n",
                            typed, typed.substr(1)));
        else
            err(fmt::format("Error: --install {} starts with ~, which the shell did not expand; write the "
                            "folder's full path instead, as $HOME/.claude/skills is\n",
                            typed));
        return 1;
    }
    if (install_dir->empty()) {
        err("Error: --install needs a folder, e.g. --install \"$HOME/.claude/skills\"\n");
        return 1;
    }
    const std::filesystem::path folder = std::filesystem::path(*install_dir) / kSkillName;
    if (auto link = foreign_link_on_the_way(folder)) {
        err(fmt::format("Error: could not create {}: {}\n", folder.string(), *link));
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Checked again once made: a link planted meanwhile is refused all the same.
    if (auto link = !ec ? foreign_link_on_the_way(folder) : std::nullopt) {
        err(fmt::format("Error: could not create {}: {}\n", folder.string(), *link));
        return 1;
    }
    // create_directories reports success without creating anything when a file already sits
    // there; the write below would then fail with a less helpful message.
    if (!ec && !std::filesystem::is_directory(folder, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) {
        err(fmt::format("Error: could not create {}: {}\n", folder.string(), ec.message()));
        return 1;
    }
    const std::filesystem::path file = folder / "SKILL.md";
    // Writing through a link would change whatever file it points at, somewhere else.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) {
        err(fmt::format("Error: could not write {}: it is a symbolic link; remove it or install into another "
                        "folder\n",
                        file.string()));
        return 1;
    }
    const Earlier earlier = earlier_file(file, doc);
    if (auto failure = write_file(file, doc)) {
        err(fmt::format("Error: could not write {}: {}\n", file.string(), *failure));
        return 1;
    }
    if (earlier == Earlier::Different)
        out(fmt::format("Replaced the earlier {}, which differed from this version's skill\n", file.string()));
    out(fmt::format("Installed use-orvane skill to {}\n", file.string()));
    return 0;
}

void add_skill_command(Cli& cli) {
    auto install = std::make_shared<std::optional<std::string>>();
    auto* cmd = cli.add_command("skill", "Print or install the AI agent skill for using Orvane",
                                [install] { return run_skill(*install); });
    offer_folders(add_text_option(cmd, "--install", *install, "Install the skill into a directory. Creates <path>/use-orvane/SKILL.md"))
        ->option_text("INSTALL");
}

}  // namespace orvane
