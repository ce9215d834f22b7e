/*
 * Makes the packet layer's types known to Qt by name, which string-based queued calls need to copy
 * their arguments into an event.
 */
#include "devices/packet/devicepacketmetatypes.h"

#include "devices/devicemetatypes.h"
#include "devices/packet/genericeccommandresponse.h"
#include "devices/packet/quonixhwconftype.h"
#include "devices/packet/quonixparametertype.h"
#include "devices/packet/vrastcompounddevice.h"
#include "devices/packet/vrastudpscannerentry.h"
#include "devices/packet/vrastparameterrecord.h"
#include "devices/packet/vrastsampledatapacket.h"
#include "devices/packet/vraststate.h"

#include <QList>
#include <QMetaType>

void registerDevicePacketMetaTypes()
{
    // The lambda runs only when this static is first initialised; later calls skip it, and a
    // concurrent first call waits until the whole list is registered.
    static const bool registered = [] {
        registerDeviceMetaTypes();
        qRegisterMetaType<VrastCommandType>("VrastCommandType");
        qRegisterMetaType<ECCommandResponseStatus>("ECCommandResponseStatus");
        qRegisterMetaType<GenericECCommandResponse>("GenericECCommandResponse");
        qRegisterMetaType<VrastSampleDataPacket>("VrastSampleDataPacket");
        qRegisterMetaType<VrastParameterRecord>("VrastParameterRecord");
        qRegisterMetaType<VrastStateEntryRole>("VrastStateEntryRole");
        qRegisterMetaType<VrastStateEntry>("VrastStateEntry");
        // Arguments are looked up by their full type name, so the list has its own entry besides
        // its element's.
        qRegisterMetaType<QList<VrastStateEntry>>("QList<VrastStateEntry>");
        qRegisterMetaType<VrastState>("VrastState");
        // Only the pointer is copied into a queued call; the device must outlive the delivery.
        qRegisterMetaType<VrastCompoundDevice*>("VrastCompoundDevice*");
        qRegisterMetaType<QuonixHWConfType>("QuonixHWConfType");
        qRegisterMetaType<QuonixParameterType>("QuonixParameterType");
        qRegisterMetaType<VrastUDPScannerEntry>("VrastUDPScannerEntry");
        return true;
    }();
    Q_UNUSED(registered);
}
