/*
 * Moves two settings values between a JSON file and memory. A load works on a copy of the current
 * settings, lets each section reader overwrite what the file provides, and swaps the result in
 * under the mutex. A store writes the file first and changes memory only once that has succeeded.
 * The two are linked by m_unreadFile, which a load sets and a store checks. File access runs
 * outside the lock, so a thread asking for the settings does not wait for the disk.
 */
#include "settings/globalsettingsmanager.h"

#include "settings/environmentsettingssource.h"
#include "settings/jsonsettingsfile.h"

#include <QDebug>
#include <QDir>
#include <QJsonValue>
#include <QMutexLocker>

namespace {

// Readers and writers share these keys: after a change of one, an entry in an existing file would
// be taken as absent.
const QString kScreenResolution = QStringLiteral("ScreenResolution");
const QString kPxPerMMX = QStringLiteral("PxPerMMX");
const QString kPxPerMMY = QStringLiteral("PxPerMMY");
const QString kLocalDBStorage = QStringLiteral("LocalDBStorage");
const QString kStoragePath = QStringLiteral("StoragePath");

// An empty database path would put the database and the record tree at the
// root of the file system ("/ECGS"): the default database path stands in for
// it, on loading and on storing alike.
QString storagePathOrDefault(const QString& storagePath, const QString& defaultPath)
{
    if (!storagePath.isEmpty())
        return storagePath;
    qDebug().nospace() << "GlobalSettingsManager: empty database path, using the default: " << defaultPath;
    return defaultPath;
}

} // namespace

// Nothing is loaded here: until the first load or store, globalSettings() returns a
// default-constructed value.
GlobalSettingsManager::GlobalSettingsManager(QObject* parent)
    : QObject(parent)
{
}

GlobalSettingsManager* GlobalSettingsManager::instance()
{
    static GlobalSettingsManager* const manager = new GlobalSettingsManager();
    return manager;
}

GlobalSettings GlobalSettingsManager::globalSettings() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings;
}

QString GlobalSettingsManager::settingsFilePath()
{
    return EnvironmentSettingsSource::instance()->globalSettingsPath() + QStringLiteral("/settings.json");
}

void GlobalSettingsManager::loadGlobalSettings()
{
    const QString defaultDatabasePath = EnvironmentSettingsSource::instance()->defaultDatabasePath();
    const QString path = settingsFilePath();
    qDebug().nospace() << "using file: " << path;

    // Starting from the current settings, not from defaults, is what lets a value absent from the
    // file keep its present state.
    GlobalSettings settings = globalSettings();
    QJsonObject root;
    const JsonSettingsFile::ReadResult read = JsonSettingsFile::readObject(path, &root);
    // Set anew on each load, so a later load that reads the file, or finds none, allows storing
    // again.
    m_unreadFile = read == JsonSettingsFile::ReadResult::Unreadable ? path : QString();
    switch (read) {
    // Only the storage path is reset; the screen resolution in force stays. A current path of
    // "/data" is replaced by the default here, whereas a file that merely lacks the path keeps
    // "/data".
    case JsonSettingsFile::ReadResult::Missing: {
        LocalDBStorageSettings storage = settings.localDBStorageSettings();
        storage.setStoragePath(defaultDatabasePath);
        settings.setDBStorageSettings(storage);
        break;
    }
    case JsonSettingsFile::ReadResult::Unreadable:
        // Nothing is read, but an empty storage path still falls back to the
        // default.
        settings.setDBStorageSettings(LocalDBStorageSettings(
            storagePathOrDefault(settings.localDBStorageSettings().storagePath(), defaultDatabasePath)));
        break;
    // Text that is not a JSON object arrives as an empty root, and both readers then find no
    // section.
    case JsonSettingsFile::ReadResult::Read:
        readScreenResolutionSettings(root, settings);
        readLocalDBStorageSettings(root, defaultDatabasePath, settings);
        break;
    }

    {
        // The inner block ends the lock before the signal: QMutex is not recursive, so a directly
        // connected slot calling globalSettings() would otherwise deadlock.
        QMutexLocker lock(&m_mutex);
        m_settings = settings;
    }
    emit settingsChanged();
}

