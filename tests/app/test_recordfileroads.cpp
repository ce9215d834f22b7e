// The roads by which records reach the editor and leave it: opening with the
// database look-up over the real local storage, importing, saving, the
// browser and dropped files.

#include "app/recordfileroads.h"

#include "database/ecgdbdocumentcontainer.h"
#include "database/ecgdbtablemodel.h"
#include "dialogs/databrowserdialog.h"
#include "files/filedocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "files/nelvofileformat.h"
#include "session/ecgdocumenteditor.h"

#include "support/heldrecord.h"
#include "scriptedprompts.h"

#include "support/damagedrecordfile.h"
#include "support/localstoragefakes.h"
#include "support/localstoragefixture.h"
#include "support/logcapture.h"
#include "support/mainformatregistration.h"
#include "support/randomecgdocument.h"
#include "support/scripteddbstorage.h"
#include "support/systemwritefailure.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QLocale>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The translations are a resource of a static library. Outside any
// namespace, as the resource macro's declaration needs.
static void useTranslations()
{
    // A resource in a static library registers itself only if the linker keeps its object file, so
    // the registration is called by hand. Without it, loading ":/viewer_en.qm" could find nothing.
    Q_INIT_RESOURCE(viewer);
}

namespace {

// Gives a record without identity or file checksum, so the storage has nothing to recognise it by
// and an import starts as it would for a new file. The tests pass different seeds to keep their
// records apart.
ECGDocument recording(quint32 seed)
{
    ECGDocument document = randomrecord::makeDocument(seed, LeadSystemConversion(ECGLeadSystems::Standard, true), 16);
    document.setECGIndex(ECGIndex());
    document.setImportedFileChecksum(QString());
    document.setDeviceRecord(
        DeviceRecord(QStringLiteral("S1"), QStringLiteral("Модель-12"), QStringLiteral("v1"), DeviceFilterState()));
    return document;
}

// The box of a refused save: the name, and the reason on a line of its own.
QString saveBox(const QString& name, const QString& reason = QString())
{
    // The reason is appended after arg() has run, so a percent sign in the system's text is not
    // taken for a placeholder.
    const QString text = QStringLiteral("Ошибка|Невозможно сохранить файл %1").arg(name);
    // Without a reason no line break is left at the end; the tests compare the whole text of a
    // box, so a trailing one would fail them.
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

// A record of the database named as the browser lists it: the patient and
// the date of the recording.
QString listed(const QString& patient, const QDateTime& acquired)
{
    // The format comes from the browser's own model and the names from the default locale, so the
    // expectation follows the machine the test runs on.
    return patient + QStringLiteral(", ") + QLocale().toString(acquired, ECGDBTableModel::dateTimeFormat());
}

// The box of a refused save of a record of the database.
QString recordSaveBox(const QString& name, const QString& reason)
{
    // Both values go into one arg() call: two chained calls would also replace a "%2" that stood
    // inside the name.
    return QStringLiteral("Ошибка|Невозможно сохранить запись: %1\n%2").arg(name, reason);
}

// Runs the event loop until the condition holds or the time is up, and returns the condition as it
// is then. If it holds at the start, no events are processed. With a condition that is constantly
// false it serves as a pause: `waitFor([] { return false; }, 50)` handles events for about 50 ms.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() leaves objects given to deleteLater() alone when no outer event loop is
        // running. They are deleted here, and the tests that wait for a QPointer to become null
        // depend on it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Asked once more, so a condition that came true in the last round before the time ran out
    // still counts.
    return done();
}

// What the window's load function does: while blocked nothing loads and the
// replacement is refused; a load that throws counts as not loaded and shows
// the read box; a container the editor did not take is deleted.
struct WindowStandIn
{
    ECGDocumentEditor editor { nullptr };
    ScriptedPrompts prompts;
    QWidget window;
    // Read by both the replacement check and the load function, so setting it during a test takes
    // effect at the next call of either.
    bool blocked = false;
    // Counts refused replacement checks; a load turned away while blocked is not counted here.
    int refusals = 0;
    // Names of the loads the editor took, in order. Tests wait for it to grow, as the sign that an
    // asynchronous road has ended in a load.
    QStringList loadedNames;
    FileDialogFolders folders;
    // Set by the fixture after construction, because the roads need the host first. It has to be
    // set again whenever a test builds new roads, or the load function would call a deleted
    // object.
    RecordFileRoads* roads = nullptr;

    RecordFileRoads::Host host(ECGDBStorage* storage)
    {
        RecordFileRoads::Host host;
        host.window = &window;
        host.prompts = [this] { return &prompts; };
        host.editor = &editor;
        host.storage = [storage] { return storage; };
        host.folders = &folders;
        // Asking has a side effect: each refusal is counted, so a test can tell that a road asked
        // for permission and did not simply do nothing.
        host.mayReplace = [this] {
            if (blocked)
                ++refusals;
            return !blocked;
        };
        // Takes over the container whatever happens: it ends up with the editor or is deleted
        // here, so the caller must not use the pointer after a false result.
        host.load = [this](ECGDocumentContainer* container, const QString& name) {
            bool taken = false;
            if (!blocked) {
                try {
                    if (container->canLoad()) {
                        editor.LoadDocument(container);
                        // Being taken is judged by what the editor holds now, so a load that
                        // returns without accepting the container counts as failed just as one
                        // that throws does.
                        taken = editor.currentContainer() == container;
                    }
                } catch (...) {
                    // Only an exception brings up the read box from here. A container that says it
                    // cannot load, or a blocked window, gives false without a box.
                    if (roads)
                        roads->showReadError(name);
                }
            }
            // Reached after an exception too, since the handler does not rethrow; this is the one
            // place where a refused container is freed.
            if (!taken)
                delete container;
            else
                loadedNames << name;
            return taken;
        };
        return host;
    }
};

// Runs the roads against the storage built by LocalStorageFixture, so look-ups and imports are
// answered asynchronously and leave rows that sql() can count. Only the prompts and the window are
// scripted.
class RecordFileRoadsTest : public LocalStorageFixture<MemoryFileStorage, AbsentAccountSource>
{
protected:
    void SetUp() override
    {
        LocalStorageFixture::SetUp();
        registerMainFormat();
        ASSERT_TRUE(m_files_dir.isValid());
        openService();
        createStorage(new MemoryFileStorage(), new AbsentAccountSource());
        // Comes after createStorage(), because host() copies the value of m_storage at this
        // moment.
        roads = std::make_unique<RecordFileRoads>(window.host(m_storage));
        window.roads = roads.get();
    }
    void TearDown() override
    {
        // The roads go first, while the storage and the window they point to still exist. Objects
        // they left to deleteLater() are then destroyed before the base class takes the storage
        // down.
        roads.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LocalStorageFixture::TearDown();
    }

