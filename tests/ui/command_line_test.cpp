// The program's arguments, one row per case: what ends the program at once and how, and which
// file a start opens, kept as the bytes the shell passed.
#include "command_line.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kolvane {
namespace {

struct ArgumentsRow
{
    const char *name;
    std::vector<std::string> arguments; // after the program's own name
    std::optional<int> exitStatus;
    const char *out;       // standard output begins with this
    const char *err;       // standard error holds this
    const char *file = ""; // the file a start opens, relative to the current directory
};

void PrintTo(const ArgumentsRow &row, std::ostream *os)
{
    *os << row.name;
}

class Arguments : public ::testing::TestWithParam<ArgumentsRow>
{
protected:
    static void SetUpTestSuite() { NameTheProgram(); }
};

TEST_P(Arguments, EndOrStartAsAsked)
{
    const ArgumentsRow &row = GetParam();
    std::vector<std::string> arguments{"kolvane"};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    const CommandLine result = ParseCommandLine(arguments);

    EXPECT_EQ(result.exitStatus, row.exitStatus);
    EXPECT_EQ(result.out.substr(0, std::string(row.out).size()), row.out) << result.out;
    EXPECT_NE(result.err.find(row.err), std::string::npos) << result.err;
    if (std::string(row.err).empty()) {
        EXPECT_TRUE(result.err.empty()) << result.err;
    }
    if (std::string(row.file).empty()) {
        EXPECT_FALSE(result.file);
    } else {
        ASSERT_TRUE(result.file);
        EXPECT_EQ(result.file->native(), (std::filesystem::current_path() / row.file).native());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    ::testing::Values(
        ArgumentsRow{"none", {}, std::nullopt, "", ""},
        ArgumentsRow{"relativeFile", {"roms/game.nes"}, std::nullopt, "", "", "roms/game.nes"},
        // Latin-1 bytes, not UTF-8: kept exactly, never turned into replacement characters.
        ArgumentsRow{"notUtf8", {"Pok\xe9mon.nes"}, std::nullopt, "", "", "Pok\xe9mon.nes"},
        ArgumentsRow{"dashNameAfterEndOfOptions", {"--", "-x.nes"}, std::nullopt, "", "", "-x.nes"},
        ArgumentsRow{"help", {"--help"}, 0, "Usage: ", ""},
        ArgumentsRow{"helpShort", {"-h"}, 0, "Usage: ", ""},
        ArgumentsRow{"helpWithAFile", {"game.nes", "--help"}, 0, "Usage: ", ""},
        ArgumentsRow{"version", {"--version"}, 0, "Kolvane 1.0\n", ""},
        ArgumentsRow{"unknownOption", {"--bogus"}, 2, "", "Unknown option 'bogus'"},
        ArgumentsRow{"windowSystemOption", {"-platform", "xcb"}, 2, "", "Unknown option"},
        ArgumentsRow{"twoFiles", {"a.nes", "b.nes"}, 2, "", "only one FILE"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Arguments, AnAbsoluteFileStaysAsGiven)
{
    const CommandLine result = ParseCommandLine({"kolvane", "/srv/roms/../roms/a b.nes"});
    ASSERT_TRUE(result.file);
    EXPECT_EQ(result.file->native(), "/srv/roms/../roms/a b.nes");
}

} // namespace
} // namespace kolvane
