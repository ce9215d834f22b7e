/*
 * Checks the packet and block formats of LegacySerialProtocol on plain byte arrays, with no device
 * or event loop. Small helpers build the input: one makes the 12-byte transfer header, one wraps a
 * name as a list entry, and one fills a block up to the length a parser waits for. The tests pin
 * the results around the 3000-byte block borders, the size cap and malformed lists. A seeded run
 * at the end feeds random blocks to the same parsers.
 */
#include "devices/legacyserialprotocol.h"

#include <gtest/gtest.h>

#include <random>

namespace P = LegacySerialProtocol;

namespace {

// Lays out four fill bytes, the size as four little-endian bytes, then four more fill bytes. 100
// gives 64 00 00 00 in the middle; -1 passes through quint32 and gives FF FF FF FF, so negative
// sizes can be encoded too.
QByteArray header(qint64 size, char fill = '|')
{
    QByteArray bytes(4, fill);
    const auto value = static_cast<quint32>(size);
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    bytes.append(QByteArray(4, fill));
    return bytes;
}

// Adds two bytes on each side, so "ONE" takes 7 bytes. The inner bytes 1 and 2 are not part of the
// name that the splitter returns.
QByteArray entry(const QByteArray& name)
{
    return QByteArray("<\x01", 2) + name + QByteArray("\x02>", 2);
}

// Changes its own copy. Input already at or past `size` comes back unchanged, because qMax turns
// the negative count into 0.
QByteArray padded(QByteArray bytes, int size, char fill = '\0')
{
    bytes.append(QByteArray(qMax(0, size - bytes.size()), fill));
    return bytes;
}

TEST(LegacySerialProtocolTest, NamePacketIsCommandUtf8NameAndBar)
{
    EXPECT_EQ(P::namePacket(P::GetFileCommand, QStringLiteral("A1")),
        QByteArray::fromHex("6541317c"));
    // Two Cyrillic letters take two bytes each.
    const QByteArray cyrillic = P::namePacket(P::RemoveFileCommand, QStringLiteral("Юя"));
    EXPECT_EQ(cyrillic.size(), 1 + 4 + 1);
    EXPECT_EQ(cyrillic, QByteArray::fromHex("66d0aed18f7c"));
}

TEST(LegacySerialProtocolTest, TransferHeaderCheck)
{
    // No header here encodes -2, so finding it again after the short block proves that NeedMore
    // leaves the output alone.
    qint64 size = -2;
    EXPECT_EQ(P::checkTransferHeader(padded(header(100), 2999), &size), P::HeaderCheck::NeedMore);
    EXPECT_EQ(size, -2);
    EXPECT_EQ(P::checkTransferHeader(padded(header(100), 3000), &size), P::HeaderCheck::Valid);
    EXPECT_EQ(size, 100);

    // Bytes 0 to 3 and 8 to 11 hold the bars. Bytes 4 to 7 are left out, since changing them gives
    // another size and not a broken frame.
    for (int bad : { 0, 3, 8, 9, 11 }) {
        QByteArray block = padded(header(100), 3000);
        block[bad] = 'x';
        EXPECT_EQ(P::checkTransferHeader(block), P::HeaderCheck::BadHeader) << "byte " << bad;
    }
    // Sizes from the wire: negative, absurd and just over the cap fail;
    // the cap itself and 0 pass.
    const struct
    {
        qint64 size;
        P::HeaderCheck check;
    } sizes[] = {
        { -1, P::HeaderCheck::BadSize },
        { 2147483647, P::HeaderCheck::BadSize },
        { 16 * 1024 * 1024 + 1, P::HeaderCheck::BadSize },
        { 16 * 1024 * 1024, P::HeaderCheck::Valid },
        { 0, P::HeaderCheck::Valid },
    };
    for (const auto& c : sizes) {
        EXPECT_EQ(P::checkTransferHeader(padded(header(c.size), 3000), &size), c.check) << c.size;
        // The size is reported for refused headers too, and FF FF FF FF must come back as -1, so
        // the four bytes are read as a signed number.
        EXPECT_EQ(size, c.size);
    }
}

TEST(LegacySerialProtocolTest, TransferCompletionAndFileBytes)
{
    // 100 bytes: 6000 held (header block and one block), bytes 12 to 111.
    EXPECT_EQ(P::transferLength(100), 6000);
    EXPECT_TRUE(P::isTransferComplete(6000, 100));
    QByteArray stream = header(100);
    for (int i = 0; i < 100; ++i)
        stream.append(static_cast<char>(i + 1));
    // 0xEE and the bar (124) both lie outside 1 to 100, so a copy that starts too early or too
    // late shows up in the first or last byte checked below.
    stream = padded(stream, 6000, '\xEE');
    const QByteArray file = P::fileFromTransfer(stream, 100);
    ASSERT_EQ(file.size(), 100);
    EXPECT_EQ(static_cast<quint8>(file.front()), 1);
    EXPECT_EQ(static_cast<quint8>(file.back()), 100);

    // 5988 fills two blocks exactly; 5989 needs a third.
    EXPECT_EQ(P::transferLength(5988), 6000);
    EXPECT_TRUE(P::isTransferComplete(6000, 5988));
    // With the 12 header bytes, 5989 makes 6001, one byte past two blocks, and the length rounds
    // up to the next multiple of 3000.
    EXPECT_EQ(P::transferLength(5989), 9000);
    EXPECT_FALSE(P::isTransferComplete(6000, 5989));
    EXPECT_TRUE(P::isTransferComplete(9000, 5989));
    // An empty file still takes the header and one block.
    EXPECT_EQ(P::transferLength(0), 6000);
    EXPECT_TRUE(P::fileFromTransfer(padded(header(0), 6000), 0).isEmpty());
    // Out of range or short: nothing.
    EXPECT_TRUE(P::fileFromTransfer(stream, -1).isEmpty());
    // This would need bytes 12 to 6011, and the stream ends at 5999.
    EXPECT_TRUE(P::fileFromTransfer(stream, 6000).isEmpty());
    EXPECT_TRUE(P::fileFromTransfer(stream, qint64(1) << 40).isEmpty());
    // Adding the header length to this size does not fit a 32-bit int; a wrapped, negative sum
    // would make the transfer look complete.
    EXPECT_FALSE(P::isTransferComplete(6000, qint64(2147483647)));
}

TEST(LegacySerialProtocolTest, SerialTextIsBytesOneToSixteenWithoutPadding)
{
    // The first byte is a literal of its own because a hex escape takes in every hex digit that
    // follows it, here "0123456789ABCDEF". The two bytes at the end lie past byte 16 and must not
    // appear in the text.
    const QByteArray reply = QByteArray("\x11") + "0123456789ABCDEF" + "\x5a\xf0";
    EXPECT_EQ(P::serialText(reply), QStringLiteral("0123456789ABCDEF"));
    const QByteArray padded = QByteArray("\x11") + "A-17" + QByteArray(12, '\0');
    EXPECT_EQ(P::serialText(padded), QStringLiteral("A-17"));
}

TEST(LegacySerialProtocolTest, FileListSplitting)
{
    using Status = P::FileListSplit::Status;
    // Bytes between two entries are skipped. Both entries fit in the first 18 bytes, yet no name
    // is returned until 3000 bytes are held.
    const QByteArray two = entry("ONE") + "junk" + entry("TWO");

    P::FileListSplit split = P::splitFileList(padded(two, 2999));
    EXPECT_EQ(split.status, Status::NeedMore);
    EXPECT_TRUE(split.names.isEmpty());

    split = P::splitFileList(padded(two, 3000));
    EXPECT_EQ(split.status, Status::Complete);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(split.names, (QStringList { "ONE", "TWO" }));

    // A name with nothing between its leading and trailing byte is empty,
    // and published like any other; UTF-8 names decode.
    split = P::splitFileList(padded(entry("") + entry("Запись.ecz"), 3000));
    EXPECT_EQ(split.status, Status::Complete);
    EXPECT_EQ(split.names, (QStringList { "", QStringLiteral("Запись.ecz") }));

    // Entries up to the very end of the data, no zero byte.
    QByteArray full;
    // Each entry is 5 bytes, so 600 of them end exactly at byte 3000.
    while (full.size() < 3000)
        full.append(entry("F"));
    split = P::splitFileList(full);
    EXPECT_EQ(split.status, Status::Complete);
    EXPECT_EQ(split.names.size(), full.size() / 5);

    // Malformed: too short between the brackets, ">" before "<", missing
    // brackets. Names before the bad entry are kept.
    const struct
    {
        QByteArray block;
        // Positions count from the end of the last good entry, not from the start of the block:
        // "ONE" ends after 7 bytes, yet the "<>" behind it is reported at 0 and 1. -1 stands for a
        // bracket that was not found.
        int open;
        int close;
    } bad[] = {
        { entry("ONE") + "<>", 0, 1 },
        { entry("ONE") + "<a>", 0, 2 },
        { entry("ONE") + "x>y<", 3, 1 },
        { entry("ONE") + "\x01<abc", 1, -1 },
        { entry("ONE") + "\x01\x01", -1, -1 },
    };
    for (const auto& c : bad) {
        // Filled with 0xFF because zero bytes after the last entry end a list normally, as in the
        // Complete cases above.
        split = P::splitFileList(padded(c.block, 3000, '\xFF'));
        EXPECT_EQ(split.status, Status::Malformed) << c.block.toHex().constData();
        EXPECT_EQ(split.names, QStringList { "ONE" });
        EXPECT_EQ(split.openPosition, c.open) << c.block.toHex().constData();
        EXPECT_EQ(split.closePosition, c.close) << c.block.toHex().constData();
    }
}

// Seeded, bounded: random blocks never crash either parser, and every
// answer is one of the documented ones.
TEST(LegacySerialProtocolFuzzTest, RandomBlocksForSplitterAndHeaderCheck)
{
    std::mt19937 random(31337);
    // Brackets, bars and zeros come up often enough here to form entries, which uniformly random
    // bytes seldom do. 0xFF and a lone 0xD0 are invalid UTF-8, so names can hold broken text as
    // well.
    const char alphabet[] = { '<', '>', '\0', '|', 'a', '\x01', '\xFF', '\xD0' };
    for (int round = 0; round < 500; ++round) {
        // Gives 2990 to 6089 bytes, which covers blocks just short of 3000 as well as some longer
        // than two blocks.
        const int size = 2990 + static_cast<int>(random() % 3100);
        QByteArray block(size, '\0');
        const bool structured = round % 2 == 0;
        for (int i = 0; i < size; ++i) {
            block[i] = structured ? alphabet[random() % sizeof alphabet]
                                  : static_cast<char>(random());
        }
        const P::FileListSplit split = P::splitFileList(block);
        if (size < 3000) {
            EXPECT_EQ(split.status, P::FileListSplit::Status::NeedMore);
        }
        // Every entry takes at least five bytes.
        EXPECT_LE(split.names.size(), size / 5);

        qint64 fileSize = 0;
        const P::HeaderCheck check = P::checkTransferHeader(block, &fileSize);
        if (check == P::HeaderCheck::Valid) {
            EXPECT_GE(fileSize, 0);
            EXPECT_LE(fileSize, P::MaxFileSize);
            const QByteArray file = P::fileFromTransfer(block, fileSize);
            // A valid header may announce more than the block holds, for example 5000 bytes in a
            // block of 3000, and the result is then empty.
            EXPECT_TRUE(file.isEmpty() || file.size() == fileSize);
        }
    }
}

} // namespace
