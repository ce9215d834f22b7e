#pragma once

#include "files/fscontainerprovider.h"
#include "files/nelvofileformat.h"

// Registers the main record format in the file registry once per process,
// so that containers for ".iecg" names can be made.
inline void registerMainFormat()
{
    static bool registered = false;
    if (!registered) {
        FSContainerProvider::Instance()->RegisterProvider(new NelvoFileFormat(FSContainerProvider::Instance()));
        registered = true;
    }
}
