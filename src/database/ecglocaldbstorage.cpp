/*
 * Answers storage requests from a database that holds the rows and a file tree that holds the
 * records, and keeps the two in step. Reads first catch up with a data folder lock that has become
 * available; a removal makes the storage writable first. Failures are noticed by comparing the
 * service's counters before and after its calls, and the outcome goes into the response as data or
 * as a text for the user. While rows await their COMMIT a record file stands aside under a ".part"
 * name, so an interrupted change can be finished or undone later.
 */
#include "database/ecglocaldbstorage.h"

#include "database/ecglocalstoragesave.h"
#include "database/dbauthenticatedaccountsource.h"
#include "database/defaultdbaccountsource.h"
#include "database/ecgdbdefaultfilestorage.h"
#include "database/sqliteecgdatabaseservice.h"
#include "database/dblistresult.h"
#include "database/ecgdatabaseservice.h"
#include "database/ecgdbfilestorage.h"
#include "model/threadidtext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <initializer_list>

using namespace localstorage;

namespace {

// The answers' texts are shown to the user as they stand, in the interface's
// language (they are made in the database thread, where the translation in
// force is read).
QString loadFailureText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "Не удалось получить ЭКГ");
}
QString missingText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "ЭКГ %1 не существует!");
}
QString removeNullText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "Попытка удалить несуществующую ЭКГ!");
}
QString removeFailureText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "Не удалось удалить ЭКГ!");
}
QString searchFailureText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "Ошибка при получении данных ЭКГ");
}
QString unavailableText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "База данных недоступна: %1");
}
QString outsideTreeText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "Файл записи находится вне хранилища");
}
QString otherRecordText()
{
    // Takes the row's file path, the ident found in the file and the row's own ident, in this
    // order.
    return QCoreApplication::translate("ECGLocalDBStorage", "Файл %1 содержит ЭКГ %2, а не %3");
}
QString heldElsewhereText()
{
    return QCoreApplication::translate(
        "ECGLocalDBStorage", "Программа уже запущена с этой базой данных");
}
QString otherComputerText()
{
    return QCoreApplication::translate(
        "ECGLocalDBStorage", "Базу данных использует программа на другом компьютере: %1");
}
QString noLockText()
{
    return QCoreApplication::translate(
        "ECGLocalDBStorage", "База данных открыта только для чтения: %1");
}
QString rollbackPendingText()
{
    // The first argument tells why the lock is not held, the second why the database cannot be
    // used.
    return QCoreApplication::translate("ECGLocalDBStorage",
        "База данных недоступна: прерванная запись в ней не отменена, а блокировка папки "
        "данных не взята: %1\n%2");
}

void logWithThread(const char* text)
{
    qDebug().noquote().nospace() << QLatin1String(text) + currentThreadIdText()
            + QLatin1Char('\n');
}

} // namespace

namespace localstorage {

QString saveFailureText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "Не удалось сохранить ЭКГ!");
}

void logLine(const QString& text)
{
    qDebug().noquote().nospace() << text;
}

// The file name written beside a record file until its rows are committed.
QString partPath(const QString& path)
{
    // The suffix goes after the whole name, so "tmp/a.iecg" waits as "tmp/a.iecg.part" in the same
    // folder.
    return path + QStringLiteral(".part");
}

} // namespace localstorage

// The collaborators may be null. The requests test for them before use, so a storage built without
// them still answers.
ECGLocalDBStorage::ECGLocalDBStorage(ECGDatabaseService* service, ECGDBFileStorage* fileStorage,
    DBAuthenticatedAccountSource* accountSource, QObject* parent)
    : ECGDBStorage(parent)
    , m_service(service)
    , m_fileStorage(fileStorage)
    , m_accountSource(accountSource)
{ }

ECGLocalDBStorage::~ECGLocalDBStorage()
{
    qDebug().noquote() << "ECGLOCALSTORAGE::dtor\n";
}

ECGLocalDBStorage* ECGLocalDBStorage::instance()
{
    // The local static is initialised once, on the first call, even when several threads arrive
    // together. Nothing here deletes it.
    static ECGLocalDBStorage* const storage = new ECGLocalDBStorage(SQLiteECGDatabaseService::instance(),
        ECGDBDefaultFileStorage::instance(), DefaultDBAccountSource::Instance(), nullptr);
    return storage;
}

void ECGLocalDBStorage::setClock(Clock clock)
{
    // An empty clock brings the system time back, because now() tests the clock before calling it.
    m_clock = std::move(clock);
}

QDateTime ECGLocalDBStorage::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool ECGLocalDBStorage::isReadOnly() const
{
    // m_readOnly tells how the storage was last set up, the lock state what the service holds now.
    // After takeWriteLock() has got the lock and before becomeWritable() has run, m_readOnly is
    // still true while the lock is held, and the storage already counts as writable.
    if (!m_readOnly)
        return false;
    const ECGDatabaseService* service = m_service.data();
    return !(service && service->lockState().held);
}

// Returns whether the lock is held at the end of the call, not whether the database is open for
// writing yet. That second half is done by becomeWritable(), queued below or called by the write
// itself.
bool ECGLocalDBStorage::takeWriteLock()
{
    if (!m_readOnly)
        return true;
    // A lock that has become free is taken at once, without waiting: this
    // may be the interface thread. The database thread opens the database
    // for writing and tidies next, taking the lock itself when it could not
    // be taken here without a wait.
    ECGDatabaseService* service = m_service.data();
    const bool taken = service && service->takeWriteLock();
    // exchange() returns the previous value, so of several calls made before the queued work runs,
    // the first one queues it and the others do not. The work is queued even when the lock was not
    // taken here, since becomeWritable() tries for it again.
    if (service && !m_catchUpQueued.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the work starts: a call that arrives while becomeWritable() runs
                // can then queue another attempt instead of being swallowed by the flag.
                m_catchUpQueued = false;
                becomeWritable();
            },
            Qt::QueuedConnection);
    }
    return taken;
}

