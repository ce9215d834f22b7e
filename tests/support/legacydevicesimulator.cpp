/*
 * Plays the device end of a serial byte protocol on a thread of its own. start() opens the pty
 * pair and launches run(); each pass waits about 1 ms at most, reads bytes into handleByte(), adds
 * the sample frames that are due and writes output. Replies, blocks, frames and raw bytes all pass
 * through queue() into m_outbox, which flushOutput() empties strictly in order. State shared with
 * the test's thread is guarded by m_mutex. The private handlers run with it already held, so they
 * must not lock it again or call a public method that does.
 */
#include "support/legacydevicesimulator.h"

#include "support/ptypair.h"
#include "support/wfdbtestreader.h"

#include <QDir>
#include <QFile>
#include <QtMath>

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <termios.h>

namespace {

// The peer's own spelling of the protocol.
constexpr quint8 kStartMemory = 0x60;
constexpr quint8 kStopMemory = 0x61;
constexpr quint8 kFileList = 0x62;
constexpr quint8 kConfirm = 0x63;
constexpr quint8 kStop = 0x64;
constexpr quint8 kGetFile = 0x65;
constexpr quint8 kRemoveFile = 0x66;
constexpr quint8 kStartEcg = 0x5A;
constexpr quint8 kStopEcg = 0xA5;
constexpr quint8 kSerial = 0x11;
constexpr quint8 kMemoryOpen = 0x88;
constexpr quint8 kFileReady = 0x80;
constexpr quint8 kFileRemoved = 0x81;
constexpr quint8 kFileNotFound = 0x78;
constexpr quint8 kStopped = 0x79;
constexpr char kBar = '|';
constexpr int kBlock = 3000;
// Further bytes of a name are dropped, but the bar still ends it, so a host that never sends the
// bar cannot grow m_name without bound.
constexpr int kMaxName = 4096;
// About 100 ms of frames: what a device's output buffer might hold.
constexpr int kMaxOutboxBytes = 2048;
// Bytes beyond this many are still obeyed, just no longer logged.
constexpr size_t kMaxLog = 1000000;

struct SpeedName
{
    speed_t code;
    int baud;
};

// POSIX does not promise that a speed_t constant equals its baud number, so speedOf() looks the
// code up here. A speed missing from this table is reported as -1.
constexpr SpeedName kSpeeds[] = {
    { B0, 0 },
    { B9600, 9600 },
    { B19200, 19200 },
    { B38400, 38400 },
    { B57600, 57600 },
    { B115200, 115200 },
    { B230400, 230400 },
    { B460800, 460800 },
    { B921600, 921600 },
    { B1000000, 1000000 },
    { B1500000, 1500000 },
    { B2000000, 2000000 },
    { B3000000, 3000000 },
    { B4000000, 4000000 },
};

// Low byte first: -2 is 0xFFFE and is stored as FE FF. The caller must have sized the array, as
// both positions are overwritten in place.
void putInt16(QByteArray& bytes, int at, qint16 value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((static_cast<quint16>(value) >> 8) & 0xFF);
}

// One full sine cycle in 800 frames, so the loop joins without a jump. At the default 800 frames
// per second it lasts one second, which fits the single beat mark and the rate of 60 in frame 0.
std::vector<QByteArray> syntheticFrames()
{
    std::vector<QByteArray> frames;
    for (int i = 0; i < 800; ++i) {
        LegacyDeviceSimulator::FrameFields fields;
        fields.a = static_cast<qint16>(400 * std::sin(2 * M_PI * i / 800.0));
        fields.b = static_cast<qint16>(600 * std::sin(2 * M_PI * i / 800.0 + 0.5));
        // Each chest channel keeps to its own band of 50 values, so swapped channels show: at i =
        // 120, channel 2 holds 100 + 20 = 120 and channel 3 holds 170.
        for (int n = 0; n < 6; ++n)
            fields.chest[n] = static_cast<qint16>(50 * n + i % 50);
        fields.beat = (i % 800 == 0) ? 1 : 0;
        fields.heartRate = (i % 800 == 0) ? 60 : 0;
        frames.push_back(LegacyDeviceSimulator::makeFrame(fields));
    }
    return frames;
}

} // namespace

