/*
 * Turns the program's arguments into a CommandLine value and words what a terminal user reads:
 * help, version, usage errors, a missing display, a file that will not open. Nothing here prints
 * or ends the program; texts and exit status go back to the caller. One option table serves both
 * the parser, which lets those options through, and the full help. main parses twice, first the
 * whole list and then what QApplication left of it, and parsing keeps no state between the calls.
 */
#include "command_line.h"

#include "constants.h"
#include "file.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string_view>

namespace kolvane {

namespace {

constexpr int EXIT_USAGE = 2;
constexpr char PROGRAM[] = "kolvane";

// The options that Qt's application object takes from the command line and removes, with
// whether the next argument is their value. It also takes each spelled with two dashes.
struct ToolkitOption
{
    std::string_view name;
    bool takesValue;
    // Also written "-name=value" as one argument.
    bool joinedValue = false;
    // The value's placeholder, two spaces, then the description; an option without a value starts
    // with the two spaces. HelpText splits at the first such pair, so an entry needs the pair and
    // a description after it.
    std::string_view help = {};
};

constexpr std::array TOOLKIT_OPTIONS{
    ToolkitOption{"-platform", true, false, "NAME[:OPTIONS]  the window system plug-in"},
    ToolkitOption{"-platformpluginpath", true, false, "PATH  where to look for it"},
    ToolkitOption{"-platformtheme", true, false, "NAME  the desktop theme plug-in"},
    ToolkitOption{"-plugin", true, false, "NAME  an input plug-in to load"},
    ToolkitOption{"-display", true, false, "HOST:SCREEN  the X display (X11)"},
    ToolkitOption{"-style", true, true, "NAME  the widget style, e.g. Fusion"},
    ToolkitOption{"-stylesheet", true, true, "FILE  a style sheet"},
    ToolkitOption{"-qwindowgeometry", true, false, "GEOMETRY  the window's place, as -geometry"},
    ToolkitOption{"-geometry", true, false, "GEOMETRY  the same (X11)"},
    ToolkitOption{"-qwindowtitle", true, false, "TITLE  the window's title"},
    ToolkitOption{"-title", true, false, "TITLE  the same (X11)"},
    ToolkitOption{"-qwindowicon", true, false, "ICON  the window's icon"},
    ToolkitOption{"-icon", true, false, "ICON  the same (X11)"},
    ToolkitOption{"-name", true, false, "NAME  the window's class name (X11)"},
    ToolkitOption{"-visual", true, false, "ID  the X visual (X11)"},
    ToolkitOption{"-session", true, false, "ID  the session to restore"},
    ToolkitOption{"-qmljsdebugger", true, true, "PORT  the QML debugger"},
    ToolkitOption{"-reverse", false, false, "  lay the window out right to left"},
    ToolkitOption{"-nograb", false, false, "  never grab the mouse or keyboard"},
    ToolkitOption{"-dograb", false, false, "  grab them also under a debugger"},
    ToolkitOption{"-widgetcount", false, false, "  count the widgets left at the end"},
    ToolkitOption{"-testability", false, false, "  load the testability plug-in"},
};

// The toolkit option `argument` names, with a value joined to it or not; nothing for another.
struct ToolkitMatch
{
    // Points into the constant table, so it stays valid after the search; null means no match.
    const ToolkitOption *option = nullptr;
    bool valueJoined = false;
};

ToolkitMatch MatchToolkitOption(std::string_view argument)
{
    if (argument.starts_with("--"))
        argument.remove_prefix(1);
    for (const ToolkitOption &option : TOOLKIT_OPTIONS) {
        if (argument == option.name)
            return {&option, false};
        // What follows the name has to start with "=". "-stylesheet=a.qss" also starts with
        // "-style", but leaves "sheet=a.qss", so the search goes on to its own entry.
        if (option.joinedValue && argument.starts_with(option.name)
            && argument.substr(option.name.size()).starts_with('='))
            return {&option, true};
    }
    return {};
}

std::string HelpText(bool all)
{
    std::string text = std::string("Usage: ") + PROGRAM
                       + " [options] [FILE]\n"
                         "An editor for the colour bytes of NES cartridge images.\n"
                         "\n"
                         "Options:\n"
                         "  -h, --help     Show this help and exit.\n"
                         "  --help-all     Show this help and the window system's options, and "
                         "exit.\n"
                         "  -v, --version  Show the version and exit.\n"
                         "  --             Take what follows as FILE, even if it begins with -.\n"
                         "\n"
                         "Arguments:\n"
                         "  FILE           The file to open.\n";
    if (all) {
        text += "\nWindow system options, as every Qt program takes them (also with --):\n";
        for (const ToolkitOption &option : TOOLKIT_OPTIONS) {
            const std::size_t space = option.help.find("  ");
            std::string left = "  " + std::string(option.name);
            if (space > 0)
                left += " " + std::string(option.help.substr(0, space));
            // Pads the left column to 32 characters, or by one space after a longer entry. "
            // -style NAME" has 13 characters, so 19 spaces follow.
            left.resize(std::max<std::size_t>(left.size() + 1, 32), ' ');
            std::string what(option.help.substr(space + 2));
            what.front()
                = static_cast<char>(std::toupper(static_cast<unsigned char>(what.front())));
            text += left + what + ".\n";
        }
    }
    return text;
}

// Starts from a fresh result, so whatever the parser had gathered is dropped: no file is set and
// toolkitArguments stays 0.
CommandLine UsageError(const std::string &why)
{
    CommandLine result;
    result.exitStatus = EXIT_USAGE;
    result.err = std::string(PROGRAM) + ": " + why + "\nTry '" + PROGRAM
                 + " --help' for more information.\n";
    return result;
}

} // namespace

void NameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("Kolvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
}

CommandLine ParseCommandLine(const std::vector<std::string> &arguments)
{
    CommandLine result;
    result.toolkitArguments = arguments.size();
    bool help = false;
    bool helpAll = false;
    bool version = false;
    std::vector<const std::string *> files;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "--") {
            // The index of "--" is also the number of arguments before it. For "kolvane -style
            // Fusion -- -reverse" it is 3, and "-reverse" becomes a file, as would a second "--".
            result.toolkitArguments = i;
            for (++i; i < arguments.size(); ++i)
                files.push_back(&arguments[i]);
            break;
        }
        // An empty argument and a lone "-" count as files, not as options.
        if (argument.size() < 2 || argument[0] != '-') {
            files.push_back(&argument);
        } else if (argument == "-h" || argument == "--help") {
            help = true;
        } else if (argument == "--help-all") {
            helpAll = true;
        } else if (argument == "-v" || argument == "--version") {
            version = true;
        } else if (const ToolkitMatch match = MatchToolkitOption(argument); match.option) {
            // Compares the table's name, not the argument, so "--platform" counts as well.
            if (match.option->name == "-platform" || match.option->name == "-display")
                result.windowSystemNamed = true;
            // Steps over a value given as its own argument, so that "Fusion" after "-style" is not
            // taken for a file. The increment must stay last in the condition: a flag or a joined
            // value would otherwise swallow the next argument.
            if (match.option->takesValue && !match.valueJoined && ++i == arguments.size())
                return UsageError("the option '" + argument + "' needs a value");
        } else {
            return UsageError("Unknown option '" + argument + "'.");
        }
    }

    // Decided once the whole list is read, so an unknown option or a missing value wins over
    // --help. Help wins over the version, and with either of them the number of files is not
    // checked.
    if (help || helpAll) {
        result.exitStatus = 0;
        result.out = HelpText(helpAll);
    } else if (version) {
        result.exitStatus = 0;
        result.out = std::string("Kolvane ") + KOLVANE_VERSION + "\n";
    } else if (files.size() > 1) {
        return UsageError("only one FILE can be opened");
    } else if (files.size() == 1) {
        result.file = std::filesystem::path(*files.front());
    }
    return result;
}

