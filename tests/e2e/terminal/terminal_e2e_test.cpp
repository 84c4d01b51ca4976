// orvane on a terminal: stored text that holds escape sequences is shown, never obeyed, and
// tables line up in terminal columns and fit the window. The program runs on a pseudo-terminal
// of a chosen width, and its bytes there are compared with the same command piped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <utf8proc.h>

#include "db.h"
#include "e2e_support.h"

namespace {

// Every byte the program wrote on a raw terminal `columns` wide (standard output and error both),
// without colour unless asked for, so every ESC there would be one that stored text brought in.
e2e::Result run_on_terminal(const std::filesystem::path& data_dir, const std::vector<std::string>& args,
                            unsigned short columns, bool colour = false) {
    std::map<std::string, std::string> env{{"TERM", "xterm"}};
    if (colour) env["NO_COLOR"] = "";
    else env["NO_COLOR"] = "1";
    return e2e::orvane_at_terminal(data_dir, args, {.output_on_terminal = true, .columns = columns, .env = env});
}

// The text with the program's own colour codes taken out.
std::string without_colour(std::string text) {
    for (std::string_view code : {"\x1b[0m", "\x1b[1m", "\x1b[31m", "\x1b[32m", "\x1b[33m"})
        for (auto at = text.find(code); at != std::string::npos; at = text.find(code, at)) text.erase(at, code.size());
    return text;
}

// Adds up the width of each code point, so neither bytes nor characters are what is counted: "会議"
// is 6 bytes and 4 columns, and "e" followed by U+0301 is 3 bytes and 1 column.
std::size_t columns_of(std::string_view s) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < s.size();) {
        utf8proc_int32_t cp = 0;
        auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                  static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
        // An invalid byte counts as one column and is stepped over alone, which keeps the loop
        // moving.
        if (n <= 0) {
            ++w;
            ++i;
            continue;
        }
        w += static_cast<std::size_t>(std::max(0, utf8proc_charwidth(cp)));
        i += static_cast<std::size_t>(n);
    }
    return w;
}

std::vector<std::string> screen_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

const char* kEvilTodo = "11111111-e5c0-4000-8000-000000000001";
const char* kWideTodo = "22222222-e5c0-4000-8000-000000000002";
const char* kEmojiTodo = "33333333-e5c0-4000-8000-000000000003";
const char* kLongTodo = "44444444-e5c0-4000-8000-000000000004";

class TerminalE2e : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tests share one database and should only read it.
    // Seeding comes first because the inserts below need its tables.
    static void SetUpTestSuite() {
        dir_ = new e2e::TempDir();
        e2e::seed(dir_->path());
        auto db = orvane::Db::open_readwrite(dir_->path() / "orvane.db");
        ASSERT_TRUE(db);
        // Overdue since 2000, so they lead the open list. The first one's text sets a colour, the
        // window title, and holds a DEL and a C1 CSI (U+009B).
        auto insert = [&](const char* id, const std::string& text_sql) {
            // `text_sql` is spliced in as an SQL expression, not as a value, so callers bring
            // their own quotes and can build control characters with char().
            ASSERT_TRUE(db->exec(std::string("INSERT INTO todos (id, text, completed, created_at, updated_at, due_date) "
                                             "VALUES ('") +
                                 id + "', " + text_sql +
                                 ", 0, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', '2000-01-01')"));
        };
        // SQLite's char() takes code points, so char(155) is stored as the two UTF-8 bytes C2 9B
        // that the tests search for.
        insert(kEvilTodo,
               "'Pay ' || char(27) || '[31minvoice' || char(27) || ']0;pwned' || char(7) || ' now' || char(127) || "
               "char(155) || '2J'");
        insert(kWideTodo, "'会議の準備をする'");
        // The emoji takes two columns and char(769), a combining accent, takes none, so byte,
        // character and column counts all differ in this row.
        insert(kEmojiTodo, "'🎉 party with e' || char(769) || 'clair'");
        // Wider than the 100 columns of the widest window in the fitting test, so it has to be cut
        // there, yet short enough for the 400 columns used elsewhere.
        insert(kLongTodo, "'" + std::string(216, 'w') + "'");
        ASSERT_TRUE(db->exec(
            "INSERT INTO library_items (id, title, kind, captured_at, updated_at) VALUES "
            "('55555555-e5c0-4000-8000-000000000005', 'Read ' || char(27) || '[2Jme', 'article', "
            "'2030-01-01T00:00:00Z', '2030-01-01T00:00:00Z')"));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static const std::filesystem::path& dir() { return dir_->path(); }
    static inline e2e::TempDir* dir_ = nullptr;
};

