/*
 * Builds the settings value from a directory, kept as given and unchecked.
 */
#include "settings/localdbstoragesettings.h"

LocalDBStorageSettings::LocalDBStorageSettings(const QString& storagePath)
    : m_storagePath(storagePath)
{
}
