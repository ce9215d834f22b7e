/*
 * Only constructs the QObject base; a given parent owns the central.
 */
#include "devices/packet/blegattcentral.h"

BleGattCentral::BleGattCentral(QObject* parent)
    : QObject(parent)
{ }
