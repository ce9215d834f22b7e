// The local storage over the real record file tree: where a record lands,
// that it reads back whole, that a path from a damaged row reaches no file
// outside the tree, that a refused COMMIT leaves rows and files as they were,
// and that an opening tidies what a crash left.

#include "database/dbauthenticatedaccountsource.h"
#include "database/ecgdbdefaultfilestorage.h"
#include "database/ecglocaldbstorage.h"
#include "database/qmodsqlitedriver.h"
#include "support/localstoragefixture.h"
#include "files/nelvofileformat.h"
#include "model/leadsystemconversion.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"
#include "support/randomecgdocument.h"
#include "support/recordcomparison.h"
#include "support/storageoutcome.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Ch = ECGChannelNames;

class LocalStorageTreeTest : public LocalStorageFixture<ECGDBDefaultFileStorage, DBAuthenticatedAccountSource>
{
protected:
    void SetUp() override
    {
        DatabaseServiceFixture::SetUp();
        openService();
        createStorage(new ECGDBDefaultFileStorage(m_settings.get(), NelvoFileFormat::instance()),
                      new DBAuthenticatedAccountSource());
    }

    static ECGDocument recording(const QString& serial, const LeadSystemConversion& leads, quint32 seed)
    {
        ECGDocument document = randomrecord::makeDocument(seed, leads, 64);
        document.setECGIndex(ECGIndex());
        document.setImportedFileChecksum(QString());
        DeviceRecord device = document.deviceRecord();
        device.setSerial(serial);
        document.setDeviceRecord(device);
        ECGStudy study = document.study();
        study.setAcquired(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 8)));
        document.setStudy(study);
        return document;
    }
    StorageOutcome load(const ECGIndex& index)
    {
        return outcomeOf(m_storage->loadDocumentAsync(index));
    }
    QString pathOf(const ECGIndex& index)
    {
        return call([this, index] { return m_service->getEcg(index.ecgId()).StorageFilePath; });
    }
    QString tree() const { return storagePath() + QStringLiteral("/ECGS/"); }
    static QByteArray bytesOf(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int ecgCount() { return sql(QStringLiteral("SELECT COUNT(*) FROM Ecg")).toInt(); }
    static QString md5(const QByteArray& bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
    // The signal comes from the database thread and may come before this
    // thread waits, so it is heard through a queued connection to an object
    // of this thread rather than counted by a spy.
    void openStorage()
    {
        bool opened = false;
        QObject context;
        QObject::connect(m_storage, &ECGDBStorage::opened, &context, [&] { opened = true; });
        m_storage->openAsync();
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 10000));
    }

    LogCapture m_quiet;
};

} // namespace

TEST_F(LocalStorageTreeTest, ARecordLandsInItsDatedFileAndCarriesItsIdent)
{
    const ECGIndex index
        = saved(recording(QStringLiteral("S"), LeadSystemConversion(ECGLeadSystems::Standard, true), 1));
    EXPECT_EQ(pathOf(index), QStringLiteral("2024/03/05/09/S-0428-0000.iecg"));
    EXPECT_TRUE(QFileInfo::exists(tree() + QStringLiteral("2024/03/05/09/S-0428-0000.iecg")));
    EXPECT_FALSE(QFileInfo::exists(tree() + QStringLiteral("2024/03/05/09/S-0428-0000.iecg.part")));

    // The file itself names the record: read past the storage.
    const ECGDocument file = call([this] {
        ECGDocument document;
        m_files->loadECG(QStringLiteral("2024/03/05/09/S-0428-0000.iecg"), document);
        return document;
    });
    EXPECT_EQ(file.ecgIndex().ecgIdent(), QStringLiteral("S000000"));
    EXPECT_EQ(call([this, index] { return m_service->getEcg(index.ecgId()).ImportedFileChecksum; }),
        call([this] { return m_files->ecgCheckSum(QStringLiteral("2024/03/05/09/S-0428-0000.iecg")); }));

    // The second of the same second and device takes the next counter.
    const ECGIndex second
        = saved(recording(QStringLiteral("S"), LeadSystemConversion(ECGLeadSystems::Standard, true), 2));
    EXPECT_EQ(pathOf(second), QStringLiteral("2024/03/05/09/S-0428-0001.iecg"));
}

