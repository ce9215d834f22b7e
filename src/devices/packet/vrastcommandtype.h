#pragma once

#include <QMetaType>
#include <QtGlobal>

// The first byte of every packet-protocol payload: a command of the
// workstation or the kind of a device's reply.
enum class VrastCommandType : quint8 {
    None = 0x00,
    State = 0x03,
    SampleData = 0x17,
    SetFilters = 0x18,
    SetDemoMode = 0x1D,
    ParameterChanged = 0x52,
    StartSamplingStream = 0x54,
    StopSamplingStream = 0x55,
    PacketRequest = 0x56,
    Ping = 0xAA,
    GenericResponse = 0xCC,
};

// The status byte of a generic reply; only 0 (success) is told apart.
enum class ECCommandResponseStatus : quint8 {
    Success = 0x00,
    Unknown = 0xFF,
};

Q_DECLARE_METATYPE(VrastCommandType)
Q_DECLARE_METATYPE(ECCommandResponseStatus)
