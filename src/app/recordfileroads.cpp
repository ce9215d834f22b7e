/*
 * Moves records between files, the database and the editor. Opening, dropping and browsing end in
 * m_host.load(), which is handed a container as a bare pointer that is not touched here
 * afterwards. Database answers come later, so their callbacks hold a QPointer to this object and
 * test it before use. Where the answer must be known before going on, saveBeforeReplacing() and
 * storeAwaited() wait in a nested event loop through awaitSave(), and m_awaitingSave keeps two
 * such waits from overlapping. A file is read before mayReplace() asks about the open record, so
 * an unreadable file does not disturb that record.
 */
#include "app/recordfileroads.h"

#include "app/mainwindowprompts.h"
#include "database/ecgdbdocumentcontainer.h"
#include "database/ecgdbstorage.h"
#include "database/ecgdbstorageresponse.h"
#include "database/ecgdbtablemodel.h"
#include "dialogs/databrowserdialog.h"
#include "dialogs/savefilechoice.h"
#include "files/ecgdocumentcontainer.h"
#include "files/filedocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "model/ecgdocument.h"
#include "model/ecgindex.h"
#include "model/reasontext.h"
#include "model/responsesettle.h"
#include "session/ecgdocumenteditor.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <exception>
#include <memory>

namespace {

// Saved records get the main record format when the name has no suffix.
const char* const MainFormatSuffix = "iecg";

} // namespace