TEST_F(TerminalE2e, StoredControlsAreShownNotObeyed) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> shown;  // visible forms expected on the terminal
    } cases[] = {
        {{"todos"}, {"\\x1b[31minvoice", "\\x1b]0;pwned\\x07"}},
        {{"todos", "show", kEvilTodo}, {"\\x1b[31minvoice", "\\x1b]0;pwned\\x07", "\\x7f\\x9b2J"}},
        {{"todos", "list", "--all", "--limit", "500"}, {"\\x1b[31minvoice"}},
        {{"library", "list"}, {"Read \\x1b[2Jme"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        e2e::Result tty = run_on_terminal(dir(), c.args, 400);
        ASSERT_EQ(tty.status, 0) << tty.out;
        for (const auto& s : c.shown) EXPECT_NE(tty.out.find(s), std::string::npos) << s << "\n" << tty.out;
        EXPECT_EQ(tty.out.find('\x1b'), std::string::npos) << "a raw ESC reached the terminal";
        EXPECT_EQ(tty.out.find('\x07'), std::string::npos);
        EXPECT_EQ(tty.out.find('\x7f'), std::string::npos);
        EXPECT_EQ(tty.out.find("\xc2\x9b"), std::string::npos);
        // Piped, the same command keeps every byte.
        e2e::Result piped = e2e::orvane(dir(), c.args);
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.out.find("\\x1b"), std::string::npos);
        EXPECT_NE(piped.out.find('\x1b'), std::string::npos);
    }
}

TEST_F(TerminalE2e, JsonKeepsItsBytesOnATerminal) {
    std::vector<std::string> args = {"todos", "show", kEvilTodo, "--json"};
    e2e::Result tty = run_on_terminal(dir(), args, 80);
    e2e::Result piped = e2e::orvane(dir(), args);
    ASSERT_EQ(tty.status, 0);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(tty.out, piped.out);
    // JSON escapes C0 itself; DEL and U+009B are valid JSON text and stay as they are.
    EXPECT_NE(piped.out.find("\\u001b[31m"), std::string::npos);
    EXPECT_NE(piped.out.find("\x7f\xc2\x9b"), std::string::npos);
}

