/*
 * Probes a port by stepping m_stage from 1 to 5. At odd stages a write is under way and onSent
 * moves on; at even stages a reply is awaited and onData moves on. Each accepted reply triggers
 * the next write, and the probe succeeds once the stop command has been sent. A callback that
 * arrives at a stage not meant for it fails the probe.
 */
#include "devices/paskuartscanner.h"

#include "devices/legacyserialprotocol.h"
#include "devices/paskdevice.h"

#include <QDebug>

namespace P = LegacySerialProtocol;

PaskUARTScanner::PaskUARTScanner(QObject* parent)
    : LegacyUARTScanner(P::ThreeChannelNormalSpeed, P::ThreeChannelMemorySpeed, parent)
{ }

PaskUARTScanner::~PaskUARTScanner()
{
    qDebug().noquote().nospace() << "legacy uart scanner is removed\n";
}

void PaskUARTScanner::beginProbe()
{
    m_memoryMode = false;
    m_stage = 1;
    write(QByteArray(1, static_cast<char>(P::StartMemoryCommand)));
}

void PaskUARTScanner::onSent()
{
    switch (m_stage) {
    case 1:
        // The speed changes only after the start command has gone out, so the command itself is
        // sent at the earlier speed.
        switchToMemorySpeed();
        m_stage = 2;
        return;
    case 3:
        // Cleared before the list is awaited, so only bytes received from here on count towards
        // the block.
        m_accumulator.clear();
        m_stage = 4;
        return;
    case 5:
        qDebug().noquote().nospace() << "====== Pask port scan success! ========\n";
        succeed();
        return;
    default:
        fail();
        return;
    }
}

void PaskUARTScanner::onData(const QByteArray& received)
{
    switch (m_stage) {
    case 2: {
        const QByteArray& bytes = received;
        // The -1 for an empty packet keeps it apart from a real first byte of 0x00, which is
        // accepted.
        const auto first = bytes.isEmpty() ? -1 : static_cast<quint8>(bytes.at(0));
        if (first == P::MemoryOpenReply || first == 0x00) {
            qDebug().noquote().nospace() << "correct byte sequence received: " << bytes.toHex();
            m_memoryMode = true;
            m_stage = 3;
            write(QByteArray("\x62\x63", 2));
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
        qDebug().noquote().nospace() << "FileListCommandReceived: " << bytes.size() << " bytes";
        // The list may arrive in several pieces, so the total is tested, not the latest piece.
        // Only the amount counts; the content is not examined.
        if (m_accumulator.size() >= P::BlockSize) {
            m_memoryMode = false;
            m_stage = 5;
            write(QByteArray(1, static_cast<char>(P::StopMemoryCommand)));
        }
        return;
    }
    default:
        fail();
        return;
    }
}

void PaskUARTScanner::logFailure()
{
    qDebug().noquote().nospace() << "port scan failed\n";
}

CompoundDevice* PaskUARTScanner::createDevice(QSerialPort* port, DeviceContainerProvider* provider)
{
    return new PaskDevice(port, provider);
}
