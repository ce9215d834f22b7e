/*
 * Drives an ECG device over a serial port, one command at a time, through a state machine built
 * once at construction. A public call creates a response, moves it to the device's thread and
 * queues the work there; request() then runs the command or holds it in m_waiting. The router
 * leads into the command's chain of states, which sends bytes, waits for replies and fills
 * currentResponse. Success and failure both end in the idle state, where onIdle settles what is
 * still open and starts the next command. openDevice must have succeeded first, or requests fail
 * at once.
 */
#include "devices/legacyserialdevice.h"

#include "devices/devicegetfilecommandcontext.h"
#include "devices/devicemetatypes.h"
#include "devices/deviceremovefileresponse.h"
#include "devices/gatedsignaltransition.h"
#include "devices/legacyfilelistresponse.h"
#include "devices/legacysamplingresponsecontext.h"
#include "devices/legacyserialprotocol.h"
#include "devices/namedcommandrouterstate.h"
#include "devices/startnamedcommandevent.h"
#include "files/devicecontainerprovider.h"
#include "files/ecgdocumentcontainer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QState>
#include <QStateMachine>
#include <QThread>
#include <QTimer>

namespace P = LegacySerialProtocol;

namespace {

// A name is the key under which a command's first state is added to the router, and request()
// passes the same text on to the start event; the two must match for the command to start.
const char* const kGetFileList = "getFileList";
const char* const kGetFile = "getFile";
const char* const kRemoveFile = "removeFile";
const char* const kStartSampling = "startSampling";
const char* const kGetSerial = "getSerial";

QString threadText()
{
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

bool isSettled(const DeviceResponseBase* response)
{
    // settleAll, onIdle and onError test this before setting an error, so a late failure does not
    // replace a result or a more exact error text already given.
    return response->isComplete() || response->isError();
}

QString notFound(const QString& name)
{
    // A free function has no tr(), so the class name is given as the translation context and the
    // text is looked up beside the class's own strings.
    return QCoreApplication::translate("LegacySerialDevice", "Файл %1 не найден").arg(name);
}

} // namespace

LegacySerialDevice::LegacySerialDevice(QSerialPort* port, DeviceContainerProvider* provider,
    const LegacyDeviceProfile& profile, QObject* parent)
    : LegacyCompoundDevice(port, parent)
    , m_profile(profile)
    , containerProvider(provider)
    , m_router(new NamedCommandRouterState(stateMachine()))
    , stopState(new QState(stateMachine()))
    , exitState(new QState(stateMachine()))
    , sampleStopState(new QState(stateMachine()))
    , commandTimer(new QTimer(this))
    , pauseTimer(new QTimer(this))
    , m_address(port->portName())
{
    // The queued calls pass response pointers through Q_ARG, which needs their types known to Qt's
    // meta-type system, so this comes before any call.
    registerDeviceMetaTypes();
    commandTimer->setSingleShot(true);
    commandTimer->setInterval(m_profile.commandTimeoutMs);
    pauseTimer->setSingleShot(true);
    connect(commandTimer, &QTimer::timeout, this, &LegacySerialDevice::onTimeout);
    qDebug().noquote().nospace() << m_profile.createdLine << threadText();
    // Last, because the graph uses the states, timers and profile values set up above.
    build();
}

LegacySerialDevice::~LegacySerialDevice() = default;

void LegacySerialDevice::setTimeouts(int commandTimeoutMs, int listPauseMs, int listEndPauseMs)
{
    // Works although the graph is already built: the file-list states read the two pauses from
    // m_profile each time they are entered.
    m_profile.commandTimeoutMs = commandTimeoutMs;
    m_profile.listPauseMs = listPauseMs;
    m_profile.listEndPauseMs = listEndPauseMs;
    commandTimer->setInterval(commandTimeoutMs);
}

bool LegacySerialDevice::isValidFileName(const QString& fileName)
{
    // Tested before a command is queued, so a refused name causes no traffic: "A1" passes, while
    // an empty name, "A|1" or a name with a zero character fails.
    return !fileName.isEmpty() && !fileName.contains(QLatin1Char('|'))
        && !fileName.contains(QChar(0));
}

void LegacySerialDevice::build()
{
    QSerialPort* port = serialPort();
    setIdleState(m_router);

    // Idle: normal speed, no time-out; a command runs under the time-out.
    connect(m_router, &QState::entered, this, [this] {
        // onIdle may start the next waiting command, so line speed and timer must be back in their
        // idle condition before it is called.
        setLineSpeed(m_profile.normalSpeed);
        commandTimer->stop();
        onIdle();
    });
    connect(m_router, &QState::exited, this, [this] { commandTimer->start(); });

    // Stop (0x64), then stop memory.
    connect(stopState, &QState::entered, this, [this] {
        // The clean-up gets a full time-out of its own. The failure that led here may be the
        // single-shot timer running out, and without a restart a byte that does not leave would
        // hold the machine in this state.
        commandTimer->start();
        serialPort()->write("\x64", 1);
    });
    stopState->addTransition(this, &LegacyCompoundDevice::allDataSent, exitState);
    // The cast picks the errorOccurred without arguments, which drives the machine.
    // CompoundDevice::errorOccurred, with a code and a text, reports to the outside and triggers
    // no transition here.
    stopState->addTransition(this,
        static_cast<void (LegacyCompoundDevice::*)()>(&LegacyCompoundDevice::errorOccurred),
        failureState());

    // Stop memory (0x61); normal speed once it is out.
    connect(exitState, &QState::entered, this, [this] {
        commandTimer->start();
        serialPort()->write("\x61", 1);
    });
    connect(exitState, &QState::exited, this, [this] {
        // Cleared so that closing the device afterwards does not send the stop-memory byte a
        // second time.
        m_memoryOpen = false;
        setLineSpeed(m_profile.normalSpeed);
    });
    // Sent or not, the way on is failureState: only failed commands pass through here, while
    // successful ones close memory mode in their own chain.
    exitState->addTransition(this, &LegacyCompoundDevice::allDataSent, failureState());
    exitState->addTransition(this,
        static_cast<void (LegacyCompoundDevice::*)()>(&LegacyCompoundDevice::errorOccurred),
        failureState());

    // A stream that failed is stopped (0xA5).
    connect(sampleStopState, &QState::entered, this, [this] {
        commandTimer->start();
        serialPort()->write("\xA5", 1);
    });
    sampleStopState->addTransition(this, &LegacyCompoundDevice::allDataSent, failureState());
    sampleStopState->addTransition(this,
        static_cast<void (LegacyCompoundDevice::*)()>(&LegacyCompoundDevice::errorOccurred),
        failureState());

    connect(failureState(), &QState::entered, this, [this] {
        // The signal emitted on entry is also the trigger of this state's own transition to idle;
        // without it the machine would stay here and no further command would run.
        commandTimer->stop();
        emit errorOccurred();
    });
    failureState()->addTransition(this,
        static_cast<void (LegacyCompoundDevice::*)()>(&LegacyCompoundDevice::errorOccurred),
        m_router);

    // As a child the port is deleted with the device and follows it when the device is moved to
    // another thread.
    port->setParent(this);
    // The port's signals are not used by the states directly; these slots turn them into
    // dataAvailable, allDataSent and errorOccurred, and filter them on the way.
    connect(port, &QSerialPort::readyRead, this, &LegacySerialDevice::onReadyRead);
    connect(port, &QSerialPort::bytesWritten, this, &LegacySerialDevice::onDataSent);
    connect(port, &QSerialPort::errorOccurred, this, &LegacySerialDevice::onError);

    addGetFileListCommand();
    addGetFileCommand();
    addRemoveFileCommand();
    addSamplingCommand();
    addGetSerialCommand();

    connect(stateMachine(), &QStateMachine::started, this, [this] {
        qDebug().noquote().nospace() << "state machine started\n";
        if (m_profile.logRunningAtStart) {
            qDebug().noquote().nospace() << "machine state is: "
                                         << (stateMachine()->isRunning() ? "true" : "false");
        }
    });
    connect(stateMachine(), &QStateMachine::stopped, this,
        [] { qDebug().noquote().nospace() << "state machine stopped\n"; });
    // Starting in the router means onIdle runs once before the first command, with no response to
    // settle.
    stateMachine()->setInitialState(m_router);
}

// --- graphs ---

void LegacySerialDevice::addGetFileListCommand()
{
    // The list is read in memory mode: start memory, change to memory speed, await the open reply,
    // ask for the list, pause, confirm, collect the list, then leave memory mode. The steps up to
    // the open reply name no failure state of their own; the later ones name exitState, so a
    // failure from there on still sends the stop-memory byte.
    auto* first = new QState(stateMachine());
    QState* sent = addSend(first, P::StartMemoryCommand);
    QState* waitOpen = addAfterBaudRate(sent, m_profile.memorySpeed);
    connect(waitOpen, &QState::entered, this,
        [] { qDebug().noquote().nospace() << "wait memory open reached\n"; });
    connect(waitOpen, &QState::exited, this,
        [] { qDebug().noquote().nospace() << "wait memory open exited\n"; });
    QState* open = addAfterReceived(waitOpen, P::MemoryOpenReply);
    // doCloseDevice reads this flag: a device closed from now on is first told to leave memory
    // mode.
    connect(open, &QState::entered, this, [this] { m_memoryOpen = true; });
    QState* listAsked = addSend(open, P::FileListCommand, exitState);
    // One timer can serve both pauses of this chain, since they belong to different states and do
    // not overlap.
    QTimer* listTimer = pauseTimer;
    // addAfterDelay connects its own timer start to listAsked first. Slots run in the order of
    // connection, so the start connected below comes second and its length is the one that counts.
    QState* paused = addAfterDelay(listAsked, listTimer, m_profile.listPauseMs, exitState);
    // The pause length follows the profile, which tests may shorten.
    connect(listAsked, &QState::entered, this,
        [this, listTimer] { listTimer->start(m_profile.listPauseMs); });
    QState* confirmed = addSend(paused, P::ConfirmCommand, exitState);
    QState* listed = addAfterReceived(
        confirmed, [this](const QByteArray& bytes) {
            // Chunks pile up in the response and the whole is parsed again each time, so a list
            // may be cut between two reads at any byte.
            if (auto* response = qobject_cast<LegacyFileListResponse*>(currentResponse.data()))
                response->writeData(bytes);
            tryParseFileList();
        },
        exitState);
    QState* ended;
    // The profile decides how a list is ended: with the stop command, or with a mere pause before
    // memory mode is closed.
    if (m_profile.stopAfterList) {
        ended = addSend(listed, P::StopCommand, exitState);
    } else {
        ended = addAfterDelay(listed, listTimer, m_profile.listEndPauseMs, exitState);
        connect(listed, &QState::entered, this, [this, listTimer] {
            // addAfterDelay starts the timer with the length it was built
            // with; a shortened pause restarts it.
            listTimer->start(m_profile.listEndPauseMs);
        });
    }
    // Entering the router restores normal speed, so this byte has to be sent before the chain gets
    // there.
    QState* closed = addSend(ended, P::StopMemoryCommand);
    addPassthrough(closed, m_router);
    m_router->addState(QString::fromLatin1(kGetFileList), first);
}

void LegacySerialDevice::addGetFileCommand()
{
    // Opens memory mode as the file list does, then sends the file name. A ready reply leads to
    // the header, which announces the file size, and then to the blocks, each asked for with a
    // confirm. Once the announced size is held, the file is handed over, the transfer stopped and
    // memory mode closed.
    auto* first = new QState(stateMachine());
    QState* sent = addSend(first, P::StartMemoryCommand);
    QState* waitOpen = addAfterBaudRate(sent, m_profile.memorySpeed);
    QState* open = addAfterReceived(waitOpen, P::MemoryOpenReply);
    connect(open, &QState::entered, this, [this] { m_memoryOpen = true; });
    // The packet is built when it is sent, not here: the graph is made once, while the file name
    // comes from whichever response is current at that moment.
    QState* named = addSend(open, [this](int) { return namePacket(P::GetFileCommand); }, exitState);
    connect(named, &QState::entered, this,
        [] { qDebug().noquote().nospace() << "entering wait for file ready"; });
    connect(named, &QState::exited, this,
        [] { qDebug().noquote().nospace() << "exiting wait for file ready"; });
    // Two waits hang on the same state, and the reply that arrives decides which way the chain
    // goes.
    QState* ready = addAfterReceived(named, P::FileReadyReply, exitState);
    QState* missing = addAfterReceived(named, P::FileNotFoundReply, exitState);
    connect(missing, &QState::entered, this, [this] {
        if (auto* context = qobject_cast<DeviceGetFileCommandContext*>(currentResponse.data())) {
            // The response is settled here, so onIdle, reached at the end of the failure path,
            // keeps this text instead of giving its general one.
            m_failure = notFound(context->fileName());
            context->setError(m_failure);
        }
    });
    addPassthrough(missing, exitState);

    QState* headerAsked = addSend(ready, P::ConfirmCommand, exitState);
    QState* header = addAfterReceived(
        headerAsked, [this](const QByteArray& bytes) {
            // The header goes into the same buffer as the blocks, so the sizes compared further on
            // count its bytes too.
            if (auto* context = qobject_cast<DeviceGetFileCommandContext*>(currentResponse.data()))
                context->writeData(bytes);
            tryParseFileHeader();
        },
        exitState);
    // Once the transfer runs, a failure stops it before leaving memory mode.
    QState* blockAsked = addSend(header, P::ConfirmCommand, stopState);
    QState* block = addAfterReceived(
        blockAsked, [this](const QByteArray& bytes) {
            auto* context = qobject_cast<DeviceGetFileCommandContext*>(currentResponse.data());
            // The response is gone or of another kind, so nothing can take the bytes and the
            // transfer is broken off through stopState.
            if (context == nullptr) {
                qDebug().noquote().nospace() << "context is not a getFileContext!\n";
                emit errorOccurred();
                return;
            }
            qDebug().noquote().nospace() << "checking size, size is " << context->writtenSize();
            context->writeData(bytes);
            // Progress is judged by the total, not by the chunk. Going from 2 blocks to 2 blocks
            // and 3 bytes asks for more and lets the time-out run on; reaching exactly 3 blocks
            // restarts it and moves on. A slow trickle inside one block can therefore still time
            // out.
            const qint64 held = context->writtenSize();
            if (held > P::transferLength(context->fileSize()) + P::BlockSize) {
                // More than the announced file can take: refused before it
                // grows further.
                context->setError(QStringLiteral("file has bad size"));
                emit errorOccurred();
            } else if (held % P::BlockSize != 0) {
                emit dataRequired();
            } else {
                commandTimer->start(); // each whole block restarts the time-out
                emit dataProcessed();
            }
        },
        stopState);
    // Covers an error that arrives after a block was accepted but before the chain has left this
    // state.
    block->addTransition(this,
        static_cast<void (LegacyCompoundDevice::*)()>(&LegacyCompoundDevice::errorOccurred),
        stopState);
    connect(block, &QState::entered, this,
        [] { qDebug().noquote().nospace() << "entering file packet received"; });
    connect(block, &QState::exited, this,
        [] { qDebug().noquote().nospace() << "exiting file packet received"; });
    auto* loaded = new QState(stateMachine());
    // Evaluated on entry into block. A missing context counts as incomplete: the chain then goes
    // round once more, and the block parser reports the error when the next chunk comes.
    auto complete = [this] {
        auto* context = qobject_cast<DeviceGetFileCommandContext*>(currentResponse.data());
        if (context == nullptr)
            return false;
        const qint64 held = context->writtenSize();
        const qint64 size = context->fileSize();
        if (!P::isTransferComplete(held, size))
            return false;
        qDebug().noquote().nospace() << "file transfer complete: " << held << " / " << size;
        return true;
    };
    // The two guards are opposites, so an entry into block has one way out: to loaded when
    // everything is held, otherwise back to header, whose confirm asks for the next block.
    auto* done = new GatedSignalTransition(complete, block, SIGNAL(entered()), block);
    done->setTargetState(loaded);
    auto* more = new GatedSignalTransition([complete] { return !complete(); }, block,
        SIGNAL(entered()), block);
    more->setTargetState(header);
    connect(loaded, &QState::entered, this,
        [] { qDebug().noquote().nospace() << "entering fileLoaded"; });
    connect(loaded, &QState::exited, this,
        [] { qDebug().noquote().nospace() << "exiting fileLoaded"; });

    // Settles the response while the stop sequence goes on. A context that already carries an
    // error is left alone, so a failed transfer does not turn into a result.
    auto deliver = [this] {
        auto* context = qobject_cast<DeviceGetFileCommandContext*>(currentResponse.data());
        if (context != nullptr && !isSettled(context)) {
            // The buffer holds the transfer, header included, so the file itself is taken out by
            // its announced size before the provider gets it.
            const QByteArray file = P::fileFromTransfer(context->data(), context->fileSize());
            ECGDocumentContainer* container = containerProvider != nullptr
                ? containerProvider->GetDocumentContainer(context->fileName(), file)
                : nullptr;
            if (container != nullptr) {
                context->setDocumentContainer(container);
                context->setComplete();
            } else {
                // Reached without a provider as well as when the provider returns no container.
                // The chain is not interrupted, so the device still leaves memory mode.
                context->setError(QStringLiteral("file format not supported"));
            }
        }
        qDebug().noquote().nospace() << "file data stopped!\n";
    };
    QState* stopped;
    // Some profiles need one more confirm between the last block and the stop. In both forms
    // deliver runs before the stopped reply is awaited, so a missing reply no longer changes the
    // outcome: onIdle finds the response settled.
    if (m_profile.extraConfirm) {
        QState* confirmedAgain = addSend(loaded, P::ConfirmCommand, exitState);
        connect(confirmedAgain, &QState::entered, this, deliver);
        QState* stopSent = addSend(confirmedAgain, P::StopCommand, exitState);
        stopped = addAfterReceived(stopSent, P::StoppedReply, exitState);
    } else {
        QState* stopSent = addSend(loaded, P::StopCommand, exitState);
        connect(stopSent, &QState::entered, this, deliver);
        stopped = addAfterReceived(stopSent, P::StoppedReply, exitState);
    }
    QState* closed = addSend(stopped, P::StopMemoryCommand);
    addPassthrough(closed, m_router);
    m_router->addState(QString::fromLatin1(kGetFile), first);
}

void LegacySerialDevice::addRemoveFileCommand()
{
    // Opens memory mode, sends one packet with the name and waits for one of two replies. After
    // the removed reply the chain closes memory mode itself; after the not-found reply it leaves
    // through exitState like a failure.
    auto* first = new QState(stateMachine());
    QState* sent = addSend(first, P::StartMemoryCommand);
    QState* waitOpen = addAfterBaudRate(sent, m_profile.memorySpeed);
    QState* open = addAfterReceived(waitOpen, P::MemoryOpenReply);
    connect(open, &QState::entered, this, [this] { m_memoryOpen = true; });
    QState* named
        = addSend(open, [this](int) { return namePacket(P::RemoveFileCommand); }, exitState);
    QState* removed = addAfterReceived(named, P::FileRemovedReply, exitState);
    QState* missing = addAfterReceived(named, P::FileNotFoundReply, exitState);
    // The result stands once the device has confirmed the removal; trouble while closing memory
    // mode afterwards does not turn it into an error.
    connect(removed, &QState::entered, this, [this] {
        if (currentResponse)
            currentResponse->setComplete();
    });
    QState* closed = addSend(removed, P::StopMemoryCommand);
    addPassthrough(closed, m_router);
    connect(missing, &QState::entered, this, [this] {
        if (auto* response = qobject_cast<DeviceRemoveFileResponse*>(currentResponse.data())) {
            m_failure = notFound(response->fileName());
            response->setError(m_failure);
        }
    });
    addPassthrough(missing, exitState);
    m_router->addState(QString::fromLatin1(kRemoveFile), first);
}

void LegacySerialDevice::addSamplingCommand()
{
    // Sampling runs at normal speed and outside memory mode. After the start command the chain
    // stays in one waiting state and feeds chunk after chunk to the response, until the flag set
    // by finishSampling lets it go on to the stop command.
    auto* first = new QState(stateMachine());
    QState* streaming = addSend(first, P::StartEcgCommand, sampleStopState);
    // Kept so that doStopSampling can tell whether the machine is already waiting for data and can
    // be prompted.
    m_samplingWait = streaming;
    QState* ended = addAfterReceived(
        streaming, [this](const QByteArray& bytes) {
            auto* response = qobject_cast<LegacySamplingResponseContext*>(currentResponse.data());
            if (response == nullptr) {
                emit errorOccurred();
                return;
            }
            // Decoded frames keep the stream alive, mere bytes do not: a line that carries noise
            // without a complete frame runs into the time-out.
            if (response->writeData(bytes))
                commandTimer->start();
            // Tested after the write, so frames in the chunk at hand still reach the listeners
            // when the stop has already been asked for.
            if (response->isFinished())
                emit dataProcessed();
            else
                emit dataRequired();
        },
        sampleStopState);
    QState* stopped = addSend(ended, P::StopEcgCommand);
    connect(stopped, &QState::entered, this, [this] {
        // A stop that was asked for counts as success, so the response is completed here and
        // onIdle has no error to report.
        commandTimer->stop();
        if (currentResponse)
            currentResponse->setComplete();
    });
    addPassthrough(stopped, m_router);
    m_router->addState(QString::fromLatin1(kStartSampling), first);
}

void LegacySerialDevice::addGetSerialCommand()
{
    // Needs neither memory mode nor a response object: the answer goes to setSerialText, and a
    // failure has no closing byte to send.
    auto* first = new QState(stateMachine());
    connect(first, &QState::entered, this,
        [] { qDebug().noquote().nospace() << "trying to get serial number\n"; });
    QState* asked = addSend(first, P::SerialCommand);
    QState* answered = addAfterReceived(asked, P::SerialReply, P::SerialReplySize,
        [this](const QByteArray& reply) {
            // Bytes 1 to 16; anything behind them belongs to something else.
            const QString text = P::serialText(reply);
            setSerialText(text);
            qDebug().noquote().nospace() << "received serial " << text;
        });
    addPassthrough(answered, m_router);
    m_router->addState(QString::fromLatin1(kGetSerial), first);
}

void LegacySerialDevice::tryParseFileList()
{
    auto* response = qobject_cast<LegacyFileListResponse*>(currentResponse.data());
    if (response == nullptr) {
        qDebug().noquote().nospace() << "response is not a getfileListContext\n";
        emit errorOccurred();
        return;
    }
    // The split starts from the first byte each time, but names are added only once it no longer
    // asks for more, so repeated parsing does not add a name twice.
    const P::FileListSplit split = P::splitFileList(response->data());
    if (split.status == P::FileListSplit::Status::NeedMore) {
        emit dataRequired();
        return;
    }
    // Also runs for a malformed list, so the names read before the bad spot remain in the response
    // although it ends with an error.
    for (const QString& name : split.names) {
        qDebug().noquote().nospace() << "found file: " << name;
        response->addFile(name);
    }
    if (split.status == P::FileListSplit::Status::Malformed) {
        qDebug().noquote().nospace()
            << "error parsing buffer: " << split.openPosition << "/" << split.closePosition;
        // The response is not settled here. The error takes the chain through exitState and
        // failureState to idle, where onIdle gives it this text.
        m_failure = tr("Неверный список файлов");
        emit errorOccurred();
        return;
    }
    // Lets the chain go on to close memory mode; the response is complete whatever becomes of
    // that.
    emit dataProcessed();
    response->setComplete();
    qDebug().noquote().nospace() << "successfully received file list\n";
}

void LegacySerialDevice::tryParseFileHeader()
{
    auto* context = qobject_cast<DeviceGetFileCommandContext*>(currentResponse.data());
    if (context == nullptr) {
        qDebug().noquote().nospace() << "context is not a getFileContext!\n";
        emit errorOccurred();
        return;
    }
    qint64 size = 0;
    const QByteArray held = context->data();
    // Checks everything held so far, so a header split over several reads just waits for the rest.
    // The error cases set their own text at once, and onIdle later finds the response settled and
    // keeps it.
    switch (P::checkTransferHeader(held, &size)) {
    case P::HeaderCheck::NeedMore:
        emit dataRequired();
        return;
    case P::HeaderCheck::BadHeader:
        context->setError(QStringLiteral("bad file header"));
        emit errorOccurred();
        return;
    case P::HeaderCheck::BadSize:
        qDebug().noquote().nospace() << "file size is: " << size << " : " << held.mid(4, 4).toHex();
        context->setError(QStringLiteral("file has bad size"));
        emit errorOccurred();
        return;
    case P::HeaderCheck::Valid:
        break;
    }
    // Logs the announced size beside bytes 4 to 7 of the header as they were received.
    qDebug().noquote().nospace() << "file size is: " << size << " : " << held.mid(4, 4).toHex();
    context->setFileSize(size);
    // Waiting for the header used up part of the time-out; the first block gets a full one.
    commandTimer->start();
    emit dataProcessed();
}

void LegacySerialDevice::tryParseFile()
{
    auto* context = qobject_cast<DeviceGetFileCommandContext*>(currentResponse.data());
    if (context == nullptr) {
        qDebug().noquote().nospace() << "context is not a getFileContext!\n";
        emit errorOccurred();
        return;
    }
    if (context->fileSize() <= 0) {
        qDebug().noquote().nospace() << "bad file size: " << context->fileSize();
        context->setError(QStringLiteral("bad file size"));
        emit errorOccurred();
        return;
    }
    if (context->writtenSize() < context->fileSize())
        emit dataRequired();
    else
        emit dataProcessed();
}

void LegacySerialDevice::receive(QState*, int, QState*) { }

QByteArray LegacySerialDevice::namePacket(quint8 command) const
{
    QString name;
    // File and removal responses are cast to separately, so both are tried. If the current
    // response is gone or of another kind, the packet is built with an empty name.
    if (auto* context = qobject_cast<DeviceFileResponse*>(currentResponse.data()))
        name = context->fileName();
    else if (auto* remove = qobject_cast<DeviceRemoveFileResponse*>(currentResponse.data()))
        name = remove->fileName();
    return P::namePacket(command, name);
}

// --- identity and capabilities ---

bool LegacySerialDevice::connected() const
{
    return m_connected;
}

QString LegacySerialDevice::deviceName() const
{
    return modelName();
}

QString LegacySerialDevice::deviceAddress() const
{
    // Copied from the port at construction, so the call does not touch the port, which is worked
    // on the device's thread.
    return m_address;
}

QString LegacySerialDevice::deviceSerial() const
{
    return m_profile.serial;
}

bool LegacySerialDevice::hasECGSampler() const
{
    return true;
}

bool LegacySerialDevice::hasRheography() const
{
    return false;
}

int LegacySerialDevice::baseSamplingFrequency() const
{
    return 800;
}

int LegacySerialDevice::rheographyStep() const
{
    return 1;
}

// --- public operations (any thread) ---

DeviceFileListResponse* LegacySerialDevice::fileList()
{
    qDebug().noquote().nospace() << "fileList requested in " << threadText();
    // Created without a parent, since an object with one cannot be moved to another thread, and
    // moved before the queued call can reach it there. The call is queued even on the device's own
    // thread, so a caller there can connect to the response before work on it begins.
    auto* response = new LegacyFileListResponse;
    response->moveToThread(thread());
    // The slot is looked up by name and argument type at run time, so renaming it breaks this call
    // without a compile error.
    QMetaObject::invokeMethod(this, "getFileList", Qt::QueuedConnection,
        Q_ARG(LegacyFileListResponse*, response));
    return response;
}

DeviceFileResponse* LegacySerialDevice::getFile(const QString& fileName)
{
    qDebug().noquote().nospace() << "getFile requested in " << threadText();
    auto* response = new DeviceGetFileCommandContext;
    // Set before the move, while this thread still owns the object. doGetFile reads the name from
    // the response and ignores its second argument.
    response->setFileName(fileName);
    response->moveToThread(thread());
    QMetaObject::invokeMethod(this, "doGetFile", Qt::QueuedConnection,
        Q_ARG(DeviceGetFileCommandContext*, response), Q_ARG(QString, fileName));
    return response;
}

DeviceRemoveFileResponse* LegacySerialDevice::removeFile(const QString& fileName)
{
    qDebug().noquote().nospace() << "removeFile requested in " << threadText();
    auto* response = new DeviceRemoveFileResponse;
    response->setFileName(fileName);
    response->moveToThread(thread());
    QMetaObject::invokeMethod(this, "doRemoveFile", Qt::QueuedConnection,
        Q_ARG(DeviceRemoveFileResponse*, response), Q_ARG(QString, fileName));
    return response;
}

DeviceSamplingResponse* LegacySerialDevice::startSampling()
{
    qDebug().noquote().nospace() << "startSampling requested in " << threadText();
    // A new response brings a new decoder, so no partial frame and no beat state carries over from
    // an earlier sampling.
    auto* response = new LegacySamplingResponseContext(m_profile.scale);
    response->moveToThread(thread());
    QMetaObject::invokeMethod(this, "doStartSampling", Qt::QueuedConnection,
        Q_ARG(LegacySamplingResponseContext*, response));
    return response;
}

void LegacySerialDevice::stopSampling()
{
    qDebug().noquote().nospace() << "stopSampling requested in " << threadText();
    // No response is named because doStopSampling ends the current sampling as well as those still
    // waiting.
    QMetaObject::invokeMethod(this, "doStopSampling", Qt::QueuedConnection);
}

void LegacySerialDevice::openDevice(const UARTDeviceConnection&) { }

void LegacySerialDevice::openDevice(const LANDeviceConnection&) { }

void LegacySerialDevice::openDevice()
{
    QMetaObject::invokeMethod(this, "doOpenDevice", Qt::QueuedConnection);
}

void LegacySerialDevice::closeDevice()
{
    // On the device's own thread the port is closed when this returns; from another thread the
    // close has only been asked for.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "doCloseDevice", Qt::QueuedConnection);
        return;
    }
    doCloseDevice();
}