LegacyDeviceSimulator::LegacyDeviceSimulator(Variant variant)
    : m_variant(variant)
    , m_frames(syntheticFrames())
{ }

// The join has to happen here, before any member goes: the thread uses the mutex and the queues,
// and destroying a std::thread that is still joinable ends the program. The loop sees m_stop after
// its current pass.
LegacyDeviceSimulator::~LegacyDeviceSimulator()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

int LegacyDeviceSimulator::normalSpeed() const
{
    return m_variant == Variant::SingleChannel ? 230400 : 921600;
}

int LegacyDeviceSimulator::memorySpeed() const
{
    return m_variant == Variant::SingleChannel ? 3000000 : 921600;
}

bool LegacyDeviceSimulator::usesSpeed(int speed) const
{
    return speed == normalSpeed() || speed == memorySpeed();
}

// A second call while the thread exists changes nothing and reports success. The port name is
// empty until this has succeeded.
bool LegacyDeviceSimulator::start()
{
    if (m_thread.joinable())
        return true;
    m_pty = std::make_unique<PtyPair>();
    if (!m_pty->isValid()) {
        m_error = QStringLiteral("no pseudo-terminal pair");
        return false;
    }
    m_slaveName = m_pty->slaveName();
    m_master = m_pty->masterFd();
    // Must be read before a host opens the slave; run() takes this speed to mean that no host has
    // configured the line. All these fields are set before the thread starts, so it sees them
    // without a lock.
    m_idleSpeed = speedOf(m_master);
    m_start = Clock::now();
    m_thread = std::thread([this] { run(); });
    return true;
}

QByteArray LegacyDeviceSimulator::makeFrame(const FrameFields& fields)
{
    // Starts as zeros, and byte 5 is left that way. The 16-bit values fill bytes 8 to 23: a at 8,
    // b at 10 and the chest channels from 12, the last one at 22.
    QByteArray frame(24, '\0');
    frame[0] = static_cast<char>(0xF0);
    frame[1] = static_cast<char>(0x0F);
    frame[2] = static_cast<char>(fields.deviceMark);
    frame[3] = static_cast<char>(fields.wires);
    frame[4] = static_cast<char>(fields.pacemaker);
    frame[6] = static_cast<char>(fields.beat);
    frame[7] = static_cast<char>(fields.heartRate);
    putInt16(frame, 8, fields.a);
    putInt16(frame, 10, fields.b);
    for (int n = 0; n < 6; ++n)
        putInt16(frame, 12 + 2 * n, fields.chest[n]);
    return frame;
}

