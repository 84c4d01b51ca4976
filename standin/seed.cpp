#include "seed.h"

#include "bulk.h"
#include "rows.h"
#include "sample.h"
#include "schema.h"
#include "sqlite_db.h"
#include "workspace.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <system_error>

namespace orvane::standin {

namespace fs = std::filesystem;

std::optional<BulkCounts> counts_for_size(std::string_view size) {
    if (size == "small") return BulkCounts{};
    if (size == "large") return BulkCounts{10'000, 200'000, 200'000, 50'000, 20'000};
    // Row counts far past a real user's, and one output far longer than any.
    if (size == "scale") return BulkCounts{100'000, 1'000'000, 0, 0, 0, 50 * 1024 * 1024};
    return std::nullopt;
}

namespace {

std::expected<void, std::string> remove_file(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    if (ec) return std::unexpected(fmt::format("could not remove {}: {}", file.string(), ec.message()));
    return {};
}

// Fills the database at `file`; any failure is recorded on the connection.
void fill(Db& db, const BulkCounts& totals, const fs::path& workspace, std::int64_t now, SampleResult& sample,
          std::string& workspace_error) {
    // Seeding checks the sample's references as it goes; the app's connections do the same.
    db.exec("PRAGMA foreign_keys = ON");
    // A half-written file is thrown away anyway, so skip the syncs; a big cache keeps the
    // large seed from spilling index pages to disk mid-transaction.
    db.exec("PRAGMA synchronous = OFF");
    db.exec("PRAGMA cache_size = -262144");
    db.exec("PRAGMA temp_store = MEMORY");
    db.exec("BEGIN");
    create_schema(db);
    {
        RowWriter w(db);
        seed_sample_routines(w, now, sample);
        if (auto r = seed_sample_records(w, workspace, now, sample); !r) workspace_error = r.error();
        if (workspace_error.empty()) seed_bulk(w, totals, now, sample);
    }
    if (!workspace_error.empty() || !db.ok()) {
        db.exec("ROLLBACK");
        return;
    }
    db.exec("COMMIT");
}

}  // namespace

std::expected<SeedSummary, std::string> seed(const SeedOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));

    std::error_code ec;
    fs::create_directories(options.data_dir, ec);
    if (ec || !fs::is_directory(options.data_dir, ec))
        return std::unexpected(fmt::format("could not create the data directory {}: {}", options.data_dir.string(),
                                           ec ? ec.message() : "a file of that name is in the way"));
    // The app keeps its folder to its user; orvane refuses one others may write, whatever the umask.
    fs::permissions(options.data_dir, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove, ec);
    ec.clear();
    fs::path dir = fs::absolute(options.data_dir, ec);
    if (ec) return std::unexpected(fmt::format("could not resolve {}: {}", options.data_dir.string(), ec.message()));
    dir = dir.lexically_normal();

    const fs::path workspace = dir / "workspace";
    fs::remove_all(workspace, ec);
    if (ec) return std::unexpected(fmt::format("could not remove the old workspace {}: {}", workspace.string(), ec.message()));
    if (auto r = write_workspace(workspace, now); !r) return std::unexpected(r.error());

    // Built under a temporary name and renamed at the end, so nobody reads half a database.
    const fs::path final_db = dir / "orvane.db";
    const fs::path building = dir / "orvane.db.seeding";
    for (const char* suffix : {"", "-journal"})
        if (auto r = remove_file(fs::path(building.string() + suffix)); !r) return std::unexpected(r.error());

    SampleResult sample;
    std::string failure;
    {
        Db db(building);
        std::string workspace_error;
        fill(db, options.totals, workspace, now, sample, workspace_error);
        if (!workspace_error.empty()) failure = workspace_error;
        else if (!db.ok()) failure = fmt::format("database error: {}", db.error());
    }
    if (!failure.empty()) {
        (void)remove_file(building);
        return std::unexpected(failure);
    }

    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (auto r = remove_file(fs::path(final_db.string() + suffix)); !r) return std::unexpected(r.error());
    fs::rename(building, final_db, ec);
    if (ec) return std::unexpected(fmt::format("could not move the new database to {}: {}", final_db.string(), ec.message()));

    SeedSummary summary;
    summary.routines = static_cast<std::int64_t>(sample.routine_ids.size());
    summary.outputs = sample.outputs;
    summary.memory_chunks = sample.memory_chunks;
    summary.library_items = sample.library_items;
    summary.todos = sample.todos;
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return summary;
}

}  // namespace orvane::standin
