/*
 * Reports a scan that starts and ends at once; the overloads ignore their argument and end up in
 * the plain scanDevices, and stopScan has nothing to stop.
 */
#include "devices/legacyscannerbase.h"

#include <QDebug>

LegacyScannerBase::LegacyScannerBase(QObject* parent)
    : QObject(parent)
{ }

LegacyScannerBase::~LegacyScannerBase()
{
    qDebug().noquote().nospace() << "LegacyScannerBase is now removed\n";
}

void LegacyScannerBase::scanDevices()
{
    emit scanningStarted();
    emit scanningFinished();
}

void LegacyScannerBase::scanDevices(DeviceConnectionType)
{
    scanDevices();
}

void LegacyScannerBase::scanDevices(AdvancedDeviceSearchOptions*)
{
    scanDevices();
}

void LegacyScannerBase::stopScan() { }