QString ECGLocalDBStorage::readOnlyReason() const
{
    // The texts go from the most exact to the most general: why the lock could not be made, then
    // the computer that holds it, then a program already running with this database. The lock
    // state is copied once, so the tests below judge the same moment.
    ECGDatabaseService* service = m_service.data();
    const LockState lock = service ? service->lockState() : LockState();
    if (!m_readOnly || lock.held)
        return QString();
    if (service) {
        if (!lock.failureReason.isEmpty())
            return noLockText().arg(lock.failureReason);
        if (!lock.holderComputer.isEmpty())
            return otherComputerText().arg(lock.holderComputer);
    }
    return heldElsewhereText();
}

// Moves a storage opened for reading over to writing, in a fixed order: the database, the file
// tree, the flag, then the leftovers. Returns true at once when there is nothing to change, so a
// write may call it each time. When the database cannot be opened for writing, the file tree keeps
// its read-only setting.
bool ECGLocalDBStorage::becomeWritable()
{
    if (!m_readOnly)
        return true;
    if (!m_service || !m_service->openForWriting()) {
        // A database that could not be opened again answers as unavailable.
        m_readOnly = m_service && m_service->lockState().readOnly;
        return false;
    }
    // The files follow the database: they may be changed once openForWriting() has succeeded, not
    // before.
    if (m_fileStorage)
        m_fileStorage->setReadOnly(false);
    m_readOnly = false;
    logLine(QStringLiteral("ECGLOCALSTORAGE: the data folder's lock is held now; records are "
                           "written\n"));
    // Comes last because tidying changes files, which the file tree refuses or allows by the
    // setting made above.
    tidyLeftovers();
    return true;
}

// Gives no result: the read that follows goes on whether or not the storage became writable, and
// reports its own failure. A read-only storage whose lock is neither held nor needed for a waiting
// journal is left as it is.
void ECGLocalDBStorage::catchUpBeforeRead()
{
    if (!m_readOnly || !m_service)
        return;
    // Taken by takeWriteLock() meanwhile, or a journal that only a holder
    // of the lock may roll back keeps the reads failing: the lock is taken
    // when it is free, and the database opened for writing rolls the
    // journal back.
    const LockState lock = m_service->lockState();
    if (lock.held || lock.journalWaiting)
        becomeWritable();
}

// Swaps `failure` for a fuller text in one case: the storage is read-only, the database became
// unusable after `unusableBefore` was read, and a journal is waiting to be rolled back. In the
// other cases `failure` is returned unchanged.
QString ECGLocalDBStorage::readFailure(quint64 unusableBefore, const QString& failure) const
{
    if (!m_service || !m_readOnly || m_service->unusableCount() == unusableBefore)
        return failure;
    const LockState lock = m_service->lockState();
    if (!lock.journalWaiting)
        return failure;
    // The lock's own failure is preferred; without one, readOnlyReason() supplies the text. Both
    // texts go into one arg() call, so a "%2" that happens to stand in the first is not taken for
    // the place of the second.
    return rollbackPendingText().arg(
        lock.failureReason.isEmpty() ? readOnlyReason() : lock.failureReason,
        SQLiteECGDatabaseService::shownReason(m_service->unusableReason()));
}

// Must be true before storedRow(), fileRecord() or removeDocument() is used, since these call the
// collaborators without testing them.
bool ECGLocalDBStorage::collaboratorsPresent() const
{
    return m_service && m_fileStorage && m_accountSource;
}

// The caller reads the counter before its work and passes it here. If it read 2 and the count is
// now 3, the database became unusable during the request, and that text replaces `failure`. If the
// count is still 2, an older breakdown is not blamed for this failure.
QString ECGLocalDBStorage::unavailableOr(quint64 unusableBefore, const QString& failure) const
{
    if (m_service && m_service->unusableCount() != unusableBefore)
        return unavailableText().arg(
            SQLiteECGDatabaseService::shownReason(m_service->unusableReason()));
    return failure;
}

// The Id decides when there is one, and the ident is used without it. An index with neither gives
// a row with a null Id, the same answer as a record that was not found.
DBEcg ECGLocalDBStorage::storedRow(const ECGIndex& index)
{
    if (!index.ecgId().isNull())
        return m_service->getEcg(index.ecgId());
    if (!index.ecgIdent().isEmpty())
        return m_service->getEcg(index.ecgIdent());
    return DBEcg();
}

// An unchanged count means the service has reported no failure since `failuresBefore` was read.
// The text it may still hold then belongs to an earlier request, so an empty reason is returned
// instead.
QString ECGLocalDBStorage::serviceReason(quint64 failuresBefore) const
{
    return m_service->failureCount() != failuresBefore ? m_service->failureReason() : QString();
}

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

