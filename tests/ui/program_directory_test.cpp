// The program's folder as the file system names it: a copy of a small program in a folder whose
// name is not UTF-8, started through links from elsewhere, must report that folder's bytes.

#include "probe_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace kolvane {
namespace {

using testing::ReadBytes;
using testing::TempDir;

struct StartRow
{
    const char *name;
    const char *command; // what is started, relative to the test's folder
    const char *argv0;   // the name the program is given for itself
};

void PrintTo(const StartRow &row, std::ostream *os)
{
    *os << row.name;
}

class ProgramDirectoryTest : public ::testing::TestWithParam<StartRow>
{};

TEST_P(ProgramDirectoryTest, IsTheRealFoldersBytes)
{
    const StartRow &row = GetParam();
    TempDir dir;
    const auto root = std::filesystem::canonical(dir.Path());
    // Latin-1 "é", a lone continuation byte and a stray lead byte: none of it decodes as UTF-8.
    const auto real = root / "bin \xE9\x80 \xC3(";
    std::filesystem::create_directories(real);
    std::filesystem::copy_file(KOLVANE_PROGRAM_DIRECTORY_PROBE, real / "kolvane");
    std::filesystem::create_directory(root / "elsewhere");
    std::filesystem::create_symlink(real / "kolvane", root / "elsewhere" / "kolvane");
    std::filesystem::create_symlink("kolvane", root / "elsewhere" / "link-to-link");

    const auto answer = root / "answer";
    ASSERT_EQ(testing::RunProgram((root / row.command).string(), {answer.string()}, {}, row.argv0),
              0);
    const auto bytes = ReadBytes(answer);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), real.native());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramDirectoryTest,
    ::testing::Values(StartRow{"itself", "bin \xE9\x80 \xC3(/kolvane", "kolvane"},
                      StartRow{"throughALink", "elsewhere/kolvane", "elsewhere/kolvane"},
                      StartRow{"throughALinkToALink", "elsewhere/link-to-link",
                               "/usr/bin/kolvane"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kolvane
