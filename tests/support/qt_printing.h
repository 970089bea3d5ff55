#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// GoogleTest shows a QString or QByteArray in a failure as its text, quoted, rather than as the
// bytes of the object.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}
