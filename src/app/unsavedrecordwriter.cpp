#include "app/unsavedrecordwriter.h"

#include "model/ecgdocument.h"

#include <QDebug>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::atomic_int g_running { 0 };

// What one thread of the writer shares with the caller that waits for it.
struct Batch
{
    std::mutex mutex;
    std::condition_variable changed;
    QList<UnsavedRecordWriter::Outcome> outcomes;
    int answered = 0;
    bool finished = false;
    // Set by the caller that stopped waiting: a write not yet in place then
    // leaves nothing.
    std::atomic_bool abandoned { false };
};

QString silence(const QString& folder, int ms)
{
    return QStringLiteral("[%1] gave no answer within %2 ms").arg(folder).arg(ms);
}

} // namespace

UnsavedRecordWriter::UnsavedRecordWriter(const QString& databaseFolder)
    : m_files(databaseFolder)
    , m_ownFiles(m_files)
{ }

UnsavedRecordWriter::~UnsavedRecordWriter() = default;

void UnsavedRecordWriter::setDatabaseFolderFaultHook(const FileLook::FaultHook& fault)
{
    m_files.setFaultHookForTesting(fault);
}

int UnsavedRecordWriter::running()
{
    return g_running.load();
}

int UnsavedRecordWriter::runBounded(const Job& job, int count, QList<Outcome>* outcomes)
{
    auto batch = std::make_shared<Batch>();
    for (int i = 0; i < count; ++i)
        batch->outcomes.append(Outcome());
    const auto work = [batch, job, count] {
        // Once given up, the rest is not tried.
        for (int i = 0; i < count && !batch->abandoned.load(); ++i) {
            Outcome outcome;
            try {
                outcome = job(i, &batch->abandoned);
            } catch (const std::exception& e) {
                outcome.error = QString::fromLocal8Bit(e.what());
            } catch (...) {
                outcome.error = QStringLiteral("unknown error");
            }
            const std::lock_guard<std::mutex> lock(batch->mutex);
            batch->outcomes[i] = outcome;
            batch->answered = i + 1;
            batch->changed.notify_all();
        }
        const std::lock_guard<std::mutex> lock(batch->mutex);
        batch->finished = true;
        batch->changed.notify_all();
    };

    std::thread thread;
    ++g_running;
    try {
        thread = std::thread([work] {
            work();
            --g_running;
        });
    } catch (const std::system_error& e) {
        // No thread to be had: the write is better done here than not.
        --g_running;
        qWarning().noquote() << "no thread can be started for the unsaved records:" << e.what()
                             << "; they are written without a bound";
        work();
    }

    std::unique_lock<std::mutex> lock(batch->mutex);
    const bool finished = batch->changed.wait_for(lock,
        std::chrono::milliseconds(qMax(0, m_timeoutMs)), [&batch] { return batch->finished; });
    if (!finished)
        batch->abandoned = true;
    const int answered = batch->answered;
    *outcomes = batch->outcomes;
    lock.unlock();
    if (thread.joinable()) {
        // A thread that has answered all ends at once; one stuck in a
        // system call is never waited for.
        if (finished) {
            thread.join();
        } else {
            thread.detach();
            m_leftBehind = true;
        }
    }
    return answered;
}

QList<UnsavedRecordWriter::Outcome> UnsavedRecordWriter::write(
    const QList<ECGDocument>& records, const QDateTime& now)
{
    QList<Outcome> outcomes;
    for (int i = 0; i < records.size(); ++i)
        outcomes.append(Outcome());
    if (records.isEmpty())
        return outcomes;

    QList<int> toOwn;
    QStringList whys;
    if (m_databaseFolderSilent) {
        for (int i = 0; i < records.size(); ++i) {
            toOwn << i;
            whys << QStringLiteral("[%1] gave no answer before").arg(folder());
        }
    } else {
        const UnsavedRecordFiles files = m_files;
        QList<Outcome> answers;
        const int answered = runBounded(
            [files, records, now](int i, const std::atomic_bool* abandoned) {
                Outcome outcome;
                outcome.path = files.writeIn(UnsavedRecordFiles::Place::DatabaseFolder,
                    records.at(i), now, &outcome.error, abandoned);
                return outcome;
            },
            records.size(), &answers);
        for (int i = 0; i < answered; ++i) {
            if (!answers.at(i).path.isEmpty()) {
                outcomes[i] = answers.at(i);
                continue;
            }
            toOwn << i;
            whys << answers.at(i).error;
        }
        if (answered < records.size()) {
            m_databaseFolderSilent = true;
            qWarning().noquote().nospace()
                << "the unsaved records' folder [" << folder() << "] gave no answer within "
                << m_timeoutMs
                << " ms: the write there is given up; the records go to this account's own folder ["
                << ownFolder() << "]";
            for (int i = answered; i < records.size(); ++i) {
                toOwn << i;
                whys << silence(folder(), m_timeoutMs);
            }
        }
    }
    if (!toOwn.isEmpty())
        writeOwn(records, toOwn, whys, now, &outcomes);
    return outcomes;
}

void UnsavedRecordWriter::writeOwn(const QList<ECGDocument>& records, const QList<int>& indices,
    const QStringList& whys, const QDateTime& now, QList<Outcome>* outcomes)
{
    QList<ECGDocument> own;
    for (int n = 0; n < indices.size(); ++n) {
        if (m_files.turnToOwnFolder(whys.at(n)))
            own << records.at(indices.at(n));
        else
            (*outcomes)[indices.at(n)].error = whys.at(n);
    }
    // Without a folder of the account's own, none goes there.
    if (own.isEmpty())
        return;
    int answered = 0;
    QList<Outcome> answers;
    const bool silentBefore = m_ownFolderSilent;
    if (!silentBefore) {
        const UnsavedRecordFiles files = m_ownFiles;
        answered = runBounded(
            [files, own, now](int i, const std::atomic_bool* abandoned) {
                Outcome outcome;
                outcome.path = files.writeIn(UnsavedRecordFiles::Place::OwnFolder, own.at(i), now,
                    &outcome.error, abandoned);
                return outcome;
            },
            own.size(), &answers);
        if (answered < own.size()) {
            m_ownFolderSilent = true;
            qWarning().noquote().nospace()
                << "this account's own folder [" << ownFolder() << "] gave no answer within "
                << m_timeoutMs << " ms either: the write there is given up";
        }
    }
    for (int n = 0; n < indices.size(); ++n) {
        Outcome& outcome = (*outcomes)[indices.at(n)];
        if (n < answered && !answers.at(n).path.isEmpty()) {
            outcome.path = answers.at(n).path;
            m_files.noteKeptInOwnFolder();
            continue;
        }
        const QString ownWhy = n < answered ? answers.at(n).error
            : silentBefore ? QStringLiteral("[%1] gave no answer before").arg(ownFolder())
                           : silence(ownFolder(), m_timeoutMs);
        outcome.error = whys.at(n) + QStringLiteral("; ") + ownWhy;
    }
}

bool UnsavedRecordWriter::remove(const QString& path, QString* error)
{
    const UnsavedRecordFiles files = m_ownFiles;
    QList<Outcome> answers;
    const int answered = runBounded(
        [files, path](int, const std::atomic_bool*) {
            Outcome outcome;
            if (files.remove(path, &outcome.error))
                outcome.path = path;
            return outcome;
        },
        1, &answers);
    if (answered == 1 && !answers.first().path.isEmpty())
        return true;
    if (error)
        *error = answered == 1 ? answers.first().error : silence(path, m_timeoutMs);
    return false;
}
