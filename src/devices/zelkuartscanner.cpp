/*
 * Probes a port by switching the device to memory mode and reading one block of its file list. The
 * stages run 1 (memory command), 2 (reply), 3 (list command and pause), 6 (confirm), 4 (list
 * data), 5 (closing bytes), then success; 6 and 4 repeat until the block is complete. onSent(),
 * onData() and the timer's onDelay() each advance m_stage, so a change to one affects the others.
 */
#include "devices/zelkuartscanner.h"

#include "devices/legacyserialprotocol.h"
#include "devices/zelkdevice.h"

#include <QDebug>
#include <QTimer>

namespace P = LegacySerialProtocol;

ZelkUARTScanner::ZelkUARTScanner(QObject* parent)
    : LegacyUARTScanner(P::SingleChannelNormalSpeed, P::SingleChannelMemorySpeed, parent)
{ }

ZelkUARTScanner::~ZelkUARTScanner()
{
    qDebug().noquote().nospace() << "ZelkUART scanner is now deleted\n";
}

void ZelkUARTScanner::beginProbe()
{
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    connect(m_delay, &QTimer::timeout, this, &ZelkUARTScanner::onDelay);
    m_stage = 1;
    write(QByteArray(1, static_cast<char>(P::StartMemoryCommand)));
    m_memoryMode = false;
}

void ZelkUARTScanner::onSent()
{
    switch (m_stage) {
    case 1:
        // Only now, as the memory command itself has to go out at the normal speed; the reply is
        // read at the new one.
        switchToMemorySpeed();
        m_stage = 2;
        return;
    case 3:
        m_delay->start(m_delayMs);
        return;
    case 6:
        qDebug().noquote().nospace() << "confirm command sent\n";
        m_stage = 4;
        return;
    case 5:
        qDebug().noquote().nospace() << "====== Zelk port scan success! ========\n";
        succeed();
        return;
    case FailedStage:
        onScanPortFinish();
        return;
    default:
        fail();
        return;
    }
}

void ZelkUARTScanner::onData(const QByteArray& received)
{
    switch (m_stage) {
    case 2: {
        const QByteArray& bytes = received;
        // An empty chunk counts as a wrong reply, and the check keeps at(0) in range.
        if (!bytes.isEmpty() && static_cast<quint8>(bytes.at(0)) == P::MemoryOpenReply) {
            qDebug().noquote().nospace() << "correct byte sequence received: " << bytes.toHex();
            m_memoryMode = true;
            m_stage = 3;
            write(QByteArray(1, static_cast<char>(P::FileListCommand)));
        } else {
            qDebug().noquote().nospace() << "unknown byte sequence received: " << bytes.toHex();
            m_stage = FailedStage;
            fail();
        }
        return;
    }
    case 4: {
        const QByteArray& bytes = received;
        m_accumulator.append(bytes);
        qDebug().noquote().nospace() << "FileListCommandReceived: " << bytes.size() << " bytes\n";
        // Every short chunk asks for more with another confirm byte. A block arriving in three
        // chunks takes stages 4, 6, 4, 6, 4 and then 5, with two extra confirms.
        if (m_accumulator.size() >= P::BlockSize) {
            m_memoryMode = false;
            m_stage = 5;
            write(QByteArray("\x64\x61", 2));
        } else {
            m_stage = 6;
            write(QByteArray(1, static_cast<char>(P::ConfirmCommand)));
        }
        return;
    }
    default:
        fail();
        return;
    }
}

void ZelkUARTScanner::onDelay()
{
    // The pause is started in stage 3; the stage is checked again because it may have changed by
    // the time the timer fires.
    if (m_stage == 3) {
        // The block is counted from the first confirm byte on, so earlier bytes must not add to
        // its size.
        m_accumulator.clear();
        qDebug().noquote().nospace() << "file list command sent, confirming...\n";
        m_stage = 6;
        write(QByteArray(1, static_cast<char>(P::ConfirmCommand)));
    } else if (m_stage == 5 || m_stage == FailedStage) {
        onScanPortFinish();
    } else {
        qDebug().noquote().nospace() << "ERROR: no correct commands after delay\n";
    }
}

void ZelkUARTScanner::beforeFinish()
{
    qDebug().noquote().nospace() << "scan finished, closing port\n";
    // No timer exists if no probe began. deleteLater() allows the timer to go even while its own
    // timeout is being handled.
    if (m_delay != nullptr) {
        m_delay->stop();
        m_delay->deleteLater();
        m_delay = nullptr;
    }
}

void ZelkUARTScanner::logFailure()
{
    qDebug().noquote().nospace() << "port scan failed\n";
}

CompoundDevice* ZelkUARTScanner::createDevice(QSerialPort* port, DeviceContainerProvider* provider)
{
    return new ZelkDevice(port, provider);
}
