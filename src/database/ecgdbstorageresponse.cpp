/*
 * Carries one request's outcome from the thread that settles it to those that read it. The flags
 * are atomic and read without the lock.
 */
#include "database/ecgdbstorageresponse.h"

#include "model/responsesettle.h"

#include <QMutexLocker>

ECGDBStorageResponse::ECGDBStorageResponse(QObject* parent)
    : QObject(parent)
{ }

bool ECGDBStorageResponse::isComplete() const
{
    return m_complete.load(std::memory_order_acquire);
}

bool ECGDBStorageResponse::isError() const
{
    return m_error.load(std::memory_order_acquire);
}

QVariant ECGDBStorageResponse::responseData() const
{
    QMutexLocker lock(&m_mutex);
    return m_responseData;
}

QString ECGDBStorageResponse::errorMessage() const
{
    QMutexLocker lock(&m_mutex);
    return m_errorMessage;
}

void ECGDBStorageResponse::setResponseData(QVariant data)
{
    {
        QMutexLocker lock(&m_mutex);
        // Checked under the lock, so two setters racing each other cannot both find the response
        // unsettled.
        if (isComplete() || isError())
            return;
        m_responseData = std::move(data);
        m_complete.store(true, std::memory_order_release);
    }
    // Emitted after the lock is released: a directly connected slot may call responseData(), which
    // takes the same non-recursive mutex and would deadlock.
    emit complete();
}

void ECGDBStorageResponse::setError(QString message)
{
    {
        QMutexLocker lock(&m_mutex);
        if (isComplete() || isError())
            return;
        m_errorMessage = message;
        m_error.store(true, std::memory_order_release);
    }
    emit error(message);
}

void ECGDBStorageResponse::releaseWhenSettled()
{
    // The response is its own context: the deletion runs in its thread.
    onResponseSettled(this, this, [this]() { deleteLater(); },
        [this](const QString&) { deleteLater(); });
}
