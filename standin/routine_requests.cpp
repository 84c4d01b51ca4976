/*
 * Carries out the requests that create, change, delete, switch and run routines in a SQLite
 * database. Each handler first reads and checks its parameters, so a refused request never opens
 * the database, and then works through a connection of its own that closes on return. Handlers
 * given an id look the routine up before writing, which separates an unknown id from a failed read
 * and supplies the name for the answer. Success is reported only after the connection's error
 * state has been checked.
 */
#include "routine_requests.h"

#include "rows.h"
#include "seed_util.h"
#include "sqlite_db.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <random>

namespace orvane::standin {

namespace {

// These lists are both the accepted values and the wording of the refusal, in this order.
constexpr std::string_view kIntelligences[] = {"fast", "average", "smart", "genius"};
constexpr std::string_view kEngines[] = {"claude_code", "direct"};
constexpr std::string_view kWriteModes[] = {"draft", "autonomous"};

// Now in RFC 3339 UTC with milliseconds, so two runs within one second still sort by start.
// A read-write connection set up as the app's own: waits for readers, keeps references.
class AppDb {
public:
    explicit AppDb(const std::filesystem::path& file) : db_(file) {
        if (db_.ok()) sqlite3_busy_timeout(db_.handle(), 5000);
        db_.exec("PRAGMA foreign_keys = ON");
    }
    Db& db() { return db_; }
    // Meant for use after ok() has returned false, while the connection still holds the error
    // text.
    Answer failed() { return std::unexpected(fmt::format("database error: {}", db_.error())); }

