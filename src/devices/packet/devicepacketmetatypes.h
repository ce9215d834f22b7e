#pragma once

// Registers the packet-protocol value types that travel in queued calls and
// signals. Safe to call any number of times, from any thread.
void registerDevicePacketMetaTypes();
