/*
 * Supplies the displayed name and the settings of one device model and hands the settings to the
 * LegacySerialDevice constructor.
 */
#include "devices/paskdevice.h"

#include "devices/legacyserialprotocol.h"

PaskDevice::PaskDevice(QSerialPort* port, DeviceContainerProvider* provider, QObject* parent)
    : LegacySerialDevice(port, provider, defaultProfile(), parent)
{ }

QString PaskDevice::modelName() const
{
    return tr("Паскер-02");
}

// Static because the constructor calls it while the base class is still to be built, when no
// member of this object may be used.
LegacyDeviceProfile PaskDevice::defaultProfile()
{
    LegacyDeviceProfile profile;
    profile.normalSpeed = LegacySerialProtocol::ThreeChannelNormalSpeed;
    profile.memorySpeed = LegacySerialProtocol::ThreeChannelMemorySpeed;
    profile.scale = 1.9;
    profile.serial = QStringLiteral("C3862M7140");
    profile.stopAfterList = false;
    profile.extraConfirm = true;
    profile.createdLine = QStringLiteral(" PaskDevice created in ");
    profile.openedLine = QStringLiteral(" PaskDevice opened in ");
    profile.logRunningAtStart = false;
    return profile;
}
