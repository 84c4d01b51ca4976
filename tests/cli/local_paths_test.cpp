// A relative path the user types reaches the app made absolute against the current folder,
// since the app's own current folder is somewhere else; the save-folder words stay words.
#include "local_paths.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/data_dir_test.h"
#include "support/fake_app.h"
#include "support/run_in_memory.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::testing::FakeApp;

class LocalPaths : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        if (HasFatalFailure()) return;
        app_ = std::make_unique<FakeApp>(dir_ / "cli.sock",
                                         [](const json&) { return FakeApp::ok({{"app", "Ghostty"}, {"result", "done"}}); });
    }
    void TearDown() override {
        app_.reset();
        DataDirTest::TearDown();
    }
    std::unique_ptr<FakeApp> app_;
};

TEST_F(LocalPaths, RelativePathsAreSentAbsolute) {
    const std::string here = fs::current_path().string();
    const std::string parent = fs::current_path().parent_path().string();
    struct Case {
        std::vector<std::string> args;
        std::string pointer;  // where in the request's params the path sits
        json sent;
    };
    const std::vector<std::string> send = {"email", "send", "--to", "a@example.com", "--subject", "s", "--body", "b"};
    auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    const std::vector<std::string> attachment = {"email", "attachment", "--query", "invoice"};
    const std::vector<Case> cases = {
        {{"claude", "terminal", "--dir", "."}, "/dir", here},
        {{"claude", "terminal", "--dir", "./sub/"}, "/dir", here + "/sub"},
        {{"claude", "terminal", "--dir", "/srv/app"}, "/dir", "/srv/app"},
        {{"claude", "terminal", "--dir", "~/src"}, "/dir", "~/src"},
        {{"claude", "terminal"}, "/dir", nullptr},
        {{"goal", "ship", "it", "--dir", "../proj"}, "/dir", parent + "/proj"},
        {{"goal", "ship", "--dir", "sub/../other"}, "/dir", here + "/other"},
        {with(send, {"--attach", "report.pdf", "--attach", "/tmp/b.pdf"}), "/arguments/attachments",
         json::array({here + "/report.pdf", "/tmp/b.pdf"})},
        {with(attachment, {"--output", "./here"}), "/arguments/output_folder", here + "/here"},
        {with(attachment, {"--output", "downloads"}), "/arguments/output_folder", "downloads"},
        {with(attachment, {"--output", "Desktop"}), "/arguments/output_folder", "Desktop"},
        {with(attachment, {"--output", "documents/2026"}), "/arguments/output_folder", here + "/documents/2026"},
        {with(attachment, {"--output", "/Users/me/Inbox"}), "/arguments/output_folder", "/Users/me/Inbox"},
    };
    std::size_t seen = 0;
    for (const auto& c : cases) {
        auto r = testing::run_orvane(c.args);
        EXPECT_EQ(r.status, 0) << c.args[1] << ": " << r.err;
        auto requests = app_->requests();
        ASSERT_EQ(requests.size(), seen + 1) << c.args[1];
        const json& params = requests[seen++]["params"];
        const json::json_pointer at(c.pointer);
        ASSERT_TRUE(params.contains(at) || c.sent.is_null()) << params.dump();
        EXPECT_EQ(params.value(at, json()), c.sent) << params.dump();
    }
}

}  // namespace
}  // namespace orvane
