#pragma once

#include <QMetaType>
#include <QtGlobal>

// How a twelve-channel sampling device was found: over the LAN or on a
// serial port. Kept with the device; nothing depends on it.
enum class QuonixHWConfType : quint8 {
    Lan = 0,
    Uart = 1,
};

Q_DECLARE_METATYPE(QuonixHWConfType)