// --- device thread ---

void LegacySerialDevice::doOpenDevice()
{
    qDebug().noquote().nospace() << m_profile.openedLine << threadText();
    if (m_connected)
        return;
    if (!serialPort()->open(QIODevice::ReadWrite)) {
        // m_connected stays false and the machine is not started, so openDevice can be tried
        // again.
        const QString reason = serialPort()->errorString();
        qDebug().noquote().nospace() << reason;
        emit CompoundDevice::errorOccurred(0, tr("Ошибка открытия устройства") + reason);
        return;
    }
    m_connected = true;
    // The machine starts once control is back in the event loop. Public operations are queued too,
    // so one called in answer to deviceConnected comes after that start.
    stateMachine()->start();
    emit deviceConnected();
}

void LegacySerialDevice::doCloseDevice()
{
    if (!m_connected)
        return;
    QSerialPort* port = serialPort();
    // Looked up now because settleAll clears currentResponse.
    auto* sampling = qobject_cast<LegacySamplingResponseContext*>(currentResponse.data());
    // The machine goes first, so nothing it does meddles with the last byte.
    stateMachine()->stop();
    // At most one closing byte is sent: 0xA5 for a running stream, 0x61 for open memory mode, none
    // otherwise. Sampling does not use memory mode, so the two cases exclude each other.
    if (m_commandRunning && sampling != nullptr) {
        // The stream is stopped and the samples so far stand.
        sendLast(0xA5);
        // Has to come before settleAll, which would end the sampling with an error instead.
        sampling->setComplete();
    } else if (m_memoryOpen) {
        sendLast(0x61);
    }
    settleAll(tr("Устройство отключено"));
    // Cleared before the port is closed, so a line error reported during the close ends at the
    // first test in loseLine.
    m_connected = false;
    commandTimer->stop();
    pauseTimer->stop();
    port->close();
    m_commandRunning = false;
    m_memoryOpen = false;
    emit deviceDisconnected();
}

