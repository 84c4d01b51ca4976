// Hostile and secret-bearing rows in the app's database, as every face shows them: a saved URL
// keeps its password out of text, JSON and the MCP tools; a connector's command line and
// endpoint keep their keys out; a note path never leads a read outside the workspace folder.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db.h"
#include "support/app_schema.h"
#include "support/data_dir_test.h"
#include "support/run_in_memory.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::run_orvane;

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

constexpr const char* kPassword = "pa55word";

class StoredRows : public testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        auto db = Db::open_readwrite(dir_ / "orvane.db");
        ASSERT_TRUE(db) << db.error().message;
        ASSERT_TRUE(testing::create_app_schema(*db));
        // Without the Library index, searches take the substring path.
        auto done = db->exec(R"(
            DROP TABLE library_items_fts;
            INSERT INTO library_items (id, title, url, canonical_url, kind, captured_at, updated_at, summary, note_path)
            VALUES ('lib-secret', 'Private docs', 'https://reader:pa55word@docs.example.com:8443/guide',
                    'https://reader:pa55word@docs.example.com/guide', 'article', '2026-07-01T09:00:00Z',
                    '2026-07-01T09:00:00Z', 'mirrored at ftp://reader:pa55word@files.example.com/', 'notes/ok.md');
            INSERT INTO connectors (id, provider, connector_type, server_name, server_url, server_command, created_at, updated_at)
            VALUES ('c1', 'mcp_server', 'mcp_server', 'acme', NULL,
                    'API_TOKEN=tok-SECRET1 npx -y @acme/server --api-key sk-live-SECRET123 --region eu', 'x', 'x'),
                   ('c2', 'mcp_server', 'mcp_server', 'relay', 'https://u:SECRET2@relay.example.com/v1/token/SECRET3/sse?key=SECRET4',
                    NULL, 'x', 'x');
        )");
        ASSERT_TRUE(done) << done.error().message;
        db_.emplace(std::move(*db));
    }
    void TearDown() override {
        db_.reset();
        DataDirTest::TearDown();
    }
    void note_item(const std::string& id, const std::string& note_path) {
        auto done = db_->exec("INSERT INTO library_items (id, title, kind, captured_at, updated_at, note_path) VALUES ('" +
                              id + "', 'Note " + id + "', 'note', '2026-07-01T09:00:00Z', '2026-07-01T09:00:00Z', '" +
                              note_path + "')");
        ASSERT_TRUE(done) << done.error().message;
    }
    std::optional<Db> db_;
};

std::string mcp_call(const std::string& tool, const std::string& args) {
    auto r = run_orvane({"mcp"}, {.stdin_text = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" +
                                                tool + R"(","arguments":)" + args + "}}\n"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

TEST_F(StoredRows, NoFaceShowsAUrlsPassword) {
    struct Case {
        std::vector<std::string> args;
        std::string shows;  // the masked URL each face must still show
    };
    const std::vector<Case> cases = {
        {{"library", "show", "lib-secret"}, "https://reader:***@docs.example.com:8443/guide"},
        {{"library", "show", "lib-secret", "--json"}, "https://reader:***@docs.example.com/guide"},
        {{"library", "list", "--json"}, "https://reader:***@docs.example.com:8443/guide"},
        {{"library", "search", "Private"}, "https://reader:***@docs.example.com:8443/guide"},
        {{"library", "search", "Private", "--json"}, "https://reader:***@docs.example.com:8443/guide"},
        {{"library", "show", "lib-secret"}, "ftp://reader:***@files.example.com/"},
    };
    for (const auto& c : cases) {
        auto r = run_orvane(c.args);
        EXPECT_EQ(r.status, 0) << c.args[1] << r.err;
        EXPECT_NE(r.out.find(c.shows), std::string::npos) << c.args[1] << "\n" << r.out;
        EXPECT_EQ(r.out.find(kPassword), std::string::npos) << c.args[1] << "\n" << r.out;
    }
    for (const auto& [tool, args] : std::vector<std::pair<std::string, std::string>>{
             {"get_library_item", R"({"id_or_title":"lib-secret"})"},
             {"search_library", R"({"query":"Private"})"}}) {
        const std::string out = mcp_call(tool, args);
        EXPECT_NE(out.find("reader:***@docs.example.com"), std::string::npos) << tool << "\n" << out;
        EXPECT_EQ(out.find(kPassword), std::string::npos) << tool << "\n" << out;
    }
}