TEST_F(LocalStorageTreeTest, SerialsFromDevicesStayInTheDatedDirectory)
{
    const QList<QString> serials { QStringLiteral("../x"), QStringLiteral("A/B"),
        QStringLiteral("ABCDEFGHIJ") + QString(6, QChar(0)) };
    for (const QString& serial : serials) {
        SCOPED_TRACE(serial.toStdString());
        const ECGIndex index
            = saved(recording(serial, LeadSystemConversion(ECGLeadSystems::Standard, false), 3));
        const QString path = pathOf(index);
        EXPECT_TRUE(path.startsWith(QStringLiteral("2024/03/05/09/"))) << path.toStdString();
        EXPECT_EQ(path.count(QLatin1Char('/')), 4) << path.toStdString();
        EXPECT_TRUE(QFileInfo(tree() + path).isFile());
        // The row keeps the serial as the device sent it, without the NUL
        // characters that pad a fixed-width field.
        const QString stored = QString(serial).remove(QChar(0));
        EXPECT_EQ(call([this, stored] {
            for (const DBDevice& device : m_service->getAllDevices(QUuid())) {
                if (device.DeviceSerial == stored)
                    return true;
            }
            return false;
        }),
            true);
        EXPECT_TRUE(load(index).completed);
    }
}

// A store-and-reload gives the record back as it was saved.
TEST_F(LocalStorageTreeTest, RecordsReadBackAsSaved)
{
    const QList<LeadSystemConversion> conversions {
        LeadSystemConversion(ECGLeadSystems::Standard, true),
        LeadSystemConversion(ECGLeadSystems::Cabrera, false),
        LeadSystemConversion(QList<Ch> { Ch::V5, Ch::invAVR, Ch::I, Ch::aVR }),
        LeadSystemConversion(QList<Ch> { Ch::I, Ch::II, Ch::III, Ch::aVR, Ch::aVL, Ch::aVF, Ch::V1,
            Ch::V2, Ch::V3, Ch::V4, Ch::V5, Ch::V6, Ch::invAVR, Ch::V1, Ch::Resp }),
    };
    quint32 seed = 11;
    for (const LeadSystemConversion& leads : conversions) {
        SCOPED_TRACE(seed);
        const ECGDocument original = recording(QStringLiteral("RT"), leads, seed++);
        const ECGIndex index = saved(original);
        const StorageOutcome outcome = load(index);
        ASSERT_TRUE(outcome.completed) << outcome.message.toStdString();
        const ECGDocument loaded = outcome.data.value<ECGDocument>();
        EXPECT_EQ(loaded.ecgIndex(), index);
        // The document written carries the ident the storage gave it.
        ECGDocument expected = original;
        expected.setECGIndex(index);
        expectSameRecord(loaded, expected);
    }
}

TEST_F(LocalStorageTreeTest, DamagedRowPathsReachNothingOutsideTheTree)
{
    // Two files that a climbing or absolute path would name.
    const QString beside = storagePath() + QStringLiteral("/x.iecg");
    const QString outside = m_dir.filePath(QStringLiteral("outside.iecg"));
    for (const QString& file : { beside, outside }) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a record");
    }
    for (const QString& damaged : { QStringLiteral("../x.iecg"), outside, QStringLiteral("/etc/passwd") }) {
        SCOPED_TRACE(damaged.toStdString());
        const ECGIndex index
            = saved(recording(QStringLiteral("D"), LeadSystemConversion(ECGLeadSystems::Standard, false), 5));
        const QString stored = pathOf(index);
        call([this, index, damaged] {
            QSqlQuery query(connection());
            query.prepare(QStringLiteral("UPDATE Ecg SET StorageFilePath = :p WHERE Id = :id"));
            query.bindValue(QStringLiteral(":p"), damaged);
            query.bindValue(QStringLiteral(":id"), index.ecgId().toString());
            query.exec();
        });
        EXPECT_EQ(load(index).message, QStringLiteral("Файл записи находится вне хранилища"));
        // An overwrite is refused too; the removal takes the row and touches
        // no file.
        ECGDocument again
            = recording(QStringLiteral("D"), LeadSystemConversion(ECGLeadSystems::Standard, false), 6);
        again.setECGIndex(index);
        EXPECT_EQ(outcomeOf(m_storage->saveDocumentAsync(again)).message,
            QStringLiteral("Невозможно сохранить файл!"));
        const int rows = ecgCount();
        EXPECT_TRUE(outcomeOf(m_storage->removeDocumentAsync(index)).completed);
        EXPECT_EQ(ecgCount(), rows - 1);
        EXPECT_TRUE(QFileInfo::exists(beside));
        EXPECT_TRUE(QFileInfo::exists(outside));
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/etc/passwd")));
        EXPECT_TRUE(QFileInfo::exists(tree() + stored)) << "the record's own file is not the row's";
    }
}

// A record file replaced by a link to a file outside the tree: the record
// loads with its own message, and its removal takes the row alone.
TEST_F(LocalStorageTreeTest, ARecordFileLinkedOutOfTheTreeLoadsWithItsMessageAndIsRemoved)
{
    const QString outside = m_dir.filePath(QStringLiteral("outside.iecg"));
    const LeadSystemConversion leads(ECGLeadSystems::Standard, false);
    const ECGIndex index = saved(recording(QStringLiteral("L"), leads, 7));
    const QString file = tree() + pathOf(index);
    const QByteArray bytes = bytesOf(file);
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::link(outside, file));

    EXPECT_EQ(load(index).message, QStringLiteral("Файл записи находится вне хранилища"));
    EXPECT_TRUE(outcomeOf(m_storage->removeDocumentAsync(index)).completed);
    EXPECT_EQ(ecgCount(), 0);
    EXPECT_EQ(bytesOf(outside), bytes);
    EXPECT_EQ(QFileInfo(file).symLinkTarget(), QFileInfo(outside).absoluteFilePath());
}