void LegacySerialDevice::sendLast(quint8 byte)
{
    // At most 100 ms for the byte to leave before the port closes.
    QSerialPort* port = serialPort();
    const char c = static_cast<char>(byte);
    port->write(&c, 1);
    QElapsedTimer waited;
    waited.start();
    // Each wait gets what is left of the limit: after 30 ms the next one may take 70. A wait that
    // fails ends the loop early, and closing goes ahead with the byte unsent.
    while (port->bytesToWrite() > 0 && waited.elapsed() < 100) {
        if (!port->waitForBytesWritten(static_cast<int>(100 - waited.elapsed())))
            break;
    }
    qDebug().noquote().nospace() << "last byte " << static_cast<int>(byte)
                                 << (port->bytesToWrite() == 0 ? " sent" : " not sent")
                                 << " before closing\n";
}

void LegacySerialDevice::settleAll(const QString& reason)
{
    if (currentResponse && !isSettled(currentResponse))
        currentResponse->setError(reason);
    currentResponse = nullptr;
    while (!m_waiting.empty()) {
        // Copied and taken off the queue before its error is set, so whatever that error sets off
        // no longer finds the entry waiting.
        const Waiting waiting = m_waiting.front();
        m_waiting.pop_front();
        if (waiting.response && !isSettled(waiting.response))
            waiting.response->setError(reason);
    }
}

