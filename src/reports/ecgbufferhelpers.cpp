/*
 * Searches and measures ECG frames held in a packet buffer: it finds QRS marks, takes beat
 * intervals, value ranges and lead values, averages beats into one cycle and labels the Q, R and S
 * points of a complex. The functions keep no state between calls; each walks the buffer from
 * positions its caller passes in. A read through getPacket moves the position on by one frame, so
 * backward walks step back two to gain one, and a mark's own position has to be saved before the
 * read or recovered after it. Lead values come from DrawPlots::getValueForChannel, in microvolts.
 */
#include "reports/ecgbufferhelpers.h"

#include "model/truncatedint.h"
#include "model/ubppacket.h"
#include "reportdata/mirvandata.h"
#include "reports/drawplots.h"
#include "reports/packetbuffer.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

using Channel = UBPChannels::UBPChannelNames;

// At 500 frames per second this is 100 seconds; the two search limits below are 15 seconds and 3
// seconds.
constexpr int ShiftStepLimit = 50000;
constexpr unsigned long BorderSearchFrames = 7500;
constexpr unsigned long AxisSearchFrames = 1500;
constexpr double FramesPerSecond = 500.0;

// The twelve leads whose values share one scale. QRS marks (drawn as 1000) and heart rate stay
// out, as they would distort a common range.
const Channel kLeads[] = {Channel::UBP_I,  Channel::UBP_II, Channel::UBP_III, Channel::UBP_AVL,
                          Channel::UBP_AVR, Channel::UBP_AVF, Channel::UBP_V1,  Channel::UBP_V2,
                          Channel::UBP_V3,  Channel::UBP_V4,  Channel::UBP_V5,  Channel::UBP_V6};

// Room reserved for a list of count values: never more than the buffer
// holds, which a walk cannot exceed without failing.
int reserveFor(const PacketBuffer* buffer, unsigned long count)
{
    const unsigned long bound = std::min<unsigned long>(count, buffer->getCount());
    // Capped before the cast, because a count above the int range would otherwise turn into a
    // wrong or negative size.
    return static_cast<int>(std::min<unsigned long>(bound, static_cast<unsigned long>(std::numeric_limits<int>::max())));
}

// The lowest and highest value of `channels` over `count` frames from
// `from`; a frame that cannot be read ends the walk with a debug line
// naming `caller`.
void rangeInBuffer(PacketBuffer* buffer, unsigned long from, unsigned long count, const Channel* first,
                   const Channel* last, double& min, double& max, const char* caller)
{
    // Starting at the opposite extremes lets the first value replace both. If no frame is read,
    // min stays greater than max, which tells a caller that the range is empty; after a later
    // failure the range covers the frames read so far.
    min = std::numeric_limits<double>::max();
    max = std::numeric_limits<double>::lowest();
    unsigned long p = from;
    UBPpacket frame;
    for (unsigned long i = 0; i < count; ++i) {
        if (buffer->getPacket(frame, p) != 0) {
            qDebug().noquote() << QStringLiteral("EcgBufferHelpers::%1 error pointer").arg(QLatin1String(caller))
                               << p << count << from;
            return;
        }
        for (const Channel* channel = first; channel != last; ++channel) {
            const double value = DrawPlots::getValueForChannel(frame, *channel);
            max = std::max(max, value);
            min = std::min(min, value);
        }
    }
}

} // namespace

// Counts the frames from p back to the nearest QRS mark, 0 when the frame at p carries it. The
// steps taken so far also come back when a read fails or once the limit is passed, so the largest
// result is 50001 and the number alone does not prove that a mark was found.
int EcgBufferHelpers::findShiftFromPrevQRS(PacketBuffer* buffer, unsigned long p)
{
    UBPpacket frame;
    buffer->getPacket(frame, p);
    int steps = 0;
    while (!frame.qrs) {
        ++steps;
        // The read left p one past its frame, so two back lands on the frame before it.
        buffer->decPointer(p, 2);
        if (buffer->getPacket(frame, p) != 0)
            return steps;
        if (steps > ShiftStepLimit)
            return steps;
    }
    return steps;
}

