/*
 * Answers requests to list, show, add, edit, delete and switch text snippets kept in an SQLite
 * database. Each request opens its own connection through SnippetDb and, apart from the master
 * switch, loads the whole table first; a handle is then resolved and the rules are checked against
 * those rows in memory. Statements leave their errors on the shared Db, so a writing request must
 * look at ok() after its write and before it answers. Arguments are read before the database is
 * opened, so a mistyped request never reaches it.
 */
#include "snippet_requests.h"

#include "routine_requests.h"
#include "rows.h"
#include "seed_util.h"
#include "sqlite_db.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace orvane::standin {

namespace {

// Counts the stored form, so the leading ";" takes one of the 30 and leaves 29 for the rest.
constexpr std::size_t kMaxKeywordChars = 30;
constexpr std::string_view kBlanks = " \t\r\n\f\v";

std::string trim(std::string_view s) {
    // For "  ab " the first kept index is 2 and the last is 3, so two characters are copied. Text
    // made only of blanks has no first index and gives an empty string.
    auto b = s.find_first_not_of(kBlanks);
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(kBlanks) - b + 1));
}

// Folds ASCII letters only; the bytes of accented UTF-8 letters pass through unchanged, so "É" and
// "é" stay different.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10: "é" is the
// two bytes C3 A9 and counts once.
std::size_t chars(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Keywords are stored with their ";" prefix, whether or not it was typed.
std::string normalize_keyword(std::string_view typed) {
    // Trimming comes first, so " sig " and ";sig" both become ";sig". Blank input becomes a bare
    // ";", which refusal() relies on to spot a missing keyword.
    std::string k = trim(typed);
    return k.starts_with(';') ? k : ";" + k;
}

Json snippet_json(const SnippetRow& s) {
    return Json{{"id", s.id},           {"name", s.name},       {"keyword", s.keyword},     {"content", s.content},
                {"enabled", s.enabled}, {"createdAt", s.created_at}, {"updatedAt", s.updated_at}};
}

// One connection and its error state, shared by all statements of a request.
class SnippetDb {
public:
    explicit SnippetDb(const std::filesystem::path& file) : db_(file) {
        // Waits up to five seconds for another connection's lock instead of failing at once as
        // busy.
        if (db_.ok()) sqlite3_busy_timeout(db_.handle(), 5000);
    }
    Db& db() { return db_; }
    std::string failed() const { return fmt::format("database error: {}", db_.error()); }

    // Every snippet, by name.
    std::expected<std::vector<SnippetRow>, std::string> all() {
        // A database that did not open is reported here, which is why callers of all() need no
        // check of their own after construction.
        if (!db_.ok()) return std::unexpected(failed());
        sqlite3_stmt* st = nullptr;
        // The id breaks ties between equal names, so the order is the same on each read.
        const char* sql =
            "SELECT id, name, keyword, content, enabled, created_at, updated_at FROM snippets "
            "ORDER BY name COLLATE NOCASE, id";
        if (sqlite3_prepare_v2(db_.handle(), sql, -1, &st, nullptr) != SQLITE_OK) {
            db_.fail("could not read the snippets");
            return std::unexpected(failed());
        }
        // A NULL column becomes an empty string. The byte count is asked for after the text, as
        // SQLite advises, and keeps text with embedded zero bytes whole.
        auto text = [st](int col) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col))) : std::string();
        };
        std::vector<SnippetRow> rows;
        // Kept outside the loop because the last code tells a finished read (SQLITE_DONE) from one
        // that broke off, whose partial rows must not be returned.
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            rows.push_back({text(0), text(1), text(2), text(3), sqlite3_column_int64(st, 4) != 0, text(5), text(6)});
        // Runs before the check so that the statement is released on both outcomes.
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            db_.fail("could not read the snippets");
            return std::unexpected(failed());
        }
        return rows;
    }

    // Snippets count as on unless the stored value is "false", blanks around it aside. A missing
    // row, a NULL or any other text gives true.
    bool master_enabled() {
        Stmt s(db_, "SELECT value FROM settings WHERE key = 'snippets_enabled'");
        auto row = s.first_row();
        return !(row && !row->empty() && (*row)[0] && trim(*(*row)[0]) == "false");
    }

    // Inserts the setting the first time and overwrites it afterwards, so no row has to exist
    // beforehand.
    void set_master_enabled(bool on) {
        Stmt s(db_,
               "INSERT INTO settings (key, value, updated_at) VALUES ('snippets_enabled', ?1, ?2) "
               "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at");
        s.run(on ? "true" : "false", now_text());
    }

    // Values are passed in the order of the numbers, so the id goes first although ?1 stands last
    // in the SQL. created_at is left out and keeps its stored value.
    void save(const SnippetRow& r) {
        Stmt s(db_, "UPDATE snippets SET name = ?2, keyword = ?3, content = ?4, enabled = ?5, updated_at = ?6 WHERE id = ?1");
        s.run(r.id, r.name, r.keyword, r.content, r.enabled, r.updated_at);
    }