void ECGLocalDBStorage::doOpen()
{
    logWithThread("ECGLOCALSTORAGE::doOpen ");
    // Read before open(), so that the comparison further down sees a failure of this opening and
    // not of an earlier one.
    const quint64 unusable = m_service ? m_service->unusableCount() : 0;
    if (m_service)
        m_service->open();
    // A program that does not hold the data folder's lock (another program
    // holds it, or it cannot be made) reads records and changes nothing of
    // the folder, its unfinished writes least of all, until it takes the
    // lock before a write. The holder finishes what an interrupted write
    // left, a crashed program's included.
    const LockState lock = m_service ? m_service->lockState() : LockState();
    const bool readOnly = lock.readOnly;
    m_readOnly = readOnly;
    if (m_fileStorage)
        m_fileStorage->setReadOnly(readOnly);
    // Both conditions are asked because "not read-only" does not yet prove that the lock is held,
    // and finishing interrupted writes is the holder's task.
    if (!readOnly && lock.held)
        tidyLeftovers();
    // The program goes on without records; it is told why once.
    if (m_service && m_service->unusableCount() != unusable) {
        const QString reason = m_service->unusableReason();
        logLine(QStringLiteral("ECGLOCALSTORAGE: the database is unavailable: ") + reason
            + QLatin1Char('\n'));
        emit unavailable(reason);
    }
    // The flag is not reset here, so opening the storage again in the read-only state does not
    // repeat the signal.
    if (readOnly && !m_readOnlyAnnounced) {
        m_readOnlyAnnounced = true;
        logLine(QStringLiteral("ECGLOCALSTORAGE: the data folder's lock is not held; records "
                               "are only read\n"));
        emit openedReadOnly(readOnlyReason());
    }
    // Sent after a troubled opening too. The signals that tell the trouble are emitted before it,
    // so a directly connected listener knows the reason by the time it hears opened().
    emit opened();
}

void ECGLocalDBStorage::doClose()
{
    logWithThread("ECGLOCALSTORAGE::doClose ");
    // m_readOnly keeps its value here; the next doOpen() sets it again from the lock state.
    if (m_service)
        m_service->close();
    emit closed();
}

void ECGLocalDBStorage::doSaveDocumentAsync(ECGDocument document, ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    // Tested before the counter is read below, because that line already uses the service.
    if (!collaboratorsPresent()) {
        pResponse->setError(saveFailureText());
        return;
    }
    ECGIndex stored;
    QString failure;
    // saveDocument() leaves its own text in `failure`. If the database became unusable during the
    // save, unavailableOr() puts that reason in its place.
    const quint64 unusable = m_service->unusableCount();
    if (saveDocument(document, stored, failure))
        pResponse->setResponseData(QVariant::fromValue(stored));
    else
        pResponse->setError(unavailableOr(unusable, failure));
}

// ---------------------------------------------------------------------------
// Loading, look-up, removal
// ---------------------------------------------------------------------------

void ECGLocalDBStorage::doLoadDocumentAsync(ECGIndex index, ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    if (!collaboratorsPresent()) {
        pResponse->setError(loadFailureText());
        return;
    }
    catchUpBeforeRead();
    // Read after catching up, so a breakdown while the database was being opened for writing is
    // not counted as a failure of this look-up.
    const quint64 unusable = m_service->unusableCount();
    try {
        DBEcg row;
        if (!index.ecgId().isNull())
            row = m_service->getEcg(index.ecgId());
        else if (!index.ecgIdent().isEmpty())
            row = m_service->getEcg(index.ecgIdent());
        // A missing row and a failed look-up both arrive as a null Id. The nested calls choose the
        // text: the waiting journal outranks the unavailable database, and that outranks the
        // general failure.
        if (row.Id.isNull()) {
            pResponse->setError(readFailure(unusable, unavailableOr(unusable, loadFailureText())));
            return;
        }
        // A path that leads out of the tree is a damaged row, not a missing
        // file: the user is told so, and may remove the row.
        if (m_fileStorage->isOutsideTree(row.StorageFilePath)) {
            pResponse->setError(outsideTreeText());
            return;
        }
        // The committed file of a save whose rename failed is the record: it
        // goes in place now, or is read where it waits when it still cannot.
        // A file beside it that could not be read may be that file: the load
        // fails rather than show what it may have replaced.
        QString reason;
        const KeptFile kept = settleKeptFile(row, reason);
        if (kept == KeptFile::Unread) {
            pResponse->setError(withReason(loadFailureText(), reason));
            return;
        }
        // The record is read under its own name unless the waiting file is loaded below. readFrom
        // follows that choice, so the ownership check later looks at the very file the document
        // came from.
        QString readFrom = row.StorageFilePath;
        ECGDocument document;
        bool loaded = false;
        if (kept == KeptFile::Waiting) {
            // The program that holds the data folder's lock may put it in
            // place meanwhile: a ".part" gone since is read at its name.
            const QString waiting = partPath(row.StorageFilePath);
            loaded = m_fileStorage->loadECG(waiting, document);
            if (loaded) {
                readFrom = waiting;
            } else {
                // Unreadable, damaged, or not to be looked at: a failure.
                bool gone = m_fileStorage->failureReason().isEmpty();
                // The file counts as gone when three things agree: the load gave no reason, the
                // file does not exist, and the look for it gave no reason either. The reason is
                // asked twice because the existence test can fail as well as the load.
                gone = gone && !m_fileStorage->ecgExists(waiting)
                    && m_fileStorage->failureReason().isEmpty();
                if (!gone) {
                    pResponse->setError(
                        withReason(loadFailureText(), m_fileStorage->failureReason()));
                    return;
                }
            }
        }
        if (!loaded) {
            // A file that does not exist and a file that could not be looked at both give false
            // here. An empty reason means the first and names the missing path; otherwise the
            // reason is passed on.
            if (!m_fileStorage->ecgExists(readFrom)) {
                const QString why = m_fileStorage->failureReason();
                pResponse->setError(why.isEmpty() ? missingText().arg(row.StorageFilePath)
                                                  : withReason(loadFailureText(), why));
                return;
            }
            if (!m_fileStorage->loadECG(readFrom, document)) {
                pResponse->setError(withReason(loadFailureText(), m_fileStorage->failureReason()));
                return;
            }
        }
        // A row that names another record's file would show that record
        // under this row's patient.
        QString refusal;
        // The document already in memory is handed over, so the ident is compared without loading
        // the file a second time.
        if (!holdsOwnRecord(row, readFrom, &document, "load", loadFailureText(), refusal)) {
            pResponse->setError(refusal);
            return;
        }
        // The row's index and checksum replace those from the file, because the check above also
        // accepts a file whose ident is empty or differs from the row's.
        document.setECGIndex(ECGIndex(row.Id, row.Ident));
        document.setImportedFileChecksum(row.ImportedFileChecksum);
        pResponse->setResponseData(QVariant::fromValue(document));
    } catch (const std::exception& e) {
        // Exceptions end here, so the request is still answered and nothing is thrown into the
        // thread's event loop. The detail goes to the log, the user gets the general text.
        logLine(QStringLiteral("ECGLOCALSTORAGE: load failed: ") + QString::fromLocal8Bit(e.what())
            + QLatin1Char('\n'));
        pResponse->setError(loadFailureText());
    } catch (...) {
        pResponse->setError(loadFailureText());
    }
}