// Any failure (no folder, unreadable header, fewer than twelve signals) gives an empty result
// rather than an error. A negative maxFrames means the whole recording, and 0 gives no frames.
std::vector<std::array<qint16, 8>> LegacyDeviceSimulator::recordingValues(
    const QString& folder, int maxFrames)
{
    std::vector<std::array<qint16, 8>> values;
    if (folder.isEmpty())
        return values;
    const QDir dir(folder);
    QFile header(dir.filePath(QStringLiteral("s0010_re.hea")));
    if (!header.open(QIODevice::ReadOnly))
        return values;
    wfdbtest::Record record;
    QString error;
    if (!wfdbtest::parseHeader(header.readAll(), record, error))
        return values;
    // The twelve standard leads are in the .dat file; the Frank leads of the
    // .xyz file are not needed.
    wfdbtest::Record standard = record;
    standard.channels.clear();
    for (const wfdbtest::SignalSpec& channel : record.channels) {
        if (channel.fileName.endsWith(QLatin1String(".dat")))
            standard.channels.append(channel);
    }
    // The count must match the filtered channel list, since the copied record still carries the
    // count for all files.
    standard.signalCount = standard.channels.size();
    std::vector<std::vector<int>> signal;
    auto contents = [&dir](const QString& fileName) {
        QFile file(dir.filePath(fileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    if (!wfdbtest::readFormat16(standard, contents, signal, error) || signal.size() < 12)
        return values;
    size_t count = signal[0].size();
    if (maxFrames >= 0)
        count = std::min(count, static_cast<size_t>(maxFrames));
    values.reserve(count);
    // Leads in the file: I, II, III, aVR, aVL, aVF, V1 ... V6.
    const int leads[8] = { 2, 1, 6, 7, 8, 9, 10, 11 };
    for (size_t i = 0; i < count; ++i) {
        std::array<qint16, 8> frame {};
        for (int k = 0; k < 8; ++k)
            frame[k] = static_cast<qint16>(signal[leads[k]][i]);
        values.push_back(frame);
    }
    return values;
}

std::vector<QByteArray> LegacyDeviceSimulator::recordingFrames(const QString& folder, int maxFrames)
{
    std::vector<QByteArray> frames;
    for (const auto& value : recordingValues(folder, maxFrames)) {
        FrameFields fields;
        fields.a = value[0];
        fields.b = value[1];
        for (int n = 0; n < 6; ++n)
            fields.chest[n] = value[2 + n];
        frames.push_back(makeFrame(fields));
    }
    return frames;
}

// Replacing a file keeps its place in the list block, and a new name goes to the end. Names
// therefore stay unique, which the lookup in handleName() relies on. A transfer already under way
// is unaffected, as it sends from its own copy.
void LegacyDeviceSimulator::setFile(const QString& name, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& file : m_files) {
        if (file.first == name) {
            file.second = bytes;
            return;
        }
    }
    m_files.append(qMakePair(name, bytes));
}

void LegacyDeviceSimulator::removeAllFiles()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files.clear();
}

QStringList LegacyDeviceSimulator::fileNames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList names;
    for (const auto& file : m_files)
        names.append(file.first);
    return names;
}

bool LegacyDeviceSimulator::hasFile(const QString& name) const
{
    // No lock here: fileNames() takes the mutex itself, and std::mutex cannot be locked twice by
    // one thread.
    return fileNames().contains(name);
}

void LegacyDeviceSimulator::setSerial(const QByteArray& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serial = text.left(16).leftJustified(16, ' ');
}

// The position in the loop comes from m_framesSent, which is never reset. After 1000 frames, a new
// set of 300 starts at its frame 100 (1000 % 300). An empty set sends nothing.
void LegacyDeviceSimulator::setFrames(std::vector<QByteArray> frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames = std::move(frames);
}

// Best set before streaming starts, because the frames due are counted from the stream's start at
// the current rate. Going from 800 to 400 after 2 s gives 801 due against about 1601 already
// handled, so the stream pauses until 4 s; raising the rate causes a burst instead.
void LegacyDeviceSimulator::setFrameRate(int framesPerSecond)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frameRate = qMax(1, framesPerSecond);
}

// Keyed by the reply the device meant to send. The other reply knobs also look up that byte, not
// the substitute.
void LegacyDeviceSimulator::garbleReply(quint8 reply, quint8 sentInstead)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_garbled[reply] = sentInstead;
}

void LegacyDeviceSimulator::dropReply(quint8 reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropped.push_back(reply);
}

// Output is a strict queue, so whatever is queued after the delayed reply waits behind it too.
void LegacyDeviceSimulator::delayReply(quint8 reply, int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replyDelay[reply] = milliseconds;
}

void LegacyDeviceSimulator::setExtraBytesAfter(quint8 reply, const QByteArray& extra)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_extraAfter[reply] = extra;
}

void LegacyDeviceSimulator::setSplitWrites(int pieceSize, int pauseMilliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pieceSize = qMax(0, pieceSize);
    m_piecePauseMs = qMax(0, pauseMilliseconds);
}

// Works once: sendBlock() clears it after the next block. The full 3000 makes a normal block
// vanish entirely.
void LegacyDeviceSimulator::setShortBlock(int missingBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shortBlock = qBound(0, missingBytes, kBlock);
}

void LegacyDeviceSimulator::setBlockDelay(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blockDelayMs = qMax(0, milliseconds);
}

void LegacyDeviceSimulator::setTransferByte(int offset, quint8 value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transferBytes[offset] = value;
}

// A null array brings the real list back. The bytes go out as given, with no padding to a whole
// block.
void LegacyDeviceSimulator::setListBlock(const QByteArray& block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listOverride = block;
}

