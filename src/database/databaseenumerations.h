#pragma once

// Small enumerations of the local database and its search.

#include <QMetaType>

#include <cstdint>

// A yes/no search criterion with a third state. Any value other than No,
// Yes and Any (it can arrive from a form or a stored setting) counts as No.
enum class TristateType : std::int32_t {
    No = 0,
    Yes = 1,
    Any = 2,
};

// The electrode cable of a stored record (column Ecg.CableType). In a search
// criterion NotGiven means any cable.
enum class ECGCableTypes : std::int32_t {
    NotGiven = 0,
    ThreeWire = 1,
    FiveWire = 2,
    TenWire = 3,
};

// The column a metadata search is sorted by; None keeps the database's order.
enum class ECGDBMetadataField : std::int32_t {
    None = 0,
    Received = 1,
    PatientName = 2,
    BirthDate = 3,
    PatientIdent = 4,
    DeviceSerial = 5,
};

Q_DECLARE_METATYPE(TristateType)
Q_DECLARE_METATYPE(ECGCableTypes)
Q_DECLARE_METATYPE(ECGDBMetadataField)