void LegacySerialDevice::getFileList(LegacyFileListResponse* pResponse)
{
    qDebug().noquote().nospace() << "starting actual getfilelist in " << threadText();
    request(QString::fromLatin1(kGetFileList), pResponse);
}

void LegacySerialDevice::doGetFile(DeviceGetFileCommandContext* pResponse, const QString&)
{
    qDebug().noquote().nospace() << "starting actual doGetFile in " << threadText();
    // Refused before request(), so a bad name fails at once, even while another command runs, and
    // takes no place in the queue.
    if (!isValidFileName(pResponse->fileName())) {
        pResponse->setError(tr("Недопустимое имя файла"));
        return;
    }
    request(QString::fromLatin1(kGetFile), pResponse);
}

void LegacySerialDevice::doRemoveFile(DeviceRemoveFileResponse* pResponse, const QString&)
{
    qDebug().noquote().nospace() << "starting actual doRemoveFile in " << threadText();
    if (!isValidFileName(pResponse->fileName())) {
        pResponse->setError(tr("Недопустимое имя файла"));
        return;
    }
    request(QString::fromLatin1(kRemoveFile), pResponse);
}

void LegacySerialDevice::doStartSampling(LegacySamplingResponseContext* pResponse)
{
    qDebug().noquote().nospace() << "starting actual doStartSampling in " << threadText();
    // Connected before the request, so the first frame is not missed. The connections end with the
    // response, which is used for one sampling.
    connect(pResponse, &LegacySamplingResponseContext::hrReceived, this,
        &LegacySerialDevice::onHRReceived);
    connect(pResponse, &DeviceSamplingResponse::sampleReceived, this,
        &CompoundDevice::sampleReceived);
    request(QString::fromLatin1(kStartSampling), pResponse);
}

