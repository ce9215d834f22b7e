#pragma once

#include <QString>

#include <ostream>

// Lets GoogleTest print Qt texts (and lists of them) readably in failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
