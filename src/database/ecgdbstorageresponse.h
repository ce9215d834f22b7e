#pragma once

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>

// The result of one storage request. The storage settles it in the database
// thread exactly once: with data (complete()) or with a message (error()).
// The first of setResponseData() and setError() wins and emits; every later
// call of either is ignored. Data or message are stored and the flag is set
// before the signal goes out, so a caller that connects late still learns the
// outcome: callers listen through onResponseSettled() (model/responsesettle.h)
// and delete the response (deleteLater) once they have handled it. A response
// nobody deletes goes with its storage, its parent.
class ECGDBStorageResponse : public QObject
{
    Q_OBJECT
public:
    explicit ECGDBStorageResponse(QObject* parent = nullptr);

    bool isComplete() const;
    bool isError() const;
    // A copy of the data; invalid until the response completes.
    QVariant responseData() const;
    // A copy of the message; empty until the response fails.
    QString errorMessage() const;

    // Deletes the response (deleteLater, in its own thread) once it has
    // settled, at once when it has settled already. For a receiver that no
    // longer cares about the outcome but must not leave the response behind.
    void releaseWhenSettled();

public slots:
    void setResponseData(QVariant data);
    void setError(QString message);

signals:
    void complete();
    void error(QString errorText);

private:
    // Serialises the two setters and guards the message and the data.
    mutable QMutex m_mutex;
    std::atomic_bool m_complete { false };
    std::atomic_bool m_error { false };
    QString m_errorMessage;
    QVariant m_responseData;
};

Q_DECLARE_METATYPE(ECGDBStorageResponse*)
