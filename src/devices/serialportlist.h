#pragma once

#include <QList>
#include <QString>

#include <functional>

// The serial ports the system lists, as the scanners see them. Tests replace
// the list through a scoped override, so a scan probes only their
// pseudo-terminals.
class SerialPortList
{
public:
    struct Port
    {
        QString portName; // what QSerialPort opens: a name or a full path
        QString manufacturer;
        quint16 vendorIdentifier = 0;
        quint16 productIdentifier = 0;
        bool hasVendorIdentifier = false;
        bool hasProductIdentifier = false;
    };

    // The system's ports in its own order, or the override's.
    static QList<Port> availablePorts();

    // While alive, availablePorts() answers `source()` (called each time).
    // Overrides nest; the innermost wins.
    class ScopedOverride
    {
    public:
        explicit ScopedOverride(std::function<QList<Port>()> source);
        // A fixed list of port names.
        explicit ScopedOverride(const QList<QString>& portNames);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        std::function<QList<Port>()> m_previous;
    };
};