void ECGLocalDBStorage::doGetImportedFileIndexAsync(QString checksum, ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    logLine(QStringLiteral("ECGLOCALSTORAGE::doGetImportedFileIndexAsync: ") + checksum);
    if (!m_service) {
        pResponse->setError(loadFailureText());
        return;
    }
    // A look-up that failed is no answer: the record may well be stored.
    catchUpBeforeRead();
    const quint64 failures = m_service->failureCount();
    const quint64 unusable = m_service->unusableCount();
    const DBEcg row = m_service->getEcgByImportedChecksum(checksum);
    // The counter tells "not stored" from "could not be read", as both give a null Id. Taking a
    // failure for "not stored" would invite a second import of the same file.
    if (m_service->failureCount() != failures) {
        pResponse->setError(readFailure(unusable, unavailableOr(unusable, loadFailureText())));
        return;
    }
    // An empty index sent as data, not as an error, means that no stored record has this checksum.
    pResponse->setResponseData(QVariant::fromValue(
        row.Id.isNull() ? ECGIndex() : ECGIndex(row.Id, row.Ident)));
}

// Judges whose record the file at `path` holds, trying the cheaper proofs first: the ident of a
// document already read, the digest kept in the row, the ident in the file itself, and last a
// look-up of that ident among the rows. `read` may be null. `fileIdent` is filled once a document
// has been looked at, and `reason` explains an Unknown answer.
ECGLocalDBStorage::FileRecord ECGLocalDBStorage::fileRecord(const DBEcg& row,
    const QString& path, const ECGDocument* read, QString& fileIdent, QString& reason,
    Digest digest)
{
    // Also leaves the ident in fileIdent for the look-up below and for the caller's message. An
    // empty ident counts as the row's own, since it names no other record.
    const auto carriesOwnIdent = [&](const ECGDocument& document) {
        fileIdent = document.ecgIndex().ecgIdent();
        return fileIdent.isEmpty() || fileIdent == row.Ident;
    };
    if (read && carriesOwnIdent(*read))
        return FileRecord::Own;
    // The digest that the row's latest save committed names the file that
    // save wrote, whatever ident the record in it was given.
    if (!row.StorageFileChecksum.isEmpty()) {
        const QString found = digest == Digest::Remembered
            ? m_fileStorage->rememberedCheckSum(path)
            : m_fileStorage->ecgCheckSum(path);
        if (found == row.StorageFileChecksum)
            return FileRecord::Own;
        reason = m_fileStorage->failureReason();
        // No digest together with a reason means the file could not be read, and nothing can be
        // said about it. A digest that merely differs is not yet a verdict: the ident is still
        // compared below.
        if (found.isEmpty() && !reason.isEmpty())
            return FileRecord::Unknown;
    }
    ECGDocument document;
    // When `read` was given, its ident has already been compared at the top and did not fit, so
    // loading the file again would bring nothing new.
    if (!read) {
        if (!m_fileStorage->loadECG(path, document)) {
            reason = m_fileStorage->failureReason();
            // A load that fails without giving a reason shows no sign of another record, so the
            // file stays with the row. With a reason the question is left open.
            return reason.isEmpty() ? FileRecord::Own : FileRecord::Unknown;
        }
        if (carriesOwnIdent(document))
            return FileRecord::Own;
    }
    // Reaching this point, the file has both a foreign ident and a digest other than the one the
    // row keeps: it is another record's.
    if (!row.StorageFileChecksum.isEmpty())
        return FileRecord::Other;
    // A row without a digest was written by a release that kept none, and
    // that release overwrote a record by its Id with the ident of the record
    // written: such a file is the row's own unless another row of the
    // database has its ident.
    const quint64 failures = m_service->failureCount();
    // The counter matters here: a failed look-up also returns a null Id, and would pass for "no
    // other row has this ident", giving the file to this row unproved.
    const DBEcg named = m_service->getEcg(fileIdent);
    if (m_service->failureCount() != failures) {
        reason = m_service->failureReason();
        return FileRecord::Unknown;
    }
    // Example: the row has the ident "A" and its file says "B". If another row has the ident "B",
    // the file is that row's; if no row has it, the file is this row's own, overwritten under a
    // new ident.
    return !named.Id.isNull() && named.Id != row.Id ? FileRecord::Other : FileRecord::Own;
}