    QString path(const QString& name) const { return m_files_dir.filePath(name); }
    QString writeRecord(const QString& name, const ECGDocument& record)
    {
        // The container is given the address of this local format. That holds because the
        // container is a temporary that ends with the next statement, before the format does.
        NelvoFileFormat format;
        FileDocumentContainer(path(name), &format).SaveDocument(record);
        return path(name);
    }
    // Returns nothing because ASSERT_TRUE needs a void function. A failed assertion leaves only
    // this helper, and the calling test goes on.
    void writeBytes(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    int storedRecords() { return sql(QStringLiteral("SELECT COUNT(*) FROM ecg")).toInt(); }
    // Gives the null UUID when the current container is not one of the database, so comparing with
    // QUuid() means "not opened from the database".
    QUuid currentStoredId()
    {
        auto* db = dynamic_cast<ECGDBDocumentContainer*>(window.editor.currentContainer());
        return db ? window.editor.currentDocument()->ecgIndex().ecgId() : QUuid();
    }
    // Opens a file through the dialog and waits until the road has ended.
    void open(const QString& fileName)
    {
        window.prompts.openName = fileName;
        // Both counts are taken before the call, since a road may end inside openFile() itself,
        // for example with a box for an unreadable file.
        const int loadsBefore = window.loadedNames.size();
        const int boxesBefore = window.prompts.boxes.size();
        roads->openFile();
        // A road ends in a load or in a box, and either stops the wait. Running out of time is not
        // an error here: the test's own expectations report it.
        waitFor([&] { return window.loadedNames.size() > loadsBefore || window.prompts.boxes.size() > boxesBefore; },
                1000);
        // Lets events queued behind the first result run, so that a second box or load that should
        // not come would be seen by the test.
        waitFor([] { return false; }, 50);
    }

    QTemporaryDir m_files_dir;
    WindowStandIn window;
    // Declared after the window, so that it is destroyed before the window its host points into.
    std::unique_ptr<RecordFileRoads> roads;
    LogCapture log;
};

// An empty file has a checksum of its own, the MD5 of no bytes, while a file that cannot be read
// gives the empty string. The two must stay distinct, as an empty string says that there is no
// checksum at all.
TEST(RecordFileChecksum, IsTheMd5OfTheWholeFileOrEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        const char* bytes; // null: not created
        const char* checksum;
    };
    const Case cases[] = {
        { "empty", "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "abc", "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "missing", nullptr, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        // A null pointer means that no file is made, while "" makes one of zero bytes: opening
        // creates it and write() stops at the terminating null.
        if (c.bytes) {
            // Lives in this block so that the file is flushed and closed before its checksum is
            // taken.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        }
        EXPECT_EQ(RecordFileRoads::getFileChecksum(file), QString::fromLatin1(c.checksum));
    }
    // A folder exists but cannot be read as a file, so it gives the same result as an absent one.
    EXPECT_EQ(RecordFileRoads::getFileChecksum(dir.path()), QString());
    EXPECT_EQ(RecordFileRoads::getFileChecksum(QString()), QString());
}

// Answering No leaves no trace in the database, so the second open of the same path finds nothing
// and has to ask again: one question after the first open, two after the second.
TEST_F(RecordFileRoadsTest, UnknownFileOpensFromDiskOnNoAndAsksAgain)
{
    const ECGDocument record = recording(3);
    const QString file = writeRecord(QStringLiteral("a.iecg"), record);
    window.prompts.answer = QMessageBox::No;
    open(file);
    ASSERT_EQ(window.loadedNames, QStringList { file });
    EXPECT_EQ(window.prompts.questions, 1);
    // The type of the container tells where later saves go: a file container writes back to the
    // file, a database container to the storage.
    auto* fileContainer = dynamic_cast<FileDocumentContainer*>(window.editor.currentContainer());
    ASSERT_NE(fileContainer, nullptr);
    EXPECT_EQ(fileContainer->path(), file);
    EXPECT_EQ(storedRecords(), 0);
    open(file);
    EXPECT_EQ(window.prompts.questions, 2);
    EXPECT_EQ(storedRecords(), 0);
}

// After Yes the editor holds the stored record, not the file. The checksum saved with it is what
// lets a copy under another name be recognised later.
TEST_F(RecordFileRoadsTest, ImportStoresOnceAndAFileOfTheSameContentOpensTheStoredRecord)
{
    const QString file = writeRecord(QStringLiteral("a.iecg"), recording(4));
    window.prompts.answer = QMessageBox::Yes;
    open(file);
    ASSERT_EQ(window.loadedNames.size(), 1) << window.prompts.boxes.join(';').toStdString();
    const QUuid stored = currentStoredId();
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(storedRecords(), 1);
    // The record was written with an empty checksum, so the value seen here was set by the import
    // from the bytes of the file.
    EXPECT_EQ(window.editor.currentDocument()->importedFileChecksum(), RecordFileRoads::getFileChecksum(file));

    // The same bytes under another name: found by the checksum, no question.
    ASSERT_TRUE(QFile::copy(file, path(QStringLiteral("moved.iecg"))));
    // Drops the stored record from the editor, so that the identity checked below can only come
    // from the second open.
    window.editor.NewDocument();
    open(path(QStringLiteral("moved.iecg")));
    EXPECT_EQ(window.prompts.questions, 1);
    EXPECT_EQ(currentStoredId(), stored);
    EXPECT_EQ(storedRecords(), 1);
    EXPECT_TRUE(window.prompts.boxes.isEmpty());
}

// The open record is compared by its container's address, which shows that the editor was not
// given another container, even one of equal content.
TEST_F(RecordFileRoadsTest, UnreadableAndDamagedFilesShowTheReadBoxAndKeepTheRecord)
{
    const QString good = writeRecord(QStringLiteral("good.iecg"), recording(5));
    window.prompts.answer = QMessageBox::No;
    open(good);
    ASSERT_EQ(window.loadedNames.size(), 1);
    ECGDocumentContainer* kept = window.editor.currentContainer();

    writeBytes(QStringLiteral("damaged.iecg"), damagedrecord::bytes());
    const QString damaged = path(QStringLiteral("damaged.iecg"));
    // No leads to a load from the file and Yes to an import. Both replies are scripted, so the
    // result cannot depend on which of the two would be used.
    for (QMessageBox::StandardButton answer : { QMessageBox::No, QMessageBox::Yes }) {
        SCOPED_TRACE(answer);
        window.prompts.boxes.clear();
        window.prompts.answer = answer;
        open(damaged);
        EXPECT_EQ(window.prompts.boxes,
                  QStringList { QStringLiteral("Ошибка|Невозможно прочитать файл %1").arg(damaged) });
        EXPECT_EQ(window.editor.currentContainer(), kept);
    }
    EXPECT_EQ(storedRecords(), 0);

    window.prompts.boxes.clear();
    const QString missing = path(QStringLiteral("missing.iecg"));
    // The counter runs through the whole test, so the value before the open is kept and compared:
    // a file that cannot be read must not lead to the import question.
    const int questions = window.prompts.questions;
    open(missing);
    EXPECT_EQ(window.prompts.boxes, QStringList { QStringLiteral("Ошибка|Невозможно прочитать файл %1").arg(missing) });
    EXPECT_EQ(window.prompts.questions, questions);
    EXPECT_EQ(window.editor.currentContainer(), kept);
}

// Goes through the life of a save target: a record without one asks for a name, a successful save
// makes the file its target, and a failed save leaves it without one.
TEST_F(RecordFileRoadsTest, SaveAddsTheSuffixRefusesUnacceptedNamesAndKeepsTheContainer)
{
    const QString first = writeRecord(QStringLiteral("first.iecg"), recording(6));
    window.prompts.answer = QMessageBox::No;
    open(first);
    ASSERT_EQ(window.loadedNames.size(), 1);
    // A record made from the samples alone has no place to save to, so the next saveFileAs() has
    // to show the dialog.
    window.editor.NewDocument(window.editor.currentDocument()->sampleArray(), DeviceRecord());
    ASSERT_FALSE(window.editor.canSaveToDefault());

    // Chosen without a suffix: "x" must be written as "x.iecg", and no file with the bare name may
    // appear beside it.
    window.prompts.saveName = path(QStringLiteral("x"));
    roads->saveFileAs();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("x.iecg"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x"))));
    EXPECT_TRUE(window.prompts.boxes.isEmpty());
    // The successful save gave the editor a file container, which is why the following
    // saveFileAs() needs no name.
    ECGDocumentContainer* saved = window.editor.currentContainer();
    ASSERT_NE(dynamic_cast<FileDocumentContainer*>(saved), nullptr);

    // Saved once, the record saves to its file without a dialog.
    const int dialogs = window.prompts.saveDialogs;
    roads->saveFileAs();
    EXPECT_EQ(window.prompts.saveDialogs, dialogs);

    // One byte long, so the size check at the end shows that the failed save did not touch it.
    // Used as a folder in "plain/inside.iecg", it makes the write fail without changing access
    // rights.
    writeBytes(QStringLiteral("plain"), "x");
    // A path through a plain file cannot be written: the system says why.
    const struct
    {
        const char* name;
        bool systemReason;
    } refused[] = { { "plain/inside.iecg", true } };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // The earlier save left a file to write to; a new record removes it, so that this save
        // asks for the refused name.
        window.editor.NewDocument(window.editor.currentDocument()->sampleArray(), DeviceRecord());
        window.prompts.boxes.clear();
        window.prompts.saveName = path(QString::fromLatin1(c.name));
        const QString reason
            = c.systemReason ? systemWriteFailure(window.prompts.saveName) : QString();
        // Makes sure the helper did give a reason. With an empty one the expected box would have a
        // single line and the check of the second line would mean nothing.
        EXPECT_EQ(c.systemReason, !reason.isEmpty());
        roads->saveFileAs();
        EXPECT_EQ(window.prompts.boxes, QStringList { saveBox(window.prompts.saveName, reason) });
        EXPECT_FALSE(QFile::exists(window.prompts.saveName));
        // A refused name must not become the record's default target, or the next save would go to
        // it without asking.
        EXPECT_FALSE(window.editor.canSaveToDefault());
    }
    EXPECT_EQ(QFile(path(QStringLiteral("plain"))).size(), 1);
}

// Files that hold no whole record are refused before the database is asked:
// the read box, no question, nothing stored, the open record kept.
TEST_F(RecordFileRoadsTest, EmptyForeignAndCutFilesAreRefusedBeforeAnythingElse)
{
    const QString good = writeRecord(QStringLiteral("good.iecg"), recording(13));
    window.prompts.answer = QMessageBox::No;
    open(good);
    ASSERT_EQ(window.loadedNames.size(), 1);
    ECGDocumentContainer* kept = window.editor.currentContainer();
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    // Read back so that the "cut" case can use the first half of a real record, which begins
    // correctly and ends too early.
    const QByteArray whole = goodFile.readAll();

    // Filled by a generator with a fixed start, so each run tests the same bytes. The state wraps
    // at 32 bits and its top eight bits are used, as the low bits of such a generator repeat
    // quickly. First step: 4096 * 1664525 + 1013904223 wraps to 3536831327, whose top byte is 210.
    QByteArray random(4096, '\0');
    quint32 state = 4096u;
    for (char& byte : random) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "empty.iecg", QByteArray() },
        { "x.iecg", random },
        { "report.iecg", QByteArray("%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n%%EOF\n") },
        { "cut.iecg", whole.left(whole.size() / 2) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(QString::fromLatin1(c.name), c.bytes);
        const QString file = path(QString::fromLatin1(c.name));
        // The scripted answer must make no difference, since the file has to be refused before the
        // question could be put.
        for (QMessageBox::StandardButton answer : { QMessageBox::No, QMessageBox::Yes }) {
            window.prompts.boxes.clear();
            window.prompts.answer = answer;
            const int questions = window.prompts.questions;
            open(file);
            EXPECT_EQ(window.prompts.boxes, QStringList { QStringLiteral("Ошибка|Невозможно прочитать файл %1").arg(file) });
            EXPECT_EQ(window.prompts.questions, questions) << "no import question";
            EXPECT_EQ(window.editor.currentContainer(), kept);
        }
        // Dropped, the same.
        window.prompts.boxes.clear();
        // The sound file comes second on purpose: a refused first file ends the drop, and the next
        // one is not opened in its place.
        EXPECT_FALSE(roads->loadDropped({ QUrl::fromLocalFile(file), QUrl::fromLocalFile(good) }));
        EXPECT_EQ(window.prompts.boxes, QStringList { QStringLiteral("Ошибка|Невозможно прочитать файл %1").arg(file) });
        EXPECT_EQ(window.editor.currentContainer(), kept);
    }
    EXPECT_EQ(storedRecords(), 0);
    // The one load is that of the good file at the start, so no case got as far as the editor.
    EXPECT_EQ(window.loadedNames.size(), 1);
}

// The file dialogs start in the user's home folder, then in the folder last
// used for record files; the database browser's PDF prompt keeps its own.
TEST_F(RecordFileRoadsTest, FileDialogsStartInTheFolderLastUsedForTheirKind)
{
    const QString file = writeRecord(QStringLiteral("a.iecg"), recording(14));
    window.prompts.answer = QMessageBox::No;
    open(file);
    // Each save dialog needs a record without a file of its own; otherwise saveFileAs() would
    // write at once and no folder would be recorded.
    window.editor.NewDocument(window.editor.currentDocument()->sampleArray(), DeviceRecord());
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("saved"))));
    window.prompts.saveName = path(QStringLiteral("saved/b.iecg"));
    roads->saveFileAs();
    // An empty name plays the user cancelling. The dialog has been shown by then, so its starting
    // folder is still recorded.
    window.prompts.saveName.clear();
    window.editor.NewDocument(window.editor.currentDocument()->sampleArray(), DeviceRecord());
    roads->saveFileAs();
    EXPECT_EQ(window.prompts.folders,
        (QStringList { QDir::homePath(), QFileInfo(file).absolutePath(), QFileInfo(path(QStringLiteral("saved/b.iecg"))).absolutePath() }));
    EXPECT_FALSE(window.prompts.folders.contains(QStringLiteral("C:")));
    // Record files were opened and saved above, yet the folder for PDF files still has its first
    // value: the kinds do not share one.
    EXPECT_EQ(window.folders.folder(FileDialogFolders::Kind::PDF), QDir::homePath());
}