// Measures the beat interval before the latest mark, counting from the frame just ahead of that
// mark. With marks at 1500 and 2010 and p at 2100, b is 90, q becomes 2009 and the result is 509,
// one less than the distance between the marks.
int EcgBufferHelpers::findLastShiftQRS(PacketBuffer* buffer, const unsigned long& p)
{
    const int b = findShiftFromPrevQRS(buffer, p);
    unsigned long q = p;
    buffer->decPointer(q, b > 0 ? static_cast<unsigned long>(b) + 1 : 1);
    const int c = findShiftFromPrevQRS(buffer, q);
    // Zero means the frame just before the mark is itself marked; the distance from p to that
    // frame is returned instead.
    return c != 0 ? c : b + 1;
}

// Compares two neighbouring beat intervals, the earlier minus the later, so a negative result
// means the later one is longer. With marks at 1000, 1500 and 2010 and p at 2100: a is 90, b is
// 509, v goes back 600 frames to the mark at 1500, and 499 - 509 gives -10. The missing frame in
// each interval cancels out.
int EcgBufferHelpers::findDiffShiftQRS(PacketBuffer* buffer, const unsigned long& p)
{
    const int a = findShiftFromPrevQRS(buffer, p);
    const int b = findLastShiftQRS(buffer, p);
    unsigned long v = p;
    const long long back = b > 0 ? static_cast<long long>(a) + b + 1 : static_cast<long long>(a) + 1;
    buffer->decPointer(v, static_cast<unsigned long>(std::max<long long>(back, 0)));
    return findLastShiftQRS(buffer, v) - b;
}

int EcgBufferHelpers::countQRS(PacketBuffer* buffer, unsigned long from, unsigned long to)
{
    const quint32 n = buffer->getBufferSize(from, to);
    unsigned long p = from;
    int count = 0;
    UBPpacket frame;
    for (quint32 i = 0; i < n; ++i) {
        buffer->getPacket(frame, p);
        if (frame.qrs)
            ++count;
    }
    return count;
}

// Returns the position of an earlier QRS mark, or 0 when none turns up within maxSteps or a read
// fails. The first frame read is p - 2, so a call that starts on a mark moves on to an earlier
// beat, which is how findQrsComplexBorder chains two calls.
unsigned long EcgBufferHelpers::findPrevQrsPointer(PacketBuffer* buffer, unsigned long p, unsigned long maxSteps)
{
    unsigned long q = p;
    UBPpacket frame;
    for (unsigned long step = 1; step <= maxSteps; ++step) {
        buffer->decPointer(q, 2);
        if (buffer->getPacket(frame, q) != 0) {
            qDebug() << "EcgBufferHelpers::findPrevQrsPointer error pointer" << p << maxSteps << step;
            return 0;
        }
        if (frame.qrs) {
            // Undoes the advance of the read, so that q is the mark's own position.
            buffer->decPointer(q, 1);
            return q;
        }
    }
    return 0;
}

// Unlike the backward search, this one tests the frame at p too, so a caller standing on a mark
// gets that mark back unless it steps past it first. The walk is also bounded by the size the
// buffer reports for p, whatever maxSteps asks for.
unsigned long EcgBufferHelpers::findNextQrsPointer(PacketBuffer* buffer, unsigned long p, unsigned long maxSteps)
{
    unsigned long n = std::min<unsigned long>(maxSteps, buffer->getBufferSize(p));
    unsigned long q = p;
    UBPpacket frame;
    while (n > 0) {
        // Saved before the read, which moves q past the frame.
        const unsigned long index = q;
        if (buffer->getPacket(frame, q) != 0) {
            qDebug() << "EcgBufferHelpers::findNextQrsPointer error pointer" << p << maxSteps << n;
            return 0;
        }
        if (frame.qrs)
            return index;
        --n;
    }
    return 0;
}

// Frames the last but one beat before p, since its following interval is already known. That
// interval n sets both sides: start lies half of it before the mark, end the whole of it after.
// All three outputs stay 0 when either mark is missing.
void EcgBufferHelpers::findQrsComplexBorder(PacketBuffer* buffer, unsigned long p, unsigned long& start,
                                            unsigned long& end, unsigned long& qrs)
{
    start = 0;
    end = 0;
    qrs = 0;
    const unsigned long b = findPrevQrsPointer(buffer, p, BorderSearchFrames);
    if (b == 0)
        return;
    const unsigned long c = findPrevQrsPointer(buffer, b, BorderSearchFrames);
    if (c == 0)
        return;
    const unsigned long n = buffer->getBufferSize(c, b);
    qrs = c;
    start = c;
    // The odd frame goes to the front: n = 501 moves start back 250 + 1 = 251 frames.
    buffer->decPointer(start, n / 2 + n % 2);
    end = c;
    buffer->incPointer(end, n);
}