private:
    Db db_;
};

// The pointers refer to rows owned by the caller, which must outlive this call. Lines are joined
// without a trailing newline.
std::string candidates(const std::vector<const SnippetRow*>& found) {
    std::string list;
    for (const SnippetRow* s : found) {
        if (!list.empty()) list += '\n';
        list += fmt::format("  {}  {}", s->id, s->name);
    }
    return list;
}

// The snippet a handle names: its id, its keyword (with or without the ";"), its name (ignoring
// case), then the start of its id. Several names or id starts that fit are refused with the list.
std::expected<SnippetRow, std::string> resolve(const std::vector<SnippetRow>& rows, const std::string& typed) {
    const std::string handle = trim(typed);
    if (handle.empty()) return std::unexpected("Which snippet? Pass its name, keyword or id.");
    // A complete id wins outright, even if the same text is also another snippet's keyword or
    // name.
    for (const auto& s : rows)
        if (s.id == handle) return s;
    // Typing sig is looked up both as "sig" and as ";sig", so a row stored without the prefix is
    // still found.
    const std::string keyword = normalize_keyword(handle);
    for (const auto& s : rows)
        if (s.keyword == handle || s.keyword == keyword) return s;
    using Test = bool (*)(const SnippetRow&, const std::string&);
    // Order matters: with a snippet named "AB" and another whose id starts with "ab", the handle
    // "ab" picks the first, since id starts are tried only when no name fits.
    const Test tests[] = {
        [](const SnippetRow& s, const std::string& h) { return lower(s.name) == lower(h); },
        [](const SnippetRow& s, const std::string& h) { return lower(s.id).starts_with(lower(h)); },
    };
    for (Test test : tests) {
        std::vector<const SnippetRow*> found;
        for (const auto& s : rows)
            if (test(s, handle)) found.push_back(&s);
        // Returns a copy, so callers can change it while the loaded rows keep the old values.
        if (found.size() == 1) return *found[0];
        if (found.size() > 1)
            return std::unexpected(
                fmt::format("several snippets match \"{}\", pick one by id:\n{}", handle, candidates(found)));
    }
    return std::unexpected(fmt::format("no snippet matches \"{}\" (tried id, keyword, name, then id prefix)", handle));
}

// The rules every stored snippet keeps; `self` is the snippet being edited, if any.
std::optional<std::string> refusal(const std::vector<SnippetRow>& rows, const SnippetRow& s, const std::string* self) {
    // Expects a keyword already passed through normalize_keyword(). The first broken rule is the
    // one reported.
    if (trim(s.name).empty()) return "A snippet needs a name.";
    // Content is not trimmed, so text made only of blanks is accepted.
    if (s.content.empty()) return "A snippet needs some text to paste in place of its keyword.";
    if (s.keyword == ";") return "A snippet needs a keyword to type, like \";sig\".";
    // Outer blanks were trimmed earlier, so this catches inner ones, as in "my sig" or "; sig".
    if (s.keyword.find_first_of(kBlanks) != std::string::npos)
        return fmt::format("The keyword \"{}\" has spaces in it. A keyword is one word, like \";sig\".", s.keyword);
    if (chars(s.keyword) > kMaxKeywordChars)
        return fmt::format("The keyword \"{}\" is longer than {} characters.", s.keyword, kMaxKeywordChars);
    // An edited snippet is skipped by its id, or keeping its own keyword would clash with itself.
    // The comparison is case-sensitive: ";Sig" and ";sig" can both exist.
    for (const auto& other : rows)
        if (other.keyword == s.keyword && (!self || other.id != *self))
            return fmt::format("The keyword \"{}\" is already used by \"{}\".", s.keyword, other.name);
    return std::nullopt;
}

}  // namespace

Answer snippets_list(const std::filesystem::path& db_file, const Params&) {
    SnippetDb app(db_file);
    auto rows = app.all();
    if (!rows) return std::unexpected(rows.error());
    Json list = Json::array();
    for (const auto& s : *rows) list.push_back(snippet_json(s));
    bool master = app.master_enabled();
    // Checked after the settings read, so an error it leaves on the database is reported instead
    // of a default answer.
    if (!app.db().ok()) return std::unexpected(app.failed());
    return Json{{"snippets", std::move(list)}, {"snippets_enabled", master}};
}

Answer snippets_show(const std::filesystem::path& db_file, const Params& params) {
    auto handle = params.text("snippet");
    if (!handle) return std::unexpected(handle.error());
    SnippetDb app(db_file);
    auto rows = app.all();
    if (!rows) return std::unexpected(rows.error());
    auto s = resolve(*rows, *handle);
    if (!s) return std::unexpected(s.error());
    return Json{{"snippet", snippet_json(*s)}};
}

