#pragma once

#include "devices/packet/quonixhwconftype.h"
#include "devices/packet/vraststate.h"

#include <QString>

class UserSettingsManager;
class VrastCompoundDevice;
class VrastPacketConnection;

// The one choice between the two twelve-channel families a scanner makes
// when a device answers with its state record: a serial that begins with
// "E" or "C2" is the sampling device, any other (an empty one too) the
// configuration device.
class VrastDeviceFactory
{
public:
    static bool isSamplingDeviceSerial(const QString& serial);
    // The device for the state record, over `connection` (which it takes).
    static VrastCompoundDevice* createDevice(const VrastState& state,
        VrastPacketConnection* connection, QuonixHWConfType conf, UserSettingsManager* settings);
};