// Turns the verdict of fileRecord() into yes or no. `failure` is written when the answer is no;
// `refused` is the verb of the log line, such as "load". A file that could not be judged is
// refused like a foreign one, but with its own reason.
bool ECGLocalDBStorage::holdsOwnRecord(const DBEcg& row, const QString& path, const ECGDocument* read,
    const char* refused, const QString& failureText, QString& failure, Digest digest)
{
    QString fileIdent;
    QString reason;
    switch (fileRecord(row, path, read, fileIdent, reason, digest)) {
    case FileRecord::Own:
        return true;
    case FileRecord::Other:
        logLine(QStringLiteral("ECGLOCALSTORAGE: refused to ") + QLatin1String(refused)
            + QLatin1Char(' ') + row.Ident + QStringLiteral(": its file ") + row.StorageFilePath
            + QStringLiteral(" holds the record ") + fileIdent + QLatin1Char('\n'));
        // The path and both idents go into one arg() call, so a percent sign in a file name cannot
        // be mistaken for a place to fill.
        failure = withReason(failureText, otherRecordText().arg(row.StorageFilePath, fileIdent, row.Ident));
        return false;
    case FileRecord::Unknown:
        failure = withReason(failureText, reason);
        return false;
    }
    // Not reached by the three values above; a value outside them is refused.
    return false;
}

// Removes the row and, when the file is the row's own, the file as well. On true the COMMIT has
// gone through and `failure` is empty; on false `failure` holds the text for the user. Checks that
// may refuse come before the transaction, so a refusal there needs no rollback. The caller must
// have tested collaboratorsPresent().
bool ECGLocalDBStorage::removeDocument(const ECGIndex& index, QString& failure)
{
    if (!becomeWritable()) {
        failure = readOnlyReason();
        return false;
    }
    // A removal goes by the Id alone: an index with just an ident is refused here, although a load
    // would accept it.
    if (index.ecgId().isNull()) {
        failure = removeNullText();
        return false;
    }
    const quint64 lookedUp = m_service->failureCount();
    const DBEcg row = m_service->getEcg(index.ecgId());
    if (row.Id.isNull()) {
        // The count separates a look-up that failed from a row that is not there, as the returned
        // row looks the same in both cases.
        failure = m_service->failureCount() != lookedUp
            ? withReason(removeFailureText(), m_service->failureReason())
            : missingText().arg(index.ecgId().toString());
        return false;
    }
    failure = removeFailureText();
    // A row whose path leads out of the tree goes alone: no file outside the
    // tree is ever touched.
    const bool outside = m_fileStorage->isOutsideTree(row.StorageFilePath);
    // A committed overwrite's file waiting beside the stored one goes in
    // place first: moving the stored file aside would replace it, and a
    // refused COMMIT would then bring back a file the row does not name.
    QString reason;
    // InPlace is the one result that lets the removal go on. When a kept file still waits or could
    // not be read, the row stays stored and the user is given the reason.
    if (!outside && settleKeptFile(row, reason) != KeptFile::InPlace) {
        failure = withReason(removeFailureText(), reason);
        return false;
    }
    // Another record's file stays where it is, for that record; a file that
    // could not be read is not judged, and the row stays with it.
    QString fileIdent;
    bool othersFile = false;
    // A file that is not found is not judged: othersFile stays false and the row takes the
    // ordinary way below.
    if (!outside && m_fileStorage->ecgExists(row.StorageFilePath)) {
        // No document has been read at this point, so null is passed and fileRecord() opens the
        // file itself when the digest does not settle the matter.
        switch (fileRecord(row, row.StorageFilePath, nullptr, fileIdent, reason)) {
        case FileRecord::Own:
            break;
        case FileRecord::Other:
            othersFile = true;
            break;
        case FileRecord::Unknown:
            failure = withReason(removeFailureText(), reason);
            return false;
        }
    }
    const quint64 beforeTransaction = m_service->failureCount();
    if (!m_service->transaction()) {
        failure = withReason(removeFailureText(), serviceReason(beforeTransaction));
        return false;
    }
    const quint64 failures = m_service->failureCount();
    // Undoes the transaction, sets the text and returns false, so a failing step can leave with
    // one statement. The argument is evaluated before the call, so the service's reason is fetched
    // before rollback() runs.
    const auto abandon = [&](const QString& why) {
        m_service->rollback();
        failure = withReason(removeFailureText(), why);
        return false;
    };
    // Success needs both signs: the call returned true and the failure count did not move.
    if (!m_service->removeEcg(row.Id) || m_service->failureCount() != failures)
        return abandon(serviceReason(failures));
    // In these two cases the file is left alone, so there is nothing to set aside and the COMMIT
    // completes the removal.
    if (outside || othersFile) {
        if (!m_service->commit()) {
            logLine(QStringLiteral("failed to commit transaction\n"));
            return abandon(serviceReason(failures));
        }
        if (outside)
            logLine(QStringLiteral("ECGLOCALSTORAGE: removed a row whose file lies outside the "
                                   "tree: ")
                + row.StorageFilePath + QLatin1Char('\n'));
        else
            logLine(QStringLiteral("ECGLOCALSTORAGE: removed the row of ") + row.Ident
                + QStringLiteral(" and kept its file ") + row.StorageFilePath
                + QStringLiteral(": it holds the record ") + fileIdent + QLatin1Char('\n'));
        failure.clear();
        return true;
    }
    // The file goes aside ("<path>.part") before the COMMIT and is removed
    // only after it: a failed COMMIT puts it back, and after a crash the next
    // opening puts it back when the row is still there or removes it when the
    // row is gone. A file already gone counts as removed.
    if (!m_fileStorage->withdrawECG(row.StorageFilePath))
        return abandon(m_fileStorage->failureReason());
    if (!m_service->commit()) {
        logLine(QStringLiteral("failed to commit transaction\n"));
        // Fetched before rollback(), so that the text is that of the refused COMMIT and not of
        // something the rollback reports.
        const QString why = serviceReason(failures);
        m_service->rollback();
        // Brings the file that was set aside back to its name, now that the row is to stay.
        m_fileStorage->commitECG(row.StorageFilePath);
        failure = withReason(removeFailureText(), why);
        return false;
    }
    // The row is already gone for good, so a file that cannot be deleted is logged and the removal
    // still counts as done.
    if (!m_fileStorage->discardECG(row.StorageFilePath))
        logLine(QStringLiteral("ECGLOCALSTORAGE: the file of a removed ECG stays until the next "
                               "opening: ")
            + row.StorageFilePath + QLatin1Char('\n'));
    failure.clear();
    return true;
}

