// Writes the man page and the shell completion scripts into the folder given, at build time,
// from the command tree the program itself builds; the man page is dated with the release date
// given, so rebuilding makes the same page.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli.h"
#include "docgen/command_model.h"
#include "docgen/completions.h"
#include "docgen/man_examples.h"
#include "docgen/man_page.h"
#include "skill/skill_document.h"

namespace {

bool write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) std::cerr << "orvane-docgen: could not write " << path.string() << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: orvane-docgen OUTPUT_DIR RELEASE_DATE\n";
        return 2;
    }
    using namespace orvane::docgen;
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const CommandDoc root = describe_program();
    const auto examples = man_examples(root, orvane::kSkillDocument);
    bool ok = write(dir / "orvane.1", man_page(root, orvane::kVersion, argv[2], examples));
    ok = write(dir / "orvane.bash", bash_completion(root)) && ok;
    ok = write(dir / "_orvane", zsh_completion(root)) && ok;
    ok = write(dir / "orvane.fish", fish_completion(root)) && ok;
    return ok ? 0 : 1;
}