void LegacySerialDevice::doStopSampling()
{
    // A sampling that still waits for its turn ends before it starts.
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        // Only samplings are taken out; other commands keep their place and order. They are
        // completed here because the machine has not started them and would not do it.
        auto* waiting = qobject_cast<LegacySamplingResponseContext*>(it->response.data());
        if (waiting != nullptr) {
            waiting->finishSampling();
            waiting->setComplete();
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    auto* response = qobject_cast<LegacySamplingResponseContext*>(currentResponse.data());
    if (response == nullptr)
        return;
    // If the start byte is still on its way, the waiting state is not active yet and the flag
    // takes effect with the first chunk instead.
    response->finishSampling();
    // The stop needs no further chunk: the reply runs now.
    if (m_samplingWait != nullptr && m_samplingWait->active())
        emit dataAvailable();
}

void LegacySerialDevice::request(const QString& command, DeviceResponseBase* response)
{
    // A request without a connection fails rather than waiting for one. While a command runs, new
    // ones are queued up to MaxWaitingCommands and refused beyond that, so the queue cannot grow
    // without limit.
    if (!m_connected) {
        response->setError(tr("Устройство не подключено"));
        return;
    }
    if (m_commandRunning) {
        if (static_cast<int>(m_waiting.size()) >= MaxWaitingCommands) {
            response->setError(tr("Устройство занято"));
            return;
        }
        m_waiting.push_back({ command, response });
        return;
    }
    run(command, response);
}

void LegacySerialDevice::run(const QString& command, DeviceResponseBase* response)
{
    m_commandRunning = true;
    m_currentCommand = command;
    // Text left by an earlier command would otherwise be given by onIdle as the reason for this
    // one's failure.
    m_failure.clear();
    currentResponse = response;
    if (command == QLatin1String(kStartSampling))
        commandTimer->start();
    // The machine takes ownership of the event, hence new without delete. Called from onIdle, the
    // machine is still entering idle and handles the event afterwards.
    stateMachine()->postEvent(new StartNamedCommandEvent(command));
}

void LegacySerialDevice::onIdle()
{
    // Commands that succeed settle their response on the way, so one still open here has failed;
    // the general text is used when no step left a reason.
    if (currentResponse && !isSettled(currentResponse)) {
        currentResponse->setError(
            m_failure.isEmpty() ? tr("Устройство не отвечает") : m_failure);
    }
    currentResponse = nullptr;
    m_commandRunning = false;
    m_memoryOpen = false;
    // Starts one command and returns; the rest wait until the machine is idle again. Entries whose
    // response is gone or already settled are dropped without being run.
    while (!m_waiting.empty()) {
        const Waiting next = m_waiting.front();
        m_waiting.pop_front();
        if (next.response && !isSettled(next.response)) {
            run(next.command, next.response);
            return;
        }
    }
}

void LegacySerialDevice::onReadyRead()
{
    emit dataAvailable();
}

void LegacySerialDevice::onDataSent(qint64)
{
    // The port may report one packet in parts: if 10 bytes go out as 6 and 4, the first call finds
    // 4 left and stays silent, and the second finds 0 and lets the state move on.
    if (serialPort()->bytesToWrite() == 0)
        emit allDataSent();
}

void LegacySerialDevice::onError(QSerialPort::SerialPortError error)
{
    // QSerialPort also emits this signal with NoError when the error is reset, which must not fail
    // a command.
    if (error == QSerialPort::NoError)
        return;
    const QString text = serialPort()->errorString();
    // These three are treated as loss of the line and close the device. Other errors fail just the
    // current command, and the machine returns to idle by its error transitions.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError
        || error == QSerialPort::WriteError) {
        loseLine(text);
        return;
    }
    m_failure = text;
    if (currentResponse && !isSettled(currentResponse))
        currentResponse->setError(text);
    emit errorOccurred();
}

