#include "filestorefixture.h"

#include "files/ecgfileformatbase.h"
#include "support/filesizelimit.h"
#include "support/qtprinters.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

namespace {

const QDateTime kMarch5(QDate(2031, 3, 5), QTime(9, 7, 8));

using ECGDBDefaultFileStorageTest = FileStoreFixture;

// The place of a new record: dated directories of its acquisition time, the
// serial made safe for a file name, the second within the hour and a counter.
TEST_F(ECGDBDefaultFileStorageTest, FilesARecordUnderItsTimeSerialAndCounter)
{
    struct Case
    {
        const char* what;
        QString serial;
        QDateTime acquired;
        QString expected;
    };
    const QString tenAndNul = QStringLiteral("ABCDEFGHIJ") + QString(6, QChar(0));
    const Case cases[] = {
        { "worked example", QStringLiteral("S"), kMarch5,
            QStringLiteral("2031/03/05/09/S-0428-0000.iecg") },
        { "same device, same second", QStringLiteral("S"), kMarch5,
            QStringLiteral("2031/03/05/09/S-0428-0001.iecg") },
        { "other device, same second", QStringLiteral("T-2_x"), kMarch5,
            QStringLiteral("2031/03/05/09/T-2_x-0428-0000.iecg") },
        { "empty serial", QString(), QDateTime(QDate(2031, 12, 31), QTime(23, 59, 59)),
            QStringLiteral("2031/12/31/23/UNKNOWN-3599-0000.iecg") },
        { "climbing out", QStringLiteral("../x"), kMarch5,
            QStringLiteral("2031/03/05/09/___x-0428-0000.iecg") },
        { "a separator", QStringLiteral("A/B"), kMarch5,
            QStringLiteral("2031/03/05/09/A_B-0428-0000.iecg") },
        { "padded twelve-channel serial", tenAndNul, kMarch5,
            QStringLiteral("2031/03/05/09/ABCDEFGHIJ______-0428-0000.iecg") },
        { "Cyrillic and a space", QStringLiteral("Кардио 1"),
            QDateTime(QDate(2031, 1, 2), QTime(0, 0, 0)),
            QStringLiteral("2031/01/02/00/_______1-0000-0000.iecg") },
        { "long serial", QString(70, QLatin1Char('z')), kMarch5,
            QStringLiteral("2031/03/05/09/") + QString(64, QLatin1Char('z'))
                + QStringLiteral("-0428-0000.iecg") },
    };
    quint32 seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ECGDocument document = record(seed++, c.serial, c.acquired);
        const QString path = store(*m_store, document);
        EXPECT_EQ(path, c.expected);
        EXPECT_TRUE(QFileInfo(full(path)).isFile());
        EXPECT_EQ(QFileInfo(full(path)).absolutePath(), QFileInfo(full(c.expected)).absolutePath());
        ECGDocument loaded;
        EXPECT_TRUE(m_store->loadECG(path, loaded));
        EXPECT_EQ(serialized(loaded), serialized(document));
    }
    // Only the named files were made, all in the tree.
    QStringList expected;
    for (const Case& c : cases)
        expected << QStringLiteral("database/ECGS/") + c.expected;
    expected.sort();
    EXPECT_EQ(filesBelow(storagePath()), expected);
}

// A name is taken by a stored file and by one still being written (".part").
TEST_F(ECGDBDefaultFileStorageTest, NameTakenByEitherFormMovesTheCounterOn)
{
    ASSERT_TRUE(writeBytes(full(QStringLiteral("2031/03/05/09/S-0428-0000.iecg.part")), "x"));
    ASSERT_TRUE(writeBytes(full(QStringLiteral("2031/03/05/09/S-0428-0001.iecg")), "x"));
    const QString path = m_store->saveECG(record(1, QStringLiteral("S"), kMarch5));
    EXPECT_EQ(path, QStringLiteral("2031/03/05/09/S-0428-0002.iecg"));
    // Not yet committed: a second save in the same second does not take it.
    EXPECT_EQ(m_store->saveECG(record(2, QStringLiteral("S"), kMarch5)),
        QStringLiteral("2031/03/05/09/S-0428-0003.iecg"));
}

