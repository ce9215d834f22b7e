// A stored row opens only its own record file: a row that names another
// record's file is refused at load and at an overwrite with the reason, and
// its removal takes the row and leaves that file to its record; a record's
// own file loads and is removed however it was written (new, overwritten,
// imported, by a program that kept no digest or a stale one).

#include "database/dbauthenticatedaccountsource.h"
#include "database/ecgdbdefaultfilestorage.h"
#include "database/ecglocaldbstorage.h"
#include "files/nelvofileformat.h"
#include "model/leadsystemconversion.h"
#include "support/localstoragefixture.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"
#include "support/randomecgdocument.h"
#include "support/storageoutcome.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>

namespace {

class OwnFileTest
    : public LocalStorageFixture<ECGDBDefaultFileStorage, DBAuthenticatedAccountSource>
{
protected:
    void SetUp() override
    {
        DatabaseServiceFixture::SetUp();
        openService();
        createStorage(new ECGDBDefaultFileStorage(m_settings.get(), NelvoFileFormat::instance()),
            new DBAuthenticatedAccountSource());
    }

    // A small recording of its own patient, without an index.
    static ECGDocument recording(quint32 seed, const QString& patientIdent)
    {
        ECGDocument document = randomrecord::makeDocument(
            seed, LeadSystemConversion(ECGLeadSystems::Standard, false), 32);
        document.setECGIndex(ECGIndex());
        document.setImportedFileChecksum(QString());
        PatientRecord patient = document.patientRecord();
        patient.setIdent(patientIdent);
        document.setPatientRecord(patient);
        DeviceRecord device = document.deviceRecord();
        device.setSerial(QStringLiteral("OWN"));
        document.setDeviceRecord(device);
        ECGStudy study = document.study();
        study.setAcquired(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 8)));
        document.setStudy(study);
        return document;
    }

    DBEcg row(const ECGIndex& index)
    {
        return call([this, index] { return m_service->getEcg(index.ecgId()); });
    }
    QString full(const QString& relative) const
    {
        return storagePath() + QStringLiteral("/ECGS/") + relative;
    }
    static QByteArray bytesOf(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool writeBytes(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    int ecgCount() { return sql(QStringLiteral("SELECT COUNT(*) FROM Ecg")).toInt(); }

    // Sets one text column of a row, the value bound; a null text stores
    // NULL, as a program that kept no digest left it.
    void setColumn(const ECGIndex& index, const QString& column, const QString& value)
    {
        const bool done = call([index, column, value] {
            QSqlQuery query(connection());
            query.prepare(QStringLiteral("UPDATE Ecg SET ") + column
                + QStringLiteral(" = :value WHERE Id = :id"));
            query.bindValue(QStringLiteral(":value"), value.isNull() ? QVariant() : value);
            query.bindValue(QStringLiteral(":id"), index.ecgId().toString());
            return query.exec() && query.numRowsAffected() == 1;
        });
        ASSERT_TRUE(done) << column.toStdString();
    }

    StorageOutcome load(const ECGIndex& index)
    {
        return outcomeOf(m_storage->loadDocumentAsync(index));
    }
    StorageOutcome remove(const ECGIndex& index)
    {
        return outcomeOf(m_storage->removeDocumentAsync(index));
    }
    // The patient of the record the load gave, or the failure.
    QString patientOnLoad(const ECGIndex& index)
    {
        const StorageOutcome outcome = load(index);
        if (!outcome.completed)
            return QStringLiteral("failed: ") + outcome.message;
        return outcome.data.value<ECGDocument>().patientRecord().ident();
    }

    LogCapture m_log;
};

enum class Pointing { KeepingItsDigest, WithoutADigest };

struct OtherFileCase
{
    const char* name;
    Pointing pointing;
};

void PrintTo(const OtherFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class OtherRecordsFileTest : public OwnFileTest, public ::testing::WithParamInterface<OtherFileCase>
{ };

} // namespace

TEST_P(OtherRecordsFileTest, IsRefusedAtLoadAndKeptAtRemoval)
{
    const ECGIndex mine = saved(recording(1, QStringLiteral("PAT-A")));
    const ECGIndex other = saved(recording(2, QStringLiteral("PAT-B")));
    const DBEcg otherRow = row(other);
    const QString otherFile = full(otherRow.StorageFilePath);
    const QByteArray otherBytes = bytesOf(otherFile);
    ASSERT_FALSE(otherBytes.isEmpty());

    setColumn(mine, QStringLiteral("StorageFilePath"), otherRow.StorageFilePath);
    if (GetParam().pointing == Pointing::WithoutADigest)
        setColumn(mine, QStringLiteral("StorageFileChecksum"), QString());

    // The other patient's recording is not shown under this row's patient.
    EXPECT_EQ(load(mine).message,
        QStringLiteral("Не удалось получить ЭКГ\nФайл %1 содержит ЭКГ %2, а не %3")
            .arg(otherRow.StorageFilePath, other.ecgIdent(), mine.ecgIdent()));
    EXPECT_TRUE(m_log.contains(QStringLiteral("refused to load ") + mine.ecgIdent()));
    EXPECT_EQ(patientOnLoad(other), QStringLiteral("PAT-B"));
    EXPECT_EQ(bytesOf(otherFile), otherBytes);

    // Nor is that file written over by a save under this row's index.
    ECGDocument again = recording(3, QStringLiteral("PAT-A"));
    again.setECGIndex(mine);
    EXPECT_EQ(outcomeOf(m_storage->saveDocumentAsync(again)).message,
        QStringLiteral("Не удалось сохранить ЭКГ!\nФайл %1 содержит ЭКГ %2, а не %3")
            .arg(otherRow.StorageFilePath, other.ecgIdent(), mine.ecgIdent()));
    EXPECT_TRUE(m_log.contains(QStringLiteral("refused to overwrite ") + mine.ecgIdent()));
    EXPECT_EQ(bytesOf(otherFile), otherBytes);
    EXPECT_FALSE(QFileInfo::exists(otherFile + QStringLiteral(".part")));
    EXPECT_EQ(patientOnLoad(other), QStringLiteral("PAT-B"));

    // The row goes; the file stays for its own record, which still opens.
    EXPECT_TRUE(remove(mine).completed);
    EXPECT_EQ(ecgCount(), 1);
    EXPECT_TRUE(row(mine).Id.isNull());
    EXPECT_TRUE(m_log.contains(QStringLiteral("removed the row of ") + mine.ecgIdent()
        + QStringLiteral(" and kept its file ") + otherRow.StorageFilePath
        + QStringLiteral(": it holds the record ") + other.ecgIdent()));
    EXPECT_EQ(bytesOf(otherFile), otherBytes);
    EXPECT_FALSE(QFileInfo::exists(otherFile + QStringLiteral(".part")));
    EXPECT_EQ(patientOnLoad(other), QStringLiteral("PAT-B"));

    // And the other record is removed with its file as ever.
    EXPECT_TRUE(remove(other).completed);
    EXPECT_EQ(ecgCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(otherFile));
}

INSTANTIATE_TEST_SUITE_P(Rows, OtherRecordsFileTest,
    ::testing::Values(OtherFileCase { "keepingItsDigest", Pointing::KeepingItsDigest },
        OtherFileCase { "withoutADigest", Pointing::WithoutADigest }),
    [](const ::testing::TestParamInfo<OtherFileCase>& info) {
        return std::string(info.param.name);
    });

// A record's own file, however it came to be, loads and goes with its row.
TEST_F(OwnFileTest, ARecordsOwnFileLoadsAndIsRemovedHoweverItWasWritten)
{
    struct Case
    {
        const char* name;
        // Stores the record (and ages its row or file); its index.
        std::function<ECGIndex(quint32 seed, const QString& patient)> store;
    };
    const QList<Case> cases {
        { "new",
            [&](quint32 seed, const QString& patient) { return saved(recording(seed, patient)); } },
        { "overwritten",
            [&](quint32 seed, const QString& patient) {
                const ECGIndex index = saved(recording(seed, QStringLiteral("BEFORE")));
                ECGDocument again = recording(seed + 100, patient);
                again.setECGIndex(index);
                EXPECT_EQ(saved(again), index);
                return index;
            } },
        // The row's digest names the file even when the record written
        // into it carries another ident.
        { "overwritten under its Id by a record of another ident",
            [&](quint32 seed, const QString& patient) {
                const ECGIndex index = saved(recording(seed, QStringLiteral("BEFORE")));
                ECGDocument again = recording(seed + 100, patient);
                again.setECGIndex(ECGIndex(QUuid(), QStringLiteral("FOREIGN-1")));
                again.setECGIndex(ECGIndex(index.ecgId(), QString()));
                EXPECT_EQ(saved(again), index);
                EXPECT_EQ(again.identCode(), QStringLiteral("FOREIGN-1"));
                return index;
            } },
        // As the roads import a file: a new record, its index dropped.
        { "imported",
            [&](quint32 seed, const QString& patient) {
                ECGDocument imported = recording(seed, patient);
                imported.setImportedFileChecksum(
                    QStringLiteral("0123456789abcdef0123456789abcdef"));
                return saved(imported);
            } },
        { "imported keeping its own ident",
            [&](quint32 seed, const QString& patient) {
                ECGDocument imported = recording(seed, patient);
                imported.setECGIndex(ECGIndex(QUuid(), QStringLiteral("IMPORTED-7")));
                imported.setImportedFileChecksum(
                    QStringLiteral("fedcba9876543210fedcba9876543210"));
                const ECGIndex index = saved(imported);
                EXPECT_EQ(index.ecgIdent(), QStringLiteral("IMPORTED-7"));
                return index;
            } },
        { "a row written without a digest",
            [&](quint32 seed, const QString& patient) {
                const ECGIndex index = saved(recording(seed, patient));
                setColumn(index, QStringLiteral("StorageFileChecksum"), QString());
                return index;
            } },
        // A program that keeps no digest rewrote the file of a row that has
        // one: the record in it is still the row's own.
        { "a file rewritten past the row's digest",
            [&](quint32 seed, const QString& patient) {
                const ECGIndex index = saved(recording(seed, QStringLiteral("BEFORE")));
                ECGDocument rewritten = recording(seed + 100, patient);
                rewritten.setECGIndex(index);
                EXPECT_TRUE(writeBytes(full(row(index).StorageFilePath),
                    NelvoFileFormat::instance()->SerializeDocument(rewritten)));
                return index;
            } },
    };
    quint32 seed = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString patient = QStringLiteral("PAT-") + QString::number(seed);
        const ECGIndex index = c.store(seed, patient);
        seed += 10;
        ASSERT_FALSE(index.ecgId().isNull());
        const QString file = full(row(index).StorageFilePath);
        ASSERT_TRUE(QFileInfo::exists(file));

        const StorageOutcome loaded = load(index);
        ASSERT_TRUE(loaded.completed) << loaded.message.toStdString();
        const ECGDocument document = loaded.data.value<ECGDocument>();
        EXPECT_EQ(document.patientRecord().ident(), patient);
        EXPECT_EQ(document.ecgIndex(), index);

        const int rows = ecgCount();
        const StorageOutcome removed = remove(index);
        EXPECT_TRUE(removed.completed) << removed.message.toStdString();
        EXPECT_EQ(ecgCount(), rows - 1);
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".part")));
    }
    EXPECT_FALSE(m_log.contains(QStringLiteral("refused to load")));
    EXPECT_FALSE(m_log.contains(QStringLiteral("kept its file")));
}