TEST_F(LocalStorageTreeTest, AnOverwriteReplacesTheStoredFileInPlace)
{
    const ECGIndex index
        = saved(recording(QStringLiteral("S"), LeadSystemConversion(ECGLeadSystems::Standard, true), 1));
    const QString path = pathOf(index);
    const QString checksum
        = call([this, index] { return m_service->getEcg(index.ecgId()).ImportedFileChecksum; });

    ECGDocument edited
        = recording(QStringLiteral("S"), LeadSystemConversion(ECGLeadSystems::Standard, true), 2);
    PatientRecord patient = edited.patientRecord();
    patient.setFamilyName(QStringLiteral("Исправленная"));
    edited.setPatientRecord(patient);
    edited.setECGIndex(index);
    EXPECT_EQ(saved(edited), index);

    EXPECT_EQ(pathOf(index), path);
    EXPECT_FALSE(QFileInfo::exists(tree() + path + QStringLiteral(".part")));
    const StorageOutcome loaded = load(index);
    ASSERT_TRUE(loaded.completed) << loaded.message.toStdString();
    EXPECT_EQ(loaded.data.value<ECGDocument>().patientRecord().familyName(),
        QStringLiteral("Исправленная"));
    // The row keeps the checksum of the file as first stored, and the digest
    // of the file it now has.
    EXPECT_EQ(loaded.data.value<ECGDocument>().importedFileChecksum(), checksum);
    const QString now = call([this, path] { return m_files->ecgCheckSum(path); });
    EXPECT_NE(now, checksum);
    EXPECT_EQ(call([this, index] { return m_service->getEcg(index.ecgId()).StorageFileChecksum; }),
        now);

    // A row written before the digest was kept gets it before its overwrite.
    sql(QStringLiteral("UPDATE Ecg SET StorageFileChecksum = NULL"));
    edited.setStudy(ECGStudy(edited.study().acquired(), QStringLiteral("again")));
    EXPECT_EQ(saved(edited), index);
    EXPECT_EQ(call([this, index] { return m_service->getEcg(index.ecgId()).StorageFileChecksum; }),
        call([this, path] { return m_files->ecgCheckSum(path); }));
}

// The state a kill leaves in an overwrite of "Alpha" by "Gamma": its new file
// written beside the stored one, and its rows either never committed or
// committed before the rename. The opening keeps the file the rows confirm.
TEST_F(LocalStorageTreeTest, AnOverwriteCutShortKeepsTheFileItsRowsConfirm)
{
    const LeadSystemConversion leads(ECGLeadSystems::Standard, false);
    const auto named = [&](const QString& family, quint32 seed) {
        ECGDocument document = recording(QStringLiteral("S"), leads, seed);
        PatientRecord patient = document.patientRecord();
        patient.setIdent(family.toUpper());
        patient.setFamilyName(family);
        document.setPatientRecord(patient);
        return document;
    };
    const auto familyOnLoad = [this](const ECGIndex& index) {
        const StorageOutcome outcome = load(index);
        EXPECT_TRUE(outcome.completed) << outcome.message.toStdString();
        return outcome.data.value<ECGDocument>().patientRecord().familyName();
    };
    const auto rowFamily = [this](const ECGIndex& index) {
        return call([this, index] { return m_service->getEcgMetadata(index).patientFullName(); })
            .section(QLatin1Char(' '), 0, 0);
    };

    // Never committed: a store of the killed process wrote the new file, its
    // rows rolled back.
    const ECGIndex uncommitted = saved(named(QStringLiteral("Alpha"), 1));
    const QString uncommittedFile = tree() + pathOf(uncommitted);
    const QByteArray alphaBytes = bytesOf(uncommittedFile);
    ECGDocument gamma = named(QStringLiteral("Gamma"), 2);
    gamma.setECGIndex(uncommitted);
    const QString uncommittedPath = pathOf(uncommitted);
    ASSERT_TRUE(call([this, gamma, uncommittedPath] {
        ECGDBDefaultFileStorage killed(m_settings.get(), NelvoFileFormat::instance());
        return killed.saveECG(gamma, uncommittedPath);
    }));

    // Committed before the rename: the overwrite went through, and the files
    // are put back as they stood between the COMMIT and the rename.
    const ECGIndex committed = saved(named(QStringLiteral("Alpha"), 3));
    const QString committedFile = tree() + pathOf(committed);
    const QByteArray firstBytes = bytesOf(committedFile);
    ECGDocument delta = named(QStringLiteral("Delta"), 4);
    delta.setECGIndex(committed);
    EXPECT_EQ(saved(delta), committed);
    const QByteArray deltaBytes = bytesOf(committedFile);
    {
        QFile part(committedFile + QStringLiteral(".part"));
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(deltaBytes);
        QFile stored(committedFile);
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stored.write(firstBytes);
    }

    openStorage();
    EXPECT_FALSE(QFileInfo::exists(uncommittedFile + QStringLiteral(".part")));
    EXPECT_FALSE(QFileInfo::exists(committedFile + QStringLiteral(".part")));
    EXPECT_EQ(bytesOf(uncommittedFile), alphaBytes);
    EXPECT_EQ(rowFamily(uncommitted), QStringLiteral("Alpha"));
    EXPECT_EQ(familyOnLoad(uncommitted), QStringLiteral("Alpha"));
    EXPECT_EQ(bytesOf(committedFile), deltaBytes);
    EXPECT_EQ(rowFamily(committed), QStringLiteral("Delta"));
    EXPECT_EQ(familyOnLoad(committed), QStringLiteral("Delta"));
}

