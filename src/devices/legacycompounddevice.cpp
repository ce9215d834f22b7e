/*
 * Builds command graphs out of the states of one QStateMachine. Each step hangs its work on the
 * entered() signal of a state and leaves that state when the device emits a matching signal.
 * Overloads that take a transition make a state for it with stateFor() and hand over to the
 * overload that takes a state. What a step must remember between two entries is kept in a shared
 * byte array or in a property of a state, and is cleared on an error and on a machine stop.
 */
#include "devices/legacycompounddevice.h"

#include "devices/gatedsignaltransition.h"
#include "devices/legacyserialprotocol.h"
#include "settings/environmentsettingssource.h"

#include <QAbstractTransition>
#include <QDebug>
#include <QFileInfo>
#include <QSaveFile>
#include <QSerialPort>
#include <QState>
#include <QStateMachine>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

const char* const kBufferProperty = "buffer";
const char* const kExaminesProperty = "examinesUnreadOnEntry";

} // namespace

LegacyCompoundDevice::LegacyCompoundDevice(QSerialPort* port, QObject* parent)
    : CompoundDevice(parent)
    , m_port(port)
    , m_machine(new QStateMachine(this))
    , m_failureState(new QState(m_machine))
{
    if (m_port != nullptr) {
        connect(m_port, &QSerialPort::bytesWritten, this,
            [this](qint64 count) { m_bytesWritten += count; });
    }
    // Bytes that arrive while no command runs belong to nothing.
    connect(this, &LegacyCompoundDevice::dataAvailable, this, [this] {
        if (m_idleState != nullptr && m_idleState->active())
            dropUnread("while idle");
    });
}

LegacyCompoundDevice::~LegacyCompoundDevice() = default;

DeviceConnectionType LegacyCompoundDevice::connectionType() const
{
    return DeviceConnectionType::UART;
}

QString LegacyCompoundDevice::deviceSerial() const
{
    return m_serialText.get();
}

bool LegacyCompoundDevice::hasFileAPI() const
{
    return true;
}

void LegacyCompoundDevice::setSerialText(const QString& text)
{
    m_serialText.set(text);
}

QString LegacyCompoundDevice::serialText() const
{
    return m_serialText.get();
}

void LegacyCompoundDevice::setLineSpeed(int baud)
{
    // The stop of a stream is still going out when the device returns to
    // idle, where the normal speed is set.
    if (m_port != nullptr && LegacySerialProtocol::hasLineSpeed(*m_port, baud))
        return;
    // A null port or a refused rate is only logged. Nothing is emitted here, so a step that calls
    // this goes on at the speed the port already had.
    const bool set = m_port != nullptr && m_port->setBaudRate(baud, QSerialPort::AllDirections);
    qDebug().noquote().nospace() << "line speed " << baud << (set ? "" : " (not set)") << " after "
                                 << m_bytesWritten << " bytes written\n";
}

void LegacyCompoundDevice::setIdleState(QState* idle)
{
    m_idleState = idle;
    // Entry clears what the last command left behind, exit what came in since. The machine emits
    // exited() before it enters the next state, so that drop precedes the first send of a command
    // and cannot take its reply. Each call adds connections without removing earlier ones, so one
    // call per device is the rule.
    connect(idle, &QState::entered, this, [this] { dropUnread("on return to idle"); });
    connect(idle, &QState::exited, this, [this] { dropUnread("as a command starts"); });
}

void LegacyCompoundDevice::dropUnread(const char* when)
{
    if (m_port == nullptr || !m_port->isOpen())
        return;
    const qint64 count = m_port->readAll().size();
    if (count > 0)
        qDebug().noquote().nospace() << "dropped " << count << " unread bytes " << when << "\n";
}

QState* LegacyCompoundDevice::target(QState* errorTarget) const
{
    return errorTarget != nullptr ? errorTarget : m_failureState;
}

QState* LegacyCompoundDevice::stateFor(QAbstractTransition* transition)
{
    auto* state = new QState(m_machine);
    if (transition != nullptr)
        transition->setTargetState(state);
    else
        qDebug().noquote().nospace() << "no transition leads to the new step\n";
    return state;
}