// Covers both ways a save can fail: with a name just chosen, and with a file the record already
// belongs to. In both the editor must keep the container it had, as that is where the record can
// still be read from.
TEST_F(RecordFileRoadsTest, RefusedSaveKeepsTheEditorsContainer)
{
    // A container that cannot be saved to: the name is asked for, and a
    // target that cannot be written leaves the container where it was.
    window.editor.LoadDocument(new HeldRecord(recording(12)));
    ECGDocumentContainer* held = window.editor.currentContainer();
    ASSERT_FALSE(window.editor.canSaveToDefault());
    writeBytes(QStringLiteral("plain"), "x");
    window.prompts.saveName = path(QStringLiteral("plain/inside.iecg"));
    roads->saveFileAs();
    EXPECT_EQ(window.prompts.saveDialogs, 1);
    EXPECT_EQ(window.prompts.boxes,
        QStringList {
            saveBox(window.prompts.saveName, systemWriteFailure(window.prompts.saveName)) });
    EXPECT_EQ(window.editor.currentContainer(), held);

    // Saved to a file that has since become a folder: the save to it fails,
    // is shown, and the file container stays the editor's.
    window.prompts.boxes.clear();
    window.prompts.saveName = path(QStringLiteral("saved.iecg"));
    roads->saveFileAs();
    ASSERT_TRUE(window.prompts.boxes.isEmpty());
    ECGDocumentContainer* saved = window.editor.currentContainer();
    ASSERT_NE(dynamic_cast<FileDocumentContainer*>(saved), nullptr);
    // Puts a folder in the place of the saved file, so that the next write to the same path has to
    // fail.
    ASSERT_TRUE(QFile::remove(window.prompts.saveName));
    ASSERT_TRUE(QDir().mkpath(window.prompts.saveName));
    // Asked for only now, since the reason depends on what lies at the path at the time of the
    // call.
    const QString folderReason = systemWriteFailure(window.prompts.saveName);
    ASSERT_FALSE(folderReason.isEmpty());
    roads->saveFileAs();
    // Still two: one dialog for the refused name and one for "saved.iecg". The last save went
    // straight to the known path and showed none.
    EXPECT_EQ(window.prompts.saveDialogs, 2);
    EXPECT_EQ(window.prompts.boxes, QStringList { saveBox(window.prompts.saveName, folderReason) });
    EXPECT_EQ(window.editor.currentContainer(), saved);
    EXPECT_TRUE(QFileInfo(window.prompts.saveName).isDir());
}

