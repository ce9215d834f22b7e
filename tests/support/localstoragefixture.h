#pragma once

#include "database/ecglocaldbstorage.h"
#include "support/databaseservicefixture.h"
#include "support/storageoutcome.h"

#include <QObject>
#include <QStringList>
#include <QTest>

#include <utility>

// The local storage over the fixture's service, a record file store and an
// account source of the test, all three in the database thread and deleted
// there when the test ends.
template <typename Files, typename Accounts>
class LocalStorageFixture : public DatabaseServiceFixture
{
protected:
    // Takes the file store and account source and creates the storage over
    // them (its clock set when one is given), after the service is set up.
    void createStorage(Files* files, Accounts* accounts, ECGLocalDBStorage::Clock clock = {})
    {
        m_files = files;
        m_files->moveToThread(&m_thread);
        m_accounts = accounts;
        m_accounts->moveToThread(&m_thread);
        m_storage = new ECGLocalDBStorage(m_service, m_files, m_accounts);
        if (clock)
            m_storage->setClock(std::move(clock));
        m_storage->moveToThread(&m_thread);
    }

    // Saves and expects success; the stored index.
    ECGIndex saved(const ECGDocument& document)
    {
        const StorageOutcome outcome = outcomeOf(m_storage->saveDocumentAsync(document));
        EXPECT_TRUE(outcome.completed) << outcome.message.toStdString();
        return outcome.data.value<ECGIndex>();
    }

    // Opens the storage; the reasons it gave for an unavailable database.
    QStringList openStorage(int timeoutMs = 10000)
    {
        bool opened = false;
        QStringList reasons;
        QObject context;
        QObject::connect(m_storage, &ECGDBStorage::unavailable, &context,
            [&](const QString& reason) { reasons.append(reason); });
        QObject::connect(m_storage, &ECGDBStorage::opened, &context, [&] { opened = true; });
        m_storage->openAsync();
        EXPECT_TRUE(QTest::qWaitFor([&] { return opened; }, timeoutMs));
        return reasons;
    }

    void TearDown() override
    {
        call([this] {
            delete m_storage;
            delete m_files;
            delete m_accounts;
        });
        DatabaseServiceFixture::TearDown();
    }

    Files* m_files = nullptr;
    Accounts* m_accounts = nullptr;
    ECGLocalDBStorage* m_storage = nullptr;
};
