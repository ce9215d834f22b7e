/*
 * Passes the parent on to CompoundDevice and adds no behaviour.
 */
#include "devices/packet/vrastcompounddevice.h"

VrastCompoundDevice::VrastCompoundDevice(QObject* parent)
    : CompoundDevice(parent)
{ }