void ECGLocalDBStorage::doRemoveDocument(ECGIndex index, ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    if (!collaboratorsPresent()) {
        pResponse->setError(removeFailureText());
        return;
    }
    QString failure;
    // Read before removeDocument(), which may reopen the database for writing. If it becomes
    // unusable there, the answer says so in place of the read-only reason.
    const quint64 unusable = m_service->unusableCount();
    if (removeDocument(index, failure))
        pResponse->setResponseData(QVariant::fromValue(index));
    else
        pResponse->setError(unavailableOr(unusable, failure));
}

// ---------------------------------------------------------------------------
// Search and lists
// ---------------------------------------------------------------------------

void ECGLocalDBStorage::doSearchECG(ECGFullSearchCriteria criteria, ECGDBMetadataField sortField,
    bool sortDescending, ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    logWithThread("ECGLOCALSTORAGE::doSearchECG ");
    if (!m_service) {
        pResponse->setError(searchFailureText());
        return;
    }
    catchUpBeforeRead();
    const quint64 failures = m_service->failureCount();
    const quint64 unusable = m_service->unusableCount();
    // The rows are queried when the count is above zero; an empty result costs one query. A
    // negative count is taken for a failure below.
    const int count = m_service->getECGMetadataCount(criteria);
    QList<ECGDBMetadata> rows;
    // Offset 0 with limit -1 asks for the whole list and not for a page.
    if (count > 0)
        rows = m_service->searchECGMetadata(criteria, sortField, sortDescending, 0, -1);
    // One reading of the counter covers both queries, so a count that worked does not hide a row
    // query that failed.
    if (count < 0 || m_service->failureCount() != failures) {
        pResponse->setError(readFailure(unusable, searchFailureText()));
        return;
    }
    pResponse->setResponseData(QVariant::fromValue(DBListResult<ECGDBMetadata>(rows, count)));
}

void ECGLocalDBStorage::doSearchPage(ECGFullSearchCriteria criteria,
    ECGDBMetadataField sortField, bool sortDescending, int offset, int limit,
    ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    logWithThread("ECGLOCALSTORAGE::doSearchPage ");
    if (!m_service) {
        pResponse->setError(searchFailureText());
        return;
    }
    // A page that could not be read is a failure, not an empty page.
    catchUpBeforeRead();
    const quint64 failures = m_service->failureCount();
    const quint64 unusable = m_service->unusableCount();
    const QList<ECGDBMetadata> rows = m_service->searchECGMetadata(
        criteria, sortField, sortDescending, qMax(0, offset), limit);
    if (m_service->failureCount() != failures) {
        pResponse->setError(readFailure(unusable, searchFailureText()));
        return;
    }
    // The total sent is the size of this page, which saves a counting query. The table model does
    // not need the full number: it takes a page shorter than its page size for the last one.
    pResponse->setResponseData(QVariant::fromValue(DBListResult<ECGDBMetadata>(rows, rows.size())));
}

void ECGLocalDBStorage::doGetAllUsersAsync(ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    // Without a service the answer is an empty list, not an error; the device list below does the
    // same.
    const QList<DBUserAccount> users = m_service ? m_service->getAllUserAccounts()
                                                 : QList<DBUserAccount>();
    pResponse->setResponseData(QVariant::fromValue(users));
}

void ECGLocalDBStorage::doGetAllDevicesAsync(ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    const QList<DBDevice> devices = m_service ? m_service->getAllDevices(QUuid())
                                              : QList<DBDevice>();
    pResponse->setResponseData(QVariant::fromValue(devices));
}

// ---------------------------------------------------------------------------
// Test data
// ---------------------------------------------------------------------------

void ECGLocalDBStorage::doGenerateRandomAsync(int numDocuments, ECGDBStorageResponse* pResponse)
{
    // Documents per transaction. 2500 documents go into batches of 1000, 1000 and 500; a rollback
    // undoes the batch it happens in and leaves the earlier ones committed.
    constexpr int BatchSize = 1000;
    int generated = 0;
    if (collaboratorsPresent()) {
        while (generated < numDocuments) {
            logLine(QString::number(generated) + QStringLiteral(" records inserted\n"));
            if (!m_service->transaction()) {
                logLine(QStringLiteral("failed to start transaction\n"));
                break;
            }
            const int batchEnd = qMin(numDocuments, generated + BatchSize);
            try {
                // The loop counts with the outer variable, so the next batch goes on where this
                // one ended.
                for (; generated < batchEnd; ++generated)
                    generateRandomDocument();
            } catch (const std::exception& e) {
                logLine(QStringLiteral("ECGLOCALSTORAGE: test data failed: ")
                    + QString::fromLocal8Bit(e.what()) + QLatin1Char('\n'));
                // The transaction is still open when an exception arrives, so it is ended here
                // before the loop is left.
                m_service->rollback();
                break;
            }
            if (!m_service->commit()) {
                logLine(QStringLiteral("failed to commit transaction\n"));
                m_service->rollback();
                break;
            }
        }
    }
    if (pResponse)
        pResponse->setResponseData(QVariant::fromValue(numDocuments));
}

