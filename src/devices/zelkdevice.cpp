/*
 * Adapts the shared legacy serial device to one model: the constructor passes the base class the
 * speeds, scale and log lines from defaultProfile(), and only the displayed name is overridden.
 */
#include "devices/zelkdevice.h"

#include "devices/legacyserialprotocol.h"

ZelkDevice::ZelkDevice(QSerialPort* port, DeviceContainerProvider* provider, QObject* parent)
    : LegacySerialDevice(port, provider, defaultProfile(), parent)
{ }

QString ZelkDevice::modelName() const
{
    return tr("Зелк-01");
}

// Static because the constructor calls it before the base class exists.
LegacyDeviceProfile ZelkDevice::defaultProfile()
{
    LegacyDeviceProfile profile;
    profile.normalSpeed = LegacySerialProtocol::SingleChannelNormalSpeed;
    profile.memorySpeed = LegacySerialProtocol::SingleChannelMemorySpeed;
    profile.scale = 1.6125;
    profile.serial = QStringLiteral("E2731K5508");
    profile.stopAfterList = true;
    profile.extraConfirm = false;
    profile.createdLine = QStringLiteral(" zelkdevice created in ");
    profile.openedLine = QStringLiteral(" zelkdevice opened in ");
    profile.logRunningAtStart = true;
    return profile;
}