void GlobalSettingsManager::setGlobalSettings(GlobalSettings settings)
{
    const QString defaultDatabasePath = EnvironmentSettingsSource::instance()->defaultDatabasePath();
    const QString directory = EnvironmentSettingsSource::instance()->globalSettingsPath();
    const QString path = settingsFilePath();
    qDebug().nospace() << "using file: " << path;

    // The path ends in "/settings.json" and so is never empty: an empty m_unreadFile cannot match
    // it.
    if (path == m_unreadFile) {
        qDebug() << "GlobalSettingsManager::setGlobalSettings: the settings file" << path
                 << "could not be read when the settings were loaded and is not replaced;"
                 << "the previous settings stay in force";
        emit settingsChanged();
        return;
    }

    if (!QDir(directory).exists())
        QDir().mkpath(directory);

    // Built from nothing rather than from the file's content, so the new file holds just what the
    // two writers insert.
    QJsonObject root;
    writeScreenResolutionSettings(settings, root);
    writeLocalDBStorageSettings(settings, root);

    // The root was filled before the default path is put in below, which keeps that default out of
    // the file.
    if (JsonSettingsFile::writeObject(path, root)) {
        // The file keeps no path (the next load takes the default); the
        // current settings take the default at once.
        settings.setDBStorageSettings(LocalDBStorageSettings(
            storagePathOrDefault(settings.localDBStorageSettings().storagePath(), defaultDatabasePath)));
        // This lock lasts to the end of the branch and is gone when the signal is emitted.
        QMutexLocker lock(&m_mutex);
        m_settings = settings;
    } else {
        qDebug() << "GlobalSettingsManager::setGlobalSettings: the settings file cannot be written;"
                 << "the previous settings stay in force";
    }
    emit settingsChanged();
}

void GlobalSettingsManager::readScreenResolutionSettings(const QJsonObject& root, GlobalSettings& settings)
{
    const QJsonValue section = root.value(kScreenResolution);
    if (!section.isObject())
        return;
    const QJsonObject object = section.toObject();
    // A fresh value, so a section that is present replaces the resolution entirely: a key that is
    // missing or not a number does not bring back the earlier figure.
    ScreenResolutionSettings resolution;
    const QJsonValue x = object.value(kPxPerMMX);
    if (x.isDouble()) {
        resolution.setPxPerMMX(x.toDouble());
        resolution.completeCalibration();
    }
    const QJsonValue y = object.value(kPxPerMMY);
    if (y.isDouble()) {
        resolution.setPxPerMMY(y.toDouble());
        resolution.completeCalibration();
    }
    settings.setScreenResolutionSettings(resolution);
}

void GlobalSettingsManager::readLocalDBStorageSettings(const QJsonObject& root, const QString& defaultPath,
                                                       GlobalSettings& settings)
{
    // The current path is the fallback for a missing section or a value that is not a string. An
    // empty string in the file does replace it, and then becomes the default path below.
    QString storagePath = settings.localDBStorageSettings().storagePath();
    const QJsonValue section = root.value(kLocalDBStorage);
    if (section.isObject()) {
        const QJsonValue value = section.toObject().value(kStoragePath);
        if (value.isString())
            storagePath = value.toString();
    }
    settings.setDBStorageSettings(LocalDBStorageSettings(storagePathOrDefault(storagePath, defaultPath)));
}

void GlobalSettingsManager::writeScreenResolutionSettings(const GlobalSettings& settings, QJsonObject& root)
{
    const ScreenResolutionSettings resolution = settings.screenResolutionSettings();
    QJsonObject object;
    object.insert(kPxPerMMX, resolution.pxPerMMX());
    object.insert(kPxPerMMY, resolution.pxPerMMY());
    root.insert(kScreenResolution, object);
}

void GlobalSettingsManager::writeLocalDBStorageSettings(const GlobalSettings& settings, QJsonObject& root)
{
    const QString storagePath = settings.localDBStorageSettings().storagePath();
    // Leaving the section out, rather than writing an empty path, makes the next load fall back by
    // itself.
    if (storagePath.isEmpty())
        return;
    QJsonObject object;
    object.insert(kStoragePath, storagePath);
    root.insert(kLocalDBStorage, object);
}
