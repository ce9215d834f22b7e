/*
 * Writes received bytes to a file in the log folder until SizeLimit is reached or a write fails.
 * open() resets the count and the full flag, write() keeps them up to date, and a file that is not
 * open turns write() into a no-op, so transports need no checks of their own.
 */
#include "devices/packet/packetcapturefile.h"

#include "settings/environmentsettingssource.h"

#include <QDebug>
#include <QDir>

QString PacketCaptureFile::folder()
{
    return EnvironmentSettingsSource::instance()->defaultLogPath();
}

void PacketCaptureFile::open(const QString& fileName)
{
    close();
    const QString directory = folder();
    QDir().mkpath(directory);
    m_file.setFileName(QDir(directory).filePath(fileName));
    m_written = 0;
    m_full = false;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        qDebug() << "PacketCaptureFile: cannot open" << m_file.fileName() << m_file.errorString()
                 << "\n";
    }
}

void PacketCaptureFile::write(const QByteArray& bytes)
{
    if (!m_file.isOpen() || m_full) {
        return;
    }
    const qint64 room = SizeLimit - m_written;
    // With 64 bytes of room, a 100-byte block is cut to 64 and the capture stops. A block that
    // fits exactly leaves m_full false; the next non-empty one sets it.
    const qint64 count = qMin<qint64>(room, bytes.size());
    if (count > 0) {
        const qint64 written = m_file.write(bytes.constData(), count);
        if (written != count) {
            qDebug() << "PacketCaptureFile: write failed," << m_file.fileName()
                     << m_file.errorString() << "\n";
            // Closing makes later calls return at the top, so a failure is logged once.
            m_file.close();
            return;
        }
        m_written += written;
    }
    if (count < bytes.size()) {
        m_full = true;
        m_file.flush();
        qDebug() << "PacketCaptureFile:" << m_file.fileName() << "reached" << SizeLimit
                 << "bytes, capture stopped\n";
    }
}

void PacketCaptureFile::close()
{
    if (m_file.isOpen()) {
        m_file.close();
    }
}