void LegacyDeviceSimulator::setAnswerExtraConfirm(bool answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answerExtraConfirm = answer;
}

void LegacyDeviceSimulator::startStreamingUnasked()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streaming = true;
    m_stopAfterFrames = -1;
    m_streamStart = Clock::now();
    m_streamFramesDue = 0;
}

void LegacyDeviceSimulator::setFramesAfterStop(int frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_framesAfterStop = qMax(0, frames);
}

// The count starts afresh with each file requested. 0 closes the line at the first block, before
// any of its bytes go out, and a negative value turns the knob off.
void LegacyDeviceSimulator::hangUpAfterTransferBytes(qint64 bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hangUpAfter = bytes;
}

// Only sets a flag, because the peer thread may be polling the descriptor at this moment and must
// be the one to close it. Output not yet written by then is discarded.
void LegacyDeviceSimulator::hangUp()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hangUpNow = true;
}

// Goes behind output already queued, and is dropped while the master is not open, which includes
// the time before start().
void LegacyDeviceSimulator::sendRaw(const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    queue(bytes, Clock::now());
}

std::vector<LegacyDeviceSimulator::ReceivedByte> LegacyDeviceSimulator::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

QByteArray LegacyDeviceSimulator::receivedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QByteArray bytes;
    for (const ReceivedByte& entry : m_received) {
        if (!entry.ignored)
            bytes.append(static_cast<char>(entry.byte));
    }
    return bytes;
}

// The read counter and the clock keep running, so later entries do not start again at index 1 or
// time 0.
void LegacyDeviceSimulator::clearReceived()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
}

QStringList LegacyDeviceSimulator::wrongSpeedReports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wrongSpeed;
}

// Counts frames when they are queued, not when they reach the pty; bytesSent() counts actual
// writes.
qint64 LegacyDeviceSimulator::framesSent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_framesSent;
}

bool LegacyDeviceSimulator::isStreaming() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streaming;
}

bool LegacyDeviceSimulator::isInMemoryMode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_memoryMode;
}

bool LegacyDeviceSimulator::hasHungUp() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hungUp;
}

qint64 LegacyDeviceSimulator::bytesSent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytesSent;
}

int LegacyDeviceSimulator::currentSpeed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return speedOf(m_master);
}

// Reads the line settings through the master, which on Linux shows what the host set on the slave.
// Gives 0 without an open descriptor or when the call fails, and -1 for a speed outside the table.
int LegacyDeviceSimulator::speedOf(int fd)
{
    if (fd < 0)
        return 0;
    termios tio {};
    if (::tcgetattr(fd, &tio) != 0)
        return 0;
    const speed_t code = cfgetospeed(&tio);
    for (const SpeedName& speed : kSpeeds) {
        if (speed.code == code)
            return speed.baud;
    }
    return -1;
}

// --- the peer thread ---

void LegacyDeviceSimulator::run()
{
    while (!m_stop) {
        int fd;
        bool wantWrite;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            fd = m_master;
            wantWrite = !m_writing.isEmpty();
        }
        // The wait happens without the lock so that tests can use the setters meanwhile. POLLOUT
        // is requested only with bytes pending, since a writable pty would otherwise end every
        // poll at once.
        pollfd item { fd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0 };
        if (fd >= 0)
            ::poll(&item, 1, 1);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        std::lock_guard<std::mutex> lock(m_mutex);
        const Clock::time_point now = Clock::now();
        if (m_master >= 0 && (item.revents & POLLIN)) {
            const QByteArray chunk = m_pty->readMaster();
            if (!chunk.isEmpty()) {
                // Read once per chunk, after the bytes arrived, so all bytes of one read share a
                // speed.
                const int speed = speedOf(m_master);
                const qint64 elapsed
                    = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start).count();
                ++m_readCount;
                for (char c : chunk) {
                    const auto byte = static_cast<quint8>(c);
                    // The speed the pty had before the host configured it
                    // comes back when the host closes its port; a byte read
                    // then left before the close, at the host's speed.
                    const bool ignored = speed != m_idleSpeed && !usesSpeed(speed);
                    if (m_received.size() < kMaxLog)
                        m_received.push_back({ byte, speed, m_readCount, elapsed, ignored });
                    if (!ignored)
                        handleByte(byte, now);
                }
            }
        }
        // Comes after the reading so that a 0x60 can be answered in the same pass. For the
        // three-channel variant both speeds are 921600, so a host already there gets its reply
        // without a change of speed.
        if (m_awaitingMemorySpeed) {
            if (speedOf(m_master) == memorySpeed()) {
                m_awaitingMemorySpeed = false;
                sendReply(kMemoryOpen, now);
            } else if (now >= m_memorySpeedDeadline) {
                // The reply would be garbage on the host's side: the device
                // is as good as never switched.
                m_awaitingMemorySpeed = false;
                m_memoryMode = false;
                m_wrongSpeed.append(QStringLiteral("memory open not sent: the line is at %1 baud, "
                                                   "not %2")
                                        .arg(speedOf(m_master))
                                        .arg(memorySpeed()));
            }
        }
        // Frames are made before the flush so that they can leave in this pass. A requested
        // hang-up comes last, after one more attempt to write what is due.
        produceFrames(now);
        flushOutput(now);
        if (m_hangUpNow && m_master >= 0)
            closeMaster();
    }
}

