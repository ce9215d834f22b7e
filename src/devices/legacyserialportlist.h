#pragma once

#include <QList>
#include <QString>

#include <functional>

// The serial ports the system lists, as the older devices' scanners see
// them. The system's list never holds a pseudo-terminal, so tests put their
// own list in its place.
class LegacySerialPortList
{
public:
    struct Port
    {
        QString name; // as QSerialPort takes it (a full path is accepted)
        QString manufacturer;
        QString vendorId;
        QString productId;
    };
    using Lister = std::function<QList<Port>()>;

    // The ports in the system's order (or the test's list).
    static QList<Port> available();
    // Test seam: a lister in place of the system's; an empty one restores it.
    static void setListerForTesting(Lister lister);
};
