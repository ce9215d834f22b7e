#pragma once

#include "devices/packet/genericeccommandresponse.h"
#include "devices/packet/vrastparameterrecord.h"
#include "devices/packet/vrastsampledatapacket.h"
#include "devices/packet/vraststate.h"

#include "model/devicefilterstate.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Builds the command payloads of the twelve-channel devices and reads their
// replies. Payloads travel inside FF frames; offsets here are payload offsets.
class VrastCommandConverter
{
public:
    static constexpr int SampleDataPacketSize = 221;
    static constexpr int SamplesPerPacket = 8;
    static constexpr int StateReplySize = 154;

    VrastCommandConverter() = default;

    static QByteArray createStateCommand();
    static QByteArray createPingCommand();
    static QByteArray createStartSamplingStreamCommand();
    static QByteArray createStopSamplingStreamCommand();
    static QByteArray createSetFiltersCommand(const DeviceFilterState& state);
    // The filter byte of the filter command, the sample packets and the
    // state record: bit 0 the 50 Hz, bit 1 the 60 Hz, bit 2 the anti-tremor
    // and bit 3 the anti-drift filter. An anti-tremor filter on reads as
    // 35 Hz, anti-drift on as 0.5 Hz and off as 0.05 Hz; 50 Hz wins over
    // 60 Hz when both bits are set.
    static quint8 filterByte(const DeviceFilterState& state);
    static DeviceFilterState filterStateFromByte(quint8 flags);
    static QByteArray createSetDemoModeCommand(bool enabled);
    static QByteArray createQuonixPacketRequestCommand(quint16 packetId);

    // A generic reply (CC, command, status, flags); anything shorter than 4
    // bytes or not starting with CC gives the default, not-OK value.
    static GenericECCommandResponse parseGenericResponse(const QByteArray& data);

    // A sample packet; the caller has dispatched on its first byte. A field
    // beyond the end of a short payload reads as 0; there are always eight
    // samples.
    static VrastSampleDataPacket parseSampleDataPacket(const QByteArray& data);

    // The 221-byte sample packet that parseSampleDataPacket reads back into
    // `packet`: the respiration value is the first sample's, the flag words
    // carry the marks and wires the parser reads. Missing samples are zero.
    // What a device sends; the workstation uses it to simulate one.
    static QByteArray createSampleDataPacket(const VrastSampleDataPacket& packet);

    // The records of a parameter-change packet (52, then id, length, value
    // bytes, little-endian). A packet under 4 bytes carries none; a record
    // that runs past the end of the packet ends the list.
    static QList<VrastParameterRecord> parseParameterChangePacket(const QByteArray& data);

    // A state reply of at least 154 bytes starting with 03: appends its twenty
    // entries and returns true. Anything else leaves `entries` as it was.
    static bool parseStateCommandResponse(const QByteArray& data, QList<VrastStateEntry>& entries);
    static VrastState parseStateCommandResponse(const QByteArray& data);

    // "0a:1b:..." of the first six bytes present.
    static QString macAddrToString(const QByteArray& data);
    // "192.168. 1. 5" of the first four bytes present.
    static QString ipToString(const QByteArray& data);
};