void LegacyDeviceSimulator::closeMaster()
{
    m_pty->closeMaster();
    m_master = -1;
    m_hungUp = true;
    m_hangUpNow = false;
    m_outbox.clear();
    m_writing.clear();
}

void LegacyDeviceSimulator::handleByte(quint8 byte, Clock::time_point now)
{
    // Must be tested before any command: the letters a to f are 0x61 to 0x66, the same values as
    // memory commands. The "e" in "A1.ecx" would otherwise start a new file request.
    if (m_collecting != Collecting::Nothing) {
        if (byte == static_cast<quint8>(kBar)) {
            handleName(now);
        } else if (m_name.size() < kMaxName) {
            m_name.append(static_cast<char>(byte));
        }
        return;
    }
    // From here on 0x5A, 0xA5 and 0x11 mean nothing until 0x61 leaves memory mode.
    if (m_memoryMode) {
        handleMemoryCommand(byte, now);
        return;
    }
    switch (byte) {
    case kStartMemory:
        // The device is in memory mode at once (commands right behind 0x60
        // count as memory commands); its reply waits for the line speed.
        m_streaming = false;
        m_memoryMode = true;
        m_awaitingMemorySpeed = true;
        m_memorySpeedDeadline = now + std::chrono::milliseconds(100);
        break;
    case kStartEcg:
        m_streaming = true;
        m_stopAfterFrames = -1;
        // A repeated 0x5A restarts the timing, so a new first frame is due immediately.
        m_streamStart = now;
        m_streamFramesDue = 0;
        break;
    case kStopEcg:
        if (m_streaming) {
            if (m_framesAfterStop > 0)
                m_stopAfterFrames = m_framesSent + m_framesAfterStop;
            else
                m_streaming = false;
        }
        break;
    case kSerial:
        sendReply(kSerial, now, m_serial);
        break;
    default:
        break; // a real device ignores what it does not know
    }
}

void LegacyDeviceSimulator::handleMemoryCommand(quint8 byte, Clock::time_point now)
{
    switch (byte) {
    case kStopMemory:
        m_memoryMode = false;
        m_listRequested = false;
        m_transferActive = false;
        break;
    // Only arms the list; the block itself waits for the host's 0x63. Asking for it abandons a
    // running transfer.
    case kFileList:
        m_listRequested = true;
        m_transferActive = false;
        break;
    case kConfirm:
        // The host pulls the data: each 0x63 releases the whole list or one block of the file. A
        // pending list goes first.
        if (m_listRequested) {
            m_listRequested = false;
            sendBlock(m_listOverride.isNull() ? listBlock() : m_listOverride, false, now);
        } else if (m_transferActive) {
            const int blocks = m_transfer.size() / kBlock;
            if (m_blocksSent < blocks) {
                sendBlock(m_transfer.mid(m_blocksSent * kBlock, kBlock), true, now);
                ++m_blocksSent;
            } else if (m_answerExtraConfirm) {
                sendBlock(QByteArray(kBlock, '\0'), true, now);
            }
        }
        break;
    case kStop:
        if (m_transferActive) {
            m_transferActive = false;
            sendReply(kStopped, now);
        }
        break;
    case kGetFile:
        m_collecting = Collecting::GetFileName;
        m_name.clear();
        break;
    case kRemoveFile:
        m_collecting = Collecting::RemoveFileName;
        m_name.clear();
        break;
    default:
        break;
    }
}

