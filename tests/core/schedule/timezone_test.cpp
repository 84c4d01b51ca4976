/*
 * Tests which names is_known_timezone accepts and the exact wording of the message for an unknown
 * one. Before each of its tests KnownTimezone writes a small zone folder to disk and points TZDIR
 * at it, so the first test can rely on files it made itself. The second test needs the zone
 * database of the machine and is skipped where neither usual place has one.
 */
#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "timezone.h"

using namespace orvane;

namespace {

// A zoneinfo folder of its own through TZDIR: one compiled zone, one table that is not a zone.
class KnownTimezone : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.path();
        std::filesystem::create_directories(dir_ / "Testland");
        // The length is passed because the literal holds NUL bytes: without it the string would
        // stop after "TZif2", at 5 bytes instead of 13.
        std::ofstream(dir_ / "Testland" / "Capital", std::ios::binary) << std::string("TZif2\0\0\0 zone", 13);
        std::ofstream(dir_ / "Testland" / "Table", std::ios::binary) << "# a text table, not a zone\n";
        env_.set("TZDIR", dir_.string());
    }
    // Members are destroyed in reverse order, so env_ goes before temp_.
    orvane::testing::TempDir temp_{"orvane-tz"};
    std::filesystem::path dir_;
    orvane::testing::ScopedEnv env_;
};

}  // namespace

TEST_F(KnownTimezone, OnlyExactNamesOfCompiledZones) {
    struct Case {
        const char* name;
        bool known;
    } cases[] = {
        {"Testland/Capital", true},
        {"testland/capital", false},  // a case-insensitive file system would find it; the listing does not
        {"Testland/capital", false},
        {"TESTLAND/Capital", false},
        {"Testland/Table", false},    // a file, but not a zone
        {"Testland", false},          // a folder
        {"Mars/Olympus", false},
        {"Testland/../Testland/Capital", false},
        {"Testland//Capital", false},
        {"/etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_known_timezone(c.name), c.known) << c.name;
}

TEST_F(KnownTimezone, TheSystemDatabaseByExactName) {
    if (!std::filesystem::is_regular_file("/usr/share/zoneinfo/Asia/Kolkata") &&
        !std::filesystem::is_regular_file("/var/db/timezone/zoneinfo/Asia/Kolkata"))
        GTEST_SKIP() << "no system time-zone database";
    // TZDIR still points at the test folder here, so these names have to be found outside it.
    EXPECT_TRUE(is_known_timezone("Asia/Kolkata"));
    EXPECT_TRUE(is_known_timezone("Europe/Bucharest"));
    EXPECT_FALSE(is_known_timezone("asia/kolkata"));
    EXPECT_FALSE(is_known_timezone("Asia/KOLKATA"));
    EXPECT_FALSE(is_known_timezone("zone1970.tab"));
}

TEST(UnknownTimezoneMessage, ShowsAnExample) {
    EXPECT_EQ(unknown_timezone_message("Mars/Olympus"),
              "unknown time zone \"Mars/Olympus\" — use an IANA zone name such as \"Europe/Bucharest\" or "
              "\"America/New_York\"");
}