TEST_F(ECGDBDefaultFileStorageTest, RecordWithoutAcquisitionTimeIsFiledUnderTheClock)
{
    int asked = 0;
    m_store->setClock([&asked] {
        ++asked;
        return QDateTime(QDate(987, 11, 2), QTime(3, 14, 15));
    });
    EXPECT_EQ(store(*m_store, record(1, QStringLiteral("S"), QDateTime())),
        QStringLiteral("0987/11/02/03/S-0855-0000.iecg"));
    EXPECT_EQ(asked, 1);
    // A valid acquisition time never asks the clock.
    EXPECT_EQ(store(*m_store, record(2, QStringLiteral("S"), kMarch5)),
        QStringLiteral("2031/03/05/09/S-0428-0000.iecg"));
    EXPECT_EQ(asked, 1);
}

TEST_F(ECGDBDefaultFileStorageTest, AllNamesOfASecondTakenGiveNoPathAndWriteNothing)
{
    const QString dir = full(QStringLiteral("2031/03/05/09"));
    ASSERT_TRUE(QDir().mkpath(dir));
    for (int counter = 0; counter < 1024; ++counter) {
        // Every third name is taken by an unfinished write only.
        const QString name = QStringLiteral("%1/S-0428-%2.iecg%3")
                                 .arg(dir)
                                 .arg(counter, 4, 10, QLatin1Char('0'))
                                 .arg(counter % 3 == 0 ? QStringLiteral(".part") : QString());
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList before = filesBelow(storagePath());
    const QString path = m_store->saveECG(record(1, QStringLiteral("S"), kMarch5));
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(path.isNull());
    EXPECT_EQ(filesBelow(storagePath()), before);
    // Another second of the same hour is free.
    EXPECT_EQ(m_store->saveECG(record(1, QStringLiteral("S"), kMarch5.addSecs(1))),
        QStringLiteral("2031/03/05/09/S-0429-0000.iecg"));
}

// A save writes "<path>.part" and claims the name with an empty file; the
// record reaches its name at the commit, and an overwrite leaves the stored
// file whole until its commit.
TEST_F(ECGDBDefaultFileStorageTest, WritesGoBesideTheNameUntilCommitted)
{
    const ECGDocument first = record(1, QStringLiteral("S"), kMarch5);
    const QString path = m_store->saveECG(first);
    ASSERT_FALSE(path.isEmpty());
    const QString part = full(path) + QStringLiteral(".part");
    EXPECT_TRUE(QFileInfo(part).isFile());
    const auto onlyClaimed = [&] {
        const QFileInfo name(full(path));
        EXPECT_TRUE(name.isFile() && !name.isSymLink());
        EXPECT_EQ(name.size(), 0);
    };
    onlyClaimed();
    // Asking for the path while its write is in progress does not put it in
    // place, and finds no record there.
    EXPECT_FALSE(m_store->ecgExists(path));
    EXPECT_TRUE(m_store->ecgCheckSum(path).isNull());
    ECGDocument none;
    EXPECT_FALSE(m_store->loadECG(path, none));
    const QString partChecksum = m_store->ecgCheckSum(path + QStringLiteral(".part"));
    EXPECT_EQ(partChecksum, md5Of(bytesOf(part)));
    onlyClaimed();

    ASSERT_TRUE(m_store->commitECG(path));
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_TRUE(m_store->ecgExists(path));
    EXPECT_EQ(m_store->ecgCheckSum(path), partChecksum);
    const QByteArray firstBytes = bytesOf(full(path));

    // Overwrite prepared, then given up: the stored file stays as it was.
    const ECGDocument second = record(2, QStringLiteral("S"), kMarch5);
    ASSERT_TRUE(m_store->saveECG(second, path));
    EXPECT_EQ(bytesOf(full(path)), firstBytes);
    EXPECT_TRUE(QFileInfo(part).isFile());
    EXPECT_TRUE(m_store->discardECG(path));
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_TRUE(m_store->discardECG(path)); // nothing left to discard
    EXPECT_EQ(bytesOf(full(path)), firstBytes);
    EXPECT_EQ(serialized(m_store->loadECG(path)), serialized(first));

    // Overwrite prepared and committed: the new record replaces the old one.
    ASSERT_TRUE(m_store->saveECG(second, path));
    EXPECT_EQ(serialized(m_store->loadECG(path)), serialized(first));
    ASSERT_TRUE(m_store->commitECG(path));
    EXPECT_EQ(serialized(m_store->loadECG(path)), serialized(second));
    EXPECT_FALSE(m_store->commitECG(path)); // nothing prepared
    EXPECT_EQ(serialized(m_store->loadECG(path)), serialized(second));

    // A new file given up leaves nothing.
    const QString other = m_store->saveECG(second);
    ASSERT_FALSE(other.isEmpty());
    EXPECT_TRUE(m_store->discardECG(other));
    EXPECT_EQ(filesBelow(storagePath()), QStringList { QStringLiteral("database/ECGS/") + path });
}

TEST_F(ECGDBDefaultFileStorageTest, OverwritingAMissingFileCreatesNothing)
{
    const QString path = QStringLiteral("2031/03/05/09/S-0428-0000.iecg");
    EXPECT_FALSE(m_store->saveECG(record(1, QStringLiteral("S"), kMarch5), path));
    EXPECT_FALSE(m_store->commitECG(path));
    EXPECT_FALSE(QDir(treeRoot()).exists());
    EXPECT_TRUE(filesBelow(m_dir.path() + QStringLiteral("/database")).isEmpty());
}

// After a kill between the database commit and the rename only "<path>.part"
// is there: a later store finishes the rename before it answers for the path.
TEST_F(ECGDBDefaultFileStorageTest, InterruptedCommitIsFinishedBeforeAnswering)
{
    const ECGDocument document = record(1, QStringLiteral("S"), kMarch5);
    using Ask = std::function<void(ECGDBFileStorage&, const QString&)>;
    const std::pair<const char*, Ask> asks[] = {
        { "ecgExists", [](ECGDBFileStorage& s, const QString& p) { EXPECT_TRUE(s.ecgExists(p)); } },
        { "ecgCheckSum",
            [](ECGDBFileStorage& s, const QString& p) { EXPECT_EQ(s.ecgCheckSum(p).size(), 32); } },
        { "loadECG",
            [&](ECGDBFileStorage& s, const QString& p) {
                EXPECT_EQ(serialized(s.loadECG(p)), serialized(document));
            } },
        { "loadECG reporting",
            [&](ECGDBFileStorage& s, const QString& p) {
                ECGDocument loaded;
                EXPECT_TRUE(s.loadECG(p, loaded));
                EXPECT_EQ(serialized(loaded), serialized(document));
            } },
        { "overwrite",
            [&](ECGDBFileStorage& s, const QString& p) { EXPECT_TRUE(s.saveECG(document, p)); } },
    };
    for (const auto& [what, ask] : asks) {
        SCOPED_TRACE(what);
        const QString path = m_store->saveECG(document);
        ASSERT_FALSE(path.isEmpty());
        const QByteArray bytes = bytesOf(full(path) + QStringLiteral(".part"));

        auto restarted = newStore();
        ask(*restarted, path);
        EXPECT_EQ(bytesOf(full(path)), bytes);
        EXPECT_TRUE(restarted->removeECG(path));
        EXPECT_TRUE(m_store->discardECG(path));
    }
    // Removing a record that was never put in place removes its ".part" too.
    const QString path = m_store->saveECG(document);
    EXPECT_TRUE(newStore()->removeECG(path));
    EXPECT_TRUE(filesBelow(storagePath()).isEmpty());
}

// A prepared overwrite whose rename never came must not bring a removed
// record back.
TEST_F(ECGDBDefaultFileStorageTest, RemovalTakesAnAbandonedOverwriteAlong)
{
    const QString path = store(*m_store, record(1, QStringLiteral("S"), kMarch5));
    ASSERT_TRUE(m_store->saveECG(record(2, QStringLiteral("S"), kMarch5), path));

    auto restarted = newStore();
    EXPECT_TRUE(restarted->removeECG(path));
    EXPECT_FALSE(restarted->ecgExists(path));
    EXPECT_TRUE(filesBelow(storagePath()).isEmpty());
}

TEST_F(ECGDBDefaultFileStorageTest, RemovalOfAMissingFileCountsAsDoneWhileTheStorageIsThere)
{
    const QString path = store(*m_store, record(1, QStringLiteral("S"), kMarch5));
    EXPECT_TRUE(m_store->removeECG(path));
    EXPECT_FALSE(QFileInfo::exists(full(path)));
    EXPECT_FALSE(m_store->ecgExists(path));
    EXPECT_TRUE(m_store->removeECG(path));
    // The dated directories stay.
    EXPECT_TRUE(QFileInfo(full(path)).dir().exists());

    // A storage that is not there (an unmounted medium) says nothing about its files.
    ASSERT_TRUE(QDir(storagePath()).removeRecursively());
    EXPECT_FALSE(m_store->removeECG(path));
}

// A removal moves the file aside until its row's removal is committed: the
// file can go back, and a store started later lists what a crash left.
TEST_F(ECGDBDefaultFileStorageTest, AWithdrawnFileGoesBackOrGoesAndLeftoversAreListed)
{
    const QString path = store(*m_store, record(1, QStringLiteral("S"), kMarch5));
    const QByteArray bytes = bytesOf(full(path));
    ASSERT_TRUE(m_store->withdrawECG(path));
    EXPECT_FALSE(QFileInfo::exists(full(path)));
    EXPECT_EQ(bytesOf(full(path) + QStringLiteral(".part")), bytes);
    // Not taken for an interrupted store while the removal runs.
    EXPECT_FALSE(m_store->ecgExists(path));
    EXPECT_TRUE(m_store->leftoverECGs().isEmpty());
    EXPECT_EQ(newStore()->leftoverECGs(), QStringList { path });

    EXPECT_TRUE(m_store->commitECG(path));
    EXPECT_EQ(bytesOf(full(path)), bytes);
    ASSERT_TRUE(m_store->withdrawECG(path));
    EXPECT_TRUE(m_store->discardECG(path));
    EXPECT_TRUE(filesBelow(storagePath()).isEmpty());
    // A file already gone is withdrawn while the storage is there.
    EXPECT_TRUE(m_store->withdrawECG(path));

    // A new record never committed and an overwrite never committed are
    // leftovers for a store started later, not for the one writing them.
    const QString fresh = m_store->saveECG(record(2, QStringLiteral("S"), kMarch5));
    const QString kept = store(*m_store, record(3, QStringLiteral("T"), kMarch5));
    ASSERT_TRUE(m_store->saveECG(record(4, QStringLiteral("T"), kMarch5), kept));
    EXPECT_TRUE(m_store->leftoverECGs().isEmpty());
    QStringList leftovers = newStore()->leftoverECGs();
    leftovers.sort();
    QStringList expected { fresh, kept };
    expected.sort();
    EXPECT_EQ(leftovers, expected);
}

// A link inside the tree that points out of it is followed by no operation:
// a dated folder, a record file or a ".part" that is a link, and a path that
// holds a NUL.
TEST_F(ECGDBDefaultFileStorageTest, LinksOutOfTheTreeAndNulsAreRefused)
{
    const QString outside = m_dir.filePath(QStringLiteral("outside"));
    const QByteArray valid
        = NelvoFileFormat::instance()->SerializeDocument(record(1, QStringLiteral("S"), kMarch5));
    const QString victim = outside + QStringLiteral("/03/05/09/S-0428-0000.iecg");
    ASSERT_TRUE(writeBytes(victim, valid));
    ASSERT_TRUE(writeBytes(victim + QStringLiteral(".part"), valid));
    ASSERT_TRUE(QDir().mkpath(treeRoot()));
    // The year folder of the tree is a link to the outside folder.
    ASSERT_TRUE(QFile::link(outside, full(QStringLiteral("2031"))));
    // A stored record whose file is a link to the victim.
    const QString own = store(*m_store, record(2, QStringLiteral("L"), QDateTime(QDate(2030, 1, 1), QTime(1, 0))));
    ASSERT_FALSE(own.isEmpty());
    ASSERT_TRUE(QFile::remove(full(own)));
    ASSERT_TRUE(QFile::link(victim, full(own)));

    const QString paths[] = { QStringLiteral("2031/03/05/09/S-0428-0000.iecg"), own,
        own.left(5) + QChar(0) + QStringLiteral("/x.iecg") };
    const ECGDocument document = record(3, QStringLiteral("S"), kMarch5);
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(m_store->ecgExists(path));
        EXPECT_TRUE(m_store->ecgCheckSum(path).isNull());
        EXPECT_TRUE(isDefaultRecord(m_store->loadECG(path)));
        ECGDocument loaded = document;
        EXPECT_FALSE(m_store->loadECG(path, loaded));
        EXPECT_FALSE(m_store->saveECG(document, path));
        EXPECT_FALSE(m_store->commitECG(path));
        EXPECT_FALSE(m_store->discardECG(path));
        EXPECT_FALSE(m_store->removeECG(path));
        EXPECT_FALSE(m_store->withdrawECG(path));
    }
    // A new record of that hour would land in the linked folder: refused.
    EXPECT_TRUE(m_store->saveECG(document).isEmpty());
    EXPECT_EQ(bytesOf(victim), valid);
    EXPECT_EQ(bytesOf(victim + QStringLiteral(".part")), valid);
    EXPECT_EQ(QDir(outside + QStringLiteral("/03/05/09")).entryList(QDir::Files).size(), 2);

    // A ".part" that is a link is replaced by a file of its own, never
    // written through.
    const QString plain = store(*m_store, record(4, QStringLiteral("P"), QDateTime(QDate(2030, 1, 1), QTime(2, 0))));
    ASSERT_TRUE(QFile::link(victim, full(plain) + QStringLiteral(".part")));
    EXPECT_TRUE(m_store->saveECG(document, plain));
    EXPECT_TRUE(m_store->commitECG(plain));
    EXPECT_EQ(bytesOf(full(plain)), serialized(document));
    EXPECT_EQ(bytesOf(victim), valid);
}

