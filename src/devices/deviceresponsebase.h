#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

// The result of one asynchronous device operation. The device returns it at
// once and settles it later, from its own thread, exactly once: complete, or
// failed with a message. The first setComplete() or setError() wins and emits;
// any later one is ignored. The flag is set (the message first) before the
// signal goes out, so a caller that connects late still learns the outcome:
// callers listen through onResponseSettled() (model/responsesettle.h), and
// devices settle only through the two setters, never by emitting directly.
//
// Responses are created without a parent and deleted by their receiver
// (deleteLater) once it has handled the outcome; a device never deletes a
// response it has handed out.
class DeviceResponseBase : public QObject
{
    Q_OBJECT
public:
    explicit DeviceResponseBase(QObject* parent = nullptr);

    bool isComplete() const;
    bool isError() const;
    // "OK" until the response fails, then the first failure's message.
    QString errorText() const;

    // For a receiver that goes away before the answer: deletes the response,
    // and what it carries that nobody took, once it has settled (at once when
    // it has), in the response's own thread.
    void releaseWhenSettled();

public slots:
    void setComplete();
    void setError(QString errorMessage);

signals:
    void complete();
    void error(QString errorMessage);

protected:
    // True once settled either way; data slots of subclasses use it.
    bool isSettled() const;
    // Deletes what the response carries for its receiver; called by the
    // release of an abandoned response. The base carries nothing.
    virtual void releaseCarried();

private:
    enum class State : std::uint8_t { Open, Complete, Failed };

    // Serialises the two setters, so two threads never both settle.
    mutable QMutex m_settleMutex;
    std::atomic<State> m_state { State::Open };
    QString m_errorText;
};

Q_DECLARE_METATYPE(DeviceResponseBase*)
