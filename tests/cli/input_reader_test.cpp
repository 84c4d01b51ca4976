// The capped reader: a source exactly at the cap is read whole, one byte more is refused
// without reading on, and "-" is the current standard input.
#include "input_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/run_in_memory.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

TEST(InputReader, ReadsUpToTheCapAndRefusesPastIt) {
    orvane::testing::TempDir files;
    struct Case {
        std::size_t size;
        bool ok;
    };
    for (const Case c : {Case{0, true}, Case{99, true}, Case{100, true}, Case{101, false}, Case{300'000, false}}) {
        SCOPED_TRACE(c.size);
        std::string name = std::to_string(c.size);
        name += ".txt";
        const auto path = files.write(name, std::string(c.size, 'a'));
        auto r = read_file_capped(path, 100);
        ASSERT_EQ(r.has_value(), c.ok);
        if (c.ok) EXPECT_EQ(r->size(), c.size);
        else EXPECT_EQ(r.error(), "it holds more than 100 bytes, the most orvane reads from a file or stdin");
    }
    auto missing = read_file_capped(files / "missing", 100);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(InputReader, DashIsTheCurrentStandardInput) {
    orvane::testing::RunInput input;
    input.stdin_text = "from stdin\n";
    std::string got;
    orvane::testing::run_with_io(
        [&] {
            got = read_file_or_stdin("-").value_or("(failed)");
            return 0;
        },
        input);
    EXPECT_EQ(got, "from stdin\n");
}

}  // namespace
}  // namespace orvane