TEST_F(TerminalE2e, WideCharactersKeepTheColumnsInLine) {
    e2e::Result tty = run_on_terminal(dir(), {"todos"}, 400);
    ASSERT_EQ(tty.status, 0) << tty.out;
    auto lines = screen_lines(tty.out);
    ASSERT_FALSE(lines.empty());
    const std::string& header = lines.front();
    ASSERT_EQ(header.rfind("ID", 0), 0u) << header;
    const std::size_t status_col = columns_of(header.substr(0, header.find("STATUS")));
    int checked = 0;
    for (const std::string& needle : {std::string("会議の準備をする"), std::string("🎉 party"), std::string("invoice")}) {
        for (const auto& line : lines) {
            if (line.find(needle) == std::string::npos) continue;
            auto status_at = line.rfind("open");
            ASSERT_NE(status_at, std::string::npos) << line;
            EXPECT_EQ(columns_of(line.substr(0, status_at)), status_col) << line;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 3);
}

TEST_F(TerminalE2e, TablesFitTheTerminalWidth) {
    struct Case {
        std::vector<std::string> args;
        unsigned short columns;
    } cases[] = {
        {{"todos"}, 60},
        {{"todos"}, 100},
        {{"todos", "list", "--all", "--limit", "500"}, 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        e2e::Result tty = run_on_terminal(dir(), c.args, c.columns);
        ASSERT_EQ(tty.status, 0) << tty.out;
        bool cut = false;
        for (const auto& line : screen_lines(tty.out)) {
            if (line.starts_with("Showing ")) continue;  // a notice on stderr, not the table
            EXPECT_LE(columns_of(line), c.columns) << line;
            if (line.find("www…") != std::string::npos) cut = true;
        }
        EXPECT_TRUE(cut) << "the 216-character to-do was not shortened:\n" << tty.out;
    }
    // Piped, nothing is shortened.
    e2e::Result piped = e2e::orvane(dir(), {"todos"});
    EXPECT_NE(piped.out.find(std::string(216, 'w')), std::string::npos);
}

}  // namespace

namespace {

TEST_F(TerminalE2e, ColourOnATerminalOnlyAndNeverWithNoColorOrJson) {
    e2e::StandinApp app(dir());
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> coloured;  // what the terminal gets in colour
    } cases[] = {
        {{"list"}, {"\x1b[1mNAME\x1b[0m", "\x1b[1mSTATUS\x1b[0m", "\x1b[32mactive\x1b[0m"}},
        {{"todos"}, {"\x1b[1mTODO\x1b[0m", "\x1b[31m2000-01-01 (overdue)\x1b[0m"}},
        {{"flows", "list"}, {"\x1b[33mpaused\x1b[0m", "\x1b[32mactive\x1b[0m"}},
        {{"outputs", "Morning brief"}, {"[\x1b[32msuccess\x1b[0m]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        e2e::Result tty = run_on_terminal(dir(), c.args, 400, true);
        ASSERT_EQ(tty.status, 0) << tty.out;
        for (const auto& s : c.coloured) EXPECT_NE(tty.out.find(s), std::string::npos) << s << "\n" << tty.out;
        // The same text once the colour is taken out, as NO_COLOR shows it.
        e2e::Result plain = run_on_terminal(dir(), c.args, 400);
        EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << plain.out;
        EXPECT_EQ(without_colour(tty.out), plain.out);
        e2e::Result piped = e2e::orvane(dir(), c.args);
        EXPECT_EQ(piped.out.find("\x1b[1m"), std::string::npos) << piped.out;
        std::vector<std::string> as_json = c.args;
        as_json.push_back("--json");
        e2e::Result json_tty = run_on_terminal(dir(), as_json, 400, true);
        EXPECT_EQ(json_tty.out.find("\x1b[1m"), std::string::npos);
        EXPECT_EQ(json_tty.out.find("\x1b[3"), std::string::npos);
    }
    // In colour, stored controls are still shown, not obeyed.
    e2e::Result todos = run_on_terminal(dir(), {"todos"}, 400, true);
    EXPECT_NE(todos.out.find("Pay \\x1b[31minvoice\\x1b]0;pwned\\x07"), std::string::npos) << todos.out;
    EXPECT_EQ(todos.out.find("\x1b]0;"), std::string::npos);
    EXPECT_EQ(todos.out.find("\x1b[31minvoice"), std::string::npos);
}

// Past the width, each table gives way where it matters least: the list and the flows show
// their ids' short form before a name is cut; the to-dos (short ids already) cut the text.
TEST_F(TerminalE2e, TablesFitEightyColumnsExactlyAndCutWhatMattersLeast) {
    e2e::StandinApp app(dir());
    struct Case {
        std::vector<std::string> args;
        unsigned short columns;
        std::vector<std::string> whole;  // still shown in full
        std::vector<std::string> cut;    // shortened
    } cases[] = {
        {{"list"}, 80, {"Release notes drafter  ", "  20b0c148\n"}, {"20b0c148-"}},
        {{"list"}, 200, {"20b0c148-b591-41ca-8e87-837dc757b1cf"}, {}},
        {{"list"}, 40, {"  20b0c148\n"}, {"Release notes drafter"}},
        {{"flows", "list"}, 80, {"Paused experiment", "Morning pipeline", "  eb8347e2\n"}, {"eb8347e2-"}},
        {{"flows", "list"}, 120, {"eb8347e2-461e-4cb8-9f33-0e26f89300c7"}, {}},
        {{"todos"}, 80, {"Send Q3 budget draft to Priya"}, {std::string(60, 'w')}},
        {{"todos"}, 30, {}, {"Send Q3 budget draft to Priya"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " at " + std::to_string(c.columns));
        e2e::Result tty = run_on_terminal(dir(), c.args, c.columns, true);
        ASSERT_EQ(tty.status, 0) << tty.out;
        const std::string shown = without_colour(tty.out);
        for (const auto& line : screen_lines(shown)) EXPECT_LE(columns_of(line), c.columns) << line;
        for (const auto& s : c.whole) EXPECT_NE(shown.find(s), std::string::npos) << s << "\n" << shown;
        for (const auto& s : c.cut) EXPECT_EQ(shown.find(s), std::string::npos) << s << "\n" << shown;
    }
}

}  // namespace
