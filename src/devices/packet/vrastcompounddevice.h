#pragma once

#include "devices/compounddevice.h"

#include <QMetaType>

// The common base of the twelve-channel devices (the sampling device and the
// configuration device); it only groups the two families.
class VrastCompoundDevice : public CompoundDevice
{
    Q_OBJECT
public:
    explicit VrastCompoundDevice(QObject* parent = nullptr);
};

Q_DECLARE_METATYPE(VrastCompoundDevice*)