// A second program reading the database holds its lock past the busy
// time-out: the COMMIT of a removal or a save fails. Row and file stay as they
// were, and the failed COMMIT is rolled back, so the storage works again once
// the reader is done.
TEST_F(LocalStorageTreeTest, ARefusedCommitKeepsRowAndFileAndIsRolledBack)
{
    const LeadSystemConversion leads(ECGLeadSystems::Standard, false);
    const ECGIndex index = saved(recording(QStringLiteral("S"), leads, 1));
    const QString file = tree() + pathOf(index);
    const QByteArray bytes = bytesOf(file);
    ASSERT_FALSE(bytes.isEmpty());
    sql(QStringLiteral("PRAGMA busy_timeout = 50"));

    const QString readerName = QStringLiteral("reader");
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(new QModSQLiteDriver(), readerName);
        reader.setDatabaseName(storagePath() + QStringLiteral("/ECG.sqlite"));
        ASSERT_TRUE(reader.open());
        QSqlQuery read(reader);
        ASSERT_TRUE(read.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(read.exec(QStringLiteral("SELECT COUNT(*) FROM Ecg")) && read.next());

        // Each answer gives the engine's reason on a line of its own.
        const QString locked = QStringLiteral("\n") + storagePath()
            + QStringLiteral("/ECG.sqlite: database is locked");
        EXPECT_EQ(outcomeOf(m_storage->removeDocumentAsync(index)).message,
            QStringLiteral("Не удалось удалить ЭКГ!") + locked);
        EXPECT_EQ(outcomeOf(m_storage->saveDocumentAsync(recording(QStringLiteral("S"), leads, 2)))
                      .message,
            QStringLiteral("Не удалось сохранить ЭКГ!") + locked);
        EXPECT_TRUE(read.exec(QStringLiteral("ROLLBACK")));
        read.finish();
        reader.close();
    }
    QSqlDatabase::removeDatabase(readerName);

    EXPECT_EQ(ecgCount(), 1);
    EXPECT_EQ(bytesOf(file), bytes);
    const QDir folder = QFileInfo(file).dir();
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList { QFileInfo(file).fileName() });
    EXPECT_TRUE(load(index).completed);

    const ECGIndex later = saved(recording(QStringLiteral("S"), leads, 3));
    EXPECT_TRUE(outcomeOf(m_storage->removeDocumentAsync(index)).completed);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(ecgCount(), 1);
    EXPECT_TRUE(load(later).completed);
}