    // The routine's name, nothing when no routine has that id (or the read failed).
    std::optional<std::string> routine_name(const std::string& id) {
        // Nothing can mean an unknown id or a failed read, so callers test db().ok() before they
        // report the routine as not found.
        Stmt s(db_, "SELECT name FROM routines WHERE id = ?1");
        auto row = s.first_row(id);
        if (!row || row->empty() || !(*row)[0]) return std::nullopt;
        return *(*row)[0];
    }

private:
    Db db_;
};

std::string not_found(const std::string& id) { return fmt::format("Routine not found: {}", id); }

// Goes through the input once, so the ampersands it writes are not escaped again: a<b & c becomes
// a&lt;b &amp; c. The single quote is left alone, which suits element text and double-quoted
// attributes.
std::string html_escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A name of blanks only would make an unlisted, unaddressable routine.
}  // namespace

std::string random_uuid() {
    // Seeded on the first call only; later calls continue the same sequence. One device value
    // fills the upper 32 bits and another the lower, and the clock and process id are mixed in so
    // that processes still differ if the device repeats itself.
    static Rng rng = [] {
        std::random_device device;
        auto clock = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return Rng((static_cast<std::uint64_t>(device()) << 32) ^ device() ^ clock ^
                   static_cast<std::uint64_t>(getpid()));
    }();
    return make_uuid(rng);
}

// The name, prompt and schedule are required. Type errors are reported in the order the members
// are read, and the blank name is tested last, so a wrong write_mode is reported ahead of it.
Answer create_routine(const std::filesystem::path& db_file, const Params& params) {
    auto name = params.text("name");
    if (!name) return std::unexpected(name.error());
    auto description = params.opt_text("description");
    if (!description) return std::unexpected(description.error());
    auto prompt = params.text("system_prompt");
    if (!prompt) return std::unexpected(prompt.error());
    auto cron = params.text("cron_expr");
    if (!cron) return std::unexpected(cron.error());
    auto timezone = params.opt_text("timezone");
    if (!timezone) return std::unexpected(timezone.error());
    auto intelligence = params.opt_choice("intelligence", kIntelligences);
    if (!intelligence) return std::unexpected(intelligence.error());
    auto engine = params.opt_choice("engine", kEngines);
    if (!engine) return std::unexpected(engine.error());
    auto max_iterations = params.opt_u32("max_iterations");
    if (!max_iterations) return std::unexpected(max_iterations.error());
    auto write_mode = params.opt_choice("write_mode", kWriteModes);
    if (!write_mode) return std::unexpected(write_mode.error());
    if (blank(*name)) return std::unexpected("A routine needs a name.");

    RoutineRow r;
    r.id = random_uuid();
    r.name = *name;
    r.description = *description;
    r.system_prompt = *prompt;
    r.cron_expr = *cron;
    // The timezone, intelligence and max_iterations are assigned only when given, so the row
    // type's own defaults stand otherwise. The description, engine and write_mode are optional in
    // the row too and take over the absence as it is.
    if (*timezone) r.timezone = **timezone;
    if (*intelligence) r.intelligence = **intelligence;
    r.engine = *engine;
    if (*max_iterations) r.max_iterations = **max_iterations;
    r.write_mode = *write_mode;
    // One clock reading for both, so a new routine shows equal times.
    r.created_at = r.updated_at = now_text();

    AppDb app(db_file);
    {
        // The block destroys the writer and its statements before the connection's state is read.
        RowWriter w(app.db());
        w.add(r);
    }
    if (!app.db().ok()) return app.failed();
    return Json{{"id", r.id}, {"name", r.name}};
}

// Changes only the members that were given. Absent and null read the same, so null cannot be used
// to clear a column.
Answer update_routine(const std::filesystem::path& db_file, const Params& params) {
    auto id = params.text("id");
    if (!id) return std::unexpected(id.error());
    // The position in this array decides the SQL parameter: texts[i] is bound to ?(i + 2), so
    // texts[0] is the name at ?2 and texts[7] the write mode at ?9. A new entry in the middle
    // shifts the rest, and the statement and the run call must follow.
    Read<std::optional<std::string>> texts[] = {params.opt_text("name"),     params.opt_text("description"),
                                                params.opt_text("system_prompt"), params.opt_text("cron_expr"),
                                                params.opt_text("timezone"),
                                                params.opt_choice("intelligence", kIntelligences),
                                                params.opt_choice("engine", kEngines),
                                                params.opt_choice("write_mode", kWriteModes)};
    for (const auto& t : texts)
        if (!t) return std::unexpected(t.error());
    auto max_iterations = params.opt_u32("max_iterations");
    if (!max_iterations) return std::unexpected(max_iterations.error());
    const auto& new_name = *texts[0];
    if (new_name && blank(*new_name)) return std::unexpected("A routine needs a name.");

    AppDb app(db_file);
    auto old_name = app.routine_name(*id);
    // The connection is tested first, because a failed read also leaves old_name empty and would
    // otherwise pass for an unknown id.
    if (!app.db().ok()) return app.failed();
    if (!old_name) return std::unexpected(not_found(*id));
    {
        // NULL leaves a value as it is; a new schedule makes the routine a scheduled one.
        Stmt s(app.db(),
               "UPDATE routines SET name = COALESCE(?2, name), description = COALESCE(?3, description), "
               "system_prompt = COALESCE(?4, system_prompt), cron_expr = COALESCE(?5, cron_expr), "
               "trigger_type = CASE WHEN ?5 IS NULL THEN trigger_type ELSE 'cron' END, "
               "timezone = COALESCE(?6, timezone), intelligence = COALESCE(?7, intelligence), "
               "engine = COALESCE(?8, engine), write_mode = COALESCE(?9, write_mode), "
               "max_iterations = COALESCE(?10, max_iterations), updated_at = ?11 WHERE id = ?1");
        // Widened to a signed 64-bit value, SQLite's integer type, which holds the whole u32
        // range. Left empty, it makes COALESCE keep the stored number.
        std::optional<std::int64_t> iterations;
        if (*max_iterations) iterations = **max_iterations;
        s.run(*id, *texts[0], *texts[1], *texts[2], *texts[3], *texts[4], *texts[5], *texts[6], *texts[7],
              iterations, now_text());
    }
    if (!app.db().ok()) return app.failed();
    // The stored name was read before the update, so it is right only when the request did not
    // replace it.
    return Json{{"id", *id}, {"name", new_name ? *new_name : *old_name}};
}

Answer delete_routine(const std::filesystem::path& db_file, const Params& params) {
    auto id = params.text("id");
    if (!id) return std::unexpected(id.error());

    AppDb app(db_file);
    // Read before the deletion, since the answer still has to give the name afterwards.
    auto name = app.routine_name(*id);
    if (!app.db().ok()) return app.failed();
    if (!name) return std::unexpected(not_found(*id));
    // Links and outputs go with the routine; the schema's own references (a routine it
    // triggers, a flow step) are cleared by the foreign keys.
    app.db().exec("BEGIN IMMEDIATE");
    {
        // Dependent rows go first and the routine last, all in one transaction, so other
        // connections see either all of it or none. The block ends the statements before COMMIT.
        Stmt links(app.db(), "DELETE FROM routine_connectors WHERE routine_id = ?1");
        links.run(*id);
        Stmt outputs(app.db(), "DELETE FROM routine_outputs WHERE routine_id = ?1");
        outputs.run(*id);
        Stmt routine(app.db(), "DELETE FROM routines WHERE id = ?1");
        routine.run(*id);
    }
    app.db().exec("COMMIT");  // after a failure this is skipped and closing rolls back
    if (!app.db().ok()) return app.failed();
    return Json{{"id", *id}, {"name", *name}, {"deleted", true}};
}

// Setting the state a routine already has still succeeds and renews updated_at. The flag is
// required, and null is refused as a wrong type.
Answer set_enabled(const std::filesystem::path& db_file, const Params& params) {
    auto id = params.text("id");
    if (!id) return std::unexpected(id.error());
    auto enabled = params.flag("enabled");
    if (!enabled) return std::unexpected(enabled.error());

    AppDb app(db_file);
    auto name = app.routine_name(*id);
    if (!app.db().ok()) return app.failed();
    if (!name) return std::unexpected(not_found(*id));
    {
        Stmt s(app.db(), "UPDATE routines SET enabled = ?2, updated_at = ?3 WHERE id = ?1");
        s.run(*id, *enabled, now_text());
    }
    if (!app.db().ok()) return app.failed();
    return Json{{"id", *id}, {"name", *name}, {"enabled", *enabled}};
}

// An engine in the request applies to this run alone: it goes into the output row, and the
// routine's own column stays as it is.
Answer run_routine(const std::filesystem::path& db_file, const Params& params) {
    auto id = params.text("id");
    if (!id) return std::unexpected(id.error());
    auto engine = params.opt_choice("engine", kEngines);
    if (!engine) return std::unexpected(engine.error());

    AppDb app(db_file);
    std::optional<std::string> name, own_engine;
    {
        Stmt s(app.db(), "SELECT name, engine FROM routines WHERE id = ?1");
        // The row's size is checked before it is indexed. The engine may be empty, in which case
        // the routine has no choice of its own.
        if (auto row = s.first_row(*id); row && row->size() == 2 && (*row)[0]) {
            name = (*row)[0];
            own_engine = (*row)[1];
        }
    }
    if (!app.db().ok()) return app.failed();
    if (!name) return std::unexpected(not_found(*id));

    // The stand-in does no work: the run finishes at once with a short report that ends in
    // the html block the app's runs append.
    OutputRow o;
    o.id = random_uuid();
    o.routine_id = *id;
    o.status = "completed";
    // One reading serves as start, creation and completion, and later as last_run_at, so the run
    // and its routine agree on the time.
    o.started_at = o.created_at = now_text();
    o.completed_at = o.started_at;
    // The request's engine wins over the routine's. With neither, the row stores no engine and
    // only the report says "default".
    o.engine = *engine ? *engine : own_engine;
    // The name is an argument, not part of the format string, so braces in it are plain text. It
    // stands as given in the Markdown part and escaped in the HTML part.
    o.content = fmt::format(
        "## {0}\n\nRan \"{0}\" at {1} with the {2} engine. Nothing needed attention.\n\n"
        "```html\n<h1>{3}</h1>\n<p>Completed at {1}.</p>\n```\n",
        *name, o.started_at, o.engine.value_or("default"), html_escape(*name));
    // The output row and last_run_at change together, so no reader finds one without the other.
    // IMMEDIATE takes the write lock here, and any waiting for another writer happens before the
    // first change.
    app.db().exec("BEGIN IMMEDIATE");
    {
        RowWriter w(app.db());
        w.add(o);
        Stmt s(app.db(), "UPDATE routines SET last_run_at = ?2 WHERE id = ?1");
        s.run(*id, o.started_at);
    }
    app.db().exec("COMMIT");
    if (!app.db().ok()) return app.failed();
    return Json{{"status", "completed"}, {"output_id", o.id}};
}

}  // namespace orvane::standin
