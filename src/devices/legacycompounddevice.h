#pragma once

#include "devices/compounddevice.h"
#include "model/guardedvalue.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QAbstractTransition;
class QSerialPort;
class QState;
class QStateMachine;
class QTimer;

// The base of the single- and three-channel serial devices. It holds the
// serial port and a state machine, and builds command graphs one step at a
// time: put a byte, run a send action, send a made packet byte by byte,
// change the line speed, wait for one byte, wait for a reply that a function
// judges, wait for a reply of fixed length, wait a fixed time, pass on. Each
// builder attaches its step to `from` and returns the state after it, so
// calls chain; errorOccurred() leads from the step to `errorTarget`
// (failureState() when none is given). The derived device builds one graph
// per named command, registers each with its command router
// (NamedCommandRouterState), names the router as the idle state and starts
// the machine.
//
// The derived device drives the machine by the signals below: allDataSent()
// once the port has reported bytes written and has none left to write,
// dataAvailable() on every ready-read of the port, errorOccurred() on a port
// error or its command time-out.
//
// Unread input: bytes that arrive while the machine is idle, or stand unread
// when a command leaves idle, belong to nothing and are read and dropped
// (they would otherwise stand in front of every later reply). A waiting or
// reading step entered while bytes are unread examines them at once. A step
// left by an error forgets its half-sent packet and its half-read reply, and
// so does every step when the machine stops.
class LegacyCompoundDevice : public CompoundDevice
{
    Q_OBJECT
public:
    // The port is not owned; the derived device makes itself its parent.
    LegacyCompoundDevice(QSerialPort* port, QObject* parent = nullptr);
    ~LegacyCompoundDevice() override;

    DeviceConnectionType connectionType() const override;
    QString deviceSerial() const override;
    bool hasFileAPI() const override;

    // Send action: `action` runs on entry and writes bytes; allDataSent()
    // leads on.
    QState* addSend(QState* from, std::function<void()> action, QState* errorTarget);
    QState* addSend(QState* from, std::function<void()> action);
    QState* addSend(QAbstractTransition* transition, std::function<void()> action,
        QState* errorTarget);
    QState* addSend(QAbstractTransition* transition, std::function<void()> action);
    // One byte in one write.
    QState* addSend(QState* from, quint8 byte, QState* errorTarget);
    QState* addSend(QState* from, quint8 byte);
    QState* addSend(QAbstractTransition* transition, quint8 byte, QState* errorTarget);
    QState* addSend(QAbstractTransition* transition, quint8 byte);
    // A packet made on entry by `maker(0)`, sent one byte per write, each
    // after the previous one was reported written.
    QState* addSend(QState* from, std::function<QByteArray(int)> maker, QState* errorTarget);

    // Sets the line speed on entry into `from` and passes on at once; the
    // error route sits on the returned state.
    QState* addAfterBaudRate(QState* from, int baud, QState* errorTarget);
    QState* addAfterBaudRate(QState* from, int baud);
    QState* addAfterBaudRate(QAbstractTransition* transition, int baud, QState* errorTarget);
    QState* addAfterBaudRate(QAbstractTransition* transition, int baud);

    // Waits until the first unread byte is `byte` and consumes only it. A
    // different first byte is left in place, and the wait lasts until an
    // error.
    QState* addAfterReceived(QState* from, quint8 byte, QState* errorTarget);
    QState* addAfterReceived(QState* from, quint8 byte);
    QState* addAfterReceived(QAbstractTransition* transition, quint8 byte, QState* errorTarget);
    QState* addAfterReceived(QAbstractTransition* transition, quint8 byte);
    // Reads everything unread and hands it to `reply`, which makes the
    // device emit dataRequired() (wait for more), dataProcessed() (go on) or
    // errorOccurred() before it returns.
    QState* addAfterReceived(
        QState* from, std::function<void(const QByteArray&)> reply, QState* errorTarget);
    // Gathers a reply of at least `length` bytes starting with `first`, then
    // hands all gathered bytes to `reply`; a wrong first byte is an error.
    QState* addAfterReceived(QState* from, quint8 first, int length,
        std::function<void(const QByteArray&)> reply, QState* errorTarget);
    QState* addAfterReceived(
        QState* from, quint8 first, int length, std::function<void(const QByteArray&)> reply);

    // Starts `timer` (owned by the caller) on entry, stops it on exit; its
    // timeout leads on.
    QState* addAfterDelay(QState* from, QTimer* timer, int milliseconds, QState* errorTarget);
    // Leaves `from` for `to` as soon as it is entered.
    void addPassthrough(QState* from, QState* to);

    // Writes `data` to `name` in the temporary directory (only the file
    // name part of `name` is used).
    void saveDebugFile(QString name, QByteArray data);

    QSerialPort* serialPort() const { return m_port; }
    QStateMachine* stateMachine() const { return m_machine; }
    QState* failureState() const { return m_failureState; }
    // Bytes the port has reported written since construction.
    qint64 bytesReportedWritten() const { return m_bytesWritten; }

signals:
    void allDataSent();
    void dataAvailable();
    void responseDataWritten();
    void dataRequired();
    void dataProcessed();
    void errorOccurred();

protected:
    // The state the machine rests in between commands (the command router).
    void setIdleState(QState* idle);
    QState* idleState() const { return m_idleState; }
    void setSerialText(const QString& text);
    QString serialText() const;
    // Sets both directions of the port to `baud` and logs the change with
    // the number of bytes reported written so far, so the speed of every
    // byte on the line can be told afterwards.
    void setLineSpeed(int baud);

private:
    QState* stateFor(QAbstractTransition* transition);
    // Connects errorOccurred() from `from` to `errorTarget` and returns the
    // transition.
    QAbstractTransition* addErrorRoute(QState* from, QState* errorTarget);
    // Makes `from` look at unread bytes as soon as it is entered.
    void examineUnreadOnEntry(QState* from);
    void dropUnread(const char* when);
    QState* target(QState* errorTarget) const;

    QSerialPort* m_port;
    QStateMachine* m_machine;
    QState* m_failureState;
    QState* m_idleState = nullptr;
    GuardedValue<QString> m_serialText;
    qint64 m_bytesWritten = 0;
};