// The save of a stored record ends after saveFileAs() has returned, so the test waits for the log
// line and checks for boxes only then. Checked earlier, a late error would be missed.
TEST_F(RecordFileRoadsTest, StoredRecordSavesWithoutADialog)
{
    const QString file = writeRecord(QStringLiteral("a.iecg"), recording(7));
    window.prompts.answer = QMessageBox::Yes;
    open(file);
    ASSERT_FALSE(currentStoredId().isNull());
    ASSERT_TRUE(window.editor.canSaveToDefault());
    roads->saveFileAs();
    EXPECT_EQ(window.prompts.saveDialogs, 0);
    EXPECT_TRUE(waitFor([&] { return log.contains(QStringLiteral("current document index is")); }));
    EXPECT_TRUE(window.prompts.boxes.isEmpty());
}

// The two runs that must load nothing come before the one that does. A row has to be opened and
// the dialog accepted; accepting without a chosen row is no choice.
TEST_F(RecordFileRoadsTest, BrowserLoadsTheChosenRowOnlyWhenAccepted)
{
    const QString file = writeRecord(QStringLiteral("a.iecg"), recording(8));
    window.prompts.answer = QMessageBox::Yes;
    open(file);
    const QUuid stored = currentStoredId();
    ASSERT_FALSE(stored.isNull());

    enum class Run { AcceptRow, AcceptNothing, Reject };
    for (Run run : { Run::Reject, Run::AcceptNothing, Run::AcceptRow }) {
        SCOPED_TRACE(static_cast<int>(run));
        window.editor.NewDocument();
        // Becomes null when the model is destroyed. The raw pointer could not show whether the
        // browser's model is released after the dialog.
        QPointer<ECGDBTableModel> model;
        // Runs in place of the modal dialog, and its return value is taken as the dialog's result.
        // The model is noted in each run, before the result is chosen, so its release is checked
        // for rejected dialogs too.
        window.prompts.modal = [&](QDialog& dialog) {
            auto* table = dialog.findChild<QTableView*>();
            model = qobject_cast<ECGDBTableModel*>(table->model());
            if (run == Run::Reject)
                return int(QDialog::Rejected);
            if (run == Run::AcceptNothing)
                return int(QDialog::Accepted);
            return ScriptedPrompts::openFirstBrowserRow(dialog);
        };
        const int loads = window.loadedNames.size();
        roads->showDatabase();
        // Where no load is expected there is nothing to wait for, so 200 ms are spent giving a
        // wrong one the time to show itself.
        waitFor([&] { return window.loadedNames.size() > loads; }, run == Run::AcceptRow ? 5000 : 200);
        EXPECT_EQ(window.loadedNames.size() - loads, run == Run::AcceptRow ? 1 : 0);
        EXPECT_EQ(currentStoredId(), run == Run::AcceptRow ? stored : QUuid());
        EXPECT_TRUE(waitFor([&] { return model.isNull(); })) << "the model is released";
    }
}

// "Удалить" in the browser asks first (No by default) and deletes the
// patient's record only on Yes.
TEST_F(RecordFileRoadsTest, BrowserDeletesARecordOnlyAfterYes)
{
    const QString file = writeRecord(QStringLiteral("a.iecg"), recording(17));
    window.prompts.answer = QMessageBox::Yes;
    open(file);
    ASSERT_EQ(storedRecords(), 1);
    // No has to come first: after Yes there would be no record left on which to try the refusal.
    for (QMessageBox::StandardButton answer : { QMessageBox::No, QMessageBox::Yes }) {
        SCOPED_TRACE(answer);
        window.prompts.confirmAnswer = answer;
        window.prompts.modal = [](QDialog& dialog) {
            auto& browser = static_cast<DataBrowserDialog&>(dialog);
            auto* table = browser.findChild<QTableView*>();
            // Shown although the dialog is not run modally, because the table needs a layout
            // before visualRect() can give the place of a cell.
            browser.show();
            // The rows arrive asynchronously. If none come the dialog is given up as rejected, and
            // the expectations on the confirmations then fail.
            if (!waitFor([&] { return table->model()->rowCount() > 0; }))
                return int(QDialog::Rejected);
            // The menu is requested at the middle of a cell of the first row, since the handler
            // gets a position and not a record.
            browser.onCustomContextMenuRequested(table->visualRect(table->model()->index(0, 1)).center());
            for (QAction* action : browser.menu()->actions())
                if (action->text() == QStringLiteral("Удалить"))
                    action->trigger();
            // The menu is a popup of its own and would stay open after the action was triggered
            // from code.
            browser.menu()->hide();
            // Time for a deletion to reach the database. It matters most after No: the later check
            // holds at once with one row, so a wrong deletion has to have happened by then.
            waitFor([] { return false; }, 300);
            return int(QDialog::Rejected);
        };
        roads->showDatabase();
        // The confirmations add up over the loop: one after No, two after Yes.
        EXPECT_EQ(window.prompts.confirmations.size(), answer == QMessageBox::No ? 1 : 2);
        EXPECT_EQ(window.prompts.confirmations.last(), QStringLiteral("Удалить запись?"));
        EXPECT_TRUE(waitFor([&] { return storedRecords() == (answer == QMessageBox::Yes ? 0 : 1); }, 3000));
    }
}

