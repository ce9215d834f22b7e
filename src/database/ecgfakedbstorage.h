#pragma once

#include "database/ecgdbmetadata.h"
#include "database/ecgdbstorage.h"
#include "model/guardedvalue.h"

#include <QList>
#include <QString>

#include <atomic>

// A storage without a database: random browser rows in memory (1024 more at
// every opening), searched in memory; every found row loads the demo record
// from the resources (":/files/demo/checker9.iecg", through the file format
// registry), saves complete without storing anything, removals drop the row.
// User and device lists fail with "Метод не реализован"; the imported-file
// look-up and the test data keep the base answer. The rows are touched only
// in the storage's thread.
class ECGFakeDBStorage : public ECGDBStorage
{
    Q_OBJECT
public:
    explicit ECGFakeDBStorage(QObject* parent = nullptr);
    ~ECGFakeDBStorage() override;

    // The process-wide fake storage, created without a parent on the first
    // call and kept.
    static ECGFakeDBStorage* instance();

    // How long every search blocks the storage's thread (1000 ms); tests set 0.
    void setSearchPauseMs(int milliseconds);
    // The record every load answers with (":/files/demo/checker9.iecg");
    // tests point it elsewhere.
    QString demoRecordPath() const;
    void setDemoRecordPath(const QString& path);

public slots:
    bool isReadOnly() const override;

protected:
    void doOpen() override;
    void doClose() override;
    void doSearchECG(ECGFullSearchCriteria criteria, ECGDBMetadataField sortField,
        bool sortDescending, ECGDBStorageResponse* pResponse) override;
    // The fake's rows keep their order whatever the sort.
    void doSearchPage(ECGFullSearchCriteria criteria, ECGDBMetadataField sortField,
        bool sortDescending, int offset, int limit, ECGDBStorageResponse* pResponse) override;
    void doLoadDocumentAsync(ECGIndex index, ECGDBStorageResponse* pResponse) override;
    void doSaveDocumentAsync(ECGDocument document, ECGDBStorageResponse* pResponse) override;
    void doRemoveDocument(ECGIndex index, ECGDBStorageResponse* pResponse) override;
    void doGetAllUsersAsync(ECGDBStorageResponse* pResponse) override;
    void doGetAllDevicesAsync(ECGDBStorageResponse* pResponse) override;

private:
    // The rows the criteria match, after the search pause.
    QList<ECGDBMetadata> matchingRows(const ECGFullSearchCriteria& criteria) const;
    // Position of the first row with the index's UUID, or -1.
    int findRow(const ECGIndex& index) const;

    QList<ECGDBMetadata> m_rows;
    std::atomic_int m_searchPauseMs { 1000 };
    GuardedValue<QString> m_demoRecordPath { QStringLiteral(":/files/demo/checker9.iecg") };
};