TEST_F(ECGDBDefaultFileStorageTest, ChecksumIsTheMd5OfTheFileInLowerCaseHexadecimal)
{
    const QString path = store(*m_store, record(1, QStringLiteral("S"), kMarch5));
    const QString checksum = m_store->ecgCheckSum(path);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(checksum).hasMatch())
        << checksum.toStdString();
    EXPECT_EQ(checksum, md5Of(bytesOf(full(path))));
    EXPECT_TRUE(m_store->ecgCheckSum(QStringLiteral("2031/03/05/09/none.iecg")).isNull());
}

// A look or a read that finds no file answers without a failure; one that
// finds a file it cannot look at, open or read answers with the system's
// reason, so that the caller never takes it for absent; so does one whose
// file waits beside its name and cannot be put in place. A damaged file
// reads as no record, with no reason.
TEST_F(ECGDBDefaultFileStorageTest, AFileThatCannotBeReadIsToldFromAnAbsentOne)
{
    const QString path = store(*m_store, record(1, QStringLiteral("S"), kMarch5));
    const QString looping = QStringLiteral("2031/03/05/09/looping.iecg");
    ASSERT_TRUE(QFile::link(full(looping), full(looping)));
    const QString damaged = QStringLiteral("2031/03/05/09/damaged.iecg");
    ASSERT_TRUE(writeBytes(full(damaged), QByteArrayLiteral("not a record")));
    const QString waiting = QStringLiteral("2031/03/05/09/waiting.iecg");
    ASSERT_TRUE(writeBytes(full(waiting) + QStringLiteral(".part"), bytesOf(full(path))));
    const QString none;
    const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));
    const QString loop = QString::fromLocal8Bit(std::strerror(ELOOP));

    struct Case
    {
        const char* name;
        QString path;
        const char* failing; // the store's call whose next one fails with EIO
        bool exists;
        bool digest;
        QString reason;
    };
    const Case cases[] = {
        { "no file", QStringLiteral("2031/03/05/09/none.iecg"), "", false, false, none },
        { "no folder", QStringLiteral("2040/01/01/00/none.iecg"), "", false, false, none },
        { "a file for a folder", damaged + QStringLiteral("/none.iecg"), "", false, false, none },
        { "a failed read", path, "read", true, false, ioError },
        { "a failed open", looping, "", false, false, loop },
        { "a waiting file that cannot be put in place", waiting, "rename", false, false, ioError },
        { "a damaged file", damaged, "", true, true, none },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failNext = [this, &c] {
            auto armed = std::make_shared<bool>(true);
            m_store->setFaultHookForTesting([armed, &c](const char* call) {
                if (!*armed || std::strcmp(call, c.failing) != 0)
                    return 0;
                *armed = false;
                return EIO;
            });
        };
        failNext();
        EXPECT_EQ(m_store->ecgExists(c.path), c.exists);
        EXPECT_EQ(m_store->failureReason(), c.exists ? none : c.reason);

        failNext();
        EXPECT_EQ(m_store->ecgCheckSum(c.path).isEmpty(), !c.digest);
        EXPECT_EQ(m_store->failureReason(), c.reason);

        failNext();
        ECGDocument loaded;
        EXPECT_FALSE(m_store->loadECG(c.path, loaded));
        EXPECT_EQ(m_store->failureReason(), c.reason);
    }
}

