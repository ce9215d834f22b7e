/*
 * Supplies the answers of a device without a transport, files or sampling, so a subclass overrides
 * just what it has. Getters return constants, and the capability queries say no. Operations that
 * return a response fail it before handing it over, while the opening, closing and setting slots
 * do nothing and emit nothing. No state is kept here, so a subclass that overrides a setter must
 * override its getter too.
 */
#include "devices/compounddevice.h"

#include "devices/devicefilelistresponse.h"
#include "devices/devicefileresponse.h"
#include "devices/deviceremovefileresponse.h"
#include "devices/devicesamplingresponse.h"
#include "devices/landeviceconnection.h"
#include "devices/uartdeviceconnection.h"

#include <QDebug>

CompoundDevice::CompoundDevice(QObject* parent)
    : QObject(parent)
{ }

CompoundDevice::~CompoundDevice()
{
    // Called from the base destructor, so this is always the base's name.
    qDebug().noquote() << "Device [" << CompoundDevice::deviceName() << "] has been removed\n";
}

DeviceConnectionType CompoundDevice::connectionType() const
{
    return DeviceConnectionType::None;
}

// The descriptor is left untouched, so a caller must not read it after a false result.
bool CompoundDevice::getConnection(LANDeviceConnection*) const
{
    return false;
}

bool CompoundDevice::getConnection(UARTDeviceConnection*) const
{
    return false;
}

bool CompoundDevice::connected() const
{
    return false;
}

// True, unlike the other yes-or-no answers here: there is nothing to set up on the system for this
// device.
bool CompoundDevice::isConfigured() const
{
    return true;
}

bool CompoundDevice::requiresPrivileges() const
{
    return false;
}

QString CompoundDevice::modelName() const
{
    return tr("Неизвестная модель");
}

// The text goes through tr() and can change with the installed translation, so it suits display
// but not comparison.
QString CompoundDevice::deviceName() const
{
    return tr("Неизвестно");
}

QString CompoundDevice::deviceAddress() const
{
    return tr("Неизвестно");
}

QString CompoundDevice::deviceSerial() const
{
    return tr("Неизвестно");
}

QString CompoundDevice::deviceOrganization() const
{
    return tr("Неизвестно");
}

QString CompoundDevice::deviceInventory() const
{
    return tr("Неизвестно");
}

DeviceFilterState CompoundDevice::filterState() const
{
    return DeviceFilterState();
}

QString CompoundDevice::deviceVersionString() const
{
    return tr("0");
}

int CompoundDevice::deviceChargePercent() const
{
    return 100;
}

// Zero stands for no measurement here, in line with hasHeartRateMeter() being false.
int CompoundDevice::lastHeartRate() const
{
    return 0;
}

bool CompoundDevice::hasFileAPI() const
{
    return false;
}

bool CompoundDevice::hasECGSampler() const
{
    return false;
}

bool CompoundDevice::hasRheography() const
{
    return false;
}

bool CompoundDevice::canControlFilters() const
{
    return false;
}

bool CompoundDevice::hasHeartRateMeter() const
{
    return false;
}

// One rather than zero, so a duration worked out as samples divided by frequency stays defined.
int CompoundDevice::baseSamplingFrequency() const
{
    return 1;
}

int CompoundDevice::rheographyStep() const
{
    return 1;
}

bool CompoundDevice::hasBatteryCharger() const
{
    return false;
}

DeviceFileListResponse* CompoundDevice::fileList()
{
    auto* response = new DeviceFileListResponse;
    // The error is set before the caller has the pointer, so a connection made afterwards to a
    // signal of the response comes after the failure.
    response->setError(tr("Данный метод не поддерживается"));
    return response;
}

DeviceFileResponse* CompoundDevice::getFile(const QString& fileName)
{
    auto* response = new DeviceFileResponse;
    // Set before the error, so whoever handles the failure can already tell which file it
    // concerns.
    response->setFileName(fileName);
    response->setError(QStringLiteral("file loading is not implemented"));
    return response;
}

DeviceRemoveFileResponse* CompoundDevice::removeFile(const QString& fileName)
{
    auto* response = new DeviceRemoveFileResponse;
    response->setFileName(fileName);
    response->setError(QStringLiteral("file remove is not implemented"));
    return response;
}

DeviceSamplingResponse* CompoundDevice::startSampling()
{
    auto* response = new DeviceSamplingResponse;
    response->setError(QStringLiteral("sampling is not implemented"));
    return response;
}

// Nothing to stop, as the base startSampling() never gets past its error.
void CompoundDevice::stopSampling() { }

void CompoundDevice::openDevice(const UARTDeviceConnection&) { }

void CompoundDevice::openDevice(const LANDeviceConnection&) { }

// Neither deviceConnected() nor errorOccurred() follows, so code waiting for either after opening
// a base device would wait without end.
void CompoundDevice::openDevice() { }

void CompoundDevice::closeDevice() { }

// The value is dropped without a change signal, and deviceName() keeps returning its fixed text.
void CompoundDevice::setDeviceName(const QString&) { }

void CompoundDevice::setDeviceSerial(const QString&) { }

void CompoundDevice::setDeviceOrganization(const QString&) { }

void CompoundDevice::setDeviceInventory(const QString&) { }

void CompoundDevice::setFilterState(const DeviceFilterState&) { }