// Addresses that are not local and files that no format accepts are passed over, so a text file in
// front of a record does not hinder the drop. The search stops at the first accepted file.
TEST_F(RecordFileRoadsTest, DropOpensTheFirstLoadableLocalFile)
{
    const QString first = writeRecord(QStringLiteral("first.iecg"), recording(9));
    const QString second = writeRecord(QStringLiteral("second.iecg"), recording(10));
    writeBytes(QStringLiteral("damaged.iecg"), damagedrecord::bytes());
    writeBytes(QStringLiteral("notes.txt"), "text");
    struct Case {
        QList<QUrl> urls;
        QString loaded; // empty: the drop is ignored
    };
    const Case cases[] = {
        { { QUrl::fromLocalFile(first), QUrl::fromLocalFile(second) }, first },
        { { QUrl(QStringLiteral("https://example.org/a.iecg")) }, QString() },
        { { QUrl::fromLocalFile(path(QStringLiteral("notes.txt"))) }, QString() },
        { { QUrl::fromLocalFile(path(QStringLiteral("notes.txt"))), QUrl::fromLocalFile(second) }, second },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded.toStdString());
        window.editor.NewDocument();
        window.loadedNames.clear();
        // Checked without waiting: a drop has loaded its file, or refused it, by the time
        // loadDropped() returns.
        EXPECT_EQ(roads->loadDropped(c.urls), !c.loaded.isEmpty());
        EXPECT_EQ(window.loadedNames, c.loaded.isEmpty() ? QStringList() : QStringList { c.loaded });
    }
    EXPECT_TRUE(window.prompts.boxes.isEmpty());

    // The first file a format accepts decides: a damaged one is refused.
    window.loadedNames.clear();
    // "damaged.iecg" is accepted by its format and then fails to load, which ends the drop with a
    // box, although "second.iecg" could be read.
    EXPECT_FALSE(roads->loadDropped(
        { QUrl::fromLocalFile(path(QStringLiteral("damaged.iecg"))), QUrl::fromLocalFile(second) }));
    EXPECT_TRUE(window.loadedNames.isEmpty());
    EXPECT_EQ(window.prompts.boxes,
        QStringList { QStringLiteral("Ошибка|Невозможно прочитать файл %1").arg(path(QStringLiteral("damaged.iecg"))) });
}

// The storage's failures over a scripted storage in the test's thread.
class RecordFileRoadsFailuresTest : public ::testing::Test
{
protected:
    // Opens "a.iecg" from disk and answers its look-up by hand. Each test therefore starts with
    // one "importedFileIndex" request, one loaded name and an open file record; the counts
    // expected below build on that.
    void SetUp() override
    {
        registerMainFormat();
        ASSERT_TRUE(dir.isValid());
        roads = std::make_unique<RecordFileRoads>(window.host(&storage));
        window.roads = roads.get();
        NelvoFileFormat format;
        file = dir.filePath(QStringLiteral("a.iecg"));
        FileDocumentContainer(file, &format).SaveDocument(recording(11));
        window.prompts.openName = file;
        window.prompts.answer = QMessageBox::No;
        roads->openFile();
        waitFor([&] { return storage.count(QStringLiteral("importedFileIndex")) == 1; });
        // An empty index is the reply "not in the database". It leads to the import question,
        // which is answered with No, so the file itself is opened.
        storage.last(QStringLiteral("importedFileIndex")).response->setResponseData(QVariant::fromValue(ECGIndex()));
        ASSERT_TRUE(waitFor([&] { return window.loadedNames.size() == 1; }));
        kept = window.editor.currentContainer();
    }

    QTemporaryDir dir;
    QString file;
    ScriptedDBStorage storage;
    WindowStandIn window;
    std::unique_ptr<RecordFileRoads> roads;
    // The container opened by SetUp(). Tests compare the editor's container with it to show that a
    // failure left the open record in place.
    ECGDocumentContainer* kept = nullptr;
};

// The database cannot say whether it holds the file (unusable, locked): its
// message is shown, and the file opens from disk without the import question.
TEST_F(RecordFileRoadsFailuresTest, AFailedLookUpShowsTheMessageAndOpensTheFileFromDisk)
{
    // Removes the record opened by SetUp(), so that the file container found at the end must come
    // from this second open.
    window.editor.NewDocument();
    const int questions = window.prompts.questions;
    roads->openFile();
    ASSERT_TRUE(waitFor([&] { return storage.count(QStringLiteral("importedFileIndex")) == 2; }));
    // Watches the response, which belongs to the storage's side of the exchange: once it is
    // answered it must be deleted, or each look-up would leave one behind.
    QPointer<ECGDBStorageResponse> query = storage.last(QStringLiteral("importedFileIndex")).response;
    query->setError(QStringLiteral("База данных недоступна: database is locked"));
    EXPECT_TRUE(waitFor([&] { return query.isNull(); })) << "the response is released";
    EXPECT_EQ(window.prompts.boxes,
        QStringList { QStringLiteral("Ошибка|База данных недоступна: database is locked") });
    // The first name is from SetUp(), the second from this open: the failed look-up did not stop
    // the file from loading.
    ASSERT_EQ(window.loadedNames, (QStringList { file, file }));
    auto* shown = dynamic_cast<FileDocumentContainer*>(window.editor.currentContainer());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->path(), file);
    EXPECT_FALSE(window.editor.isEmpty());
    EXPECT_EQ(window.prompts.questions, questions) << "no import question";
    EXPECT_EQ(storage.count(QStringLiteral("save")), 0);
}

// A stored record that cannot be read, refused by the storage or answered
// without a record, gets the critical read box with its ident, as a file
// that cannot be read does; the open record stays.
TEST_F(RecordFileRoadsFailuresTest, AStoredRecordThatCannotBeReadGetsTheReadBoxWithItsReason)
{
    // A refusal's text, with the system's reason, is shown under the box's
    // first line.
    const struct
    {
        const char* name;
        // Each case gives its own reply, because a refusal and an answer without a record reach
        // the roads by different calls on the response.
        std::function<void(ECGDBStorageResponse*)> answer;
        const char* shown;
    } cases[] = {
        { "refused",
            [](ECGDBStorageResponse* load) {
                load->setError(QStringLiteral("Не удалось получить ЭКГ"));
            },
            "Ошибка|Невозможно прочитать файл S1000001\nНе удалось получить ЭКГ" },
        { "refused with the system's reason",
            [](ECGDBStorageResponse* load) {
                load->setError(QStringLiteral("Не удалось получить ЭКГ\nInput/output error"));
            },
            "Ошибка|Невозможно прочитать файл S1000001\nНе удалось получить ЭКГ\nInput/output error" },
        { "no record", [](ECGDBStorageResponse* load) { load->setResponseData(QVariant()); },
            "Ошибка|Невозможно прочитать файл S1000001" },
    };
    int loads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.prompts.boxes.clear();
        window.prompts.criticals.clear();
        // The ident takes the place of the file name in the box, as a record of the database has
        // no path to show.
        roads->loadDocumentFromBase(ECGIndex(QUuid::createUuid(), QStringLiteral("S1000001")));
        // Requests add up over the cases, so the wait is for one more than those already handled.
        // Without it last() could return the response of the case before.
        ASSERT_TRUE(waitFor([&] { return storage.count(QStringLiteral("load")) == loads + 1; }));
        ++loads;
        QPointer<ECGDBStorageResponse> load = storage.last(QStringLiteral("load")).response;
        c.answer(load);
        EXPECT_TRUE(waitFor([&] { return load.isNull(); })) << "the response is released";
        EXPECT_EQ(window.prompts.criticals, QStringList { QString::fromUtf8(c.shown) });
        // Equal lists mean that the critical box was the only one shown: a second box of another
        // kind would be in one list and not in the other.
        EXPECT_EQ(window.prompts.boxes, window.prompts.criticals);
        EXPECT_EQ(window.editor.currentContainer(), kept);
        EXPECT_EQ(window.loadedNames.size(), 1);
    }
}