// Paths come from database rows: one that is absolute or climbs out of the
// tree is refused by every operation, and the files it names stay untouched.
TEST_F(ECGDBDefaultFileStorageTest, PathsOutsideTheTreeAreRefused)
{
    // Beside the tree and outside the storage path: victims of a damaged row.
    const QString beside = storagePath() + QStringLiteral("/x.iecg");
    const QString outside = m_dir.filePath(QStringLiteral("y.iecg"));
    const QByteArray valid
        = NelvoFileFormat::instance()->SerializeDocument(record(1, QStringLiteral("S"), kMarch5));
    for (const QString& victim : { beside, outside }) {
        ASSERT_TRUE(writeBytes(victim, valid));
        ASSERT_TRUE(writeBytes(victim + QStringLiteral(".part"), valid));
    }
    ASSERT_TRUE(QDir().mkpath(treeRoot()));

    const QString paths[] = { QStringLiteral("../x.iecg"), QStringLiteral("/etc/passwd"), outside,
        QStringLiteral("2031/../../x.iecg"), QStringLiteral("2031/03/../../../../y.iecg"),
        QStringLiteral(".."), QStringLiteral("."), QString() };
    const ECGDocument document = record(2, QStringLiteral("S"), kMarch5);
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(m_store->ecgExists(path));
        EXPECT_TRUE(m_store->ecgCheckSum(path).isNull());
        EXPECT_TRUE(isDefaultRecord(m_store->loadECG(path)));
        ECGDocument loaded = document;
        EXPECT_FALSE(m_store->loadECG(path, loaded));
        EXPECT_EQ(loaded, document);
        if (path == QStringLiteral("/etc/passwd"))
            continue; // not a place to try writes against
        EXPECT_FALSE(m_store->saveECG(document, path));
        EXPECT_FALSE(m_store->commitECG(path));
        EXPECT_FALSE(m_store->discardECG(path));
        EXPECT_FALSE(m_store->removeECG(path));
    }
    for (const QString& victim : { beside, outside }) {
        EXPECT_EQ(bytesOf(victim), valid);
        EXPECT_EQ(bytesOf(victim + QStringLiteral(".part")), valid);
    }
    // A path that only passes through a parent stays inside and is answered.
    const QString path = store(*m_store, document);
    EXPECT_TRUE(
        m_store->ecgExists(QStringLiteral("2031/../2031/03/05/09/") + QFileInfo(path).fileName()));
}

