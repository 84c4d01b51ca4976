#include "skill.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "cli.h"
#include "commands.h"
#include "completion/offered_values.h"
#include "output.h"
#include "skill_document.h"

namespace orvane {

namespace {

constexpr const char* kSkillName = "use-orvane";

// Writes the whole text to `path`, replacing what was there; the system's reason on failure.
std::optional<std::string> write_file(const std::filesystem::path& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::strerror(errno);
    std::size_t written = std::fwrite(text.data(), 1, text.size(), f);
    int write_errno = errno;
    if (written != text.size()) {
        std::fclose(f);
        return std::strerror(write_errno);
    }
    // Buffered bytes reach the disk here; a full disk shows up now, not earlier.
    if (std::fclose(f) != 0) return std::strerror(errno);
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
    const std::filesystem::path folder = std::filesystem::path(*install_dir) / kSkillName;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // create_directories reports success without creating anything when a file already sits
    // there; the write below would then fail with a less helpful message.
    if (!ec && !std::filesystem::is_directory(folder, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) {
        err(fmt::format("Error: could not create {}: {}\n", folder.string(), ec.message()));
        return 1;
    }
    const std::filesystem::path file = folder / "SKILL.md";
    if (auto failure = write_file(file, doc)) {
        err(fmt::format("Error: could not write {}: {}\n", file.string(), *failure));
        return 1;
    }
    out(fmt::format("Installed use-orvane skill to {}\n", file.string()));
    return 0;
}

void add_skill_command(Cli& cli) {
    auto install = std::make_shared<std::optional<std::string>>();
    auto* cmd = cli.add_command("skill", "Print or install the AI agent skill for using Orvane",
                                [install] { return run_skill(*install); });
    offer_folders(cmd->add_option("--install", *install, "Install the skill into a directory. Creates <path>/use-orvane/SKILL.md"))
        ->option_text("INSTALL");
}

}  // namespace orvane
