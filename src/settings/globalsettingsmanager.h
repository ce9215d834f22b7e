#pragma once

#include "settings/globalsettings.h"

#include <QJsonObject>
#include <QMutex>
#include <QObject>

// Owns the machine-wide settings: loads them from "settings.json" in the
// global settings directory, writes them back whole on every store and
// announces every load and store by settingsChanged(), also when the file
// could not be read or written.
//
// Lives in the GUI thread, where loading and storing run; globalSettings() may
// be called from any thread (it returns a copy taken under a lock, and the
// signal is emitted after the lock is released).
class GlobalSettingsManager : public QObject
{
    Q_OBJECT
public:
    // Tests create their own managers; the program uses instance().
    explicit GlobalSettingsManager(QObject* parent = nullptr);

    // The process-wide manager, created on the first call without a parent
    // and never destroyed.
    static GlobalSettingsManager* instance();

    GlobalSettings globalSettings() const;

    // The settings file: the global settings directory + "/settings.json".
    static QString settingsFilePath();

public slots:
    // Makes `settings` current and writes the file. An empty storage path is
    // written as no path and made current as the default database path, as
    // loading does. When the file cannot be written the previous settings
    // stay current and the file on disk is left as it was. So it is when the
    // last load found a file there that it could not read (or could not even
    // look at): what it holds was never read, and is not replaced by
    // settings made without it. Emits settingsChanged() in either case.
    void setGlobalSettings(GlobalSettings settings);
    // Reads the file into the current settings and emits settingsChanged().
    // Without a file the storage path becomes the default database path; an
    // empty storage path is never left in force. A file that cannot be read
    // or looked at is logged with the reason and leaves the current
    // settings as they are.
    void loadGlobalSettings();

signals:
    void settingsChanged();

private:
    static void readScreenResolutionSettings(const QJsonObject& root, GlobalSettings& settings);
    static void readLocalDBStorageSettings(const QJsonObject& root, const QString& defaultPath,
                                           GlobalSettings& settings);
    static void writeScreenResolutionSettings(const GlobalSettings& settings, QJsonObject& root);
    static void writeLocalDBStorageSettings(const GlobalSettings& settings, QJsonObject& root);

    mutable QMutex m_mutex;
    GlobalSettings m_settings;
    // The file the last load could not read; empty when it read one or found
    // none. Used by loads and stores only (GUI thread).
    QString m_unreadFile;
};
