// list, show and outputs: the routine commands answered from the database.
#include <memory>

#include "commands.h"
#include "connectors.h"
#include "lookups.h"
#include "option_conflicts.h"
#include "output.h"
#include "output_spool.h"
#include "record_text.h"
#include "routine_printers.h"
#include "routine_queries.h"
#include "routines/routine_operations.h"

namespace orvane {

namespace {

struct OutputsArgs {
    std::string routine;
    bool last = false;
    std::uint64_t limit = 5;
    bool full = false;
    bool html = false;
    bool json = false;
};

// The table reads only the columns it shows, twice in one read transaction: once straight
// through the table to measure them, once in id order to write the lines into a spool, so
// memory stays flat however many routines there are.
ActionResult<void> print_routine_table() {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    OutputSpool spool;
    {
        auto snapshot = ReadTransaction::begin(*db);
        if (!snapshot) return std::unexpected(LookupError::database(snapshot.error()));
        TableLayout layout(routine_table_headers(), kRoutineTableColumns, table_style());
        RoutineTableCells cells;
        bool any = false;
        auto measured = for_each_routine_summary(*db, [&](const RoutineSummary& r) {
            layout.measure(cells.of(r));
            any = true;
        }, SummaryOrder::Stored);
        if (!measured) return std::unexpected(LookupError::database(measured.error()));
        if (!any) {
            out(kNoRoutinesText);
            return {};
        }
        layout.fit();
        std::string text = layout.header_line();
        text += '\n';
        auto written = for_each_routine_summary(*db, [&](const RoutineSummary& r) {
            text += layout.line(cells.of(r));
            text += '\n';
            if (text.size() >= (1 << 16)) {
                spool.write(text);
                text.clear();
            }
        });
        if (!written) return std::unexpected(LookupError::database(written.error()));
        spool.write(text);
    }
    if (auto sent = spool.release(OutputSpool::Text::Styled); !sent)
        return std::unexpected(ActionError::message(sent.error()));
    return {};
}

ActionResult<void> cmd_list(bool json) {
    if (json) {
        auto db = open_db();
        if (!db) return std::unexpected(db.error());
        // The whole list is read in one read transaction, through the spool: a reader that stalls
        // then holds up only this process, never the database.
        // Handed on a quarter megabyte at a time: each write to a pipe wakes its reader.
        constexpr std::size_t kPiece = std::size_t{1} << 18;
        OutputSpool spool;
        std::string text;
        text.reserve(kPiece + (1 << 14));
        bool any = false;
        auto done = for_each_routine_view(*db, [&](const RoutineView& r) {
            text += any ? ",\n  " : "[\n  ";
            any = true;
            append_record(text, r, 2, 2);
            if (text.size() >= kPiece) {
                spool.write(text);
                text.clear();
            }
        });
        if (!done) return std::unexpected(LookupError::database(done.error()));
        text += any ? "\n]\n" : "[]\n";
        spool.write(text);
        if (auto sent = spool.release(); !sent) return std::unexpected(ActionError::message(sent.error()));
        return {};
    }
    return print_routine_table();
}

LookupResult<void> cmd_show(const std::string& typed, bool json) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    auto routine = resolve_routine(*db, typed);
    if (!routine) return std::unexpected(routine.error());
    if (json) {
        print_json(to_json(*routine));
        return {};
    }
    auto services = list_connectors(*db);
    if (!services) return std::unexpected(LookupError::database(services.error()));
    print_routine_details(*routine, *services);
    return {};
}

LookupResult<void> cmd_outputs(const OutputsArgs& a) {
    if (a.html) {
        auto latest = read_routine_outputs(a.routine, 1);
        if (!latest) return std::unexpected(latest.error());
        std::optional<std::string> block;
        if (!latest->outputs.empty() && latest->outputs.front().content)
            block = extract_trailing_html(*latest->outputs.front().content);
        if (!block) return std::unexpected(LookupError{LookupError::Kind::NoVisualOutput, {}, {}});
        out(*block + "\n");
        return {};
    }
    // SQLite's LIMIT is signed; anything larger means "all of them".
    // Without --last, one past the limit, to learn whether the limit cut the list.
    auto limit = a.last ? 1 : static_cast<std::int64_t>(std::min<std::uint64_t>(a.limit, INT64_MAX - 1));
    auto read = read_routine_outputs(a.routine, a.last ? limit : limit + 1);
    if (!read) return std::unexpected(read.error());
    auto* outputs = &read->outputs;
    bool more = !a.last && outputs->size() > static_cast<std::size_t>(limit);
    if (more) outputs->resize(static_cast<std::size_t>(limit));
    if (!a.full && !a.last)
        for (auto& o : *outputs)
            if (o.content) o.content = truncate_text(*o.content, false);
    if (a.json) print_json_list(*outputs);
    else print_outputs(read->routine_name, *outputs);
    note_cut_list(outputs->size(), std::nullopt, more, {"output", "outputs"}, "pass a larger --limit to see more");
    return {};
}

}  // namespace

void add_routine_commands(Cli& cli) {
    {
        auto json = std::make_shared<bool>(false);
        auto* cmd = cli.add_command("list", "List all routines", [json] { return report(*json, cmd_list(*json)); });
        add_json_flag(cmd, *json);
    }
    {
        auto typed = std::make_shared<std::string>();
        auto json = std::make_shared<bool>(false);
        auto* cmd = cli.add_command("show", "Show a routine by name or id",
                                    [=] { return report(*json, cmd_show(*typed, *json)); });
        cmd->add_option("ROUTINE", *typed, "Routine name or id (or a unique id prefix)")->required();
        add_json_flag(cmd, *json);
    }
    {
        auto a = std::make_shared<OutputsArgs>();
        auto* cmd = cli.add_command("outputs", "Show recent outputs of a routine",
                                    [a] { return report(a->json, cmd_outputs(*a)); });
        cmd->add_option("ROUTINE", a->routine, "Routine name or id (or a unique id prefix)")->required();
        auto* last = cmd->add_flag("--last", a->last, "Only the most recent output, printed in full");
        auto* limit = add_limit_option(cmd, a->limit, "Maximum number of outputs to show", "5");
        cmd->add_flag("--full", a->full, "Print full content without truncation");
        auto* html = cmd->add_flag("--html", a->html,
                                   "Print only the trailing ```html visual report of the most recent output to stdout "
                                   "(e.g. `--html > report.html`). Fails if the run has no visual output");
        add_json_flag(cmd, a->json);
        // --last and --html each read the latest output alone: a --limit beside them would be
        // silently dropped, so the parser refuses the pair.
        cli.add_parse_check([last, html, limit] {
            refuse_together({last, limit});
            refuse_together({html, limit});
        });
    }
}

}  // namespace orvane