// Without a storage path nothing is read, written or removed ("/ECGS" at the
// top of the file system would be the place otherwise).
TEST_F(ECGDBDefaultFileStorageTest, EmptyStoragePathIsRefusedByEveryOperation)
{
    GlobalSettingsManager empty; // never loaded: no storage path
    ASSERT_TRUE(empty.globalSettings().localDBStorageSettings().storagePath().isEmpty());
    ECGDBDefaultFileStorage store(&empty, NelvoFileFormat::instance());
    const bool rootTreeBefore = QFileInfo::exists(QStringLiteral("/ECGS"));

    const ECGDocument document = record(1, QStringLiteral("S"), kMarch5);
    const QString path = QStringLiteral("2031/03/05/09/S-0428-0000.iecg");
    EXPECT_FALSE(store.settingsValid());
    EXPECT_EQ(store.getPath(), QStringLiteral("/ECGS"));
    EXPECT_FALSE(store.ensureDirectoryCreated(QStringLiteral("/ECGS/2031")));
    EXPECT_TRUE(store.getPath(document).isEmpty());
    EXPECT_TRUE(store.saveECG(document).isEmpty());
    EXPECT_FALSE(store.saveECG(document, path));
    EXPECT_TRUE(isDefaultRecord(store.loadECG(path)));
    ECGDocument loaded;
    EXPECT_FALSE(store.loadECG(path, loaded));
    EXPECT_FALSE(store.removeECG(path));
    EXPECT_FALSE(store.ecgExists(path));
    EXPECT_TRUE(store.ecgCheckSum(path).isNull());
    EXPECT_FALSE(store.commitECG(path));
    EXPECT_FALSE(store.discardECG(path));
    EXPECT_EQ(QFileInfo::exists(QStringLiteral("/ECGS")), rootTreeBefore);
}