// What kills at each step leave, as the next opening finds it: a new record
// committed but not renamed, an overwrite prepared beside its file and never
// committed, one cut short in its writing, a removal committed with its file
// still aside, a save whose rows never came, and an overwrite beside a row
// written before rows kept the digest of their file. The opening puts a
// ".part" in place where a row names it and its digest is the row's, and
// removes it otherwise, over nothing, over the empty file that claimed the
// name, or over the record's own older file, never over another file: one
// that took the claim's place keeps the name, and the record is read where it
// waits. An empty claim without a row goes. Beside a row without a digest, a
// ".part" that reads
// whole as the same record goes in place, and one of another record goes
// without replacing the stored file. Without an open database it decides nothing.
TEST_F(LocalStorageTreeTest, AnOpeningFinishesOrRemovesWhatACrashLeft)
{
    const LeadSystemConversion leads(ECGLeadSystems::Standard, false);
    const ECGIndex renamed = saved(recording(QStringLiteral("A"), leads, 1));
    const ECGIndex overwritten = saved(recording(QStringLiteral("B"), leads, 2));
    const ECGIndex removed = saved(recording(QStringLiteral("C"), leads, 3));
    const ECGIndex cutShort = saved(recording(QStringLiteral("E"), leads, 4));
    const ECGIndex legacy = saved(recording(QStringLiteral("F"), leads, 5));
    const QString legacyFile = tree() + pathOf(legacy);
    sql(QStringLiteral("UPDATE Ecg SET StorageFileChecksum = NULL WHERE Id = '%1'")
            .arg(legacy.ecgId().toString()));
    const QString cutShortFile = tree() + pathOf(cutShort);
    const QByteArray cutShortBytes = bytesOf(cutShortFile);
    const QString renamedFile = tree() + pathOf(renamed);
    const QString overwrittenFile = tree() + pathOf(overwritten);
    const QString removedFile = tree() + pathOf(removed);
    const QString orphanFile = tree() + QStringLiteral("2024/03/05/09/D-0428-0000.iecg");
    const QByteArray renamedBytes = bytesOf(renamedFile);
    const QByteArray overwrittenBytes = bytesOf(overwrittenFile);
    const QByteArray newBytes = bytesOf(removedFile);
    ECGDocument legacyOverwrite = recording(QStringLiteral("F"), leads, 6);
    legacyOverwrite.setECGIndex(legacy);
    const QByteArray legacyBytes = NelvoFileFormat::instance()->SerializeDocument(legacyOverwrite);
    const ECGIndex claimed = saved(recording(QStringLiteral("H"), leads, 8));
    const QString claimedFile = tree() + pathOf(claimed);
    const QByteArray claimedBytes = bytesOf(claimedFile);
    const ECGIndex displaced = saved(recording(QStringLiteral("J"), leads, 9));
    const QString displacedFile = tree() + pathOf(displaced);
    const QByteArray otherBytes("another program's file, in place of the claim");
    const QString orphanClaim = tree() + QStringLiteral("2024/03/05/09/K-0428-0000.iecg");
    const ECGIndex stranger = saved(recording(QStringLiteral("G"), leads, 7));
    const QString strangerFile = tree() + pathOf(stranger);
    const QByteArray strangerBytes = bytesOf(strangerFile);
    sql(QStringLiteral("UPDATE Ecg SET StorageFileChecksum = NULL WHERE Id = '%1'")
            .arg(stranger.ecgId().toString()));

    ASSERT_TRUE(QFile::rename(renamedFile, renamedFile + QStringLiteral(".part")));
    ASSERT_TRUE(QFile::copy(removedFile, overwrittenFile + QStringLiteral(".part")));
    ASSERT_TRUE(QFile::copy(removedFile, orphanFile + QStringLiteral(".part")));
    {
        QFile part(legacyFile + QStringLiteral(".part"));
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        ASSERT_EQ(part.write(legacyBytes), legacyBytes.size());
    }
    ASSERT_TRUE(QFile::copy(removedFile, strangerFile + QStringLiteral(".part")));
    // Committed rows whose file waits beside the empty claim of its name;
    // the same with another file in the claim's place; a claim alone.
    ASSERT_TRUE(QFile::rename(claimedFile, claimedFile + QStringLiteral(".part")));
    ASSERT_TRUE(QFile(claimedFile).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::rename(displacedFile, displacedFile + QStringLiteral(".part")));
    {
        QFile other(displacedFile);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        ASSERT_EQ(other.write(otherBytes), otherBytes.size());
    }
    ASSERT_TRUE(QFile(orphanClaim).open(QIODevice::WriteOnly));
    {
        QFile half(cutShortFile + QStringLiteral(".part"));
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
        half.write(newBytes.left(newBytes.size() / 2));
    }
    ASSERT_TRUE(QFile::rename(removedFile, removedFile + QStringLiteral(".part")));
    sql(QStringLiteral("DELETE FROM Ecg WHERE Id = '%1'").arg(removed.ecgId().toString()));
    const auto parts = [this] {
        QStringList found;
        QDirIterator it(tree(), { QStringLiteral("*.part") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        return found.size();
    };

    call([this] { m_service->close(); });
    openStorage();
    EXPECT_EQ(parts(), 9);

    // The next start: the opening makes a new connection.
    call([] { QSqlDatabase::removeDatabase(SQLiteECGDatabaseService::connectionName()); });
    openStorage();
    // Another record's file beside the stranger's stored file went; the
    // displaced record's file waits beside the other program's.
    EXPECT_EQ(parts(), 1);
    EXPECT_EQ(bytesOf(claimedFile), claimedBytes);
    EXPECT_TRUE(load(claimed).completed);
    EXPECT_EQ(bytesOf(displacedFile), otherBytes);
    const StorageOutcome waiting = load(displaced);
    ASSERT_TRUE(waiting.completed) << waiting.message.toStdString();
    EXPECT_EQ(waiting.data.value<ECGDocument>().patientRecord(),
        recording(QStringLiteral("J"), leads, 9).patientRecord());
    EXPECT_FALSE(QFileInfo::exists(orphanClaim));
    EXPECT_EQ(bytesOf(strangerFile), strangerBytes);
    EXPECT_TRUE(load(stranger).completed);
    EXPECT_EQ(bytesOf(renamedFile), renamedBytes);
    EXPECT_EQ(bytesOf(overwrittenFile), overwrittenBytes);
    EXPECT_EQ(bytesOf(legacyFile), legacyBytes);
    EXPECT_FALSE(QFileInfo::exists(removedFile));
    EXPECT_FALSE(QFileInfo::exists(orphanFile));
    EXPECT_EQ(bytesOf(cutShortFile), cutShortBytes);
    EXPECT_TRUE(load(renamed).completed);
    EXPECT_TRUE(load(overwritten).completed);
    EXPECT_TRUE(load(cutShort).completed);
    EXPECT_TRUE(load(legacy).completed);
}

// An overwrite committed, but its file could not be renamed into place: it
// is stored, and waits beside the stored file, the one the row's digest names. A later
// overwrite that fails before its COMMIT, or a removal whose COMMIT is
// refused, must not take it: the record still opens as committed, now and
// after the next opening.
TEST_F(LocalStorageTreeTest, ACommittedFileWaitingForItsRenameOutlivesALaterFailedWrite)
{
    const LeadSystemConversion leads(ECGLeadSystems::Standard, false);
    const auto named = [&](const QString& family, quint32 seed) {
        ECGDocument document = recording(QStringLiteral("W"), leads, seed);
        PatientRecord patient = document.patientRecord();
        patient.setFamilyName(family);
        document.setPatientRecord(patient);
        return document;
    };
    // The next call of the file store named `call` fails with EIO.
    const auto failNext = [this](const char* step) {
        const QByteArray name(step);
        auto armed = std::make_shared<bool>(true);
        call([this, name, armed] {
            m_files->setFaultHookForTesting([name, armed](const char* made) {
                if (!*armed || name != made)
                    return 0;
                *armed = false;
                return EIO;
            });
        });
    };
    const auto familyOnLoad = [this](const ECGIndex& index) {
        const StorageOutcome outcome = load(index);
        EXPECT_TRUE(outcome.completed) << outcome.message.toStdString();
        return outcome.data.value<ECGDocument>().patientRecord().familyName();
    };
    const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));

    struct Case
    {
        const char* name;
        bool removal;
    };
    quint32 seed = 40;
    for (const Case& c : { Case { "a failed overwrite", false }, Case { "a refused removal", true } }) {
        SCOPED_TRACE(c.name);
        ECGDocument alpha = named(QStringLiteral("Alpha"), seed++);
        const ECGIndex index = saved(alpha);
        const QString file = tree() + pathOf(index);

        ECGDocument beta = named(QStringLiteral("Beta"), seed++);
        beta.setECGIndex(index);
        failNext("rename");
        const StorageOutcome stored = outcomeOf(m_storage->saveDocumentAsync(beta));
        EXPECT_TRUE(stored.completed) << stored.message.toStdString();
        ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral(".part")));
        const QString betaDigest
            = call([this, index] { return m_service->getEcg(index.ecgId()).StorageFileChecksum; });

        if (c.removal) {
            sql(QStringLiteral("PRAGMA busy_timeout = 50"));
            const QString readerName = QStringLiteral("reader");
            {
                QSqlDatabase reader = QSqlDatabase::addDatabase(new QModSQLiteDriver(), readerName);
                reader.setDatabaseName(storagePath() + QStringLiteral("/ECG.sqlite"));
                ASSERT_TRUE(reader.open());
                QSqlQuery read(reader);
                ASSERT_TRUE(read.exec(QStringLiteral("BEGIN")));
                ASSERT_TRUE(read.exec(QStringLiteral("SELECT COUNT(*) FROM Ecg")) && read.next());
                EXPECT_FALSE(outcomeOf(m_storage->removeDocumentAsync(index)).completed);
                read.finish();
                EXPECT_TRUE(read.exec(QStringLiteral("ROLLBACK")));
                reader.close();
            }
            QSqlDatabase::removeDatabase(readerName);
        } else {
            ECGDocument gamma = named(QStringLiteral("Gamma"), seed++);
            gamma.setECGIndex(index);
            failNext("write");
            EXPECT_EQ(outcomeOf(m_storage->saveDocumentAsync(gamma)).message,
                QStringLiteral("Невозможно сохранить файл!\n") + ioError);
        }
        EXPECT_EQ(call([this, index] { return m_service->getEcg(index.ecgId()).StorageFileChecksum; }),
            betaDigest);
        EXPECT_EQ(md5(bytesOf(file)), betaDigest);
        EXPECT_EQ(familyOnLoad(index), QStringLiteral("Beta"));
        openStorage();
        EXPECT_EQ(md5(bytesOf(file)), betaDigest);
        EXPECT_EQ(familyOnLoad(index), QStringLiteral("Beta"));
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".part")));
    }
}

