#pragma once

#include "devices/packet/vraststateentry.h"

#include <QList>
#include <QMetaType>

// A twelve-channel device's state reply as its entries in reply order. The
// default state is not valid; one built from a non-empty list is.
class VrastState
{
public:
    VrastState() = default;
    explicit VrastState(const QList<VrastStateEntry>& entries)
        : m_entries(entries)
        , m_valid(!entries.isEmpty())
    { }

    bool isValid() const { return m_valid; }
    QList<VrastStateEntry> entries() const { return m_entries; }

    // Lookups by role take the first entry with that role.
    bool hasEntry(VrastStateEntryRole role) const { return indexOf(role) >= 0; }
    VrastStateEntry getEntry(VrastStateEntryRole role) const;
    QString getString(VrastStateEntryRole role, const QString& defaultText) const;
    QByteArray getRawData(VrastStateEntryRole role) const;

    // Lookups by caption take the first entry with that caption.
    bool hasEntry(const QString& entryName) const { return indexOf(entryName) >= 0; }
    VrastStateEntry getEntry(const QString& entryName) const;
    QString getString(const QString& entryName, const QString& defaultText) const;
    QByteArray getRawData(const QString& entryName) const;

    // Replaces the first entry with the same role as a whole, or appends the
    // entry; the state is valid afterwards.
    void addEntry(const VrastStateEntry& entry);
    void addEntry(const QString& entryName, VrastStateEntryRole role, const QByteArray& rawData,
        const QString& stringData);

private:
    int indexOf(VrastStateEntryRole role) const;
    int indexOf(const QString& entryName) const;

    QList<VrastStateEntry> m_entries;
    bool m_valid = false;
};

Q_DECLARE_METATYPE(VrastState)
