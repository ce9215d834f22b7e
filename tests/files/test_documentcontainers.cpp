/*
 * Tests the containers that load and save an ECG document through a file format, one kind working
 * on a path and the other on bytes in memory. A fake format stands behind most tests: it stores a
 * document as nothing but its ident code, so file contents can be compared with short texts, and
 * it counts its calls and throws on request. Loading goes from bytes to checksum and format to
 * document; saving goes from document to format to file. The tests check that refusals come before
 * the format is called, that failed saves keep the old file, and that callbacks stay unused.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ios>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include "fakerecordformat.h"
#include "support/randomecgdocument.h"
#include "support/filesizelimit.h"
#include "support/unwritablefolder.h"
#include "files/cardiofile.h"
#include "files/ecgfileformatbase.h"
#include "files/filedocumentcontainer.h"
#include "files/inmemorydocumentcontainer.h"
#include "files/nelvofileformat.h"

namespace {

// Runs action and expects the container's own failure: std::ios_base::failure
// with the stream error code and a text that begins with message.
void expectIoFailure(const std::function<void()>& action, const std::string& message)
{
    try {
        action();
        ADD_FAILURE() << "no exception, expected \"" << message << "\"";
    } catch (const std::ios_base::failure& e) {
        // Searching backwards from position 0 can match only at the start. The rest of the text is
        // left open because the standard library may add its own wording for the error code to
        // what().
        EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        EXPECT_TRUE(e.code() == std::io_errc::stream) << e.code().message();
    }
}

// A file that cannot be opened reads as empty, just like one without content, so a comparison with
// an empty result would not show that the file exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Opening for writing alone truncates an existing file, which lets a test put a known content
    // back. The file is closed, and its buffer written out, when the function returns.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

ECGDocument documentWithIdent(const QString& ident)
{
    ECGDocument document;
    document.setIdentCode(ident);
    return document;
}

class DocumentContainerTest : public ::testing::Test
{
protected:
    // Without a valid folder the paths built below would lead elsewhere, so the assertion stops
    // the test before its body runs.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList entries() const
    {
        // Hidden entries are listed too, so that a temporary file left behind by a save shows up
        // whatever its name.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    // The two flags say whether the format reads and whether it writes. Each test gets a fresh
    // fixture, so the call counters start at zero and the folder starts empty.
    FakeRecordFormat readWrite { "Records (*.rec)", { "rec" }, true, true };
    FakeRecordFormat readOnly { "Old records (*.old)", { "old" }, true, false };
    FakeRecordFormat writeOnly { "Export (*.exp)", { "exp" }, false, true };
    // Offers neither reading nor writing, as the table of refusals below expects.
    ECGFileFormatBase bare;
};

TEST_F(DocumentContainerTest, ChecksumIsLowerCaseHexMd5OfTheImportedBytes)
{
    // All 256 byte values, including zero and sequences that are not valid UTF-8. The checksum
    // must be taken from the raw bytes; taken from the decoded text it would differ.
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(static_cast<char>(i));
    const struct
    {
        QByteArray bytes;
        const char* md5;
    } cases[] = {
        { QByteArray(), "d41d8cd98f00b204e9800998ecf8427e" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6" },
        { allBytes, "e2c865db4162bed963bfaa9ef6ac18f0" },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.md5);
        const QString md5 = QString::fromLatin1(c.md5);

        InMemoryDocumentContainer memory(c.bytes, &readWrite);
        // Asked for before LoadDocument, so the checksum must not depend on a load having
        // happened.
        EXPECT_EQ(memory.importedChecksum(), md5);
        const ECGDocument fromMemory = memory.LoadDocument();
        EXPECT_EQ(fromMemory.importedFileChecksum(), md5);
        EXPECT_EQ(fromMemory.identCode(), QString::fromUtf8(c.bytes));

        // A new name for each case, so that no case reads the file of an earlier one.
        const QString file = path(QString("record%1.rec").arg(n++));
        ASSERT_TRUE(writeFile(file, c.bytes));
        FileDocumentContainer onDisk(file, &readWrite);
        EXPECT_EQ(onDisk.importedChecksum(), md5);
        const ECGDocument fromDisk = onDisk.LoadDocument();
        EXPECT_EQ(fromDisk.importedFileChecksum(), md5);
        EXPECT_EQ(fromDisk.identCode(), QString::fromUtf8(c.bytes));
    }
}

TEST_F(DocumentContainerTest, FileContainerRefusesWhatItsPathOrFormatCannotDo)
{
    const QString existing = path("existing.rec");
    ASSERT_TRUE(writeFile(existing, "old record"));
    const struct
    {
        // The name is used for tracing only; the two flags are what canLoad and canSave must
        // answer, and a false one also means that the operation throws.
        const char* name;
        QString path;
        ECGFileFormatBase* format;
        bool canLoad;
        bool canSave;
    } cases[] = {
        { "empty path", QString(), &readWrite, false, false },
        { "no format", existing, nullptr, false, false },
        { "format without operations", existing, &bare, false, false },
        { "reading format", existing, &readOnly, true, false },
        { "writing format", existing, &writeOnly, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileDocumentContainer container(c.path, c.format);
        EXPECT_EQ(container.canLoad(), c.canLoad);
        EXPECT_EQ(container.canSave(), c.canSave);
        // Only refused operations are run. The permitted ones would change the file or the call
        // counters, and the checks after them rely on both staying as they are.
        if (!c.canLoad)
            expectIoFailure([&] { container.LoadDocument(); }, "Document loading is not supported");
        if (!c.canSave) {
            expectIoFailure([&] { container.SaveDocument(documentWithIdent("new record")); },
                "Document saving is not supported");
        }
        EXPECT_EQ(readFile(existing), "old record");
        EXPECT_EQ(entries(), QStringList { "existing.rec" });
    }
    // A refusal must come before the format is asked to do its work. In these cases readOnly is
    // only asked to save and readWrite is paired with an empty path, so both must have been left
    // alone.
    EXPECT_EQ(readWrite.deserializeCalls + readOnly.deserializeCalls, 0);
    EXPECT_EQ(readWrite.serializeCalls + readOnly.serializeCalls, 0);
}

TEST_F(DocumentContainerTest, MissingOrUnreadablePathsFailWithTheirMessages)
{
    FileDocumentContainer missing(path("missing.rec"), &readWrite);
    // canLoad looks at the path and the format, not at the disk; a missing file shows only when
    // loading is tried.
    EXPECT_TRUE(missing.canLoad());
    expectIoFailure([&] { missing.LoadDocument(); }, "Cannot open file for loading");
    // An unreadable file gives an empty checksum and no exception, unlike LoadDocument. It cannot
    // be mistaken for an empty file, whose MD5 is a full 32 digits.
    EXPECT_TRUE(missing.importedChecksum().isEmpty());

    // A directory opens on some systems but cannot be read as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.rec"));
    FileDocumentContainer folder(path("folder.rec"), &readWrite);
    expectIoFailure([&] { folder.LoadDocument(); }, "Cannot open file for loading");
    EXPECT_TRUE(folder.importedChecksum().isEmpty());
    expectIoFailure(
        [&] { folder.SaveDocument(documentWithIdent("record")); }, "Cannot open file for saving");

    // Saving does not create missing folders, and the listing below confirms that no "no" folder
    // appears.
    FileDocumentContainer nowhere(path("no/such/folder/record.rec"), &readWrite);
    expectIoFailure(
        [&] { nowhere.SaveDocument(documentWithIdent("record")); }, "Cannot open file for saving");

    // The file is opened before the format is involved, so three failed openings leave the counter
    // at zero.
    EXPECT_EQ(readWrite.deserializeCalls, 0);
    EXPECT_EQ(entries(), QStringList { "folder.rec" });
    EXPECT_TRUE(QDir(path("folder.rec")).isEmpty());
}

TEST_F(DocumentContainerTest, FileContainerSavesAndLoadsThroughItsFormat)
{
    const QString file = path("record.rec");
    FileDocumentContainer container(file, &readWrite);

    int doneCalls = 0;
    QObject context;
    // The save is finished when the call returns, which is why the file can be read on the next
    // line without running the event loop.
    container.SaveDocument(
        documentWithIdent("K1700001a"), &context, [&](ECGIndex) { ++doneCalls; });
    EXPECT_EQ(readFile(file), "K1700001a");

    // Saving over an existing file replaces its whole content.
    container.SaveDocument(documentWithIdent("AB"));
    EXPECT_EQ(readFile(file), "AB");

    // A copy of a copy still knows the path and the format. It reads the file as it is at the time
    // of loading, hence "AB" and the MD5 of those two bytes.
    const FileDocumentContainer copy = container;
    FileDocumentContainer reader = copy;
    const ECGDocument loaded = reader.LoadDocument();
    EXPECT_EQ(loaded.identCode(), "AB");
    EXPECT_EQ(loaded.importedFileChecksum(), "b86fc6b051f63d73de262d4c34e3a0a9");

    // Runs whatever a save might have queued, so that a callback delivered late would be counted
    // too.
    QCoreApplication::processEvents();
    EXPECT_EQ(doneCalls, 0);
    EXPECT_EQ(entries(), QStringList { "record.rec" });
}

TEST_F(DocumentContainerTest, FailedSaveLeavesThePreviousFileAsItWas)
{
    const QByteArray previous = "previous record";
    const struct
    {
        const char* name;
        QString ident;
        // Passed on to the shared fake format for each case, because a value left from the case
        // before would change the outcome.
        bool throwOnSerialize;
        bool runOutOfRoom;
        const char* message; // nullptr: the format's std::invalid_argument
    } cases[] = {
        { "empty serialisation", QString(), false, false, "Document serialization is empty" },
        { "format refuses the record", "record", true, false, nullptr },
        { "write stops part-way", QString(256 * 1024, QChar('x')), false, true,
            "Cannot write file for saving" },
        // Small enough to stay in the write buffer until the commit.
        { "buffered write stops part-way", QString(8 * 1024, QChar('x')), false, true,
            "Cannot write file for saving" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("record.rec");
        // Restores the old content for each case, so the comparison at the end does not depend on
        // what the previous case left.
        ASSERT_TRUE(writeFile(file, previous));
        readWrite.throwOnSerialize = c.throwOnSerialize;
        FileDocumentContainer container(file, &readWrite);
        const ECGDocument document = documentWithIdent(c.ident);

        if (c.message == nullptr) {
            EXPECT_THROW(container.SaveDocument(document), std::invalid_argument);
        } else if (c.runOutOfRoom) {
            // Set only after the old file is written, and lifted at the end of this branch, before
            // the file is read back.
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.isActive());
            expectIoFailure([&] { container.SaveDocument(document); }, c.message);
        } else {
            expectIoFailure([&] { container.SaveDocument(document); }, c.message);
        }
        EXPECT_EQ(readFile(file), previous);
        EXPECT_EQ(entries(), QStringList { "record.rec" });
    }
}

TEST_F(DocumentContainerTest, SavesIntoAFolderWhereNoTemporaryFileCanBeMade)
{
    NelvoFileFormat format;
    const ECGDocument document
        = randomrecord::makeDocument(11, LeadSystemConversion(ECGLeadSystems::Standard, true), 2000);

    // The usual road: a temporary file beside the target, renamed over it.
    FileDocumentContainer atomic(path("atomic.iecg"), &format);
    atomic.SaveDocument(document);
    // The bytes of an ordinary save serve as the reference: a direct write into the locked folder
    // must produce exactly the same file.
    const QByteArray expected = readFile(path("atomic.iecg"));
    ASSERT_FALSE(expected.isEmpty());

    // An earlier, longer file: a direct write must cut it to the new length.
    UnwritableFolder folder(dir.path());
    // Both targets must exist before the folder is locked, since no file can be made in it
    // afterwards.
    ASSERT_TRUE(folder.addWritableFile("record.iecg", QByteArray(expected.size() + 5000, 'p')));
    ASSERT_TRUE(folder.addWritableFile("container.iecg", "old"));
    const QString why = folder.lock();
    // The lock reports why it could not take effect. Without it the saves would take the usual
    // road and the test would pass without testing anything, so it is skipped.
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();

    cardioFile container;
    container.addNewRecord(7, std::string("doctor"));
    {
        // Applies until the end of this block; the results are read back after it has ended.
        const UnwritableFolder::SavingAccount account;
        FileDocumentContainer(folder.filePath("record.iecg"), &format).SaveDocument(document);
        // cardioFile reports a failed save by its return value, where the document container
        // throws, so the two are checked differently.
        EXPECT_TRUE(container.saveToFile(folder.filePath("container.iecg").toStdString()));
        // A file that is not there cannot be made in such a folder.
        expectIoFailure([&] { FileDocumentContainer(folder.filePath("new.iecg"), &format).SaveDocument(document); },
                        "Cannot open file for saving");
        EXPECT_FALSE(container.saveToFile(folder.filePath("new.iecg").toStdString()));
    }
    // Equality also proves the truncation: had the 5000 surplus bytes stayed, the file would be
    // longer than the reference.
    EXPECT_EQ(readFile(folder.filePath("record.iecg")), expected);
    EXPECT_EQ(readFile(folder.filePath("container.iecg")), container.saveToBuffer());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList { "container.iecg", "record.iecg" }));
    EXPECT_EQ(FileDocumentContainer(folder.filePath("record.iecg"), &format).LoadDocument().identCode(),
              document.identCode());
}

TEST_F(DocumentContainerTest, InMemoryContainerLoadsOnlyAndNeverSaves)
{
    // Without a format there is nothing to interpret the bytes. Loading still succeeds and gives a
    // blank document, which carries no checksum either.
    InMemoryDocumentContainer withoutFormat("K17", nullptr);
    EXPECT_TRUE(withoutFormat.canLoad());
    EXPECT_FALSE(withoutFormat.canSave());
    const ECGDocument plain = withoutFormat.LoadDocument();
    EXPECT_TRUE(plain.identCode().isEmpty());
    EXPECT_TRUE(plain.importedFileChecksum().isEmpty());

    // Loading does not ask whether the format reads; saving does nothing,
    // and the callback is never called.
    InMemoryDocumentContainer container("K17", &writeOnly);
    EXPECT_TRUE(container.canLoad());
    EXPECT_FALSE(container.canSave());
    EXPECT_EQ(container.LoadDocument().identCode(), "K17");
    int doneCalls = 0;
    QObject context;
    container.SaveDocument(documentWithIdent("other"));
    container.SaveDocument(documentWithIdent("other"), &context, [&](ECGIndex) { ++doneCalls; });
    QCoreApplication::processEvents();
    EXPECT_EQ(doneCalls, 0);
    EXPECT_EQ(writeOnly.serializeCalls, 0);
    // The copy takes the bytes and the format with it, and the ignored saves above have not
    // replaced the bytes.
    EXPECT_EQ(InMemoryDocumentContainer(container).LoadDocument().identCode(), "K17");
}

TEST_F(DocumentContainerTest, FormatExceptionsPassThroughLoading)
{
    readWrite.throwOnDeserialize = true;
    const QString file = path("record.rec");
    ASSERT_TRUE(writeFile(file, "record"));
    FileDocumentContainer onDisk(file, &readWrite);
    InMemoryDocumentContainer inMemory("record", &readWrite);
    // The exception must arrive with its own type; wrapped as the container's
    // std::ios_base::failure it would hide that the content, and not the file, was at fault.
    EXPECT_THROW(onDisk.LoadDocument(), std::invalid_argument);
    EXPECT_THROW(inMemory.LoadDocument(), std::invalid_argument);
}

} // namespace

// The form with a failure callback reaches the file and in-memory kinds
// through the base: a file save still happens (or throws) at once, and
// neither callback is ever called.
TEST_F(DocumentContainerTest, SavesWithAFailureCallbackForwardToTheOtherForm)
{
    int doneCalls = 0;
    int failedCalls = 0;
    QObject context;
    // Takes the base type on purpose: a derived class that declares SaveDocument itself hides the
    // base's other overloads, so this four-argument form is called through the base.
    auto saveThrough = [&](ECGDocumentContainer& container, const ECGDocument& document) {
        container.SaveDocument(
            document, &context, [&](ECGIndex) { ++doneCalls; }, [&](QString) { ++failedCalls; });
    };

    const QString file = path("record.rec");
    std::unique_ptr<ECGDocumentContainer> onDisk(new FileDocumentContainer(file, &readWrite));
    saveThrough(*onDisk, documentWithIdent("K1700002b"));
    EXPECT_EQ(readFile(file), "K1700002b");

    // A refused save throws to the caller; the failure callback is not used in its place.
    FileDocumentContainer refusing(file, &readOnly);
    expectIoFailure([&] { saveThrough(refusing, documentWithIdent("other")); },
        "Document saving is not supported");
    EXPECT_EQ(readFile(file), "K1700002b");

    InMemoryDocumentContainer inMemory("K17", &readWrite);
    saveThrough(inMemory, documentWithIdent("other"));
    // The base class by itself accepts the call and does nothing.
    ECGDocumentContainer base;
    saveThrough(base, documentWithIdent("other"));

    QCoreApplication::processEvents();
    EXPECT_EQ(doneCalls, 0);
    EXPECT_EQ(failedCalls, 0);
    // The one call is the successful file save. The in-memory container holds the same format and
    // must not have used it, and the refusing container was given another.
    EXPECT_EQ(readWrite.serializeCalls, 1);
}