// A file whose record cannot be told is not judged: the removal fails with
// the system's reason and keeps row and file, and goes once it can be read.
TEST_F(OwnFileTest, ARemovalThatCannotReadTheFileKeepsRowAndFile)
{
    const ECGIndex index = saved(recording(3, QStringLiteral("PAT-C")));
    const QString file = full(row(index).StorageFilePath);
    const QByteArray bytes = bytesOf(file);
    call([this] {
        m_files->setFaultHookForTesting(
            [](const char* name) { return std::strcmp(name, "read") == 0 ? EIO : 0; });
    });
    EXPECT_EQ(remove(index).message,
        QStringLiteral("Не удалось удалить ЭКГ!\n") + QString::fromLocal8Bit(std::strerror(EIO)));
    EXPECT_EQ(ecgCount(), 1);
    EXPECT_EQ(bytesOf(file), bytes);

    call([this] { m_files->setFaultHookForTesting({}); });
    EXPECT_TRUE(remove(index).completed);
    EXPECT_EQ(ecgCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(file));
}

// An overwrite does not read again the file it committed itself, but one
// that anything replaced or wrote since is read: another record's file put
// at the row's name (renamed over it, or written into it as a copy by hand
// does) is refused as ever, right after the save that committed the row's.
TEST_F(OwnFileTest, AnOverwriteReadsAgainAFileReplacedSinceItsOwnSave)
{
    struct Case
    {
        const char* name;
        bool inPlace;
    };
    quint32 seed = 40;
    for (const Case& c : { Case { "renamed over it", false }, Case { "written into it", true } }) {
        SCOPED_TRACE(c.name);
        const ECGIndex mine = saved(recording(seed++, QStringLiteral("PAT-A")));
        ECGDocument first = recording(seed++, QStringLiteral("PAT-A"));
        first.setECGIndex(mine);
        ASSERT_EQ(saved(first), mine);
        const ECGIndex other = saved(recording(seed++, QStringLiteral("PAT-B")));
        const QString mineFile = full(row(mine).StorageFilePath);
        const QByteArray otherBytes = bytesOf(full(row(other).StorageFilePath));
        if (c.inPlace) {
            ASSERT_TRUE(writeBytes(mineFile, otherBytes));
        } else {
            const QString copy = mineFile + QStringLiteral(".copy");
            ASSERT_TRUE(writeBytes(copy, otherBytes));
            ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(),
                          QFile::encodeName(mineFile).constData()),
                0);
        }

        ECGDocument again = recording(seed++, QStringLiteral("PAT-A"));
        again.setECGIndex(mine);
        EXPECT_EQ(outcomeOf(m_storage->saveDocumentAsync(again)).message,
            QStringLiteral("Не удалось сохранить ЭКГ!\nФайл %1 содержит ЭКГ %2, а не %3")
                .arg(row(mine).StorageFilePath, other.ecgIdent(), mine.ecgIdent()));
        EXPECT_EQ(bytesOf(mineFile), otherBytes);
        EXPECT_EQ(patientOnLoad(other), QStringLiteral("PAT-B"));
    }
}