void LegacyDeviceSimulator::handleName(Clock::time_point now)
{
    const QString name = QString::fromUtf8(m_name);
    const Collecting what = m_collecting;
    m_collecting = Collecting::Nothing;
    m_name.clear();
    int index = -1;
    for (int i = 0; i < m_files.size(); ++i) {
        if (m_files[i].first == name)
            index = i;
    }
    if (index < 0) {
        sendReply(kFileNotFound, now);
        return;
    }
    if (what == Collecting::RemoveFileName) {
        m_files.remove(index);
        sendReply(kFileRemoved, now);
        return;
    }
    // The stream is built once and kept, so removing or replacing the file later does not disturb
    // the blocks still to come.
    m_transfer = transferStream(m_files[index].second);
    m_blocksSent = 0;
    m_transferActive = true;
    m_transferQueued = 0;
    sendReply(kFileReady, now);
}

void LegacyDeviceSimulator::sendReply(quint8 reply, Clock::time_point now, const QByteArray& body)
{
    // Dropping wins over the delay, garble and extra-byte knobs.
    if (std::find(m_dropped.begin(), m_dropped.end(), reply) != m_dropped.end())
        return;
    Clock::time_point when = now;
    const auto delay = m_replyDelay.find(reply);
    if (delay != m_replyDelay.end())
        when += std::chrono::milliseconds(delay->second);
    const auto garbled = m_garbled.find(reply);
    QByteArray bytes(1, static_cast<char>(garbled != m_garbled.end() ? garbled->second : reply));
    // The body follows even a garbled reply byte, and the extra bytes come after the body.
    bytes.append(body);
    const auto extra = m_extraAfter.find(reply);
    if (extra != m_extraAfter.end())
        bytes.append(extra->second);
    queue(bytes, when);
}

void LegacyDeviceSimulator::sendBlock(const QByteArray& block, bool transfer, Clock::time_point now)
{
    QByteArray bytes = block;
    if (m_shortBlock > 0) {
        bytes.chop(m_shortBlock);
        m_shortBlock = 0;
    }
    queue(bytes, now + std::chrono::milliseconds(m_blockDelayMs), transfer);
}

// The single way into m_outbox. Once the hang-up limit is reached nothing more is accepted, so the
// line closes right after the last permitted byte. With a limit of 4000, the first block of 3000
// passes whole and the second is cut to 1000.
void LegacyDeviceSimulator::queue(const QByteArray& bytes, Clock::time_point notBefore, bool transfer)
{
    if (m_master < 0 || m_hangUpWhenFlushed)
        return;
    QByteArray out = bytes;
    if (transfer && m_hangUpAfter >= 0) {
        const qint64 room = m_hangUpAfter - m_transferQueued;
        if (room <= out.size()) {
            out.truncate(static_cast<int>(qMax<qint64>(room, 0)));
            m_hangUpWhenFlushed = true;
        }
        m_transferQueued += out.size();
    }
    m_outbox.push_back({ out, notBefore, transfer });
}

