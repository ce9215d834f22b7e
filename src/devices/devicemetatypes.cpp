/*
 * Makes types known to Qt's meta-type system by name, which a queued connection needs to copy an
 * argument into its event. registerDeviceMetaTypes() is the way in and does the work on its first
 * call, which has to come before the first queued use of these types.
 */
#include "devices/devicemetatypes.h"

#include "devices/advanceddevicesearchoptions.h"
#include "devices/compounddevice.h"
#include "devices/deviceconnectiontype.h"
#include "devices/devicefilelistresponse.h"
#include "devices/devicefileresponse.h"
#include "devices/devicegetfilecommandcontext.h"
#include "devices/deviceremovefileresponse.h"
#include "devices/deviceresponsebase.h"
#include "devices/devicesamplingresponse.h"
#include "devices/landeviceconnection.h"
#include "devices/legacyfilelistresponse.h"
#include "devices/legacysamplingresponsecontext.h"
#include "devices/uartdeviceconnection.h"
#include "model/autoglobalfeatures.h"
#include "model/devicefilterstate.h"
#include "model/ecgenumerations.h"
#include "model/leadsystemconversion.h"
#include "model/recordedsample.h"
#include "model/recordedsamplearray.h"

#include <QMetaType>

namespace {

void registerAll()
{
    // The text has to match the spelling in signal and slot signatures, since calls by name look
    // the type up by it.
    qRegisterMetaType<RecordedSample>("RecordedSample");
    // What the live sample buffer's slots take and its reads give.
    qRegisterMetaType<RecordedSampleArray>("RecordedSampleArray");
    qRegisterMetaType<LeadSystemConversion>("LeadSystemConversion");
    qRegisterMetaType<AutoGlobalFeatures>("AutoGlobalFeatures");
    qRegisterMetaType<ECGChannelNames>("ECGChannelNames");
    qRegisterMetaType<DeviceFilterState>("DeviceFilterState");
    qRegisterMetaType<DeviceConnectionType>("DeviceConnectionType");
    // For a pointer type only the pointer is copied into the event, so the object must still exist
    // when the event is delivered.
    qRegisterMetaType<AdvancedDeviceSearchOptions*>("AdvancedDeviceSearchOptions*");
    qRegisterMetaType<DeviceResponseBase*>("DeviceResponseBase*");
    qRegisterMetaType<DeviceFileListResponse*>("DeviceFileListResponse*");
    qRegisterMetaType<DeviceFileResponse*>("DeviceFileResponse*");
    qRegisterMetaType<DeviceRemoveFileResponse*>("DeviceRemoveFileResponse*");
    qRegisterMetaType<DeviceSamplingResponse*>("DeviceSamplingResponse*");
    qRegisterMetaType<DeviceGetFileCommandContext*>("DeviceGetFileCommandContext*");
    qRegisterMetaType<CompoundDevice*>("CompoundDevice*");
    // Registered by value: Qt creates and copies whole connections, so the class needs a public
    // default constructor, copy constructor and destructor.
    qRegisterMetaType<UARTDeviceConnection>("UARTDeviceConnection");
    qRegisterMetaType<LANDeviceConnection>("LANDeviceConnection");
    qRegisterMetaType<LegacyFileListResponse*>("LegacyFileListResponse*");
    qRegisterMetaType<LegacySamplingResponseContext*>("LegacySamplingResponseContext*");
}

} // namespace

void registerDeviceMetaTypes()
{
    // A function-local static runs the registration once, thread-safely.
    static const bool registered = (registerAll(), true);
    // Only the initialisation matters; this keeps the compiler from warning about an unused
    // variable.
    Q_UNUSED(registered);
}