void EcgBufferHelpers::getChannelRangeInBuffer(PacketBuffer* buffer, unsigned long from, unsigned long count,
                                               UBPChannels::UBPChannelNames channel, double& min, double& max)
{
    rangeInBuffer(buffer, from, count, &channel, &channel + 1, min, max, "getChannelRangeInBuffer");
}

void EcgBufferHelpers::getAllChannelsRangeInBuffer(PacketBuffer* buffer, unsigned long from, unsigned long count,
                                                   double& min, double& max)
{
    rangeInBuffer(buffer, from, count, std::begin(kLeads), std::end(kLeads), min, max,
                  "getAllChannelsRangeInBuffer");
}

// A frame lasts 2 ms, so 250 frames give 500 ms.
double EcgBufferHelpers::getIntervalInMs(PacketBuffer* buffer, unsigned long from, unsigned long to)
{
    return buffer->getBufferSize(from, to) * 1000.0 / FramesPerSecond;
}

double EcgBufferHelpers::getHeartAxeLive(PacketBuffer* buffer, unsigned long p)
{
    unsigned long q = findPrevQrsPointer(buffer, p, AxisSearchFrames);
    if (q == 0)
        return 0.0;
    UBPpacket frame;
    if (buffer->getPacket(frame, q) != 0)
        return 0.0;
    return MirvanData::getAngleAVF(DrawPlots::getValueForChannel(frame, Channel::UBP_I) / 1000.0,
                                   DrawPlots::getValueForChannel(frame, Channel::UBP_AVF) / 1000.0);
}

// A failed read ends the list early, so callers must go by its size and not by count.
QVector<double> EcgBufferHelpers::getNumChannelValuesFromBuffer(UBPChannels::UBPChannelNames channel,
                                                                PacketBuffer* buffer, unsigned long from,
                                                                unsigned long count)
{
    QVector<double> values;
    values.reserve(reserveFor(buffer, count));
    unsigned long p = from;
    UBPpacket frame;
    for (unsigned long i = 0; i < count; ++i) {
        if (buffer->getPacket(frame, p) != 0) {
            qDebug() << "EcgBufferHelpers::getNumChannelValuesFromBuffer error read" << i << from;
            return values;
        }
        values.append(DrawPlots::getValueForChannel(frame, channel));
    }
    return values;
}

QVector<double> EcgBufferHelpers::getChannelValuesFromBuffer(UBPChannels::UBPChannelNames channel,
                                                             PacketBuffer* buffer, unsigned long from,
                                                             unsigned long to)
{
    return getNumChannelValuesFromBuffer(channel, buffer, from, buffer->getBufferSize(from, to));
}