TEST_F(StoredRows, ConnectorsKeepTheirKeysOutAndTheRestOfTheLine) {
    const std::vector<std::string> secrets = {"tok-SECRET1", "SECRET123", "SECRET2", "SECRET3", "SECRET4"};
    auto text = run_orvane({"connectors"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("API_TOKEN=*** npx -y @acme/server --api-key *** --region eu"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("https://relay.example.com/v1/token/***/sse"), std::string::npos) << text.out;
    auto json = run_orvane({"connectors", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const auto rows = nlohmann::json::parse(json.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["server_command"], "API_TOKEN=*** npx -y @acme/server --api-key *** --region eu");
    EXPECT_EQ(rows[1]["server_endpoint"], "https://relay.example.com/v1/token/***/sse");
    for (const auto& out : {text.out, json.out})
        for (const auto& s : secrets) EXPECT_EQ(out.find(s), std::string::npos) << s << " in\n" << out;
}

TEST_F(StoredRows, ANotePathNeverLeadsOutsideTheWorkspace) {
    const fs::path workspace = dir_ / "memory";
    fs::create_directories(workspace / "notes");
    write_file(workspace / "notes" / "ok.md", "# Fine\n");
    write_file(dir_ / "outside.md", "TOP SECRET\n");
    fs::create_symlink(dir_ / "outside.md", workspace / "notes" / "link.md");
    fs::create_directory_symlink(dir_, workspace / "notes" / "up");
    const std::string root = fs::canonical(workspace).string();
    note_item("n-dots", "../outside.md");
    note_item("n-deep", "../../../../../../../../etc/passwd");
    note_item("n-link", "notes/link.md");
    note_item("n-dirlink", "notes/up/outside.md");
    note_item("n-abs", (dir_ / "outside.md").string());
    note_item("n-inner", "notes/../notes/ok.md");

    struct Case {
        std::string id;
        std::string note_line;  // what stands where the note would
    };
    const std::vector<Case> cases = {
        {"n-dots", "(note not read: its path ../outside.md leads outside the workspace folder " + root + ")"},
        {"n-deep", "(note not read: its path ../../../../../../../../etc/passwd leads outside the workspace folder " + root + ")"},
        {"n-link", "(note not read: its path notes/link.md leads outside the workspace folder " + root + ")"},
        {"n-dirlink", "(note not read: its path notes/up/outside.md leads outside the workspace folder " + root + ")"},
        {"n-abs", "(note not read: its path " + (dir_ / "outside.md").string() +
                      " is absolute, and a note's path must lie inside the workspace folder)"},
        {"n-inner", "Note:\n# Fine"},
        {"lib-secret", "Note:\n# Fine"},
    };
    for (const auto& c : cases) {
        auto text = run_orvane({"library", "show", c.id, "--full"});
        EXPECT_EQ(text.status, 0) << c.id << text.err;
        EXPECT_NE(text.out.find(c.note_line), std::string::npos) << c.id << "\n" << text.out;
        auto json = run_orvane({"library", "show", c.id, "--json"});
        EXPECT_EQ(json.status, 0) << c.id << json.err;
        const auto j = nlohmann::json::parse(json.out);
        const bool refused = c.note_line.starts_with("(note not read: ");
        EXPECT_EQ(j["note"].is_null(), refused) << c.id;
        if (refused) {
            EXPECT_EQ("(note not read: " + j["note_refused"].get<std::string>() + ")", c.note_line) << c.id;
        } else {
            EXPECT_FALSE(j.contains("note_refused")) << c.id;
        }
        for (const auto& out : {text.out, json.out}) {
            EXPECT_EQ(out.find("TOP SECRET"), std::string::npos) << c.id;
            EXPECT_EQ(out.find("root:"), std::string::npos) << c.id;
        }
    }
}

}  // namespace
}  // namespace orvane