void LegacyDeviceSimulator::produceFrames(Clock::time_point now)
{
    if (!m_streaming || m_frames.empty() || m_master < 0)
        return;
    const qint64 elapsedUs
        = std::chrono::duration_cast<std::chrono::microseconds>(now - m_streamStart).count();
    // The + 1 makes the first frame due at once: 10 ms into a stream at 800 per second, 8 + 1 = 9
    // frames are due.
    const qint64 due = elapsedUs * m_frameRate / 1000000 + 1;
    size_t queued = m_writing.size();
    for (const Outgoing& item : m_outbox)
        queued += item.bytes.size();
    QByteArray bytes;
    // A frame skipped for lack of room is used up in m_streamFramesDue but not in m_framesSent.
    // The data therefore resumes with the next unsent frame, and skipped frames do not count
    // towards the number still owed after 0xA5.
    for (; m_streamFramesDue < due; ++m_streamFramesDue) {
        // A host that stops reading makes a real line drop what it cannot
        // take; the peer does not pile frames up without bound.
        if (queued + bytes.size() < static_cast<size_t>(kMaxOutboxBytes)) {
            bytes.append(m_frames[static_cast<size_t>(m_framesSent % m_frames.size())]);
            ++m_framesSent;
        }
        if (m_stopAfterFrames >= 0 && m_framesSent >= m_stopAfterFrames) {
            m_streaming = false;
            m_stopAfterFrames = -1;
            break;
        }
    }
    if (!bytes.isEmpty())
        queue(bytes, now);
}

void LegacyDeviceSimulator::flushOutput(Clock::time_point now)
{
    while (m_master >= 0) {
        if (m_writing.isEmpty()) {
            // Only the front item is checked. One that is not yet due holds back everything behind
            // it, which keeps replies in order.
            if (m_outbox.empty() || m_outbox.front().notBefore > now)
                break;
            m_writing = m_outbox.front().bytes;
            m_outbox.pop_front();
            if (m_writing.isEmpty())
                continue;
        }
        if (now < m_nextWrite)
            break;
        // With pieces of 30, an item of 100 bytes goes out as 30, 30, 30 and 10. A piece never
        // spans two items.
        const int size = m_pieceSize > 0 ? qMin(m_pieceSize, m_writing.size()) : m_writing.size();
        const qint64 written = m_pty->writeMaster(m_writing.left(size));
        if (written <= 0)
            break; // the pty is full (EAGAIN) or gone; try again later
        m_bytesSent += written;
        // The pty may take only part of a piece; the rest stays in m_writing for the next write.
        m_writing.remove(0, static_cast<int>(written));
        if (m_pieceSize > 0) {
            m_nextWrite = now + std::chrono::milliseconds(m_piecePauseMs);
            if (m_piecePauseMs > 0)
                break;
        }
    }
    // Waits for both buffers, so that the bytes allowed before the hang-up are really handed over
    // first.
    if (m_hangUpWhenFlushed && m_writing.isEmpty() && m_outbox.empty())
        closeMaster();
}

// Each entry is the name between '<' 0x01 and 0x02 '>', so "A1.ecx" takes 10 bytes. A zero byte
// ends the list.
QByteArray LegacyDeviceSimulator::listBlock() const
{
    QByteArray block;
    for (const auto& file : m_files) {
        block.append('<');
        block.append('\x01');
        block.append(file.first.toUtf8());
        block.append('\x02');
        block.append('>');
    }
    block.append('\0');
    // Rounded up to whole blocks after the end mark is added: entries of exactly 3000 bytes become
    // 3001 and so need 6000. An empty list is one block of zeros.
    const int size = qMax(kBlock, (block.size() + kBlock - 1) / kBlock * kBlock);
    block.append(QByteArray(size - block.size(), '\0'));
    return block;
}

// Layout: four bars, the file size low byte first, four bars, then the file from offset 12. A size
// of 3000 (0x0BB8) is written as B8 0B 00 00.
QByteArray LegacyDeviceSimulator::transferStream(const QByteArray& file) const
{
    QByteArray stream(4, kBar);
    const quint32 size = static_cast<quint32>(file.size());
    for (int i = 0; i < 4; ++i)
        stream.append(static_cast<char>((size >> (8 * i)) & 0xFF));
    stream.append(QByteArray(4, kBar));
    stream.append(file);
    // Whole blocks, and at least one block after the header block.
    const int blocks = qMax(2, (stream.size() + kBlock - 1) / kBlock);
    stream.append(QByteArray(blocks * kBlock - stream.size(), '\0'));
    // Applied last, so offsets can hit the header as well: 4 is the lowest size byte and 12 the
    // first byte of a non-empty file. Offsets beyond this stream are skipped.
    for (const auto& entry : m_transferBytes) {
        if (entry.first >= 0 && entry.first < stream.size())
            stream[entry.first] = static_cast<char>(entry.second);
    }
    return stream;
}