TEST_F(RecordFileRoadsFailuresTest, ARefusedImportShowsTheMessageAndKeepsTheRecord)
{
    // The database container goes, the record stays.
    window.prompts.answer = QMessageBox::Yes;
    // Enters the road where the look-up has ended, with an empty index for "not found", so no
    // look-up has to be answered first.
    roads->fileChecked(file, RecordFileRoads::getFileChecksum(file), ECGIndex());
    ASSERT_TRUE(waitFor([&] { return storage.count(QStringLiteral("save")) == 1; }));
    QPointer<ECGDBStorageResponse> save = storage.last(QStringLiteral("save")).response;
    save->setError(QStringLiteral("база только для чтения"));
    EXPECT_TRUE(waitFor([&] { return window.prompts.boxes.size() == 1; }));
    EXPECT_EQ(window.prompts.boxes.last(), QStringLiteral("Ошибка|база только для чтения"));
    EXPECT_TRUE(waitFor([&] { return save.isNull(); }));
    EXPECT_EQ(window.editor.currentContainer(), kept);
    EXPECT_EQ(window.loadedNames.size(), 1);
}

// Both entries have to ask whether the record may be replaced before they do anything: the import
// before it stores, the open before it shows its dialog. That makes two refusals and no request.
TEST_F(RecordFileRoadsFailuresTest, WhileBlockedNothingIsStoredOrAsked)
{
    window.blocked = true;
    window.prompts.answer = QMessageBox::Yes;
    const int questions = window.prompts.questions;
    roads->fileChecked(file, RecordFileRoads::getFileChecksum(file), ECGIndex());
    roads->openFile();
    // Nothing is expected, so there is no event to wait for; the pause gives a wrongly sent
    // request the time to be counted.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(storage.count(QStringLiteral("save")), 0);
    EXPECT_EQ(storage.count(QStringLiteral("importedFileIndex")), 1) << "only the fixture's";
    EXPECT_EQ(window.prompts.questions, questions);
    EXPECT_EQ(window.refusals, 2);
    EXPECT_EQ(window.editor.currentContainer(), kept);
}

// A record read from a file that carries an identity is stored as a new
// record: neither its UUID nor its ident reaches the storage.
TEST_F(RecordFileRoadsFailuresTest, AnImportIsStoredWithoutTheFilesIdentity)
{
    ECGDocument carried = recording(15);
    // Written into the file with the record. If it were passed on, the storage could take the
    // import for a record it already has.
    carried.setECGIndex(ECGIndex(QUuid::createUuid(), QStringLiteral("C021234567000009")));
    const QString identified = dir.filePath(QStringLiteral("identified.iecg"));
    NelvoFileFormat format;
    FileDocumentContainer(identified, &format).SaveDocument(carried);
    window.prompts.answer = QMessageBox::Yes;
    roads->fileChecked(identified, RecordFileRoads::getFileChecksum(identified), ECGIndex());
    ASSERT_TRUE(waitFor([&] { return storage.count(QStringLiteral("save")) == 1; }));
    // The argument is the document as the roads handed it over, so these checks see it before any
    // storage could have changed it.
    const ECGDocument stored = storage.last(QStringLiteral("save")).argument.value<ECGDocument>();
    EXPECT_TRUE(stored.ecgIndex().isEmpty());
    EXPECT_EQ(stored.importedFileChecksum(), RecordFileRoads::getFileChecksum(identified));
}

// A stored record's save that the database refuses: the box names the
// record (its patient, as it has no file), the edits stay marked, and no
// save is announced.
TEST_F(RecordFileRoadsFailuresTest, ARefusedSaveOfAStoredRecordShowsTheBox)
{
    ECGDocument record = recording(16);
    PatientRecord patient;
    patient.setFamilyName(QStringLiteral("Иванов"));
    patient.setGivenName(QStringLiteral("Иван"));
    record.setPatientRecord(patient);
    const ECGIndex index(QUuid::createUuid(), QStringLiteral("C021234567000010"));
    record.setECGIndex(index);
    window.editor.LoadDocument(new ECGDBDocumentContainer(record, index, &storage));
    // An edit made after loading, so there is something to save. It also sets the date that the
    // box shows, so the name follows the edited record and not the one first loaded.
    window.editor.setEcgStudy(ECGStudy(QDateTime(QDate(2026, 5, 6), QTime(7, 8)), QStringLiteral("Норма")));
    QSignalSpy saved(&window.editor, &ECGDocumentEditor::documentSaved);
    // Waiting means that the request has been sent and the outcome will come with the response, so
    // no success or failure can be read from this return value.
    EXPECT_EQ(roads->saveFileAs(), RecordFileRoads::SaveOutcome::Waiting);
    ASSERT_TRUE(waitFor([&] { return storage.count(QStringLiteral("save")) == 1; }));
    storage.last(QStringLiteral("save")).response->setError(QStringLiteral("база только для чтения"));
    ASSERT_TRUE(waitFor([&] { return !window.prompts.boxes.isEmpty(); }));
    EXPECT_EQ(window.prompts.boxes,
        QStringList { recordSaveBox(
            listed(QStringLiteral("Иванов Иван"), QDateTime(QDate(2026, 5, 6), QTime(7, 8))),
            QStringLiteral("база только для чтения")) });
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(window.editor.hasUnsavedChanged());
    EXPECT_EQ(window.prompts.saveDialogs, 0);

    // Asked before a replacement, a refused save keeps the record; a stored
    // one lets the replacement go on.
    storage.answer = [](const ScriptedDBStorage::Request& request) {
        if (request.operation == QStringLiteral("save"))
            request.response->setError(QStringLiteral("база только для чтения"));
    };
    EXPECT_FALSE(roads->saveBeforeReplacing());
    storage.answer = [index](const ScriptedDBStorage::Request& request) {
        if (request.operation == QStringLiteral("save"))
            request.response->setResponseData(QVariant::fromValue(index));
    };
    // The two refusals left the edit marked as unsaved, so there is still something to store here.
    EXPECT_TRUE(roads->saveBeforeReplacing());
    EXPECT_FALSE(window.editor.hasUnsavedChanged());
    // Three saves were requested and one succeeded; the signal belongs to that one alone.
    EXPECT_EQ(saved.count(), 1);

    // Without a patient the box names the record by its session number;
    // a recording never stored, by its date.
    struct Case {
        const char* what;
        ECGIndex identity;
        QString name;
    };
    const QDateTime acquired(QDate(2026, 5, 7), QTime(9, 10));
    const Case cases[] = {
        { "stored", index, QStringLiteral("сессия № C021234567000010") },
        { "never stored", ECGIndex(), QLocale().toString(acquired, ECGDBTableModel::dateTimeFormat()) },
    };
    // Left in place for the whole loop, so both records below are refused and differ only in what
    // the box can call them.
    storage.answer = [](const ScriptedDBStorage::Request& request) {
        if (request.operation == QStringLiteral("save"))
            request.response->setError(QStringLiteral("диск заполнен"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ECGDocument anonymous = recording(17);
        anonymous.setPatientRecord(PatientRecord());
        anonymous.setStudy(ECGStudy(acquired, QString()));
        // Together with the empty patient record, this leaves the box only the identity or the
        // date to name the record by.
        anonymous.setIdentCode(QString());
        anonymous.setECGIndex(c.identity);
        window.editor.LoadDocument(new ECGDBDocumentContainer(anonymous, c.identity, &storage));
        window.prompts.boxes.clear();
        EXPECT_EQ(roads->saveFileAs(), RecordFileRoads::SaveOutcome::Waiting);
        ASSERT_TRUE(waitFor([&] { return !window.prompts.boxes.isEmpty(); }));
        EXPECT_EQ(window.prompts.boxes, QStringList { recordSaveBox(c.name, QStringLiteral("диск заполнен")) });
    }
}

// A stored record of a named patient with an edit, held by the scripted
// storage; the window shown with a text field that has the focus.
class AwaitedSaveTest : public RecordFileRoadsFailuresTest
{
protected:
    // Loads the edited record over the one opened by the base class, so these tests compare with
    // `stored` and not with `kept`. The window has to be shown and exposed before the field can
    // take the focus and keys.
    void SetUp() override
    {
        RecordFileRoadsFailuresTest::SetUp();
        ECGDocument record = recording(19);
        PatientRecord patient;
        patient.setFamilyName(QStringLiteral("Иванов"));
        patient.setGivenName(QStringLiteral("Иван"));
        record.setPatientRecord(patient);
        record.setECGIndex(index);
        window.editor.LoadDocument(new ECGDBDocumentContainer(record, index, &storage));
        stored = window.editor.currentContainer();
        window.editor.setEcgStudy(
            ECGStudy(QDateTime(QDate(2026, 5, 6), QTime(7, 8)), QStringLiteral("Норма")));
        ASSERT_TRUE(window.editor.hasUnsavedChanged());
        // Owned by the window through its parent, so it is not deleted by the fixture.
        field = new QLineEdit(&window.window);
        window.window.resize(300, 100);
        window.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.window));
        window.window.activateWindow();
        field->setFocus();
    }
    // The window is hidden so that it does not stay on the screen as the active one when the next
    // test starts.
    void TearDown() override { window.window.hide(); }

    // Answers the save request as stored.
    void store(const ScriptedDBStorage::Request& request)
    {
        // A successful save is answered with the index of the record, the same one it already has.
        request.response->setResponseData(QVariant::fromValue(index));
    }

    const ECGIndex index { QUuid::createUuid(), QStringLiteral("C021234567000011") };
    ECGDocumentContainer* stored = nullptr;
    QLineEdit* field = nullptr;
};

