/*
 * Only constructs the QObject base; a given parent owns the service.
 */
#include "devices/packet/blegattservice.h"

BleGattService::BleGattService(QObject* parent)
    : QObject(parent)
{ }