// The tree stays beside the database that was opened: a storage path changed
// during the run takes effect at the next start.
TEST_F(ECGDBDefaultFileStorageTest, StoragePathIsKeptOnceFound)
{
    const QString path = store(*m_store, record(1, QStringLiteral("S"), kMarch5));
    GlobalSettings settings = m_settings->globalSettings();
    settings.setDBStorageSettings(LocalDBStorageSettings(m_dir.filePath(QStringLiteral("moved"))));
    m_settings->setGlobalSettings(settings);

    EXPECT_TRUE(m_store->ecgExists(path));
    EXPECT_EQ(m_store->getPath(), treeRoot());
    EXPECT_EQ(store(*m_store, record(2, QStringLiteral("S"), kMarch5)),
        QStringLiteral("2031/03/05/09/S-0428-0001.iecg"));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("moved"))));

    auto restarted = newStore();
    EXPECT_EQ(restarted->getPath(), m_dir.filePath(QStringLiteral("moved/ECGS")));
    EXPECT_FALSE(restarted->ecgExists(path));
}

// A write that does not reach the disk whole fails and leaves no file behind;
// the stored file of an overwrite stays as it was.
TEST_F(ECGDBDefaultFileStorageTest, ShortWriteFailsAndLeavesNoFile)
{
    const ECGDocument big
        = randomrecord::makeDocument(3, LeadSystemConversion(ECGLeadSystems::Standard, true), 4000);
    const QString path = store(*m_store, record(1, QStringLiteral("S"), kMarch5));
    const QByteArray stored = bytesOf(full(path));
    ASSERT_GT(NelvoFileFormat::instance()->SerializeDocument(big).size(), 4 * stored.size());
    {
        const FileSizeLimit limit(static_cast<rlim_t>(stored.size()) * 2);
        ASSERT_TRUE(limit.isActive());
        // Each failure keeps the system's reason.
        const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
        EXPECT_TRUE(m_store->saveECG(big).isEmpty());
        EXPECT_EQ(m_store->failureReason(), tooLarge);
        EXPECT_FALSE(m_store->saveECG(big, path));
        EXPECT_EQ(m_store->failureReason(), tooLarge);
    }
    EXPECT_FALSE(m_store->commitECG(path));
    EXPECT_EQ(bytesOf(full(path)), stored);
    EXPECT_EQ(filesBelow(storagePath()), QStringList { QStringLiteral("database/ECGS/") + path });
}

