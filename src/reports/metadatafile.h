#pragma once

// The by-path reading and writing shared by the print-side record parts
// (DeviceData, DoctorData, PatientData, ECGMetaData): they store their values
// into a record file's container, merged with whatever the file holds.

#include "settings/filelook.h"

#include <QString>

#include <functional>

class cardioFile;

class MetaDataFile
{
public:
    MetaDataFile() = delete;

    // Loads the container at the path; the container's code (0 on success).
    static int load(const QString& path, cardioFile& file);

    // Reads the file at the path (a missing or empty file gives an empty
    // container), lets `write` put its records into it and saves the whole
    // container back, so every other record of the file survives. A file
    // that exists but cannot be read is left untouched: rewriting it would
    // drop everything after the damage. So is a path that cannot be looked
    // at (the look fails for another reason than "no such file"): a file
    // may well be there. False, with a debug line naming `who` (and the
    // system's reason of a failed look), when nothing was written. `fault`
    // is the look's test seam.
    static bool merge(const QString& path, const std::function<void(cardioFile&)>& write, const char* who,
                      const FileLook::FaultHook& fault = {});
};