// While the database answers the save, a modal window is up: keys typed into
// the main window reach nothing, a second replacement waits for nothing and
// asks nothing. The replacement goes on only when the record is stored and
// has no edits left.
TEST_F(AwaitedSaveTest, InputDuringTheWaitChangesNothingAndEditsLeftKeepTheRecord)
{
    for (const bool editedMeanwhile : { false, true }) {
        SCOPED_TRACE(editedMeanwhile);
        // The first round ends with nothing unsaved, so the second needs an edit of its own, or
        // there would be nothing to save.
        if (!window.editor.hasUnsavedChanged())
            window.editor.setEcgStudy(
                ECGStudy(QDateTime(QDate(2026, 5, 7), QTime(7, 8)), QStringLiteral("Норма")));
        // Shows that the reply ran. Without it the checks inside could be skipped and the test
        // would still pass.
        bool answered = false;
        storage.answer = [&](const ScriptedDBStorage::Request& request) {
            if (request.operation != QStringLiteral("save"))
                return;
            answered = true;
            auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            EXPECT_TRUE(progress && progress->isVisible())
                << "a modal window while the save is awaited";
            EXPECT_TRUE(roads->awaitsSave());
            // The key goes to the window's handle, the way real input comes, where a modal window
            // blocks it. Sent to the field directly, it would arrive in spite of the modal window.
            QTest::keyClick(window.window.windowHandle(), Qt::Key_X, Qt::NoModifier);
            EXPECT_EQ(field->text(), QString()) << "typed while the save is awaited";
            const int saves = storage.count(QStringLiteral("save"));
            // A second call during the wait returns false at once and sends no request; waiting
            // inside the wait would make the outer one depend on the inner.
            EXPECT_FALSE(roads->saveBeforeReplacing());
            EXPECT_EQ(storage.count(QStringLiteral("save")), saves);
            if (editedMeanwhile)
                window.editor.setEcgStudy(
                    ECGStudy(QDateTime(QDate(2026, 5, 8), QTime(7, 8)), QStringLiteral("Норма")));
            store(request);
        };
        // True without further edits, false with them, although the storage answered "stored" in
        // both rounds.
        EXPECT_EQ(roads->saveBeforeReplacing(), !editedMeanwhile);
        EXPECT_TRUE(answered);
        EXPECT_FALSE(roads->awaitsSave());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(window.editor.hasUnsavedChanged(), editedMeanwhile);
        EXPECT_EQ(window.editor.currentContainer(), stored);
        EXPECT_TRUE(window.prompts.boxes.isEmpty()) << window.prompts.boxes.join(';').toStdString();
    }
    // Typed once the save is over, a key reaches the field.
    QTest::keyClick(window.window.windowHandle(), Qt::Key_X, Qt::NoModifier);
    // The counterpart of the check during the wait: the same key by the same way does arrive now,
    // so it was the modal window that held it back.
    EXPECT_EQ(field->text(), QStringLiteral("x"));
}

// A save the database does not answer in time: a box names the record, the
// record stays open with its edits, and a late answer changes nothing more.
TEST_F(AwaitedSaveTest, ATimeOutShowsABoxAndKeepsTheRecord)
{
    RecordFileRoads::Host host = window.host(&storage);
    host.saveAnswerTimeoutMs = 100;
    roads = std::make_unique<RecordFileRoads>(std::move(host));
    window.roads = roads.get();
    // No reply is scripted, so after 100 ms the time limit ends the wait.
    EXPECT_FALSE(roads->saveBeforeReplacing());
    EXPECT_EQ(window.prompts.boxes,
        QStringList { QStringLiteral("Ошибка|База данных не ответила вовремя: запись %1 остаётся открытой")
                .arg(listed(QStringLiteral("Иванов Иван"), QDateTime(QDate(2026, 5, 6), QTime(7, 8)))) });
    EXPECT_FALSE(roads->awaitsSave());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window.editor.hasUnsavedChanged());
    EXPECT_EQ(window.editor.currentContainer(), stored);

    ASSERT_EQ(storage.count(QStringLiteral("save")), 1);
    // The response is still there after the time-out and can be answered; the one box already
    // shown must remain the only one.
    store(storage.last(QStringLiteral("save")));
    waitFor([] { return false; }, 100);
    EXPECT_EQ(window.prompts.boxes.size(), 1);
    EXPECT_EQ(window.editor.currentContainer(), stored);
}

// Escape and the window's close button during the wait change nothing: the
// wait ends with the save's answer.
TEST_F(AwaitedSaveTest, TheUserCannotCloseTheWait)
{
    bool stillWaiting = false;
    storage.answer = [&](const ScriptedDBStorage::Request& request) {
        if (request.operation != QStringLiteral("save"))
            return;
        // Guarded because the reply comes from a timer: if the wait had wrongly ended, the
        // response might be gone by then.
        QPointer<ECGDBStorageResponse> pending = request.response;
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(progress, nullptr);
        QTest::keyClick(progress->windowHandle(), Qt::Key_Escape, Qt::NoModifier);
        progress->close();
        // Fires in the event loop of the wait itself, 100 ms after the attempts to close it.
        // Whether the wait still holds is noted before the answer ends it.
        QTimer::singleShot(100, [&, pending] {
            stillWaiting = roads->awaitsSave() && QApplication::activeModalWidget() != nullptr;
            if (pending)
                pending->setResponseData(QVariant::fromValue(index));
        });
    };
    EXPECT_TRUE(roads->saveBeforeReplacing());
    EXPECT_TRUE(stillWaiting);
    EXPECT_TRUE(window.prompts.boxes.isEmpty()) << window.prompts.boxes.join(';').toStdString();
    EXPECT_FALSE(roads->awaitsSave());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(window.editor.hasUnsavedChanged());
}

