#pragma once

#include "devices/packet/vrastcommandtype.h"

#include <QMetaType>

// A device's generic reply to a command: the command answered, its status and
// whether the device's buffer overflowed. The default value is not OK.
class GenericECCommandResponse
{
public:
    GenericECCommandResponse() = default;
    GenericECCommandResponse(
        VrastCommandType command, ECCommandResponseStatus status, bool bufferOverflow)
        : m_command(command)
        , m_status(status)
        , m_bufferOverflow(bufferOverflow)
    { }

    VrastCommandType command() const { return m_command; }
    ECCommandResponseStatus status() const { return m_status; }
    bool isBufferOverflow() const { return m_bufferOverflow; }
    bool isOK() const { return m_status == ECCommandResponseStatus::Success && !m_bufferOverflow; }

private:
    VrastCommandType m_command = VrastCommandType::None;
    ECCommandResponseStatus m_status = ECCommandResponseStatus::Unknown;
    bool m_bufferOverflow = false;
};

Q_DECLARE_METATYPE(GenericECCommandResponse)