// Writes the rows of one made-up ECG without a record file. It opens no transaction itself;
// doGenerateRandomAsync() calls it inside one.
void ECGLocalDBStorage::generateRandomDocument()
{
    ECGDocument document;
    document.setECGIndex(ECGIndex::generateRandom());
    document.setPatientRecord(PatientRecord::generateRandom());
    document.setDeviceRecord(DeviceRecord::generateRandom());

    // The plan goes in with the organization and the account and comes back from writeRows() with
    // the medical record, the device and the ident that the ECG row below refers to.
    SavePlan plan;
    plan.organization = m_accountSource->getCurrentOrganization();
    plan.account = m_accountSource->getCurrentUserAccount();
    // Without both Ids the ECG row would have no organization or author to point to, so nothing is
    // written.
    if (plan.organization.Id.isNull() || plan.account.Id.isNull())
        return;
    QString failure;
    if (!writeRows(document, plan, failure))
        return;

    DBEcg row = plan.existing;
    if (row.Id.isNull()) {
        // The clock is read once, so the acquired, received and completion times of the row are
        // equal.
        const QDateTime time = now();
        row.Id = newEcgId(document.ecgIndex().ecgId(), plan.ident);
        row.OrganizationId = plan.organization.Id;
        row.MedicalRecordId = plan.medicalRecord.Id;
        row.DeviceId = plan.device.Id;
        row.AuthorId = plan.account.Id;
        row.Ident = plan.ident;
        row.Acquired = time;
        row.Received = time;
        row.LastAssigned = QDateTime();
        row.CableType = ECGCableTypes::TenWire;
        row.LeadSystem = ECGLeadSystems::Standard;
        row.HasRheography = false;
        row.HasPacemaker = false;
        row.HasBreaks = false;
        row.DiagnosisCompletion = time;
        row.ExternalSystemId = QStringLiteral("");
        // A file that is never made: the rows exercise the browser only.
        row.ImportedFileChecksum = QStringLiteral("ffffffff");
        row.OriginalFileName = QStringLiteral("etalon.ecg");
        row.StorageFilePath = QStringLiteral("tmp/etalon.iecg");
    }
    m_service->insertEcg(row);
}

// ---------------------------------------------------------------------------
// Self-test
// ---------------------------------------------------------------------------