// After a save that timed out, its late answer (stored or refused) arrives
// during the next awaited save: that wait goes on until its own save is
// answered.
TEST_F(AwaitedSaveTest, AnEarlierSavesLateAnswerLeavesTheNextWaitWaiting)
{
    for (const bool lateRefusal : { false, true }) {
        SCOPED_TRACE(lateRefusal ? "a late refusal" : "a late store");
        RecordFileRoads::Host host = window.host(&storage);
        host.saveAnswerTimeoutMs = 100;
        roads = std::make_unique<RecordFileRoads>(std::move(host));
        window.roads = roads.get();
        window.prompts.boxes.clear();
        // Without a reply the first save of this round runs into its time limit; the reply set in
        // the round before would have answered it.
        storage.answer = nullptr;
        if (!window.editor.hasUnsavedChanged())
            window.editor.setEcgStudy(
                ECGStudy(QDateTime(QDate(2026, 5, 9), QTime(7, 8)), QStringLiteral("Норма")));
        // Read from the editor because the date differs: the first round uses the one from
        // SetUp(), the second the edit made just above.
        const QString name = listed(QStringLiteral("Иванов Иван"), window.editor.ecgStudy().acquired());
        ASSERT_FALSE(roads->saveBeforeReplacing());
        // Kept so that the unanswered request can be replied to later, during the wait for another
        // save.
        const QPointer<ECGDBStorageResponse> late = storage.last(QStringLiteral("save")).response;
        ASSERT_FALSE(late.isNull());

        // The next save: the earlier one is answered first, the own one later.
        host = window.host(&storage);
        // Well above the 100 ms by which the own answer is delayed, so this wait ends with that
        // answer and not with the time limit.
        host.saveAnswerTimeoutMs = 2000;
        roads = std::make_unique<RecordFileRoads>(std::move(host));
        window.roads = roads.get();
        bool waitingAfterTheLateAnswer = false;
        storage.answer = [&](const ScriptedDBStorage::Request& request) {
            if (request.operation != QStringLiteral("save"))
                return;
            // Two saves of the same record are open at this point. The earlier one is answered at
            // once and the own one by the timer, which keeps the two answers apart in time.
            const QPointer<ECGDBStorageResponse> own = request.response;
            if (lateRefusal)
                late->setError(QStringLiteral("диск заполнен"));
            else
                late->setResponseData(QVariant::fromValue(index));
            QTimer::singleShot(100, [&, own] {
                // Noted between the two answers: had the earlier one ended the wait, this would be
                // false.
                waitingAfterTheLateAnswer = roads->awaitsSave();
                if (own)
                    own->setResponseData(QVariant::fromValue(index));
            });
        };
        EXPECT_TRUE(roads->saveBeforeReplacing());
        EXPECT_TRUE(waitingAfterTheLateAnswer);
        // The time-out shows a box in both rounds. A late refusal adds its own, as the user should
        // learn of it even though another save is awaited; a late success adds none.
        QStringList boxes {
            QStringLiteral("Ошибка|База данных не ответила вовремя: запись %1 остаётся открытой").arg(name)
        };
        if (lateRefusal)
            boxes << recordSaveBox(name, QStringLiteral("диск заполнен"));
        EXPECT_EQ(window.prompts.boxes, boxes);
        EXPECT_FALSE(window.editor.hasUnsavedChanged());
        EXPECT_EQ(window.editor.currentContainer(), stored);
    }
}

// While another copy holds the database, "save" of a stored record is
// refused with the storage's reason and never becomes a file save; the save
// to a file is the user's own choice.
TEST_F(AwaitedSaveTest, AReadOnlyDatabaseRefusesTheSaveOfAStoredRecord)
{
    storage.readOnly = true;
    storage.readOnlyText = QStringLiteral("Программа уже запущена с этой базой данных");
    const QString box = recordSaveBox(
        listed(QStringLiteral("Иванов Иван"), QDateTime(QDate(2026, 5, 6), QTime(7, 8))),
        storage.readOnlyText);
    EXPECT_EQ(roads->saveFileAs(), RecordFileRoads::SaveOutcome::NotSaved);
    EXPECT_EQ(window.prompts.boxes, QStringList { box });
    EXPECT_FALSE(roads->saveBeforeReplacing());
    // The second refusal shows the same box again, so a user who tries to replace the record is
    // told the reason each time.
    EXPECT_EQ(window.prompts.boxes, (QStringList { box, box }));
    EXPECT_EQ(window.prompts.saveDialogs, 0);
    EXPECT_EQ(storage.count(QStringLiteral("save")), 0);
    EXPECT_EQ(window.editor.currentContainer(), stored);
    EXPECT_TRUE(window.editor.hasUnsavedChanged());

    window.prompts.saveName = dir.filePath(QStringLiteral("copy"));
    // Asked for explicitly, the file save is finished when it returns, so the outcome is Stored.
    // The name "copy" gets its suffix as in an ordinary save.
    EXPECT_EQ(roads->saveToFile(), RecordFileRoads::SaveOutcome::Stored);
    EXPECT_EQ(window.prompts.saveDialogs, 1);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("copy.iecg"))));
    // Writing to a file counts as saving, even though the database still holds the older state.
    EXPECT_FALSE(window.editor.hasUnsavedChanged());

    // Once the other copy has gone, the stored record saves again.
    window.editor.LoadDocument(new ECGDBDocumentContainer(recording(20), index, &storage));
    storage.readOnly = false;
    // Waiting in place of the earlier NotSaved shows that the read-only state is asked for at each
    // save and not remembered.
    EXPECT_EQ(roads->saveFileAs(), RecordFileRoads::SaveOutcome::Waiting);
    EXPECT_TRUE(waitFor([&] { return storage.count(QStringLiteral("save")) == 1; }));
}

// The open dialog's caption and the main format's filter follow the
// interface language.
TEST_F(RecordFileRoadsFailuresTest, TheOpenDialogReadsInTheInterfaceLanguage)
{
    // Has to come before the translator is loaded, because the ":/" path exists only once the
    // resource is registered.
    useTranslations();
    // An empty name cancels the dialog, so no file is opened and the test sees only the texts it
    // was shown with.
    window.prompts.openName.clear();
    window.prompts.captions.clear();
    roads->openFile();
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    QCoreApplication::installTranslator(&english);
    roads->openFile();
    // Taken out before the expectations, which can leave the test early; the other tests compare
    // Russian texts.
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(window.prompts.captions,
        (QStringList { QStringLiteral("Открыть файл ЭКГ"), QStringLiteral("Open ECG File") }));
    // Unlike the captions, the filters were not cleared: the first is from the open in SetUp(),
    // the second from the Russian dialog and the third from the English one.
    ASSERT_EQ(window.prompts.openFilters.size(), 3);
    // The filters are joined by ";;". Splitting them makes the comparison cover a whole entry, so
    // a longer one that merely contains the text would not pass.
    EXPECT_TRUE(window.prompts.openFilters[1]
                    .split(QStringLiteral(";;"))
                    .contains(QStringLiteral("Файлы ЭКГ Nelvo (*.vecg *.decg *.gecg *.iecg)")))
        << window.prompts.openFilters[1].toStdString();
    EXPECT_TRUE(window.prompts.openFilters[2]
                    .split(QStringLiteral(";;"))
                    .contains(QStringLiteral("Nelvo ECG files (*.vecg *.decg *.gecg *.iecg)")))
        << window.prompts.openFilters[2].toStdString();
}

} // namespace
