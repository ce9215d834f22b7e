#pragma once

// The byte protocol of the single- and three-channel serial devices: command
// and reply bytes, line speeds, the memory-file transfer, the file-list block
// and the serial reply. Plain functions over bytes, shared by both devices.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QSerialPort;

namespace LegacySerialProtocol {

// Commands, host to device.
constexpr quint8 StartMemoryCommand = 0x60;
constexpr quint8 StopMemoryCommand = 0x61;
constexpr quint8 FileListCommand = 0x62;
constexpr quint8 ConfirmCommand = 0x63;
constexpr quint8 StopCommand = 0x64;
constexpr quint8 GetFileCommand = 0x65;
constexpr quint8 RemoveFileCommand = 0x66;
constexpr quint8 StartEcgCommand = 0x5A;
constexpr quint8 StopEcgCommand = 0xA5;
constexpr quint8 SerialCommand = 0x11;

// Replies, device to host.
constexpr quint8 MemoryOpenReply = 0x88;
constexpr quint8 FileReadyReply = 0x80;
constexpr quint8 FileRemovedReply = 0x81;
constexpr quint8 FileNotFoundReply = 0x78;
constexpr quint8 StoppedReply = 0x79;
constexpr quint8 SerialReply = 0x11;

// Ends a file name packet and fills the separators of a transfer header.
constexpr quint8 Separator = 0x7C;

// Line speeds in baud: normal mode, memory mode.
constexpr int SingleChannelNormalSpeed = 230400;
constexpr int SingleChannelMemorySpeed = 3000000;
constexpr int ThreeChannelNormalSpeed = 921600;
constexpr int ThreeChannelMemorySpeed = 921600;

// One file-list or file block.
constexpr int BlockSize = 3000;
// Separators and size in front of a transferred file.
constexpr int TransferHeaderSize = 12;
// 0x11 and 16 bytes of text.
constexpr int SerialReplySize = 17;
// The largest memory file taken: larger announced sizes are refused, which
// bounds the bytes held for one transfer.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// The command byte, the name in UTF-8, then "|".
QByteArray namePacket(quint8 command, const QString& fileName);

enum class HeaderCheck {
    NeedMore, // fewer than one block held
    Valid,
    BadHeader, // a separator byte is not "|"
    BadSize, // negative or above MaxFileSize
};

// Checks the first block of a transfer stream; on Valid, `fileSize` holds
// the announced size.
HeaderCheck checkTransferHeader(const QByteArray& held, qint64* fileSize = nullptr);
// Announced size from bytes 4 to 7 (the caller has at least 8 bytes).
qint32 announcedFileSize(const QByteArray& held);

// True once `held` bytes of the stream hold the header and `fileSize` bytes
// of file: held > fileSize + 11.
bool isTransferComplete(qint64 held, qint64 fileSize);
// Bytes the host reads in all for a file: the header block and whole blocks
// until the file is in, at least one block after the header.
qint64 transferLength(qint64 fileSize);
// The file's bytes, 12 to 12 + fileSize - 1 of the stream; empty when the
// stream is shorter or the size is out of range.
QByteArray fileFromTransfer(const QByteArray& held, qint64 fileSize);

// Text of a serial reply: bytes 1 to 16 as UTF-8 (the reply's first byte is
// 0x11; any bytes after the 17th belong to something else).
QString serialText(const QByteArray& reply);

// Splitting a file-list block into names.
struct FileListSplit
{
    enum class Status {
        NeedMore, // fewer than BlockSize bytes held
        Complete, // the list ended at a zero byte or at the end of the data
        Malformed, // an entry without "<" before ">" or too short
    };
    Status status = Status::NeedMore;
    // Names found, in order; on Malformed the ones before the bad entry.
    QStringList names;
    // On Malformed: positions of "<" and ">" in the data that was left
    // (-1 when missing).
    int openPosition = -1;
    int closePosition = -1;
};

// The port is set to this speed in both directions. A speed is set only
// when it changes: setting one on Linux passes the line through 4000000
// baud for a moment, which garbles a byte still going out.
bool hasLineSpeed(const QSerialPort& port, int baud);

// Entries are "<", one leading byte, the name in UTF-8, one trailing byte,
// ">"; bytes between entries are skipped.
FileListSplit splitFileList(const QByteArray& block);

} // namespace LegacySerialProtocol
