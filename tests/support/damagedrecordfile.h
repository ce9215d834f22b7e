#pragma once

#include <QByteArray>

namespace damagedrecord {

// A main-format record file whose lead-system record names a system the
// format cannot convert: its container says it can load, and loading it
// throws.
inline QByteArray bytes()
{
    const QByteArray data("\x02\x1e", 2);
    QByteArray body;
    body += '\x01';
    body += QByteArray("\x22\x16\x00\x22\x3a\x20\x22", 7);
    const quint32 size = static_cast<quint32>(data.size());
    for (int i = 0; i < 4; ++i)
        body += static_cast<char>((size >> (8 * i)) & 0xff);
    body += data;
    body += '\x22';
    return body + QByteArray(4, '\0');
}

} // namespace damagedrecord
