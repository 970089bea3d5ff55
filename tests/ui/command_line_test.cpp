// The program's arguments, one row per case: what ends the program at once and how, which file a
// start opens, kept as the bytes the shell passed, and which arguments the window system's own
// option reader may see.
#include "command_line.h"

#include "constants.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace kolvane {
namespace {

constexpr std::size_t ALL = static_cast<std::size_t>(-1);

struct ArgumentsRow
{
    const char *name;
    std::vector<std::string> arguments; // after the program's own name
    std::optional<int> exitStatus;
    const char *out;       // standard output begins with this
    const char *err;       // standard error holds this
    const char *file = ""; // the file a start opens, exactly as given
    // How many arguments, the program's name first, the window system may take options from.
    std::size_t toolkit = ALL;
};

void PrintTo(const ArgumentsRow &row, std::ostream *os)
{
    *os << row.name;
}

class Arguments : public ::testing::TestWithParam<ArgumentsRow>
{};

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
        EXPECT_EQ(result.file->native(), row.file);
    }
    if (!row.exitStatus) {
        EXPECT_EQ(result.toolkitArguments, row.toolkit == ALL ? arguments.size() : row.toolkit);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    ::testing::Values(
        ArgumentsRow{"none", {}, std::nullopt, "", ""},
        // Left relative: a working folder deeper than the path limit still opens it.
        ArgumentsRow{"relativeFile", {"roms/game.nes"}, std::nullopt, "", "", "roms/game.nes"},
        ArgumentsRow{"absoluteFile",
                     {"/srv/roms/../roms/a b.nes"},
                     std::nullopt,
                     "",
                     "",
                     "/srv/roms/../roms/a b.nes"},
        // Latin-1 bytes, not UTF-8: kept exactly, never turned into replacement characters.
        ArgumentsRow{"notUtf8", {"Pok\xe9mon.nes"}, std::nullopt, "", "", "Pok\xe9mon.nes"},
        ArgumentsRow{"plainDashIsAFile", {"-"}, std::nullopt, "", "", "-"},
        // After "--" everything is a file, and the window system sees none of it.
        ArgumentsRow{
            "endOfOptionsThenFile", {"--", "game.nes"}, std::nullopt, "", "", "game.nes", 1},
        ArgumentsRow{"fileThenTrailingEndOfOptions",
                     {"game.nes", "--"},
                     std::nullopt,
                     "",
                     "",
                     "game.nes",
                     2},
        ArgumentsRow{
            "dashNameAfterEndOfOptions", {"--", "-name.nes"}, std::nullopt, "", "", "-name.nes", 1},
        ArgumentsRow{"toolkitOptionNameAfterEndOfOptions",
                     {"--", "-reverse"},
                     std::nullopt,
                     "",
                     "",
                     "-reverse",
                     1},
        ArgumentsRow{
            "helpAfterEndOfOptionsIsAFile", {"--", "--help"}, std::nullopt, "", "", "--help", 1},
        ArgumentsRow{"twoAfterEndOfOptions", {"--", "a.nes", "--"}, 2, "", "only one FILE"},
        // The window system's own options, with their values, are let through.
        ArgumentsRow{"style", {"-style", "Fusion", "game.nes"}, std::nullopt, "", "", "game.nes"},
        ArgumentsRow{
            "styleJoined", {"-style=Fusion", "game.nes"}, std::nullopt, "", "", "game.nes"},
        ArgumentsRow{
            "styleTwoDashes", {"--style", "Fusion", "game.nes"}, std::nullopt, "", "", "game.nes"},
        ArgumentsRow{"platformAfterTheFile",
                     {"game.nes", "-platform", "xcb", "-reverse"},
                     std::nullopt,
                     "",
                     "",
                     "game.nes"},
        ArgumentsRow{"geometryAndDisplay",
                     {"-qwindowgeometry", "609x355+0+0", "-display", ":0", "game.nes"},
                     std::nullopt,
                     "",
                     "",
                     "game.nes"},
        ArgumentsRow{"optionValueLooksLikeAFile",
                     {"-qwindowtitle", "a.nes", "b.nes"},
                     std::nullopt,
                     "",
                     "",
                     "b.nes"},
        ArgumentsRow{
            "optionWithoutItsValue", {"game.nes", "-style"}, 2, "", "'-style' needs a value"},
        ArgumentsRow{"help", {"--help"}, 0, "Usage: kolvane [options] [FILE]\n", ""},
        ArgumentsRow{"helpShort", {"-h"}, 0, "Usage: ", ""},
        ArgumentsRow{"helpWithAFile", {"game.nes", "--help"}, 0, "Usage: ", ""},
        ArgumentsRow{"helpAll", {"--help-all"}, 0, "Usage: ", ""},
        ArgumentsRow{"version", {"--version"}, 0, "Kolvane 1.0\n", ""},
        ArgumentsRow{"versionShort", {"-v"}, 0, "Kolvane 1.0\n", ""},
        ArgumentsRow{"unknownOption", {"--bogus"}, 2, "", "Unknown option '--bogus'"},
        // Named whole, not letter by letter as a cluster of one-letter options.
        ArgumentsRow{"unknownSingleDash", {"-platfrm", "xcb"}, 2, "", "Unknown option '-platfrm'"},
        ArgumentsRow{"twoFiles", {"a.nes", "b.nes"}, 2, "", "only one FILE"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Arguments, HelpAllListsTheWindowSystemsOptionsAndHelpDoesNot)
{
    const std::string all = ParseCommandLine({"kolvane", "--help-all"}).out;
    const std::string help = ParseCommandLine({"kolvane", "--help"}).out;
    for (const char *option : {"-style NAME", "-platform NAME", "-reverse", "-qwindowgeometry"}) {
        EXPECT_NE(all.find(option), std::string::npos) << option;
        EXPECT_EQ(help.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(all.substr(0, help.size()), help);
}

// Whether start-up ends at once for want of a display.
struct DisplayRow
{
    const char *name;
    std::map<std::string, std::string> environment;
    std::vector<std::string> arguments;
    bool refused;
};

void PrintTo(const DisplayRow &row, std::ostream *os)
{
    *os << row.name;
}

class NoDisplay : public ::testing::TestWithParam<DisplayRow>
{};

TEST_P(NoDisplay, TellsOnlyWhenNoWindowSystemCanBeReached)
{
    const DisplayRow &row = GetParam();
    std::vector<std::string> arguments{"kolvane"};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    const auto message = NoDisplayMessage(ParseCommandLine(arguments), [&](const char *name) {
        const auto found = row.environment.find(name);
        return found == row.environment.end() ? std::nullopt
                                              : std::optional<std::string>(found->second);
    });
    ASSERT_EQ(message.has_value(), row.refused);
    if (message) {
        EXPECT_EQ(*message, "kolvane: no display found; start it inside a desktop session, or "
                            "set QT_QPA_PLATFORM\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoDisplay,
    ::testing::Values(DisplayRow{"nothing", {}, {"game.nes"}, true},
                      DisplayRow{
                          "allEmpty",
                          {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
                          {},
                          true},
                      DisplayRow{"x11", {{"DISPLAY", ":0"}}, {}, false},
                      DisplayRow{"wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
                      DisplayRow{"platformChosen", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, false},
                      DisplayRow{"platformOption", {}, {"-platform", "offscreen"}, false},
                      DisplayRow{"displayOption", {}, {"-display", ":3"}, false},
                      // A file so named is not an option.
                      DisplayRow{"platformAsAFile", {}, {"--", "-platform"}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Why a file named on the command line does not open, in the line written to standard error.
TEST(OpenRefusal, NamesTheFileAsGivenAndTheSystemsReason)
{
    const testing::TempDir dir;
    testing::WriteBytes(dir / "fits.nes", testing::CountingBytes(MAX_ROM_SIZE));
    testing::WriteBytes(dir / "huge.nes", {});
    std::filesystem::resize_file(dir / "huge.nes", MAX_ROM_SIZE + 1);
    const struct
    {
        std::filesystem::path file;
        std::optional<std::string> line;
    } rows[] = {
        {dir / "fits.nes", std::nullopt},
        {dir / "missing.nes", "kolvane: cannot open '" + (dir / "missing.nes").string()
                                  + "': No such file or directory\n"},
        {dir.Path(), "kolvane: cannot open '" + dir.Path().string() + "': Is a directory\n"},
        {dir / "huge.nes", "kolvane: cannot open '" + (dir / "huge.nes").string()
                               + "': the file is larger than 5242720 bytes\n"},
    };
    for (const auto &row : rows) {
        for (const bool read : {false, true}) {
            EXPECT_EQ(OpenRefusal(row.file, read), row.line) << row.file << " read " << read;
        }
    }
}

} // namespace
} // namespace kolvane
