#pragma once

// The device side of the older serial devices' byte protocol, for tests: a
// pseudo-terminal pair whose slave the host opens as a serial port, and a
// peer thread that polls the master and answers like a single- or
// three-channel device. Memory files, the file-list block, the transfer
// stream, the serial reply and the sample stream are its own; knobs make it
// misbehave; every byte it receives is logged with the line speed the host
// had set at that moment.
//
//     LegacyDeviceSimulator peer(LegacyDeviceSimulator::Variant::SingleChannel);
//     ASSERT_TRUE(peer.start()) << peer.errorString();
//     peer.setFile("A1.ecx", bytes);
//     QSerialPort port(peer.portName());
//
// The peer spells its bytes out itself rather than take the host's
// constants, so a wrong constant on either side shows.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PtyPair;

class LegacyDeviceSimulator
{
public:
    enum class Variant {
        SingleChannel, // 230400 baud, memory mode at 3000000
        ThreeChannel, // 921600 baud throughout
    };

    // Fields of one 24-byte sample frame.
    struct FrameFields
    {
        qint8 deviceMark = 0;
        quint8 wires = 0;
        qint8 pacemaker = 0;
        qint8 beat = 0;
        quint8 heartRate = 0;
        qint16 a = 0; // channel A, lead III
        qint16 b = 0; // channel B, lead II
        std::array<qint16, 6> chest {};
    };

    // One byte received, with the line speed read from the master when it
    // was read, the number of the read that brought it (bytes written by
    // one host write normally arrive in one read) and its time since start.
    // The peer may read a byte only after the host has already changed the
    // speed behind it; the host's own log of speed changes (with the count
    // of bytes written) tells the speed of each byte for certain.
    struct ReceivedByte
    {
        quint8 byte = 0;
        int speed = 0;
        int readIndex = 0;
        qint64 elapsedMs = 0;
        // The host had set a speed this variant never uses (a byte read
        // after the host closed its port counts as sent before the close).
        bool ignored = false;
    };

    explicit LegacyDeviceSimulator(Variant variant);
    ~LegacyDeviceSimulator();
    LegacyDeviceSimulator(const LegacyDeviceSimulator&) = delete;
    LegacyDeviceSimulator& operator=(const LegacyDeviceSimulator&) = delete;

    // Opens the pair and starts the peer thread.
    bool start();
    QString errorString() const { return m_error; }
    // Path of the slave, for QSerialPort.
    QString portName() const { return m_slaveName; }
    Variant variant() const { return m_variant; }
    int normalSpeed() const;
    int memorySpeed() const;

    // A 24-byte frame.
    static QByteArray makeFrame(const FrameFields& fields);
    // Frames from the recording s0010_re in `folder` (the shared recordings,
    // testdata::recordingsDir()): lead III, II and V1-V6 as channels A, B
    // and c1-c6, one frame per sample (no resampling). Empty when the
    // recording cannot be read.
    static std::vector<QByteArray> recordingFrames(const QString& folder, int maxFrames = -1);
    // The raw recording values behind those frames, [frame][lead] with the
    // leads in the order III, II, V1 ... V6.
    static std::vector<std::array<qint16, 8>> recordingValues(
        const QString& folder, int maxFrames = -1);

    // --- what the device holds ---
    void setFile(const QString& name, const QByteArray& bytes);
    void removeAllFiles();
    QStringList fileNames() const;
    bool hasFile(const QString& name) const;
    // 16 bytes sent after 0x11; shorter text is padded with blanks.
    void setSerial(const QByteArray& text);
    // Frames streamed in a loop after 0x5A (default: synthetic frames).
    void setFrames(std::vector<QByteArray> frames);
    void setFrameRate(int framesPerSecond);

    // --- knobs ---
    // Sends `sentInstead` wherever the reply byte would go.
    void garbleReply(quint8 reply, quint8 sentInstead);
    // Never sends this reply.
    void dropReply(quint8 reply);
    // Sends this reply only after a delay.
    void delayReply(quint8 reply, int milliseconds);
    // Sends these bytes right behind the reply.
    void setExtraBytesAfter(quint8 reply, const QByteArray& extra);
    // Every output goes out in pieces of at most `pieceSize` bytes, with a
    // pause between them (0 turns it off).
    void setSplitWrites(int pieceSize, int pauseMilliseconds);
    // The next block (list or transfer) lacks its last `missingBytes` bytes.
    void setShortBlock(int missingBytes);
    // Each block goes out only this long after its 0x63.
    void setBlockDelay(int milliseconds);
    // Overwrites one byte of every transfer stream (offset from its start).
    void setTransferByte(int offset, quint8 value);
    // Sends these bytes as the file-list block instead of the real one.
    void setListBlock(const QByteArray& block);
    // Answers a 0x63 after the last block of a transfer with a filler block
    // (by default it sends nothing).
    void setAnswerExtraConfirm(bool answer);
    // Starts streaming frames without being asked.
    void startStreamingUnasked();
    // Goes on streaming this many frames after 0xA5.
    void setFramesAfterStop(int frames);
    // Closes the master after this many bytes of a transfer stream went out.
    void hangUpAfterTransferBytes(qint64 bytes);
    // Closes the master now: the host's port sees the line go.
    void hangUp();
    // Queues raw bytes to the host.
    void sendRaw(const QByteArray& bytes);

