#pragma once

#include "constants.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QString>

#include <filesystem>
#include <string>

namespace kolvane {

[[nodiscard]] inline QColor ToQColor(Colour colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

[[nodiscard]] inline Colour ToColour(const QColor &colour)
{
    return static_cast<Colour>(colour.red()) | static_cast<Colour>(colour.green()) << 8
           | static_cast<Colour>(colour.blue()) << 16;
}

[[nodiscard]] inline QString ToQString(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

#ifdef _WIN32
// Windows names files in UTF-16, which QString holds as it is; Qt's forward slashes become the
// system's backslashes, so the name is shown as Explorer shows it.
[[nodiscard]] inline std::filesystem::path ToPath(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
}

[[nodiscard]] inline QString ToQString(const std::filesystem::path &path)
{
    return QString::fromStdWString(path.native());
}
#else
// A path in the file system's own encoding, which need not be UTF-8.
[[nodiscard]] inline std::filesystem::path ToPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

[[nodiscard]] inline QString ToQString(const std::filesystem::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}
#endif

} // namespace kolvane
