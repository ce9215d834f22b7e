/*
 * Joins the device model to the pty through one queue of chunks, m_pending. Bytes from the slave
 * go to the model, whose answers are queued and written in order; what the pty does not take stays
 * at the head. While the queue holds something the write notifier is enabled, and it calls
 * writePending() again when the master has room.
 */
#include "support/quonixptypeer.h"

QuonixPtyPeer::QuonixPtyPeer(QObject* parent)
    : QObject(parent)
{
    if (!m_pty.isValid()) {
        return;
    }
    m_readNotifier = std::make_unique<QSocketNotifier>(m_pty.masterFd(), QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &QuonixPtyPeer::onReadable);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_pty.masterFd(), QSocketNotifier::Write);
    // An idle master is normally writable, so the notifier would fire again and again with nothing
    // to send.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &QuonixPtyPeer::onWritable);
}

QuonixPtyPeer::~QuonixPtyPeer()
{
    hangUp();
}

void QuonixPtyPeer::tick(int packets)
{
    m_model.tick(packets);
    flush();
}

void QuonixPtyPeer::flush()
{
    for (const QByteArray& chunk : m_model.takeOutput()) {
        writeRaw(chunk);
    }
}

void QuonixPtyPeer::writeRaw(const QByteArray& bytes)
{
    if (!m_pty.isValid() || bytes.isEmpty()) {
        return;
    }
    if (m_pieceSize > 0) {
        // With a piece size of 4, a chunk of 10 bytes is queued as pieces of 4, 4 and 2.
        for (int at = 0; at < bytes.size(); at += m_pieceSize) {
            m_pending.append(bytes.mid(at, m_pieceSize));
        }
    } else {
        m_pending.append(bytes);
    }
    writePending();
}

void QuonixPtyPeer::hangUp()
{
    // The notifiers must go before the descriptor they watch is closed.
    m_readNotifier.reset();
    m_writeNotifier.reset();
    m_pending.clear();
    m_pty.closeMaster();
}

void QuonixPtyPeer::onReadable()
{
    const QByteArray bytes = m_pty.readMaster();
    if (bytes.isEmpty()) {
        // Nobody holds the slave open any more; wait for the next writer.
        return;
    }
    m_received.append(bytes);
    m_model.receiveBytes(bytes);
    flush();
    emit bytesReceived();
}

void QuonixPtyPeer::onWritable()
{
    writePending();
}

void QuonixPtyPeer::writePending()
{
    while (!m_pending.isEmpty()) {
        QByteArray& chunk = m_pending.first();
        const qint64 written = m_pty.writeMaster(chunk);
        if (written < 0) {
            m_pending.clear();
            break;
        }
        if (written < chunk.size()) {
            chunk.remove(0, static_cast<int>(written));
            break; // the pty is full; go on when it has room
        }
        m_pending.removeFirst();
        if (m_pieceSize > 0) {
            break; // one piece per turn of the event loop
        }
    }
    if (m_writeNotifier) {
        m_writeNotifier->setEnabled(!m_pending.isEmpty());
    }
}