QAbstractTransition* LegacyCompoundDevice::addErrorRoute(QState* from, QState* errorTarget)
{
    return from->addTransition(this,
        static_cast<void (LegacyCompoundDevice::*)()>(&LegacyCompoundDevice::errorOccurred),
        target(errorTarget));
}

void LegacyCompoundDevice::examineUnreadOnEntry(QState* from)
{
    // Several waits may share one state, for instance one for byte 1 and one for byte 2. The mark
    // keeps a second wait from connecting again, which would emit dataAvailable() twice on each
    // entry.
    if (from->property(kExaminesProperty).toBool())
        return;
    from->setProperty(kExaminesProperty, true);
    // A reply that came before its wait began is taken at once, not only
    // when further bytes arrive.
    connect(from, &QState::entered, this, [this] {
        if (m_port != nullptr && m_port->isOpen() && m_port->bytesAvailable() > 0)
            emit dataAvailable();
    });
}

// --- send steps ---

QState* LegacyCompoundDevice::addSend(
    QState* from, std::function<void()> action, QState* errorTarget)
{
    auto* next = new QState(m_machine);
    // The action has to write something: allDataSent() follows a report of written bytes, so after
    // an action that writes nothing only an error leads out.
    connect(from, &QState::entered, this, std::move(action));
    addErrorRoute(from, errorTarget);
    from->addTransition(this, &LegacyCompoundDevice::allDataSent, next);
    return next;
}

QState* LegacyCompoundDevice::addSend(QState* from, std::function<void()> action)
{
    return addSend(from, std::move(action), nullptr);
}

QState* LegacyCompoundDevice::addSend(
    QAbstractTransition* transition, std::function<void()> action, QState* errorTarget)
{
    return addSend(stateFor(transition), std::move(action), errorTarget);
}

QState* LegacyCompoundDevice::addSend(QAbstractTransition* transition, std::function<void()> action)
{
    return addSend(stateFor(transition), std::move(action), nullptr);
}

QState* LegacyCompoundDevice::addSend(QState* from, quint8 byte, QState* errorTarget)
{
    return addSend(
        from,
        [this, byte] {
            const char c = static_cast<char>(byte);
            m_port->write(&c, 1);
        },
        errorTarget);
}

QState* LegacyCompoundDevice::addSend(QState* from, quint8 byte)
{
    return addSend(from, byte, nullptr);
}

QState* LegacyCompoundDevice::addSend(
    QAbstractTransition* transition, quint8 byte, QState* errorTarget)
{
    return addSend(stateFor(transition), byte, errorTarget);
}

QState* LegacyCompoundDevice::addSend(QAbstractTransition* transition, quint8 byte)
{
    return addSend(stateFor(transition), byte, nullptr);
}

QState* LegacyCompoundDevice::addSend(
    QState* from, std::function<QByteArray(int)> maker, QState* errorTarget)
{
    auto* next = new QState(m_machine);
    // Bytes of the packet not yet written; shared by the step's closures.
    auto pending = std::make_shared<QByteArray>();

    QAbstractTransition* error = addErrorRoute(from, errorTarget);
    // A packet cut off by an error is dropped: the next run makes a new one
    // rather than finish the old one in front of it.
    connect(error, &QAbstractTransition::triggered, this, [pending] { pending->clear(); });
    // A stop takes no error transition, so it needs its own clearing.
    connect(m_machine, &QStateMachine::stopped, this, [pending] { pending->clear(); });

    connect(from, &QState::entered, this, [this, pending, maker = std::move(maker)] {
        if (pending->isEmpty())
            *pending = maker(0);
        // An empty packet would write nothing and so bring no allDataSent(); the error keeps the
        // step from waiting for it.
        if (pending->isEmpty()) {
            qDebug().noquote().nospace() << "nothing to send\n";
            emit errorOccurred();
            return;
        }
        // The byte is taken out before it is written, so when allDataSent() comes the two guards
        // below see only what is still to go.
        const char byte = pending->at(0);
        pending->remove(0, 1);
        m_port->write(&byte, 1);
        qDebug().noquote().nospace()
            << "sending: [" << QString(QLatin1Char(byte)) << "]\n";
    });

    // The guards are opposites, so one of the two transitions fits each allDataSent(). For a
    // packet of 3 bytes, the first entry leaves 2 pending and `again` re-enters `from`, the second
    // leaves 1, the third leaves none and `onward` goes to `next`. Re-entry emits entered() again,
    // which is what writes the next byte.
    auto* again = new GatedSignalTransition(
        [pending] { return !pending->isEmpty(); }, this, SIGNAL(allDataSent()), from);
    again->setTargetState(from);
    auto* onward = new GatedSignalTransition(
        [pending] { return pending->isEmpty(); }, this, SIGNAL(allDataSent()), from);
    onward->setTargetState(next);
    return next;
}

