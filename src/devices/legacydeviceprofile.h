#pragma once

#include <QString>

// What tells the single-channel device from the three-channel one: line
// speeds, the decoder's scale, the fixed serial number, how a file list and a
// transfer end, and the debug wording. The time limits are here too, so
// tests can shorten them.
struct LegacyDeviceProfile
{
    int normalSpeed = 230400;
    int memorySpeed = 3000000;
    double scale = 1.6125;
    QString serial;
    // Single-channel: 0x64 after the file-list block. Three-channel: a pause
    // (listEndPauseMs) instead.
    bool stopAfterList = true;
    // Three-channel: one more 0x63 after the last block of a transfer.
    bool extraConfirm = false;
    QString createdLine; // " zelkdevice created in "
    QString openedLine; // " zelkdevice opened in "
    bool logRunningAtStart = true;

    int commandTimeoutMs = 20000;
    int listPauseMs = 100;
    int listEndPauseMs = 200;
};
