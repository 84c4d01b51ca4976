// The trust rule as the current user meets it: their own folders pass unless group or everyone
// may write them; what cannot be looked at is left to whoever reads it next.
#include "ownership.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace orvane {
namespace {

TEST(CheckTrustedPath, RefusesWhatOthersMayWrite) {
    testing::TempDir dir;
    struct Case {
        mode_t mode;
        bool trusted;
    } cases[] = {{0700, true}, {0755, true}, {0555, true}, {0775, false}, {0757, false}, {01777, false}};
    for (const auto& c : cases) {
        const auto folder = dir.path() / std::to_string(c.mode);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        auto checked = check_trusted_path(folder);
        EXPECT_EQ(checked.has_value(), c.trusted) << std::oct << c.mode;
        if (!checked) {
            EXPECT_EQ(checked.error().kind, TrustError::Kind::WritableByOthers);
            EXPECT_EQ(checked.error().mode, static_cast<unsigned>(c.mode));
        }
    }
    // Nothing there: not refused here.
    EXPECT_TRUE(check_trusted_path(dir.path() / "missing"));
    // A link is judged by what it leads to.
    ASSERT_EQ(::symlink((dir.path() / "0777").c_str(), (dir.path() / "link").c_str()), 0);
    ASSERT_EQ(::mkdir((dir.path() / "0777").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((dir.path() / "0777").c_str(), 0777), 0);
    EXPECT_FALSE(check_trusted_path(dir.path() / "link"));
}

TEST(CheckTrustedPath, NamesWhoseItIsAndWhatToDo) {
    const TrustError other{TrustError::Kind::OtherOwner, "/data/x", 4242, 0, {}};
    EXPECT_NE(other.message().find("refusing to use /data/x: it belongs to uid 4242, not to you"), std::string::npos)
        << other.message();
    EXPECT_NE(other.message().find("ORVANE_DATA_DIR"), std::string::npos);
    const TrustError open{TrustError::Kind::WritableByOthers, "/data/x", 0, 0777, {}};
    EXPECT_NE(open.message().find("(mode 0777)"), std::string::npos) << open.message();
    EXPECT_NE(open.message().find("chmod go-w /data/x"), std::string::npos);
    EXPECT_TRUE(is_trusted_owner(::geteuid()));
    EXPECT_TRUE(is_trusted_owner(0));
}

}  // namespace
}  // namespace orvane
