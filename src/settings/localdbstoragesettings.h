#pragma once

#include <QMetaType>
#include <QString>

// The directory of the local database (empty: not chosen).
class LocalDBStorageSettings
{
public:
    LocalDBStorageSettings() = default;
    explicit LocalDBStorageSettings(const QString& storagePath);

    QString storagePath() const { return m_storagePath; }
    void setStoragePath(const QString& storagePath) { m_storagePath = storagePath; }

private:
    QString m_storagePath;
};

Q_DECLARE_METATYPE(LocalDBStorageSettings)