RecordFileRoads::RecordFileRoads(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
{
    // A database save can fail after saveFileAs() has returned; this connection is how the user
    // then hears of it. A null editor is tolerated here, but the saving methods dereference it.
    if (m_host.editor)
        connect(m_host.editor, &ECGDocumentEditor::documentSaveFailed, this,
            [this](ECGDocumentEditor*, const QString& name, const QString& message) { onSaveFailed(name, message); });
}

QString RecordFileRoads::getFileChecksum(const QString& fileName)
{
    // An empty name and a folder have no bytes to sum; the null string means no checksum.
    if (fileName.isEmpty() || QFileInfo(fileName).isDir())
        return QString();
    return FileDocumentContainer(fileName, nullptr).importedChecksum();
}

// The caller owns the result. Null covers three cases: no format for the name, a format that
// cannot load it, and a canLoad() that throws.
ECGDocumentContainer* RecordFileRoads::loadableContainer(const QString& fileName)
{
    std::unique_ptr<ECGDocumentContainer> container(FSContainerProvider::Instance()->GetDocumentContainer(fileName));
    if (!container)
        return nullptr;
    bool loadable = false;
    try {
        loadable = container->canLoad();
    } catch (...) {
    }
    // Ownership leaves only with a usable container; otherwise the unique_ptr deletes it here.
    return loadable ? container.release() : nullptr;
}

bool RecordFileRoads::readFile(const QString& fileName, ECGDocument& record)
{
    std::unique_ptr<ECGDocumentContainer> container(loadableContainer(fileName));
    if (!container) {
        qDebug().noquote().nospace() << "no format reads file [" << fileName << "]";
        return false;
    }
    try {
        // If LoadDocument() throws, the assignment does not take place and the caller's record
        // keeps its value.
        record = container->LoadDocument();
        return true;
    } catch (const std::exception& e) {
        qDebug().noquote().nospace() << "cannot read file [" << fileName << "]: " << QString::fromLocal8Bit(e.what());
    } catch (...) {
        qDebug().noquote().nospace() << "cannot read file [" << fileName << "]: unknown error";
    }
    return false;
}

MainWindowPrompts* RecordFileRoads::prompts() const
{
    return m_host.prompts();
}

ECGDBStorage* RecordFileRoads::storage() const
{
    return m_host.storage();
}

bool RecordFileRoads::mayReplace() const
{
    // An unset hook means there is nothing to protect, so the answer is yes.
    return !m_host.mayReplace || m_host.mayReplace();
}

QString RecordFileRoads::startFolder(FileDialogFolders::Kind kind, bool opening) const
{
    if (!m_host.folders)
        return QDir::homePath();
    return opening ? m_host.folders->openFolder(kind) : m_host.folders->folder(kind);
}

void RecordFileRoads::rememberFolder(FileDialogFolders::Kind kind, const QString& fileName) const
{
    if (m_host.folders)
        m_host.folders->remember(kind, fileName);
}

void RecordFileRoads::showError(const QString& text) const
{
    prompts()->warning(m_host.window, tr("Ошибка"), text);
}

void RecordFileRoads::showReadError(const QString& fileName, const QString& reason) const
{
    prompts()->critical(m_host.window, tr("Ошибка"),
        withReason(
            tr("Невозможно прочитать файл %1").arg(fileName), reason, ReasonSpaces::Trimmed));
}

bool RecordFileRoads::readOrRefuse(const QString& fileName, ECGDocument& record) const
{
    // The cause of a failed read goes to the log in readFile(); the box shown here names only the
    // file.
    if (readFile(fileName, record))
        return true;
    showReadError(fileName);
    return false;
}

void RecordFileRoads::showSaveError(const QString& name, const QString& reason) const
{
    showError(
        withReason(tr("Невозможно сохранить файл %1").arg(name), reason, ReasonSpaces::Trimmed));
}

void RecordFileRoads::showRecordSaveError(const QString& name, const QString& reason) const
{
    showError(
        withReason(tr("Невозможно сохранить запись: %1").arg(name), reason, ReasonSpaces::Trimmed));
}

QString RecordFileRoads::fileSaveReason(ECGDocumentContainer* container)
{
    // The cast gives null for a null container and for one that is not a file, and both then have
    // an empty reason.
    const auto* file = dynamic_cast<const FileDocumentContainer*>(container);
    return file ? file->saveErrorString() : QString();
}

void RecordFileRoads::onSaveFailed(const QString& recordName, const QString& message)
{
    qDebug().noquote().nospace() << "cannot save record [" << recordName << "]: " << message;
    showRecordSaveError(recordName, message);
}

void RecordFileRoads::openFile()
{
    // ";;" is the separator Qt expects between the filters of a file dialog.
    const QString filter = FSContainerProvider::Instance()->GetsupportedSchemes(true, false).join(";;");
    const QString fileName = prompts()->getOpenFileName(m_host.window, tr("Открыть файл ЭКГ"),
        startFolder(FileDialogFolders::Kind::Record, true), filter);
    if (fileName.isEmpty())
        return;
    // Remembered before reading, so the next dialog starts in this folder even when the file turns
    // out to be unreadable.
    rememberFolder(FileDialogFolders::Kind::Record, fileName);
    ECGDocument record;
    if (!readOrRefuse(fileName, record))
        return;
    // The checksum of the bytes the record was read from.
    const QString checksum = record.importedFileChecksum();
    // The checksum is the key for the database look-up; without one the file is treated as
    // unreadable.
    if (checksum.isEmpty()) {
        showReadError(fileName);
        return;
    }
    // Asked once the file is known to be readable and before the look-up starts, so the callbacks
    // below can load without asking again.
    if (!mayReplace())
        return;
    ECGDBStorageResponse* response = storage()->getImportedFileIndexAsync(checksum);
    // The response may settle after this object is gone. The callbacks also carry the record by
    // value, so an import stores what was read here even if the file changes meanwhile.
    QPointer<RecordFileRoads> self(this);
    onResponseSettled(
        response, this,
        [self, response, fileName, checksum, record]() {
            const QVariant data = response->responseData();
            // A response without an index becomes a default ECGIndex, and checked() takes a null
            // ecgId() as "not in the database".
            const ECGIndex index = data.canConvert<ECGIndex>() ? data.value<ECGIndex>() : ECGIndex();
            // Scheduled before the test of self, so the response is freed even when this object no
            // longer exists. The data has been copied out by then.
            response->deleteLater();
            if (self)
                self->checked(fileName, checksum, index, record);
        },
        [self, response, fileName](const QString& message) {
            response->deleteLater();
            if (self)
                self->lookUpFailed(fileName, message);
        });
}

void RecordFileRoads::lookUpFailed(const QString& fileName, const QString& message)
{
    // The database cannot say whether it holds the file (unusable, locked):
    // the user is told, and the file is shown from disk, where a save goes
    // back to it; nothing is offered for import.
    qDebug().noquote().nospace() << "the database look-up of [" << fileName
                                 << "] failed: " << message;
    showError(message);
    // A new container is needed because the one used for reading was destroyed in readFile(). The
    // file may have gone since, hence the second null test.
    ECGDocumentContainer* container = loadableContainer(fileName);
    if (!container) {
        showReadError(fileName);
        return;
    }
    m_host.load(container, fileName);
}

void RecordFileRoads::fileChecked(const QString& fileName, const QString& checkSum, const ECGIndex& idx)
{
    ECGDocument record;
    // The order matters: an unreadable file is refused before the user is asked about the open
    // record.
    if (!readOrRefuse(fileName, record) || !mayReplace())
        return;
    checked(fileName, checkSum, idx, std::move(record));
}

void RecordFileRoads::checked(const QString& fileName, const QString& checkSum, const ECGIndex& idx, ECGDocument record)
{
    // A known file opens as its stored record. The content just read is dropped, since the
    // database copy may hold later edits.
    if (!idx.ecgId().isNull()) {
        loadDocumentFromBase(idx);
        return;
    }
    const QMessageBox::StandardButton answer = prompts()->question(m_host.window, tr("Загрузка файла"),
        tr("Файл %1 отсутствует в базе данных. Загрузить его в базу данных?").arg(fileName),
        QMessageBox::Yes | QMessageBox::No);

    // Closing the box counts as No: the file is still opened, but not imported.
    if (answer != QMessageBox::Yes) {
        // Opened from disk, so that a save goes back to the file.
        ECGDocumentContainer* container = loadableContainer(fileName);
        if (!container) {
            showReadError(fileName);
            return;
        }
        m_host.load(container, fileName);
        return;
    }
    // Stored with the record because openFile() looks files up by this checksum; without it the
    // next opening would offer the import again.
    record.setImportedFileChecksum(checkSum);
    storeAndLoad(std::move(record), fileName);
}

void RecordFileRoads::storeAndLoad(ECGDocument record, const QString& name)
{
    // A new record: an identity read from a file (its UUID or its ident)
    // would make the storage overwrite the row it names.
    record.setECGIndex(ECGIndex());
    ECGDBStorage* db = storage();
    auto* dbContainer = new ECGDBDocumentContainer(db);
    QPointer<RecordFileRoads> self(this);
    // The container is shared by the two callbacks; exactly one of them runs
    // (neither when the window goes first, and then it is released here).
    auto holder = std::make_shared<std::unique_ptr<ECGDBDocumentContainer>>(dbContainer);
    // Passing this as the context ties the callbacks to the life of this object. The editor gets
    // the container only after the save has succeeded.
    dbContainer->SaveDocument(
        record, this,
        [self, holder, name](ECGIndex) {
            // Taken out of the holder first, so that from here exactly one of load() and delete
            // deals with the container.
            ECGDBDocumentContainer* stored = holder->release();
            if (self)
                self->m_host.load(stored, name);
            else
                delete stored;
        },
        [self, holder](QString message) {
            // A refused save frees the container and loads nothing, so the record that was open
            // stays.
            holder->reset();
            if (self)
                self->showError(message);
        });
}

void RecordFileRoads::loadDocumentFromBase(const ECGIndex& idx)
{
    ECGDBStorage* db = storage();
    ECGDBStorageResponse* response = db->loadDocumentAsync(idx);
    QPointer<RecordFileRoads> self(this);
    // The record is named by its ident, as the browser lists it.
    const QString name = idx.ecgIdent().isEmpty() ? idx.ecgId().toString() : idx.ecgIdent();
    onResponseSettled(
        response, this,
        [self, response, idx, db, name]() {
            const QVariant data = response->responseData();
            response->deleteLater();
            if (!self)
                return;
            // The exact type is tested because value() would otherwise give a default record,
            // which would then open as if it were the stored one.
            if (data.userType() != qMetaTypeId<ECGDocument>()) {
                qDebug().noquote().nospace() << "the database gave no record for [" << name << "]";
                self->showReadError(name);
                return;
            }
            // The container gets the index and the storage along with the record, which ties it to
            // the stored row.
            self->m_host.load(new ECGDBDocumentContainer(data.value<ECGDocument>(), idx, db), name);
        },
        [self, response, name](const QString& message) {
            response->deleteLater();
            qDebug().noquote().nospace()
                << "cannot load stored record [" << name << "]: " << message;
            // The storage's text says why: a file that cannot be read, a
            // database that cannot be read yet.
            if (self)
                self->showReadError(name, message);
        });
}

// An empty string means no objection, which is also the answer for a file, for no container and
// for a container without storage. The call has a side effect: it tries to take the write lock.
QString RecordFileRoads::readOnlyRefusal() const
{
    const auto* stored = dynamic_cast<const ECGDBDocumentContainer*>(m_host.editor->currentContainer());
    if (!stored || !stored->storage())
        return QString();
    // Taken now when it is free: the copy that holds the data folder may
    // have ended since.
    ECGDBStorage* db = stored->storage();
    if (db->takeWriteLock())
        return QString();
    return db->readOnlyReason();
}

// Stored means the save ended before the return, Waiting that the answer is still to come, and
// NotSaved that the save was refused, failed or was cancelled.
RecordFileRoads::SaveOutcome RecordFileRoads::saveFileAs()
{
    ECGDocumentEditor* editor = m_host.editor;
    // A stored record goes back to the database or nowhere: a save that
    // became a file would leave the user believing the database has it.
    const QString refusal = readOnlyRefusal();
    if (!refusal.isEmpty()) {
        const QString name = editor->recordName();
        qDebug().noquote().nospace() << "cannot save record [" << name << "]: " << refusal;
        showRecordSaveError(name, refusal);
        return SaveOutcome::NotSaved;
    }
    if (editor->canSaveToDefault()) {
        const QString name = editor->recordName();
        bool stored = false;
        // Catches a documentSaved sent while SaveDocument() is still running, which is how a save
        // that ends at once is told from one that must wait. The slot writes to a local variable,
        // so it must not outlive this block.
        const QMetaObject::Connection heard
            = connect(editor, &ECGDocumentEditor::documentSaved, this, [&stored] { stored = true; });
        bool thrown = false;
        try {
            editor->SaveDocument();
        } catch (const std::exception& e) {
            thrown = true;
            qDebug().noquote().nospace() << "cannot save file [" << name << "]: " << QString::fromLocal8Bit(e.what());
        } catch (...) {
            thrown = true;
            qDebug().noquote().nospace() << "cannot save file [" << name << "]: unknown error";
        }
        // Has to happen on the thrown path too: a later documentSaved would write through a
        // reference to a variable that no longer exists.
        disconnect(heard);
        if (thrown) {
            ECGDocumentContainer* container = editor->currentContainer();
            // A file container can give the system's reason. For a stored record the exception
            // text stays in the log and the box shows the name alone.
            if (dynamic_cast<FileDocumentContainer*>(container))
                showSaveError(name, fileSaveReason(container));
            else
                showRecordSaveError(name, QString());
            return SaveOutcome::NotSaved;
        }
        // No signal and no exception means that the storage answers later, through the editor's
        // signals.
        return stored ? SaveOutcome::Stored : SaveOutcome::Waiting;
    }
    return saveToFile();
}

RecordFileRoads::SaveOutcome RecordFileRoads::saveToFile()
{
    ECGDocumentEditor* editor = m_host.editor;
    QString fileName = prompts()->getSaveFileName(m_host.window, tr("Укажите файл для сохранения"),
        startFolder(FileDialogFolders::Kind::Record), tr("Файлы ЭКГ (*.iecg)"));
    if (fileName.isEmpty())
        return SaveOutcome::NotSaved;
    rememberFolder(FileDialogFolders::Kind::Record, fileName);
    // The final name first, then the question before a file of that name is
    // replaced: the file dialog saw only what was typed.
    const QString suffix = QLatin1Char('.') + QLatin1String(MainFormatSuffix);
    // With "ecg" typed the file becomes "ecg.iecg", and that is the name checked for an existing
    // file and used to choose the format.
    fileName = SaveFileChoice::withSuffix(fileName, suffix);
    MainWindowPrompts* asked = prompts();
    if (!SaveFileChoice::mayReplace({ fileName }, [this, asked](const QString& text) {
            return asked->confirm(m_host.window, QString(), text) == QMessageBox::Yes;
        }))
        return SaveOutcome::NotSaved;

    std::unique_ptr<ECGDocumentContainer> container(FSContainerProvider::Instance()->GetDocumentContainer(fileName));
    bool savable = false;
    try {
        // A null container, a format that cannot save and a canSave() that throws all count as not
        // savable.
        savable = container && container->canSave();
    } catch (...) {
    }
    if (!savable) {
        showSaveError(fileName, QString());
        return SaveOutcome::NotSaved;
    }
    try {
        editor->SaveDocument(container.get());
    } catch (const std::exception& e) {
        qDebug().noquote().nospace() << "cannot save file [" << fileName << "]: " << QString::fromLocal8Bit(e.what());
    } catch (...) {
        qDebug().noquote().nospace() << "cannot save file [" << fileName << "]: unknown error";
    }
    // Success is read from the editor, not from the absence of an exception: if it now holds this
    // container, the save worked. Ownership must then be released, or the unique_ptr would delete
    // the container the editor is using.
    if (editor->currentContainer() == container.get()) {
        container.release();
        return SaveOutcome::Stored;
    }
    // The reason is read while the container still exists; it is deleted on return.
    showSaveError(fileName, fileSaveReason(container.get()));
    return SaveOutcome::NotSaved;
}

namespace {

// The wait for a save's answer: neither Escape nor the window's close button
// ends it; the answer or the time-out does.
class SaveWaitDialog : public QProgressDialog
{
public:
    using QProgressDialog::QProgressDialog;
    void reject() override { }

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

// Returns false only when this object was destroyed while the loop ran; the caller must then touch
// no member. A time-out and an answer both return true.
bool RecordFileRoads::awaitAnswer(QEventLoop& wait, const std::function<void()>& timedOut)
{
    // A modal window while the database answers: the user's input to the
    // main window is dropped, so the record cannot be edited and no road
    // starts; roads that come by themselves are held off by awaitsSave().
    m_awaitingSave = true;
    // On the heap: the window, its parent, may go while the loop runs.
    const QPointer<QProgressDialog> progress = new SaveWaitDialog(m_host.window);
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setWindowTitle(tr("Сохранение записи…"));
    progress->setLabelText(tr("Сохранение записи…"));
    progress->setCancelButton(nullptr);
    // An empty range shows a busy bar, as the length of the wait is unknown.
    progress->setRange(0, 0);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    // Shows the window at once; by default a progress dialog waits a few seconds, and the main
    // window would take input until then.
    progress->setMinimumDuration(0);
    QTimer timeout;
    timeout.setSingleShot(true);
    // timedOut has to quit the loop itself, which the settle function from awaitSave() does.
    connect(&timeout, &QTimer::timeout, &wait, timedOut);
    timeout.start(m_host.saveAnswerTimeoutMs);
    progress->show();
    const QPointer<RecordFileRoads> self(this);
    // Ended by the answer, the time-out, or the application's exit (then
    // with no answer and without a box).
    wait.exec();
    // The pointer is null if the main window has already deleted the dialog, and deleting null
    // does nothing.
    delete progress.data();
    // Tested before the flag is cleared, because m_awaitingSave went with the object.
    if (!self)
        return false;
    m_awaitingSave = false;
    return true;
}

// start begins the save and returns whether there is an answer to wait for. It may call settle
// before it returns, and in that case no loop is run.
RecordFileRoads::AwaitedSave RecordFileRoads::awaitSave(const AwaitedSaveStart& start)
{
    AwaitedSave awaited;
    QEventLoop wait;
    const auto settle = [&awaited, &wait](SaveAnswer settled, const QString& reason) {
        // The first answer stands: if a reply and the time-out both arrive, the second changes
        // nothing.
        if (awaited.answer == SaveAnswer::None) {
            awaited.answer = settled;
            awaited.reason = reason;
        }
        // Has no lasting effect when the loop is not running yet, which is why the answer is
        // tested again before awaitAnswer() is entered.
        wait.quit();
    };
    // The answer reaches this function through the context, which goes with
    // it: a late answer (say, after a time-out) then finds nobody.
    QObject context;
    // Without the test for None, a save answered inside start would still wait until the time-out,
    // because its quit() came before exec().
    if (start(&context, settle) && awaited.answer == SaveAnswer::None
        && !awaitAnswer(wait, [&settle] { settle(SaveAnswer::TimedOut, QString()); }))
        awaited.gone = true;
    return awaited;
}

// True means that the open record may go: it was stored and has no newer edits. In the other cases
// the caller must leave it open.
bool RecordFileRoads::saveBeforeReplacing()
{
    // One awaited save at a time; the road that waits goes on when it ends.
    if (m_awaitingSave)
        return false;
    ECGDocumentEditor* editor = m_host.editor;
    const QString name = editor->recordName();
    SaveOutcome outcome = SaveOutcome::NotSaved;
    const AwaitedSave awaited
        = awaitSave([this, editor, &outcome](QObject* context, const SaveSettle& settle) {
              // Only the answer of the save begun here counts: one of an earlier
              // save (say, after a time-out) may still arrive, and numbers up to
              // this one are earlier saves.
              const quint64 earlier = editor->lastSaveNumber();
              // Connected before the save starts, since the answer may come while saveFileAs() is
              // still running.
              connect(editor, &ECGDocumentEditor::saveAnswered, context,
                  [settle, earlier](ECGDocumentEditor*, quint64 save, bool stored) {
                      if (save > earlier)
                          settle(stored ? SaveAnswer::Stored : SaveAnswer::Refused, QString());
                  });
              // The outcome is kept outside the lambda because a file save may end with no answer
              // signal, and the switch below then relies on it.
              outcome = saveFileAs();
              return outcome == SaveOutcome::Waiting;
          });
    // This object was destroyed during the wait, so neither its members nor the editor may be used
    // from here on.
    if (awaited.gone)
        return false;
    switch (awaited.answer) {
    case SaveAnswer::TimedOut:
        qDebug().noquote().nospace() << "the database did not answer the save of [" << name
                                     << "] in time; the record stays open";
        showError(tr("База данных не ответила вовремя: запись %1 остаётся открытой").arg(name));
        return false;
    case SaveAnswer::None:
        // No answer arrived: a file save that finished at once is fine. A cancelled or failed
        // save, and a wait cut short by the application's exit, are not.
        if (outcome != SaveOutcome::Stored)
            return false;
        break;
    // No box here: a failure reported by the editor is shown by onSaveFailed().
    case SaveAnswer::Refused:
        return false;
    case SaveAnswer::Stored:
        break;
    }
    // Edits made since the save began are not in what was stored.
    if (editor->hasUnsavedChanged()) {
        qDebug().noquote().nospace()
            << "[" << name << "] has edits the save did not store; the record stays open";
        return false;
    }
    return true;
}

bool RecordFileRoads::storeAwaited(const ECGDocument& record, const QString& name)
{
    if (m_awaitingSave)
        return false;
    ECGDBStorage* db = storage();
    // Unlike the other database calls here, this one allows for a host without storage.
    if (!db) {
        showRecordSaveError(name, QString());
        return false;
    }
    // Tried before the save begins, so a read-only database is refused at once with its own reason
    // and not after a wait.
    if (!db->takeWriteLock()) {
        const QString refusal = db->readOnlyReason();
        qDebug().noquote().nospace() << "cannot save record [" << name << "]: " << refusal;
        showRecordSaveError(name, refusal);
        return false;
    }
    // A new record.
    ECGDocument fresh = record;
    // Cleared on the copy, for the reason given in storeAndLoad(); the caller's record keeps its
    // index.
    fresh.setECGIndex(ECGIndex());
    ECGDBDocumentContainer container(db);
    const AwaitedSave awaited
        = awaitSave([&container, &fresh](QObject* context, const SaveSettle& settle) {
              // The save does not go through the editor, so onSaveFailed() does not hear of it and
              // the boxes are shown below. The callback with the index is left empty; the last one
              // is what settles the wait as stored.
              container.SaveDocument(
                  fresh, context, [](ECGIndex) {},
                  [settle](const QString& message) { settle(SaveAnswer::Refused, message); },
                  [settle] { settle(SaveAnswer::Stored, QString()); });
              return true;
          });
    if (awaited.gone)
        return false;
    switch (awaited.answer) {
    case SaveAnswer::Stored:
        qDebug().noquote().nospace() << "the unsaved recording [" << name << "] is stored";
        return true;
    case SaveAnswer::Refused:
        qDebug().noquote().nospace() << "cannot save record [" << name << "]: " << awaited.reason;
        showRecordSaveError(name, awaited.reason);
        return false;
    case SaveAnswer::TimedOut:
        qDebug().noquote().nospace() << "the database did not answer the save of [" << name
                                     << "] in time; the record stays unsaved";
        showError(tr("База данных не ответила вовремя: запись %1 не сохранена").arg(name));
        return false;
    // The loop ended without an answer, as on the application's exit: the record counts as not
    // stored and no box is shown.
    case SaveAnswer::None:
        break;
    }
    return false;
}

void RecordFileRoads::showDatabase()
{
    ECGDBStorage* db = storage();
    DataBrowserDialog dialog(m_host.window);
    // The window is the parent, so the model would stay until the window goes if it were not
    // deleted at the end of this function.
    auto* model = new ECGDBTableModel(db, m_host.window);
    dialog.setDataModel(model, db);
    // The dialog's own questions are routed through the same prompts object, so a scripted one
    // answers them too. The lambdas capture local pointers and not this.
    MainWindowPrompts* asked = prompts();
    FileDialogFolders* folders = m_host.folders;
    dialog.setModalRun([asked](QDialog* inner) { return asked->runModal(*inner); });
    dialog.setSaveFilePrompt([asked, folders](QWidget* parent, const QString& caption, const QString& directory,
                                 const QString& filter) {
        // The remembered PDF folder takes the place of the folder the dialog proposes, so printing
        // from here and exportPDF() share it.
        const QString chosen = asked->getSaveFileName(
            parent, caption, folders ? folders->folder(FileDialogFolders::Kind::PDF) : directory, filter);
        if (folders)
            folders->remember(FileDialogFolders::Kind::PDF, chosen);
        return chosen;
    });
    dialog.setWarningBox(
        [asked](QWidget* parent, const QString& title, const QString& text) { asked->warning(parent, title, text); });
    dialog.setConfirmBox([asked](QWidget* parent, const QString& title, const QString& text) {
        return asked->confirm(parent, title, text) == QMessageBox::Yes;
    });
    if (m_host.printForm)
        dialog.setPrintFormFactory(m_host.printForm);
    const int result = prompts()->runModal(dialog);
    if (result == QDialog::Accepted) {
        qDebug() << "database dialog accepted!\n";
        const ECGIndex index = dialog.selectedECGIndex();
        // An empty selection is sorted out first, so the user is not asked about the open record
        // when there is nothing to load.
        if (!index.isEmpty() && mayReplace())
            loadDocumentFromBase(index);
    } else {
        qDebug() << "database dialog rejected!\n";
    }
    // Deferred, so the dialog on the stack, which shows the model, is destroyed before it.
    model->deleteLater();
}

bool RecordFileRoads::loadDropped(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString fileName = url.toLocalFile();
        std::unique_ptr<ECGDocumentContainer> accepted(loadableContainer(fileName));
        if (!accepted)
            continue;
        // This container only served to find a format for the file; reading and loading make their
        // own below.
        accepted.reset();
        // The first file a format accepts is the one opened.
        ECGDocument record;
        // Once a file is accepted the later ones are not tried, even if this one fails to read or
        // the user keeps the open record. With a web link and two readable files dropped, the link
        // is skipped, the first file opens and the second is ignored.
        if (!readOrRefuse(fileName, record) || !mayReplace())
            return false;
        ECGDocumentContainer* container = loadableContainer(fileName);
        // True only if the host accepted the record; a file that has become unloadable since it
        // was read gives false.
        return container && m_host.load(container, fileName);
    }
    return false;
}