    // --- what happened ---
    std::vector<ReceivedByte> received() const;
    // The bytes received at a speed this variant uses, in order.
    QByteArray receivedBytes() const;
    void clearReceived();
    // One line per memory-open reply that could not go out because the line
    // never reached memory speed within 100 ms of 0x60.
    QStringList wrongSpeedReports() const;
    qint64 framesSent() const;
    bool isStreaming() const;
    bool isInMemoryMode() const;
    bool hasHungUp() const;
    // Bytes handed to the pty so far.
    qint64 bytesSent() const;

    // Line speed the host set on the slave (0 if unknown).
    int currentSpeed() const;

private:
    using Clock = std::chrono::steady_clock;

    struct Outgoing
    {
        QByteArray bytes;
        Clock::time_point notBefore;
        bool transfer = false; // counts towards the hang-up knob
    };

    enum class Collecting { Nothing, GetFileName, RemoveFileName };

    void run();
    void handleByte(quint8 byte, Clock::time_point now);
    void handleMemoryCommand(quint8 byte, Clock::time_point now);
    void handleName(Clock::time_point now);
    void sendReply(quint8 reply, Clock::time_point now, const QByteArray& body = QByteArray());
    void sendBlock(const QByteArray& block, bool transfer, Clock::time_point now);
    void queue(const QByteArray& bytes, Clock::time_point notBefore, bool transfer = false);
    void produceFrames(Clock::time_point now);
    void flushOutput(Clock::time_point now);
    void closeMaster();
    bool usesSpeed(int speed) const;
    QByteArray listBlock() const;
    QByteArray transferStream(const QByteArray& file) const;
    static int speedOf(int fd);

    const Variant m_variant;
    QString m_error;
    QString m_slaveName;
    std::unique_ptr<PtyPair> m_pty;
    int m_master = -1; // the pair's master while it is open
    int m_idleSpeed = 0; // the pty's speed while no host has set one
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    Clock::time_point m_start;

    mutable std::mutex m_mutex;
    // Device state (under m_mutex).
    QVector<QPair<QString, QByteArray>> m_files;
    QByteArray m_serial = QByteArray("SIM-0000000001  ");
    std::vector<QByteArray> m_frames;
    int m_frameRate = 800;
    bool m_memoryMode = false;
    bool m_awaitingMemorySpeed = false;
    Clock::time_point m_memorySpeedDeadline;
    bool m_listRequested = false;
    Collecting m_collecting = Collecting::Nothing;
    QByteArray m_name;
    QByteArray m_transfer; // the stream of the file being sent
    int m_blocksSent = 0;
    bool m_transferActive = false;
    bool m_streaming = false;
    Clock::time_point m_streamStart;
    qint64 m_streamFramesDue = 0;
    qint64 m_framesSent = 0;
    qint64 m_stopAfterFrames = -1;

    // Knobs (under m_mutex).
    std::map<quint8, quint8> m_garbled;
    std::map<quint8, int> m_replyDelay;
    std::map<quint8, QByteArray> m_extraAfter;
    std::vector<quint8> m_dropped;
    int m_pieceSize = 0;
    int m_piecePauseMs = 0;
    int m_shortBlock = 0;
    int m_blockDelayMs = 0;
    std::map<int, quint8> m_transferBytes;
    QByteArray m_listOverride;
    bool m_answerExtraConfirm = false;
    int m_framesAfterStop = 0;
    qint64 m_hangUpAfter = -1;
    qint64 m_transferQueued = 0;
    bool m_hangUpWhenFlushed = false;
    bool m_hangUpNow = false;
    bool m_hungUp = false;

    // Output and log (under m_mutex).
    std::deque<Outgoing> m_outbox;
    QByteArray m_writing; // bytes being written to the master now
    Clock::time_point m_nextWrite;
    qint64 m_bytesSent = 0;
    std::vector<ReceivedByte> m_received;
    QStringList m_wrongSpeed;
    int m_readCount = 0;
};