std::optional<std::string> NoDisplayMessage([[maybe_unused]] const CommandLine &commandLine,
                                            [[maybe_unused]] const Environment &environment)
{
#if defined(_WIN32) || defined(__APPLE__)
    // The desktop is always there.
    return std::nullopt;
#else
    if (commandLine.windowSystemNamed)
        return std::nullopt;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        // One non-empty variable is enough, and one set to an empty string counts as unset. No
        // connection to a display is tried.
        if (const std::optional<std::string> value = environment(name); value && !value->empty())
            return std::nullopt;
    }
    return std::string(PROGRAM)
           + ": no display found; start it inside a desktop session, or set QT_QPA_PLATFORM\n";
#endif
}

// main asks first without `read`, and again with it when the window ends up with no image and no
// reason is known yet.
std::optional<std::string> OpenRefusal(const std::filesystem::path &file, bool read)
{
    const auto refused = [&](const std::string &reason) {
        return std::string(PROGRAM) + ": cannot open '" + file.string() + "': " + reason + "\n";
    };
    File opened = File::OpenForReading(file);
    if (!opened.IsOpen())
        return refused(opened.Error());
    const std::optional<std::uint64_t> length = opened.Length();
    if (!length)
        return refused(opened.Error());
    // A file of exactly MAX_ROM_SIZE bytes passes. The test comes before the buffer is made, so
    // the limit also bounds the memory taken.
    if (*length > static_cast<std::uint64_t>(MAX_ROM_SIZE))
        return refused("the file is larger than " + std::to_string(MAX_ROM_SIZE) + " bytes");
    if (!read)
        return std::nullopt;
    const auto size = static_cast<std::size_t>(*length);
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    // The bytes are thrown away; only the outcome counts. A failure without an error text gets a
    // general reason, so the line does not end in an empty one.
    if (!opened.ReadAtStart({bytes.get(), size}))
        return refused(opened.Error().empty() ? "it could not be read whole" : opened.Error());
    return std::nullopt;
}

} // namespace kolvane
