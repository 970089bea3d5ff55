#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <system_error>

namespace kolvane {

namespace {

constexpr int EXIT_USAGE = 2;

} // namespace

void NameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("Kolvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
}

CommandLine ParseCommandLine(const std::vector<std::string> &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("An editor for the colour bytes of NES cartridge images."));
    // Spelled out rather than addHelpOption(), whose --help-all lists the window system's own
    // options, which this program does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The file to open."),
                                 QStringLiteral("[FILE]"));

    QStringList texts;
    for (const std::string &argument : arguments)
        texts.append(
            QString::fromLocal8Bit(argument.data(), static_cast<qsizetype>(argument.size())));

    CommandLine result;
    const auto usageError = [&](const QString &why) {
        result.exitStatus = EXIT_USAGE;
        result.err = (QCoreApplication::applicationName().toLower() + QStringLiteral(": ") + why
                      + QStringLiteral("\nTry '") + QCoreApplication::applicationName().toLower()
                      + QStringLiteral(" --help' for more information.\n"))
                         .toStdString();
        return result;
    };
    if (!parser.parse(texts))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        result.exitStatus = 0;
        result.out = parser.helpText().toStdString();
        return result;
    }
    if (parser.isSet(version)) {
        result.exitStatus = 0;
        result.out = (QCoreApplication::applicationName() + QLatin1Char(' ')
                      + QCoreApplication::applicationVersion() + QLatin1Char('\n'))
                         .toStdString();
        return result;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return usageError(QStringLiteral("only one FILE can be opened"));
    if (positional.isEmpty())
        return result;

    // The parser sees decoded text; the file is the argument's own bytes. Options come first or
    // are spelled apart from any file, so the last argument that decodes to it is the file.
    const auto raw = std::find_if(
        arguments.rbegin(), std::prev(arguments.rend()), [&](const std::string &argument) {
            return QString::fromLocal8Bit(argument.data(), static_cast<qsizetype>(argument.size()))
                   == positional.first();
        });
    std::filesystem::path file(*raw);
    std::error_code ec;
    if (const std::filesystem::path absolute = std::filesystem::absolute(file, ec); !ec)
        file = absolute;
    result.file = file;
    return result;
}

} // namespace kolvane
