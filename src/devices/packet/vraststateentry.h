#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// What a field of a twelve-channel device's state reply stands for.
enum class VrastStateEntryRole : quint8 {
    Unknown = 0,
    FirmwareVersion = 2,
    DeviceName = 3,
    SerialNumber = 4,
    OrganisationName = 5,
    BluetoothMacAddress = 6,
    PeerMacAddress = 7,
    WiFiState = 8,
    WiFiAccessPoint = 9,
    IPAddress = 10,
    MacAddress = 11,
    FileCount = 12,
    Filters = 13,
    InventoryNumber = 17,
    BatteryCharge = 18,
    BatteryVoltage = 19,
    BatteryCurrent = 20,
    GenuineBattery = 21,
    BatteryCharging = 22,
    BluetoothOn = 23,
    BluetoothName = 24,
};

// One field of a device's state: caption, role, the bytes as received and the
// text shown for them. An entry built from its values is valid.
class VrastStateEntry
{
public:
    VrastStateEntry() = default;
    VrastStateEntry(const QString& entryName, VrastStateEntryRole role, const QByteArray& rawData,
        const QString& stringData)
        : m_entryName(entryName)
        , m_role(role)
        , m_rawData(rawData)
        , m_stringData(stringData)
        , m_valid(true)
    { }

    QString entryName() const { return m_entryName; }
    VrastStateEntryRole role() const { return m_role; }
    QByteArray rawData() const { return m_rawData; }
    QString stringData() const { return m_stringData; }
    bool isValid() const { return m_valid; }

private:
    QString m_entryName;
    VrastStateEntryRole m_role = VrastStateEntryRole::Unknown;
    QByteArray m_rawData;
    QString m_stringData;
    bool m_valid = false;
};

Q_DECLARE_METATYPE(VrastStateEntryRole)
Q_DECLARE_METATYPE(VrastStateEntry)
