#pragma once

// The pair the writer's kill child writes, and the earlier pair the kill
// test lays under it: each file large enough to take several writes.

#include <QByteArray>

namespace pairkill {

inline QByteArray newHeader()
{
    return QByteArray("rec 12 500 5000\r\n").repeated(40);
}

inline QByteArray newSignals()
{
    QByteArray bytes(256 * 1024, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + 3) & 0xff);
    return bytes;
}

inline QByteArray earlierHeader()
{
    return QByteArray("old 2 250 100\r\n");
}

inline QByteArray earlierSignals()
{
    return QByteArray(100 * 1024, '\x11');
}

} // namespace pairkill