void LegacySerialDevice::loseLine(const QString& text)
{
    // One lost line can raise several errors; after the first has cleared m_connected the others
    // stop here, so deviceDisconnected is not repeated.
    if (!m_connected)
        return;
    qDebug().noquote().nospace() << "serial line lost: " << text;
    const QString message = tr("Ошибка устройства: ") + text;
    // Unlike a failed command, which lets the queue go on, this ends the waiting commands as well,
    // all with the same text.
    settleAll(message);
    m_connected = false;
    stateMachine()->stop();
    commandTimer->stop();
    pauseTimer->stop();
    serialPort()->close();
    m_commandRunning = false;
    m_memoryOpen = false;
    emit CompoundDevice::errorOccurred(0, message);
    emit deviceDisconnected();
}

void LegacySerialDevice::onTimeout()
{
    qDebug().noquote().nospace() << "******* timeout occurred! ********\n";
    // A reason noted earlier says more than the time-out that followed it, so it is kept.
    if (m_failure.isEmpty())
        m_failure = tr("Устройство не отвечает");
    // Takes the current state's error transition, which sends the closing bytes that fit how far
    // the command had got.
    emit errorOccurred();
}

void LegacySerialDevice::onHRReceived(uchar hr)
{
    emit heartRateReceived(hr);
}
