/*
 * Picks the device class from the serial number in the state record and builds the device without
 * a parent, so the caller takes charge of it.
 */
#include "devices/packet/vrastdevicefactory.h"

#include "devices/packet/draveldevice.h"
#include "devices/packet/quonixdevice.h"

#include <QDebug>

// The match is case-sensitive: "E123" and "C2001" pass, "e123" and "C1001" do not.
bool VrastDeviceFactory::isSamplingDeviceSerial(const QString& serial)
{
    return serial.startsWith(QLatin1String("E")) || serial.startsWith(QLatin1String("C2"));
}

VrastCompoundDevice* VrastDeviceFactory::createDevice(const VrastState& state,
    VrastPacketConnection* connection, QuonixHWConfType conf, UserSettingsManager* settings)
{
    // A record without a serial gives an empty string, which has neither prefix.
    const QString serial = state.getString(VrastStateEntryRole::SerialNumber, QString());
    qDebug().noquote().nospace() << "device serial is: [" << serial << "]";
    if (isSamplingDeviceSerial(serial)) {
        return new QuonixDevice(state, connection, conf, nullptr, settings);
    }
    return new DravelDevice(VrastState(state.entries()), connection, nullptr, settings);
}