// --- line speed ---

QState* LegacyCompoundDevice::addAfterBaudRate(QState* from, int baud, QState* errorTarget)
{
    auto* next = new QState(m_machine);
    connect(from, &QState::entered, this, [this, baud] { setLineSpeed(baud); });
    // The state's own entered() triggers the step. The machine acts on it only after the entry is
    // finished, so the speed is set before `next` is entered.
    from->addTransition(from, &QState::entered, next);
    addErrorRoute(next, errorTarget);
    return next;
}

QState* LegacyCompoundDevice::addAfterBaudRate(QState* from, int baud)
{
    return addAfterBaudRate(from, baud, nullptr);
}

QState* LegacyCompoundDevice::addAfterBaudRate(
    QAbstractTransition* transition, int baud, QState* errorTarget)
{
    return addAfterBaudRate(stateFor(transition), baud, errorTarget);
}

QState* LegacyCompoundDevice::addAfterBaudRate(QAbstractTransition* transition, int baud)
{
    return addAfterBaudRate(stateFor(transition), baud, nullptr);
}

// --- waits ---

QState* LegacyCompoundDevice::addAfterReceived(QState* from, quint8 byte, QState* errorTarget)
{
    auto* next = new QState(m_machine);
    addErrorRoute(from, errorTarget);
    // The guard only peeks, so several waits on one state can test the same byte and the one that
    // matches takes it. A closed port or an empty buffer counts as no match.
    auto* arrived = new GatedSignalTransition(
        [this, byte] {
            if (m_port == nullptr || !m_port->isOpen() || m_port->bytesAvailable() < 1)
                return false;
            char first = 0;
            if (m_port->peek(&first, 1) != 1)
                return false;
            qDebug().noquote().nospace()
                << "peek from port=" << static_cast<int>(static_cast<quint8>(first)) << "\n";
            // Both sides are compared as unsigned: where char is signed, 0xF0 reads as -16 and
            // would not equal 240.
            return static_cast<quint8>(first) == byte;
        },
        this, SIGNAL(dataAvailable()), from);
    arrived->setTargetState(next);
    // Only the awaited byte is consumed; what stands behind it stays.
    connect(arrived, &QAbstractTransition::triggered, this, [this] {
        // triggered() comes before `next` is entered, so a wait built on `next` already sees the
        // byte behind this one.
        char dropped = 0;
        m_port->read(&dropped, 1);
    });
    examineUnreadOnEntry(from);
    return next;
}

QState* LegacyCompoundDevice::addAfterReceived(QState* from, quint8 byte)
{
    return addAfterReceived(from, byte, nullptr);
}

QState* LegacyCompoundDevice::addAfterReceived(
    QAbstractTransition* transition, quint8 byte, QState* errorTarget)
{
    return addAfterReceived(stateFor(transition), byte, errorTarget);
}

QState* LegacyCompoundDevice::addAfterReceived(QAbstractTransition* transition, quint8 byte)
{
    return addAfterReceived(stateFor(transition), byte, nullptr);
}

QState* LegacyCompoundDevice::addAfterReceived(
    QState* from, std::function<void(const QByteArray&)> reply, QState* errorTarget)
{
    // Reading has a state of its own so that dataRequired() can lead back to `from` and enter it
    // anew. That entry checks for unread bytes, so bytes that came while `reply` ran are not
    // missed.
    auto* reading = new QState(m_machine);
    auto* next = new QState(m_machine);
    addErrorRoute(from, errorTarget);
    from->addTransition(this, &LegacyCompoundDevice::dataAvailable, reading);
    connect(reading, &QState::entered, this, [this, reply = std::move(reply)] {
        // Nothing is kept between rounds: `reply` gets each piece once and must store what it
        // still needs. `reading` does not listen to dataAvailable(), so if `reply` emits none of
        // its signals, new bytes do not move the machine.
        reply(m_port->readAll());
    });
    addErrorRoute(reading, errorTarget);
    reading->addTransition(this, &LegacyCompoundDevice::dataRequired, from);
    reading->addTransition(this, &LegacyCompoundDevice::dataProcessed, next);
    examineUnreadOnEntry(from);
    return next;
}

