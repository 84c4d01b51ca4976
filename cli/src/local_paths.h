#pragma once
// Paths the user types for the app to use (a folder to start in, a file to attach, where to
// save): the app's current folder is not the shell's, so a relative path is made absolute
// against this process's current folder before it is sent, as every other tool reads it.
#include <optional>
#include <string>
#include <vector>

#include "errors.h"

namespace orvane {

// `typed` made absolute against the current folder ("." and ".." worked out, no trailing
// "/"); an absolute or empty path, or one starting with "~" (home, to the app), as typed. Fails only when the current folder cannot be told.
ActionResult<std::string> path_from_here(const std::string& typed);
ActionResult<std::optional<std::string>> path_from_here(const std::optional<std::string>& typed);
ActionResult<std::vector<std::string>> paths_from_here(const std::vector<std::string>& typed);

// Where `email attachment --output` saves: one of the words "downloads", "documents" and
// "desktop" (any letter case) stays a word for the app; anything else is a path.
ActionResult<std::optional<std::string>> save_folder_from_here(const std::optional<std::string>& typed);

}  // namespace orvane
