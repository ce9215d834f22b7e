#pragma once

#include <QFile>
#include <QString>

// The file a packet transport copies every byte it reads into, for looking
// at a device's traffic later. It lies in the log folder of the platform
// paths (a test points that folder at its temporary directory), is emptied
// when it is opened, and stops growing at 64 MiB with one debug line: it
// holds raw patient ECG.
class PacketCaptureFile
{
public:
    static constexpr qint64 SizeLimit = 64ll * 1024 * 1024;

    PacketCaptureFile() = default;
    PacketCaptureFile(const PacketCaptureFile&) = delete;
    PacketCaptureFile& operator=(const PacketCaptureFile&) = delete;

    // Opens `fileName` in the capture folder write-only, emptying it. A file
    // that cannot be opened is logged; the bytes are then not captured.
    void open(const QString& fileName);
    void write(const QByteArray& bytes);
    void close();

    bool isOpen() const { return m_file.isOpen(); }
    QString filePath() const { return m_file.fileName(); }

    // The folder the capture files go to.
    static QString folder();

private:
    QFile m_file;
    qint64 m_written = 0;
    bool m_full = false;
};
