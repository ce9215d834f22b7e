/*
 * Supplies neutral defaults for a transport: closed, without packets, of type None, and with slots
 * that do nothing and emit nothing.
 */
#include "devices/packet/vrastpacketconnection.h"

VrastPacketConnection::VrastPacketConnection(QObject* parent)
    : QObject(parent)
{ }

bool VrastPacketConnection::isOpen() const
{
    return false;
}

bool VrastPacketConnection::hasPackets() const
{
    return false;
}

// The immediate false ends a caller's read loop on its first pass; `out` keeps its content.
bool VrastPacketConnection::readPacket(QByteArray& out)
{
    Q_UNUSED(out);
    return false;
}

QString VrastPacketConnection::address() const
{
    return tr("неизв.");
}

DeviceConnectionType VrastPacketConnection::connectionType() const
{
    return DeviceConnectionType::None;
}

void VrastPacketConnection::writePacket(const QByteArray& arr)
{
    Q_UNUSED(arr);
}

void VrastPacketConnection::open() { }

void VrastPacketConnection::close() { }