// Averages the beats of a range into one cycle of cycleLength frames. The first pass places a
// window around each usable QRS mark; the second moves through all windows in step and writes the
// mean of their k-th frames as output frame k. Output is emptied first, and outSize stays 0 when
// no window fits, which includes a cycleLength of zero or less.
void EcgBufferHelpers::getCardioCyclesData(PacketBuffer* source, unsigned long from, unsigned long count,
                                           int cycleLength, PacketBuffer* output, unsigned long& outSize)
{
    // One window per QRS mark but the first; its read position runs along.
    struct qrsMarkData
    {
        quint64 qrsPos = 0;
        quint64 startPos = 0;
        quint64 endPos = 0;
        quint64 curQrsPos = 0;
        quint64 curPos = 0;
    };

    outSize = 0;
    output->clean();
    const unsigned long length = cycleLength > 0 ? static_cast<unsigned long>(cycleLength) : 0;
    const unsigned long half = length / 2;
    // Takes the extra frame of an odd length: 501 splits into 250 and 251.
    const unsigned long rest = length - half;

    // Windows are placed by their offset in the range, so one that would
    // reach before `from` or past its end is left out instead of wrapping to
    // the record's other end.
    QList<qrsMarkData> windows;
    bool firstMark = true;
    unsigned long p = from;
    UBPpacket frame;
    for (unsigned long i = 0; i < count; ++i) {
        if (source->getPacket(frame, p) != 0) {
            qDebug() << "EcgBufferHelpers::getCardioCyclesData read error" << i << p;
            // Windows found before the failure are still averaged.
            break;
        }
        if (!frame.qrs)
            continue;
        if (firstMark) {
            firstMark = false;
            continue;
        }
        const unsigned long after = i + 1; // offset of the pointer after the mark
        // The order matters, as these are unsigned numbers: after < half is ruled out before after
        // - half is computed below, and after never exceeds count. With length 500 and a mark at
        // offset 299, after is 300, so the window runs from offset 50 to 550 and needs a count of
        // at least 550.
        if (length == 0 || after < half || rest > count - after)
            continue;
        qrsMarkData window;
        window.qrsPos = p;
        unsigned long start = from;
        source->incPointer(start, after - half);
        unsigned long end = p;
        source->incPointer(end, rest);
        window.startPos = start;
        window.endPos = end;
        window.curQrsPos = p;
        window.curPos = start;
        windows.append(window);
    }
    qDebug() << "EcgBufferHelpers::getCardioCyclesData found cycles:" << windows.size();
    if (windows.isEmpty()) {
        output->initBuffer(0);
        return;
    }

    outSize = length;
    output->initBuffer(length);
    qDebug() << "EcgBufferHelpers::getCardioCyclesData buffer size:" << outSize << cycleLength;
    // Signed, so that negative channel sums are divided as signed numbers.
    const long long n = windows.size();
    for (unsigned long k = 0; k < length; ++k) {
        // Wide sums, because adding many windows would overflow the 16-bit result type.
        long long sums[UBPpacket::ChannelCount] = {};
        bool qrs = false;
        bool pacemaker = false;
        for (int w = 0; w < windows.size(); ++w) {
            qrsMarkData& window = windows[w];
            // A copy in the pointer type of the buffer; quint64 can be a different type from
            // unsigned long, and a reference would not bind to it.
            unsigned long position = window.curPos;
            if (source->getPacket(frame, position) != 0)
                qDebug() << "EcgBufferHelpers::getCardioCyclesData" << w << "error read at" << window.curPos;
            window.curPos = position;
            for (int c = 0; c < UBPpacket::ChannelCount; ++c)
                sums[c] += frame.channels[c];
            // A mark in any window marks the mean frame. Each window's own mark falls on k = half
            // - 1, so the beats line up there.
            qrs = qrs || frame.qrs;
            pacemaker = pacemaker || frame.pacemaker;
        }
        UBPpacket mean;
        for (int c = 0; c < UBPpacket::ChannelCount; ++c)
            mean.channels[c] = static_cast<qint16>(sums[c] / n);
        mean.qrs = qrs;
        mean.pacemaker = pacemaker;
        output->addPacket(mean);
    }
}

