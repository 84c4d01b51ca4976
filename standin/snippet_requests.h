#pragma once
// The snippet requests, kept in the `snippets` table and the `snippets_enabled` setting. The
// app owns the snippet rules: keywords get a ";" prefix, empty text, a keyword with spaces, one
// over 30 characters or one already in use are refused, and a handle is a snippet's id, its
// keyword, its name or the start of its id.
#include "params.h"

#include <filesystem>

namespace orvane::standin {

Answer snippets_list(const std::filesystem::path& db_file, const Params& params);
Answer snippets_show(const std::filesystem::path& db_file, const Params& params);
Answer snippets_add(const std::filesystem::path& db_file, const Params& params);
Answer snippets_edit(const std::filesystem::path& db_file, const Params& params);
Answer snippets_delete(const std::filesystem::path& db_file, const Params& params);
Answer snippets_set_enabled(const std::filesystem::path& db_file, const Params& params);
Answer snippets_set_master_enabled(const std::filesystem::path& db_file, const Params& params);

}  // namespace orvane::standin