QState* LegacyCompoundDevice::addAfterReceived(QState* from, quint8 first, int length,
    std::function<void(const QByteArray&)> reply, QState* errorTarget)
{
    auto* reading = new QState(m_machine);
    auto* next = new QState(m_machine);
    reading->setProperty(kBufferProperty, QByteArray());
    auto forget = [reading] { reading->setProperty(kBufferProperty, QByteArray()); };

    // Bytes gathered before an error must not prefix the next reply.
    connect(addErrorRoute(from, errorTarget), &QAbstractTransition::triggered, this, forget);
    connect(addErrorRoute(reading, errorTarget), &QAbstractTransition::triggered, this, forget);
    connect(m_machine, &QStateMachine::stopped, this, forget);

    from->addTransition(this, &LegacyCompoundDevice::dataAvailable, reading);
    reading->addTransition(this, &LegacyCompoundDevice::dataRequired, from);
    reading->addTransition(this, &LegacyCompoundDevice::dataProcessed, next);
    connect(reading, &QState::entered, this, [this, reading, first, length, reply = std::move(reply)] {
        // With `length` 5 and pieces of 2 and 4 bytes, the first round stores 2 and asks for more;
        // the second gathers 6, which is enough, and `reply` gets all 6 without a cut.
        QByteArray gathered = reading->property(kBufferProperty).toByteArray();
        gathered.append(m_port->readAll());
        if (gathered.isEmpty()) {
            emit dataRequired();
        } else if (static_cast<quint8>(gathered.at(0)) != first) {
            reading->setProperty(kBufferProperty, QByteArray());
            emit errorOccurred();
        } else if (gathered.size() < length) {
            reading->setProperty(kBufferProperty, gathered);
            emit dataRequired();
        } else {
            // The buffer is emptied before `reply` runs, so the next use of the step starts
            // afresh. `reply` needs no signal of its own to go on, since dataProcessed() follows
            // it.
            reading->setProperty(kBufferProperty, QByteArray());
            reply(gathered);
            emit dataProcessed();
        }
    });
    examineUnreadOnEntry(from);
    return next;
}

QState* LegacyCompoundDevice::addAfterReceived(
    QState* from, quint8 first, int length, std::function<void(const QByteArray&)> reply)
{
    return addAfterReceived(from, first, length, std::move(reply), nullptr);
}

QState* LegacyCompoundDevice::addAfterDelay(
    QState* from, QTimer* timer, int milliseconds, QState* errorTarget)
{
    auto* next = new QState(m_machine);
    connect(from, &QState::entered, timer, [timer, milliseconds] { timer->start(milliseconds); });
    // The stop also covers an exit by error: a timer still running could fire into a later step
    // that uses the same timer. It also ends the repeats of a timer that is not single-shot.
    connect(from, &QState::exited, timer, &QTimer::stop);
    from->addTransition(timer, &QTimer::timeout, next);
    addErrorRoute(from, errorTarget);
    return next;
}

void LegacyCompoundDevice::addPassthrough(QState* from, QState* to)
{
    from->addTransition(from, &QState::entered, to);
}

void LegacyCompoundDevice::saveDebugFile(QString name, QByteArray data)
{
    // The name stays inside the temporary directory.
    const QString path = EnvironmentSettingsSource::instance()->tempDirPath() + QLatin1Char('/')
        + QFileInfo(name).fileName();
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug().noquote().nospace() << "failed to save file " << path;
        return;
    }
    // flush() brings out write errors before commit() puts the file in place. A return without
    // commit() leaves an earlier file of that name as it was, except when the direct write is in
    // use.
    const bool written = file.write(data) == data.size() && file.flush();
    if (!written || !file.commit()) {
        qDebug().noquote().nospace() << "failed to save file " << path;
        return;
    }
    qDebug().noquote().nospace() << "wrote file " << path;
}