namespace {

QString fields(std::initializer_list<QString> values)
{
    return QStringList(values).join(QStringLiteral(", "));
}
// One name for the field types lets the rowText() overloads below list their fields alike; the
// compiler picks the conversion.
QString text(const QUuid& id) { return id.toString(); }
QString text(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
QString text(int number) { return QString::number(number); }

// There is one overload for each row type listed by testDatabase(). listRows() finds the right one
// by the type of its rows, so listing a new type needs another overload.
QString rowText(const DBOrganization& r) { return fields({text(r.Id), r.OrganizationName}); }
QString rowText(const DBDeviceModel& r)
{
    return fields({text(r.Id), text(r.DeviceType), r.ModelName});
}
QString rowText(const DBUserAccount& r)
{
    return fields({text(r.Id), text(r.OrganizationId), r.AccountName, text(r.AccountType),
        r.FullName});
}
QString rowText(const DBOrganizationDivision& r)
{
    return fields({text(r.Id), text(r.OrganizationId), r.DivisionName});
}
QString rowText(const DBDevice& r)
{
    return fields({text(r.Id), text(r.OrganizationDivisionId), text(r.DeviceModelId),
        r.DeviceSerial, r.DeviceDescription});
}
QString rowText(const DBPatient& r)
{
    return fields({text(r.Id), r.Ident, r.FullName, r.BirthDate.toString(QStringLiteral("yyyy-MM-dd"))});
}
QString rowText(const DBImapMailBox& r) { return fields({text(r.Id), r.Domain, r.MailBox}); }
QString rowText(const DBImapMailMessage& r)
{
    return fields({text(r.Id), text(r.MailBoxFromId), text(r.MailBoxToId),
        text(r.MessageUidValidity), text(r.MessageUid), r.Subject, text(r.Processed)});
}
QString rowText(const DBMedicalRecord& r)
{
    return fields({text(r.Id), text(r.PatientId), text(r.OrganizationId), text(r.AuthorId),
        text(r.Created)});
}
QString rowText(const DBEcg& r)
{
    return fields({text(r.Id), r.Ident, text(r.MedicalRecordId), text(r.DeviceId),
        text(r.Acquired), r.StorageFilePath});
}
QString rowText(const DBEcgDiagnosis& r)
{
    return fields({text(r.Id), text(r.EcgId), text(r.AuthorId), r.Diagnosis});
}

// Puts the caption before the text of each row. An empty list writes nothing, not even the
// caption.
template <typename Row>
void listRows(const char* caption, const QList<Row>& rows)
{
    for (const Row& row : rows)
        logLine(QLatin1String(caption) + rowText(row) + QLatin1Char('\n'));
}

} // namespace

// Looks for one test row of each kind, makes those that are missing, and logs what is stored. The
// order follows the references: a row is made after the rows whose Ids it needs. As the look-up
// comes before the insert, a second run reuses the rows of the first. No transaction is opened
// here, and the rows are not removed afterwards.
void ECGLocalDBStorage::testDatabase()
{
    if (!m_service)
        return;
    ECGDatabaseService* service = m_service;
    const QDateTime time = now();

    DBOrganization organization = service->getOrganization(QStringLiteral("Тестовая организация"));
    if (organization.Id.isNull()) {
        organization.OrganizationName = QStringLiteral("Тестовая организация");
        // The returned row replaces the local one, because its Id is what the division, the
        // account and the medical record refer to later.
        organization = service->insertOrganization(organization);
    }
    logLine(QStringLiteral("test organization key: ") + organization.Id.toString()
        + QLatin1Char('\n'));

    DBDeviceModel model = service->getDeviceModel(QStringLiteral("Тестовая модель"));
    if (model.Id.isNull()) {
        model.DeviceType = 1;
        model.ModelName = QStringLiteral("Тестовая модель");
        model = service->insertDeviceModel(model);
    }
    DBUserAccount account = service->getUserAccount(QStringLiteral("tester"));
    if (account.Id.isNull()) {
        account.OrganizationId = organization.Id;
        account.AccountName = QStringLiteral("tester");
        account.FullName = QStringLiteral("Тестовый пользователь");
        account = service->insertUserAccount(account);
    }
    // The look-up takes the organization as well as the name, and the device below is likewise
    // looked for within its division.
    DBOrganizationDivision division
        = service->getOrganizationDivision(organization.Id, QStringLiteral("Тестовое отделение"));
    if (division.Id.isNull()) {
        division.OrganizationId = organization.Id;
        division.DivisionName = QStringLiteral("Тестовое отделение");
        division = service->insertOrganizationDivision(division);
    }
    DBDevice device = service->getDevice(division.Id, QStringLiteral("TEST-0001"));
    if (device.Id.isNull()) {
        device.OrganizationDivisionId = division.Id;
        device.DeviceType = 1;
        device.DeviceModelId = model.Id;
        device.DeviceSerial = QStringLiteral("TEST-0001");
        device.DeviceDescription = QStringLiteral("Тестовое устройство");
        device.DeviceState = 1;
        device = service->insertDevice(device);
    }
    DBPatient patient = service->getPatient(QStringLiteral("TEST-PATIENT"));
    if (patient.Id.isNull()) {
        patient.Ident = QStringLiteral("TEST-PATIENT");
        patient.FamilyName = QStringLiteral("Тестов");
        patient.GivenName = QStringLiteral("Тест");
        patient.MiddleName = QStringLiteral("Тестович");
        patient.FullName = QStringLiteral("Тестов Тест Тестович");
        patient.BirthDate = QDate(1970, 1, 1);
        patient = service->insertPatient(patient);
    }
    DBImapMailBox mailBox
        = service->getImapMailBox(QStringLiteral("example.org"), QStringLiteral("ecg"));
    if (mailBox.Id.isNull()) {
        mailBox.Domain = QStringLiteral("example.org");
        mailBox.MailBox = QStringLiteral("ecg");
        mailBox = service->insertImapMailBox(mailBox);
    }
    // An IMAP message number is unique only together with the mail box and its UIDVALIDITY, so the
    // look-up takes the three values.
    DBImapMailMessage message = service->getImapMailMessage(mailBox.Id, 1, 1);
    if (message.Id.isNull()) {
        // One mail box serves as both sender and receiver, so no second one has to be made.
        message.MailBoxFromId = mailBox.Id;
        message.MailBoxToId = mailBox.Id;
        message.MessageUidValidity = 1;
        message.MessageUid = 1;
        message.Received = time;
        message.Subject = QStringLiteral("test message");
        message = service->insertImapMailMessage(message);
    }

    listRows("found organization: ", service->getAllOrganizations());
    listRows("found model: ", service->getAllDeviceModels());
    listRows("found user: ", service->getAllUserAccounts());
    listRows("found division: ", service->getAllOrganizationDivisions(organization.Id));
    listRows("found device: ", service->getAllDevices(QUuid()));
    listRows("found patient: ", service->getAllPatients());
    listRows("found mail box: ", service->getAllImapMailBoxes());
    listRows("found mail message: ", service->getAllImapMailMessages(mailBox.Id));

    // No fixed ident is used for a medical record, so whichever the organization already has will
    // do; one is made if there is none.
    QList<DBMedicalRecord> records = service->getAllMedicalRecords(organization.Id);
    if (records.isEmpty()) {
        DBMedicalRecord record;
        record.PatientId = patient.Id;
        record.OrganizationId = organization.Id;
        record.AuthorId = account.Id;
        record.Created = time;
        record.Priority = 1;
        service->insertMedicalRecord(record);
        // Read again because the ECG below takes its medical record from this list, which was
        // empty before the insert.
        records = service->getAllMedicalRecords(organization.Id);
    }
    DBEcg ecg = service->getEcg(QStringLiteral("TEST-ECG-0001"));
    // The second test guards records.first(), which must not be called on an empty list, as it
    // would be if the medical record could not be made.
    if (ecg.Id.isNull() && !records.isEmpty()) {
        ecg.OrganizationId = organization.Id;
        ecg.MedicalRecordId = records.first().Id;
        ecg.DeviceId = device.Id;
        ecg.AuthorId = account.Id;
        ecg.Ident = QStringLiteral("TEST-ECG-0001");
        ecg.Acquired = time;
        ecg.Received = time;
        ecg.CableType = ECGCableTypes::TenWire;
        ecg.LeadSystem = ECGLeadSystems::Standard;
        ecg.OriginalFileName = QStringLiteral("test.iecg");
        ecg.StorageFilePath = QStringLiteral("tmp/test.iecg");
        ecg.ImportedFileChecksum = QStringLiteral("00000000000000000000000000000000");
        ecg = service->insertEcg(ecg);
    }
    DBEcgDiagnosis diagnosis = service->getDiagnosis(ecg.Id, account.Id);
    // The ECG's Id is null when its insert was skipped or failed; a diagnosis would then have no
    // ECG to belong to.
    if (diagnosis.Id.isNull() && !ecg.Id.isNull()) {
        diagnosis.EcgId = ecg.Id;
        diagnosis.AuthorId = account.Id;
        diagnosis.Written = time;
        diagnosis.Diagnosis = QStringLiteral("Тестовое заключение");
        service->insertDiagnosis(diagnosis);
    }

    // These listings come after the last inserts, so rows made in this run appear in the log too.
    listRows("found medical record: ", service->getAllMedicalRecords(organization.Id));
    listRows("found ecg: ", service->getAllEcgs(organization.Id));
    listRows("found diagnosis: ", service->getAllDiagnoses(ecg.Id));
}
