#pragma once

#include "model/ecgenumerations.h"
#include "model/leadsystemconversion.h"
#include "settings/usersettings.h"
#include "settings/vieweruseraccount.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>

class ViewerAccountManager;

// Owns the settings of the signed-in account. Reads them from the account's
// "usersettings.json" whenever the account manager announces an account,
// writes them back whole whenever a caller hands in new settings, and
// announces every load and store by settingsChanged(), also when the file
// could not be read or written.
//
// Lives in the GUI thread, where loading and storing run. userSettings() and
// getLeadSystemConversion() may be called from any thread: they work on a copy
// taken under a lock, and the signal is emitted after the lock is released.
class UserSettingsManager : public QObject
{
    Q_OBJECT
public:
    // `accounts` = nullptr follows ViewerAccountManager::instance(). Tests
    // create their own managers over their own account managers.
    explicit UserSettingsManager(ViewerAccountManager* accounts = nullptr, QObject* parent = nullptr);

    // The process-wide manager, created on the first call without a parent
    // and never destroyed.
    static UserSettingsManager* instance();

    UserSettings userSettings() const;

    // The conversion of the current preferences. Custom: the custom leads with
    // Resp left out unless `withResp`. Any other system: its table with
    // respiration when both `withResp` and the preference flag are true. See
    // ECGPreferenceSettings::leadSystemConversion for leads and systems that
    // have no conversion.
    LeadSystemConversion getLeadSystemConversion(bool withResp) const;

    // The account's settings directory: the account settings path + "/" + the
    // current account's UUID without braces.
    QString getSettingsDirectory() const;

public slots:
    // Makes `newSettings` current and writes the file. When the directory or
    // the file cannot be written the previous settings stay current and the
    // file on disk is left as it was. So it is when the last load found a
    // file there that it could not read (or could not even look at): what it
    // holds was never read, and is not replaced by settings made without it.
    // Emits settingsChanged() in either case.
    void setUserSettings(const UserSettings& newSettings);
    // Reads the current account's file over the current settings (keys that
    // the file lacks keep their values) and emits settingsChanged(). The
    // argument is not consulted: the account manager's current account is.
    // A file that cannot be read or looked at is logged with the reason and
    // leaves the current settings as they are.
    void loadUserSettings(const ViewerUserAccount& account);

signals:
    void settingsChanged();

private:
    QString settingsFilePath() const;

    void readECGPreferenceSettings(const QJsonObject& root, UserSettings& settings) const;
    void readPlotLineSettings(const QJsonObject& preferences, ECGPreferenceSettings& result) const;
    void readCustomLeads(const QJsonObject& preferences, ECGPreferenceSettings& result) const;
    void readThermalPrinterSettings(const QJsonObject& root, UserSettings& settings) const;
    void readDeviceFilterSettings(const QJsonObject& root, UserSettings& settings) const;
    void readRecordSettings(const QJsonObject& root, UserSettings& settings) const;
    void readUISettings(const QJsonObject& root, UserSettings& settings) const;

    void writeECGPreferenceSettings(const UserSettings& settings, QJsonObject& root) const;
    void writePlotLineSettings(const ECGPreferenceSettings& preferences, QJsonObject& object) const;
    void writeCustomLeads(const ECGPreferenceSettings& preferences, QJsonObject& object) const;
    void writeThermalPrinterSettings(const UserSettings& settings, QJsonObject& root) const;
    void writeDeviceFilterSettings(const UserSettings& settings, QJsonObject& root) const;
    void writeRecordSettings(const UserSettings& settings, QJsonObject& root) const;
    void writeUISettings(const UserSettings& settings, QJsonObject& root) const;

    mutable QMutex m_mutex;
    UserSettings m_settings;
    // The file the last load could not read; empty when it read one or found
    // none. Used by loads and stores only (GUI thread).
    QString m_unreadFile;
    // Built once by the constructor, read-only afterwards.
    QMap<ECGChannelNames, QString> m_leadNames;
    QHash<QString, ECGChannelNames> m_nameLeads;
    QMap<ECGLeadSystems, QString> m_leadSystemNames;
    QHash<QString, ECGLeadSystems> m_nameLeadSystems;

    QPointer<ViewerAccountManager> m_accounts;
};