QList<EcgBufferHelpers::UBPLabel> EcgBufferHelpers::createComplexLabel(PacketBuffer* buffer, unsigned long before,
                                                                       unsigned long next, unsigned long qrs)
{
    const auto point = [](const QString& name, quint64 position) {
        UBPLabel label;
        label.name = name;
        label.position = position;
        return label;
    };
    const auto value = [](const QString& name, double v, const QString& unit) {
        UBPLabel label;
        label.name = name;
        label.value = v;
        label.unit = unit;
        return label;
    };

    QList<UBPLabel> labels;
    labels.append(point(QStringLiteral("u"), qrs));
    const quint32 rr = buffer->getBufferSize(qrs, next);
    labels.append(value(QStringLiteral("RR интервал"), rr * 1000.0 / FramesPerSecond, tr("мс")));

    // At most 100 frames, 200 ms, on each side, and never further than the neighbouring positions
    // before and next.
    const unsigned long b = std::min<unsigned long>(buffer->getBufferSize(before, qrs), 100);
    const unsigned long a = std::min<unsigned long>(rr, 100);

    unsigned long from = qrs;
    buffer->decPointer(from, b);
    int iR = -1;
    double vR = 0.0;
    findMaxPosValue(getNumChannelValuesFromBuffer(Channel::UBP_I, buffer, from, b + a), iR, vR);
    if (iR < 0) // nothing read: R stays at the mark
        iR = static_cast<int>(b);
    unsigned long r = qrs;
    // The index counts from b frames ahead of the mark, so b is taken off: with b = 100 and iR =
    // 112, R lies 12 frames after the mark. A negative difference puts it before.
    buffer->shiftPointer(r, static_cast<long>(iR) - static_cast<long>(b));
    labels.append(point(QStringLiteral("R"), r));
    labels.append(value(QStringLiteral("Rval"), vR, tr("мВ")));
    labels.append(value(QStringLiteral("RU diff"), static_cast<double>(static_cast<long>(iR) - static_cast<long>(b)),
                        tr("пак")));

    int iS = -1;
    double vS = 0.0;
    findMinPosValue(getNumChannelValuesFromBuffer(Channel::UBP_I, buffer, r, a), iS, vS);
    unsigned long s = r;
    // Index 0 means R itself is the lowest value, and -1 that nothing was read; S stays on R in
    // both cases.
    if (iS > 0)
        buffer->incPointer(s, static_cast<unsigned long>(iS));
    labels.append(point(QStringLiteral("S"), s));
    labels.append(value(QStringLiteral("Sval"), vS, tr("мВ")));
    labels.append(value(QStringLiteral("SU diff"), buffer->getBufferSize(qrs, s), tr("пак")));

    unsigned long qFrom = r;
    buffer->decPointer(qFrom, b);
    int iQ = -1;
    double vQ = 0.0;
    findMinPosValue(getNumChannelValuesFromBuffer(Channel::UBP_I, buffer, qFrom, b), iQ, vQ);
    // With nothing read, b makes the shift below zero, so Q falls on R.
    if (iQ < 0)
        iQ = static_cast<int>(b);
    unsigned long q = r;
    buffer->shiftPointer(q, static_cast<long>(iQ) - static_cast<long>(b));
    labels.append(point(QStringLiteral("Q"), q));
    labels.append(value(QStringLiteral("Qval"), vQ, tr("мВ")));
    labels.append(value(QStringLiteral("QU diff"), buffer->getBufferSize(q, qrs), tr("пак")));
    return labels;
}

// The strict comparison keeps the first of several equal peaks. An empty list leaves index at -1,
// which callers must test before using it, and value at the lowest double.
void EcgBufferHelpers::findMaxPosValue(const QVector<double>& list, int& index, double& value)
{
    index = -1;
    value = std::numeric_limits<double>::lowest();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i) > value) {
            index = i;
            value = list.at(i);
        }
    }
}

void EcgBufferHelpers::findMinPosValue(const QVector<double>& list, int& index, double& value)
{
    index = -1;
    value = std::numeric_limits<double>::max();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i) < value) {
            index = i;
            value = list.at(i);
        }
    }
}

// Scales magnitudes to 0 to 100 between the smallest and the largest, ignoring signs: -10, 20, 50
// becomes 0, 25, 100.
QVector<int> EcgBufferHelpers::getDervPerc(const QVector<int>& list)
{
    QVector<int> result(list.size());
    if (list.isEmpty())
        return result;
    long long mn = std::numeric_limits<long long>::max();
    long long mx = -1;
    for (const int element : list) {
        // Widened first, since the magnitude of the lowest int does not fit in an int; the
        // multiplication by 100 below needs the room too.
        const long long magnitude = std::llabs(static_cast<long long>(element));
        mn = std::min(mn, magnitude);
        mx = std::max(mx, magnitude);
    }
    for (int i = 0; i < list.size(); ++i) {
        // Equal magnitudes would divide by zero, so every element counts as full scale.
        if (mx == mn)
            result[i] = 100;
        else
            result[i] = static_cast<int>((std::llabs(static_cast<long long>(list.at(i))) - mn) * 100 / (mx - mn));
    }
    return result;
}

// Slope over five neighbouring values, the two before minus the two after, halved. A rising signal
// therefore gives negative numbers: 0, 10, 20, 30, 40 yields -30 in the middle. The first two and
// last two elements lack neighbours and stay 0, as does a whole list of four or fewer.
QVector<int> EcgBufferHelpers::getChannelValuesDerv(const QVector<double>& list)
{
    QVector<int> result(list.size(), 0);
    if (list.size() <= 4)
        return result;
    for (int k = 2; k <= list.size() - 3; ++k)
        result[k] = truncatedToInt((list.at(k - 2) + list.at(k - 1) - list.at(k + 1) - list.at(k + 2)) * 0.5);
    return result;
}
