/*
 * Holds no state of its own, so two calls of getSearchOptions() give two independent objects.
 */
#include "viewmodels/advanceddevicesearchvmbase.h"

#include "devices/advanceddevicesearchoptions.h"

AdvancedDeviceSearchVMBase::AdvancedDeviceSearchVMBase(QObject* parent)
    : QObject(parent)
{ }

AdvancedDeviceSearchOptions* AdvancedDeviceSearchVMBase::getSearchOptions() const
{
    return new AdvancedDeviceSearchOptions();
}