// A file that is a byte copy of a stored record's current file (the record
// overwritten since it came in, so its imported checksum is another) is
// found by the imported-file look-up as that record.
TEST_F(LocalStorageTreeTest, ACopyOfAStoredFileIsFoundAsItsRecord)
{
    const LeadSystemConversion leads(ECGLeadSystems::Standard, false);
    ECGDocument imported = recording(QStringLiteral("C"), leads, 50);
    imported.setImportedFileChecksum(QStringLiteral("0123456789abcdef0123456789abcdef"));
    const ECGIndex index = saved(imported);
    ECGDocument edited = recording(QStringLiteral("C"), leads, 51);
    edited.setECGIndex(index);
    EXPECT_EQ(saved(edited), index);

    const QByteArray copy = bytesOf(tree() + pathOf(index));
    const auto lookUp = [this](const QString& checksum) {
        const StorageOutcome outcome = outcomeOf(m_storage->getImportedFileIndexAsync(checksum));
        EXPECT_TRUE(outcome.completed) << outcome.message.toStdString();
        return outcome.data.value<ECGIndex>();
    };
    EXPECT_EQ(lookUp(md5(copy)), index);
    EXPECT_EQ(lookUp(QStringLiteral("0123456789abcdef0123456789abcdef")), index);
    EXPECT_TRUE(lookUp(md5(copy + QByteArray(1, '\0'))).isEmpty());
}