Answer snippets_add(const std::filesystem::path& db_file, const Params& params) {
    auto name = params.text("name");
    if (!name) return std::unexpected(name.error());
    auto keyword = params.text("keyword");
    if (!keyword) return std::unexpected(keyword.error());
    auto content = params.text("content");
    if (!content) return std::unexpected(content.error());

    SnippetDb app(db_file);
    auto rows = app.all();
    if (!rows) return std::unexpected(rows.error());
    // A new snippet starts enabled. Name and keyword are tidied, while the content is stored
    // exactly as typed.
    SnippetRow s{random_uuid(), trim(*name), normalize_keyword(*keyword), *content, true, now_text(), {}};
    // Copied rather than read from the clock again, so both times match on a snippet never edited.
    s.updated_at = s.created_at;
    if (auto why = refusal(*rows, s, nullptr)) return std::unexpected(*why);
    {
        // The block ends the writer's life before ok() is read below, so the check also covers its
        // destruction.
        RowWriter w(app.db());
        w.add(s);
    }
    if (!app.db().ok()) return std::unexpected(app.failed());
    return Json{{"snippet", snippet_json(s)}};
}

Answer snippets_edit(const std::filesystem::path& db_file, const Params& params) {
    auto handle = params.text("snippet");
    if (!handle) return std::unexpected(handle.error());
    // The outer result carries a mistyped argument, the inner optional whether it was passed at
    // all; fields not passed keep their stored values.
    auto name = params.opt_text("name");
    if (!name) return std::unexpected(name.error());
    auto keyword = params.opt_text("keyword");
    if (!keyword) return std::unexpected(keyword.error());
    auto content = params.opt_text("content");
    if (!content) return std::unexpected(content.error());
    if (!*name && !*keyword && !*content) return std::unexpected("Nothing to change. Pass a name, keyword or content.");

    SnippetDb app(db_file);
    auto rows = app.all();
    if (!rows) return std::unexpected(rows.error());
    auto s = resolve(*rows, *handle);
    if (!s) return std::unexpected(s.error());
    // The snippet's own on/off state is not part of an edit.
    if (*name) s->name = trim(**name);
    if (*keyword) s->keyword = normalize_keyword(**keyword);
    if (*content) s->content = **content;
    // Checks the merged snippet, including fields left alone, before anything is written.
    if (auto why = refusal(*rows, *s, &s->id)) return std::unexpected(*why);
    s->updated_at = now_text();
    app.save(*s);
    if (!app.db().ok()) return std::unexpected(app.failed());
    return Json{{"snippet", snippet_json(*s)}};
}

Answer snippets_delete(const std::filesystem::path& db_file, const Params& params) {
    auto handle = params.text("snippet");
    if (!handle) return std::unexpected(handle.error());
    SnippetDb app(db_file);
    auto rows = app.all();
    if (!rows) return std::unexpected(rows.error());
    auto s = resolve(*rows, *handle);
    if (!s) return std::unexpected(s.error());
    {
        // The statement is gone before ok() is read, and s is a copy, so its name and id can still
        // be reported after the row is deleted.
        Stmt del(app.db(), "DELETE FROM snippets WHERE id = ?1");
        del.run(s->id);
    }
    if (!app.db().ok()) return std::unexpected(app.failed());
    return Json{{"name", s->name}, {"deleted", s->id}};
}

Answer snippets_set_enabled(const std::filesystem::path& db_file, const Params& params) {
    auto handle = params.text("snippet");
    if (!handle) return std::unexpected(handle.error());
    auto enabled = params.flag("enabled");
    if (!enabled) return std::unexpected(enabled.error());
    SnippetDb app(db_file);
    auto rows = app.all();
    if (!rows) return std::unexpected(rows.error());
    auto s = resolve(*rows, *handle);
    if (!s) return std::unexpected(s.error());
    // Only the switch and the update time change, so refusal() is not needed here.
    s->enabled = *enabled;
    s->updated_at = now_text();
    app.save(*s);
    if (!app.db().ok()) return std::unexpected(app.failed());
    return Json{{"snippet", snippet_json(*s)}};
}

// Touches only the shared setting; each snippet keeps its own on/off state.
Answer snippets_set_master_enabled(const std::filesystem::path& db_file, const Params& params) {
    auto enabled = params.flag("enabled");
    if (!enabled) return std::unexpected(enabled.error());
    SnippetDb app(db_file);
    app.set_master_enabled(*enabled);
    if (!app.db().ok()) return std::unexpected(app.failed());
    // Reports the value read back from the database rather than the argument.
    return Json{{"snippets_enabled", app.master_enabled()}};
}

}  // namespace orvane::standin
