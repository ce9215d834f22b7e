#pragma once

#include <gtest/gtest.h>

#include "database/databasemetatypes.h"
#include "database/sqliteecgdatabaseservice.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettingsmanager.h"
#include "support/logcapture.h"

#include <QMetaObject>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <memory>
#include <type_traits>
#include <utility>

// A SQLiteECGDatabaseService in a database thread of its own, over a global
// settings manager of the test whose paths point into a temporary directory.
// call() runs a function in that thread and waits for its result; the
// connection is closed and removed there when the test ends.
class DatabaseServiceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerDatabaseMetaTypes();
        ASSERT_TRUE(m_dir.isValid());
        m_root = std::make_unique<EnvironmentSettingsSource::ScopedPathRoot>(m_dir.path());
        m_settings = std::make_unique<GlobalSettingsManager>();
        m_thread.start();
        m_context = new QObject();
        m_context->moveToThread(&m_thread);
        m_service = new SQLiteECGDatabaseService(m_settings.get());
        m_service->moveToThread(&m_thread);
    }

    void TearDown() override
    {
        call([this] {
            m_service->close();
            delete m_service;
            QSqlDatabase::removeDatabase(SQLiteECGDatabaseService::connectionName());
        });
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }

    // Points the storage path at `path` (storing an empty path makes the
    // default database path current).
    void setStoragePath(const QString& path)
    {
        GlobalSettings settings = m_settings->globalSettings();
        settings.setDBStorageSettings(LocalDBStorageSettings(path));
        m_settings->setGlobalSettings(settings);
    }
    QString storagePath() const { return m_dir.filePath(QStringLiteral("database")); }

    // Sets the storage path below the temporary directory and opens.
    void openService()
    {
        setStoragePath(storagePath());
        call([this] { m_service->open(); });
        ASSERT_TRUE(call([] { return connection().isOpen(); }));
    }

    template <typename Function>
    auto call(Function function) -> decltype(function())
    {
        using Result = decltype(function());
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(m_context, function, Qt::BlockingQueuedConnection);
        } else {
            Result result {};
            QMetaObject::invokeMethod(
                m_context, [&] { result = function(); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

    // In the database thread only.
    static QSqlDatabase connection()
    {
        return QSqlDatabase::database(SQLiteECGDatabaseService::connectionName(), false);
    }
    // Runs SQL of the test on the service's connection (database thread);
    // returns the first column of the first row, or an error text.
    QVariant sql(const QString& statement)
    {
        return call([statement] {
            QSqlQuery query(connection());
            if (!query.exec(statement))
                return QVariant(QStringLiteral("error: ") + query.lastError().text());
            return query.next() ? query.value(0) : QVariant();
        });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<EnvironmentSettingsSource::ScopedPathRoot> m_root;
    std::unique_ptr<GlobalSettingsManager> m_settings;
    QThread m_thread;
    QObject* m_context = nullptr;
    SQLiteECGDatabaseService* m_service = nullptr;
};

// The rows one stored ECG needs, with their Ids after the inserts.
struct StoredGraph {
    DBOrganization organization;
    DBUserAccount account;
    DBOrganizationDivision division;
    DBDeviceModel model;
    DBDevice device;
    DBPatient patient;
    DBMedicalRecord record;
    DBEcg ecg;
};

// Inserts one organisation, account, division, model, device, patient,
// medical record and ECG through the service (database thread only). `tag`
// keeps names apart when called more than once.
inline StoredGraph storeGraph(SQLiteECGDatabaseService* service, const QString& tag,
                              const QString& familyName = QStringLiteral("Иванов"))
{
    // One transaction: one write to disk instead of eight.
    const bool inTransaction = service->transaction();
    StoredGraph g;
    g.organization.OrganizationName = QStringLiteral("Организация ") + tag;
    g.organization = service->insertOrganization(g.organization);
    g.account.OrganizationId = g.organization.Id;
    g.account.AccountName = QStringLiteral("doctor") + tag;
    g.account.FullName = QStringLiteral("Доктор ") + tag;
    g.account = service->insertUserAccount(g.account);
    g.division.OrganizationId = g.organization.Id;
    g.division.DivisionName = QStringLiteral("Отделение ") + tag;
    g.division = service->insertOrganizationDivision(g.division);
    g.model.ModelName = QStringLiteral("Модель ") + tag;
    g.model = service->insertDeviceModel(g.model);
    g.device.OrganizationDivisionId = g.division.Id;
    g.device.DeviceModelId = g.model.Id;
    g.device.DeviceSerial = QStringLiteral("C02") + tag;
    g.device = service->insertDevice(g.device);
    g.patient.Ident = QStringLiteral("P") + tag;
    g.patient.FamilyName = familyName;
    g.patient.GivenName = QStringLiteral("Пётр");
    g.patient.MiddleName = QStringLiteral("Ильич");
    g.patient.BirthDate = QDate(1960, 5, 17);
    g.patient = service->insertPatient(g.patient);
    g.record.PatientId = g.patient.Id;
    g.record.OrganizationId = g.organization.Id;
    g.record.AuthorId = g.account.Id;
    g.record.Created = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    g.record = service->insertMedicalRecord(g.record);
    g.ecg.OrganizationId = g.organization.Id;
    g.ecg.MedicalRecordId = g.record.Id;
    g.ecg.DeviceId = g.device.Id;
    g.ecg.AuthorId = g.account.Id;
    g.ecg.Ident = QStringLiteral("K") + tag;
    g.ecg.Acquired = QDateTime(QDate(2024, 2, 3), QTime(10, 11, 12));
    g.ecg.Received = QDateTime(QDate(2024, 2, 3), QTime(10, 20, 30));
    g.ecg.CableType = ECGCableTypes::TenWire;
    g.ecg.LeadSystem = ECGLeadSystems::Standard;
    g.ecg.OriginalFileName = QStringLiteral("file") + tag + QStringLiteral(".iecg");
    g.ecg.StorageFilePath = QStringLiteral("ECGS/2024/") + tag + QStringLiteral(".iecg");
    g.ecg.ImportedFileChecksum = QStringLiteral("md5") + tag;
    g.ecg = service->insertEcg(g.ecg);
    if (inTransaction)
        service->commit();
    return g;
}