// A second program started on the data folder while this one has written an
// overwrite's file and not yet committed it: the second one says why it only
// reads, loads records, refuses to store one, and leaves this program's
// unfinished file alone, so the overwrite still completes.
TEST_F(LocalStorageTreeTest, ASecondProgramOnTheFolderOnlyReadsAndLeavesTheFirstOnesFiles)
{
    const LeadSystemConversion leads(ECGLeadSystems::Standard, false);
    const ECGIndex index = saved(recording(QStringLiteral("T"), leads, 60));
    const QString path = pathOf(index);
    ECGDocument edited = recording(QStringLiteral("T"), leads, 61);
    edited.setECGIndex(index);
    ASSERT_TRUE(call([this, edited, path] { return m_files->saveECG(edited, path); }));
    const QString part = tree() + path + QStringLiteral(".part");
    const QByteArray waiting = bytesOf(part);
    ASSERT_FALSE(waiting.isEmpty());

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(ECG_KILLCHILD_PATH),
        { storagePath(), QStringLiteral("7"), QStringLiteral("second") });
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
    const QString held = QStringLiteral("Программа уже запущена с этой базой данных");
    // Its report, without the console line of the database's opening.
    const QStringList report = QString::fromUtf8(second.readAllStandardOutput())
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                   .filter(QRegularExpression(QStringLiteral("^[a-z-]+( |$)")));
    EXPECT_EQ(report,
        (QStringList { QStringLiteral("read-only ") + held, QStringLiteral("opened"),
            QStringLiteral("loaded ") + index.ecgIdent(), QStringLiteral("failed ") + held }));

    EXPECT_EQ(ecgCount(), 1);
    EXPECT_EQ(bytesOf(part), waiting);
    EXPECT_TRUE(call([this, path] { return m_files->commitECG(path); }));
    EXPECT_EQ(bytesOf(tree() + path), waiting);
}

