#pragma once

// Registers every type of the device libraries that crosses threads in a
// queued signal or a queued call by name. Safe to call any number of times
// from any thread; the program's start-up and the device tests call it.
// Each device family adds its own types here.
void registerDeviceMetaTypes();