// A store made read-only (another program writes the tree) reads records
// but changes nothing: no write, rename or removal, and a rename another
// program's save has pending is not finished.
TEST_F(ECGDBDefaultFileStorageTest, AReadOnlyStoreReadsAndChangesNothing)
{
    const ECGDocument document = record(1, QStringLiteral("S"), kMarch5);
    const QString stored = store(*m_store, document);
    const QString waiting = m_store->saveECG(record(2, QStringLiteral("S"), kMarch5));
    ASSERT_FALSE(waiting.isEmpty());
    const QStringList before = filesBelow(storagePath());

    auto reader = newStore();
    reader->setReadOnly(true);
    ECGDocument loaded;
    EXPECT_TRUE(reader->loadECG(stored, loaded));
    EXPECT_EQ(serialized(loaded), serialized(document));
    // Another program's save holds its name with an empty claim, which a
    // reader leaves as it is.
    reader->ecgExists(waiting);
    EXPECT_EQ(QFileInfo(full(waiting)).size(), 0);
    EXPECT_TRUE(reader->saveECG(record(3, QStringLiteral("S"), kMarch5)).isEmpty());
    EXPECT_FALSE(reader->saveECG(document, stored));
    EXPECT_FALSE(reader->withdrawECG(stored));
    EXPECT_FALSE(reader->removeECG(stored));
    EXPECT_FALSE(reader->commitECG(waiting));
    EXPECT_FALSE(reader->discardECG(waiting));
    EXPECT_EQ(filesBelow(storagePath()), before);

    reader->setReadOnly(false);
    EXPECT_TRUE(reader->ecgExists(waiting));
}

// A format that gives no bytes makes no record file.
TEST_F(ECGDBDefaultFileStorageTest, FormatWithoutBytesWritesNothing)
{
    ECGFileFormatBase nothing;
    ECGDBDefaultFileStorage store(m_settings.get(), &nothing);
    EXPECT_TRUE(store.saveECG(record(1, QStringLiteral("S"), kMarch5)).isEmpty());
    const QString path = this->store(*m_store, record(1, QStringLiteral("S"), kMarch5));
    EXPECT_FALSE(store.saveECG(record(2, QStringLiteral("S"), kMarch5), path));
    EXPECT_EQ(filesBelow(storagePath()), QStringList { QStringLiteral("database/ECGS/") + path });
}

} // namespace