// A load while the program that holds the data folder's lock overwrites the
// record shows one whole version of it: a ".part" still being written is no
// committed file however it grows while its digest is taken, and a committed
// one that is put in place between its digest and its read is read at its
// name.
TEST_F(LocalStorageTreeTest, ALoadDuringAnotherProgramsOverwriteShowsAWholeRecord)
{
    const LeadSystemConversion leads(ECGLeadSystems::Standard, false);
    struct Case
    {
        const char* name;
        bool committed;
    };
    quint32 seed = 80;
    for (const Case& c : { Case { "a .part still being written", false },
             Case { "a committed .part put in place meanwhile", true } }) {
        SCOPED_TRACE(c.name);
        const ECGDocument stored = recording(QStringLiteral("R"), leads, seed++);
        const ECGIndex index = saved(stored);
        const QString file = tree() + pathOf(index);
        const QString part = file + QStringLiteral(".part");
        const QByteArray storedBytes = bytesOf(file);
        ECGDocument edited = recording(QStringLiteral("R"), leads, seed++);
        edited.setECGIndex(index);
        const QByteArray editedBytes = NelvoFileFormat::instance()->SerializeDocument(edited);
        {
            QFile begun(part);
            ASSERT_TRUE(begun.open(QIODevice::WriteOnly));
            const QByteArray written = c.committed ? editedBytes : editedBytes.left(100);
            ASSERT_EQ(begun.write(written), written.size());
        }
        if (c.committed)
            sql(QStringLiteral("UPDATE Ecg SET StorageFileChecksum = '%1' WHERE Id = '%2'")
                    .arg(md5(editedBytes), index.ecgId().toString()));
        // The other program's next step, at the first read the load makes:
        // the rest of its write, or the rename after its COMMIT.
        std::atomic<bool> stepped { false };
        call([&] {
            m_files->setFaultHookForTesting([&, committed = c.committed](const char* name) {
                if (std::strcmp(name, "read") != 0 || stepped.exchange(true))
                    return 0;
                if (committed) {
                    ::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData());
                } else {
                    QFile rest(part);
                    if (rest.open(QIODevice::Append))
                        rest.write(editedBytes.mid(100));
                }
                return 0;
            });
        });
        const StorageOutcome loaded = load(index);
        call([this] { m_files->setFaultHookForTesting({}); });
        EXPECT_TRUE(stepped);
        ASSERT_TRUE(loaded.completed) << loaded.message.toStdString();
        EXPECT_EQ(loaded.data.value<ECGDocument>().patientRecord(),
            (c.committed ? edited : stored).patientRecord());
        EXPECT_EQ(bytesOf(file), c.committed ? editedBytes : storedBytes);
        EXPECT_EQ(QFileInfo::exists(part), !c.committed);
        QFile::remove(part);
    }
}

// The same race left to the scheduler, bounded in loads and time: another
// program appends to a ".part" beside a record a byte at a time while the
// record is loaded again and again. A file that grows past the end its
// digest read to is no failure to read it; every load shows the stored
// record. (It failed nearly every other load with "Unknown error" when the
// growth came between the end of the read and the look at the file's size.)
TEST_F(LocalStorageTreeTest, LoadsBesideAGrowingPartNeverFail)
{
    const LeadSystemConversion leads(ECGLeadSystems::Standard, false);
    const ECGDocument stored = recording(QStringLiteral("G"), leads, 90);
    const ECGIndex index = saved(stored);
    const QString part = tree() + pathOf(index) + QStringLiteral(".part");
    std::atomic<bool> stop { false };
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(part).constData(),
            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        const char byte = 'x';
        qint64 size = 0;
        while (!stop) {
            if (size >= 64 * 1024 && ::ftruncate(fd, 0) == 0)
                size = 0;
            if (::write(fd, &byte, 1) == 1)
                ++size;
        }
        ::close(fd);
    });
    QElapsedTimer timer;
    timer.start();
    int loads = 0;
    int failures = 0;
    QString firstFailure;
    while (loads < 100 && timer.elapsed() < 3000) {
        const StorageOutcome loaded = load(index);
        ++loads;
        if (!loaded.completed
            || loaded.data.value<ECGDocument>().patientRecord() != stored.patientRecord()) {
            if (failures++ == 0)
                firstFailure = loaded.message;
        }
    }
    stop = true;
    writer.join();
    EXPECT_EQ(failures, 0) << "of " << loads << " loads; the first: " << firstFailure.toStdString();
    EXPECT_GT(loads, 0);
}

// An empty file at a record's name (its rows committed, its file damaged)
// stays for its row at every opening, whether the row keeps a digest or
// not, and no opening logs a removal it did not make.
TEST_F(LocalStorageTreeTest, AnEmptyStoredFileStaysAndNoOpeningLogsItRemoved)
{
    const LeadSystemConversion leads(ECGLeadSystems::Standard, false);
    const ECGIndex withDigest = saved(recording(QStringLiteral("M"), leads, 95));
    const ECGIndex withoutDigest = saved(recording(QStringLiteral("N"), leads, 96));
    sql(QStringLiteral("UPDATE Ecg SET StorageFileChecksum = NULL WHERE Id = '%1'")
            .arg(withoutDigest.ecgId().toString()));
    const QStringList paths { pathOf(withDigest), pathOf(withoutDigest) };
    for (const QString& path : paths)
        ASSERT_TRUE(QFile(tree() + path).resize(0));

    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        m_quiet.clear();
        call([this] {
            m_service->close();
            QSqlDatabase::removeDatabase(SQLiteECGDatabaseService::connectionName());
        });
        openStorage();
        for (const QString& path : paths) {
            SCOPED_TRACE(path.toStdString());
            EXPECT_TRUE(QFileInfo::exists(tree() + path));
            EXPECT_EQ(QFileInfo(tree() + path).size(), 0);
            for (const QString& line : m_quiet.lines())
                EXPECT_FALSE(line.contains(QStringLiteral("removed")) && line.contains(path))
                    << line.toStdString();
        }
        EXPECT_EQ(pathOf(withDigest), paths.at(0));
        EXPECT_EQ(pathOf(withoutDigest), paths.at(1));
    }
}
