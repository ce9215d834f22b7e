/*
 * Finds and updates the fields of a state reply by linear search over the entry list. Each getter
 * goes through one of the two indexOf overloads, which return the first match or -1, and turns -1
 * into its fallback: a default entry that is not valid, the caller's text or empty bytes. addEntry
 * goes by the role alone and keeps the order of the list.
 */
#include "devices/packet/vraststate.h"

VrastStateEntry VrastState::getEntry(VrastStateEntryRole role) const
{
    const int index = indexOf(role);
    return index >= 0 ? m_entries.at(index) : VrastStateEntry();
}

QString VrastState::getString(VrastStateEntryRole role, const QString& defaultText) const
{
    const int index = indexOf(role);
    return index >= 0 ? m_entries.at(index).stringData() : defaultText;
}

QByteArray VrastState::getRawData(VrastStateEntryRole role) const
{
    const int index = indexOf(role);
    return index >= 0 ? m_entries.at(index).rawData() : QByteArray();
}

VrastStateEntry VrastState::getEntry(const QString& entryName) const
{
    const int index = indexOf(entryName);
    return index >= 0 ? m_entries.at(index) : VrastStateEntry();
}

QString VrastState::getString(const QString& entryName, const QString& defaultText) const
{
    const int index = indexOf(entryName);
    return index >= 0 ? m_entries.at(index).stringData() : defaultText;
}

QByteArray VrastState::getRawData(const QString& entryName) const
{
    const int index = indexOf(entryName);
    return index >= 0 ? m_entries.at(index).rawData() : QByteArray();
}

void VrastState::addEntry(const VrastStateEntry& entry)
{
    // The caption takes no part in the match: two entries with role Unknown and different captions
    // do not stand side by side, the second takes the first one's place.
    const int index = indexOf(entry.role());
    if (index >= 0) {
        m_entries[index] = entry;
    } else {
        m_entries.append(entry);
    }
    m_valid = true;
}

void VrastState::addEntry(const QString& entryName, VrastStateEntryRole role,
    const QByteArray& rawData, const QString& stringData)
{
    addEntry(VrastStateEntry(entryName, role, rawData, stringData));
}

int VrastState::indexOf(VrastStateEntryRole role) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).role() == role) {
            return i;
        }
    }
    return -1;
}

int VrastState::indexOf(const QString& entryName) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).entryName() == entryName) {
            return i;
        }
    }
    return -1;
}
