/*
 * Handles the incoming packets of one device and keeps its stored state up to date. A state reply
 * replaces the stored record and its filters; an accepted filter change only sends the state
 * command, so this class takes the new filter values from the state reply that follows and not
 * from the acknowledgement.
 */
#include "devices/packet/draveldevice.h"

#include "devices/packet/vrastcommandconverter.h"

DravelDevice::DravelDevice(const VrastState& state, VrastPacketConnection* connection,
    QObject* parent, UserSettingsManager* settings)
    : VrastPacketDevice(state, connection, parent, settings)
{
    setFilterStateFrom(state);
}

DravelDevice::DravelDevice(VrastPacketConnection* connection, QObject* parent,
    UserSettingsManager* settings)
    : DravelDevice(VrastState(), connection, parent, settings)
{ }

QString DravelDevice::modelName() const
{
    return tr("Дравел-03");
}

int DravelDevice::deviceChargePercent() const
{
    return 0;
}

int DravelDevice::lastHeartRate() const
{
    return 0;
}

bool DravelDevice::hasRheography() const
{
    return connectionType() != DeviceConnectionType::BLE;
}

int DravelDevice::rheographyStep() const
{
    return 8;
}

void DravelDevice::handlePayload(const QByteArray& payload)
{
    // The payload must not be empty. Going through quint8 keeps a command byte above 127 positive
    // where char is signed: 0xA1 gives 161, not -95.
    switch (static_cast<VrastCommandType>(static_cast<quint8>(payload.at(0)))) {
    case VrastCommandType::State: {
        const VrastState state = VrastCommandConverter::parseStateCommandResponse(payload);
        if (state.isValid()) {
            onStateResponse(state);
        }
        break;
    }
    case VrastCommandType::GenericResponse: {
        const GenericECCommandResponse reply = VrastCommandConverter::parseGenericResponse(payload);
        // A refused command changes nothing here: the stored state and filters stay as they were.
        if (!reply.isOK()) {
            break;
        }
        if (reply.command() == VrastCommandType::Ping) {
            onPingResponse();
        } else if (reply.command() == VrastCommandType::SetFilters) {
            onFilterSetResponse();
        } else if (reply.command() == VrastCommandType::SetDemoMode) {
            onDemoModeResponse();
        }
        break;
    }
    default:
        break;
    }
}

void DravelDevice::onFilterSetResponse()
{
    // This does not loop: onStateResponse() stores the reply and sends no command itself.
    sendStateCommand();
}

void DravelDevice::onDemoModeResponse() { }

void DravelDevice::onStateResponse(VrastState deviceState)
{
    storeState(deviceState);
    setFilterStateFrom(deviceState);
}

void DravelDevice::sendStateCommand()
{
    writePacket(VrastCommandConverter::createStateCommand());
}

void DravelDevice::setFilterStateFrom(const VrastState& state)
{
    // A record without a filter byte keeps the former filter state instead of resetting it.
    const QByteArray filters = state.getRawData(VrastStateEntryRole::Filters);
    if (state.hasEntry(VrastStateEntryRole::Filters) && !filters.isEmpty()) {
        storeFilterState(VrastCommandConverter::filterStateFromByte(static_cast<quint8>(filters.at(0))));
    }
}
