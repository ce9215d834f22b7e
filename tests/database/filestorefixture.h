#pragma once

#include "database/ecgdbdefaultfilestorage.h"
#include "files/nelvofileformat.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettingsmanager.h"
#include "support/randomecgdocument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Whether `document` is a default-constructed record (whose study is stamped
// with the time it was made).
inline bool isDefaultRecord(const ECGDocument& document)
{
    ECGDocument fresh;
    fresh.setStudy(ECGStudy(document.study().acquired(), QString()));
    return document == fresh;
}

// A record file tree below a temporary directory, over a global settings
// manager of the test's own whose storage path points there.
class FileStoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = std::make_unique<EnvironmentSettingsSource::ScopedPathRoot>(m_dir.path());
        m_settings = std::make_unique<GlobalSettingsManager>();
        GlobalSettings settings = m_settings->globalSettings();
        settings.setDBStorageSettings(LocalDBStorageSettings(storagePath()));
        m_settings->setGlobalSettings(settings);
        m_store = newStore();
    }

    // A store as the program makes it after a start.
    std::unique_ptr<ECGDBDefaultFileStorage> newStore() const
    {
        return std::make_unique<ECGDBDefaultFileStorage>(
            m_settings.get(), NelvoFileFormat::instance());
    }

    QString storagePath() const { return m_dir.filePath(QStringLiteral("database")); }
    QString treeRoot() const { return storagePath() + QStringLiteral("/ECGS"); }
    QString full(const QString& relative) const { return treeRoot() + QLatin1Char('/') + relative; }

    static ECGDocument record(quint32 seed, const QString& serial, const QDateTime& acquired)
    {
        ECGDocument document = randomrecord::makeDocument(
            seed, LeadSystemConversion(ECGLeadSystems::Standard, false), 80);
        DeviceRecord device = document.deviceRecord();
        device.setSerial(serial);
        document.setDeviceRecord(device);
        ECGStudy study = document.study();
        study.setAcquired(acquired);
        document.setStudy(study);
        return document;
    }

    // The record as the main format stores it: equal bytes, equal records.
    static QByteArray serialized(const ECGDocument& document)
    {
        return NelvoFileFormat::instance()->SerializeDocument(document);
    }

    // saveECG then commitECG; the relative path or an empty text.
    QString store(ECGDBFileStorage& store, const ECGDocument& document)
    {
        const QString path = store.saveECG(document);
        if (!path.isEmpty()) {
            EXPECT_TRUE(store.commitECG(path)) << path.toStdString();
        }
        return path;
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool writeBytes(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
    }
    static QString md5Of(const QByteArray& bytes)
    {
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }

    // Every file below the temporary directory except the settings, relative to it.
    QStringList filesBelow(const QString& path) const
    {
        QStringList files;
        QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(m_dir.path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<EnvironmentSettingsSource::ScopedPathRoot> m_root;
    std::unique_ptr<GlobalSettingsManager> m_settings;
    std::unique_ptr<ECGDBDefaultFileStorage> m_store;
};
