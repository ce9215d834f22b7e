#include "reports/packetbuffer.h"

#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

namespace {

// Only channel 0 is set and the rest keeps the defaults of UBPpacket, so a nonzero value makes the
// frame differ from UBPpacket().
UBPpacket frameWithLeadI(short value)
{
    UBPpacket frame;
    frame.channels[0] = value;
    return frame;
}

// A buffer of the capacity holding `frames` frames whose lead I is its index.
PacketBuffer filled(unsigned long capacity, int frames)
{
    PacketBuffer buffer(capacity);
    // Slot and value agree only while frames does not exceed capacity; past that, addPacket writes
    // at head again and overwrites. After n frames that fit, head is n - 1 and count is n.
    for (int i = 0; i < frames; ++i)
        buffer.addPacket(frameWithLeadI(static_cast<short>(i)));
    return buffer;
}

// Compares the whole object, so a reset frame is recognised by all its fields without listing
// them.
bool sameFrame(const UBPpacket& a, const UBPpacket& b)
{
    return std::memcmp(&a, &b, sizeof(UBPpacket)) == 0;
}

} // namespace

TEST(PacketBuffer, FillingToCapacity)
{
    PacketBuffer buffer = filled(5, 5);
    // Head names the newest frame, not the next free slot: five frames in five slots give head 4.
    // The size measured from index 0 is the distance to head, also 4, one less than the count.
    EXPECT_EQ(buffer.getHead(), 4u);
    EXPECT_EQ(buffer.getCount(), 5u);
    EXPECT_EQ(buffer.getBufferSize(0), 4u);
    unsigned long p = 4;
    EXPECT_EQ(buffer.incPointer(p, 1), 0);
    EXPECT_EQ(p, 0u);
    // The 77 makes the reset visible: a refused read overwrites the frame with a default one. Code
    // -2 means an index at or past the capacity, while -1 means a slot inside the storage that has
    // no readable frame.
    UBPpacket out = frameWithLeadI(77);
    EXPECT_EQ(buffer.getSinglePacket(out, 5), -2);
    EXPECT_TRUE(sameFrame(out, UBPpacket()));
    EXPECT_EQ(buffer.getSinglePacket(out, 3), 0);
    EXPECT_EQ(out.channels[0], 3);
}

TEST(PacketBuffer, PointerMovesInAPartlyFilledBuffer)
{
    const PacketBuffer buffer = filled(10, 3);
    struct Case
    {
        const char* what;
        unsigned long from;
        long by;
        int result;
        unsigned long to;
    };
    // Head is 2 and count is 3 here. A move may land on count, the slot the next frame will take.
    // Going forward past it fails and leaves the index at head, 2; going back by more than count
    // fails and leaves it at 0. The distance is what gets checked, not the landing slot: 1 - 2 =
    // -1 wraps to 9 and succeeds although slot 9 has no frame.
    const Case cases[] = {
        {"forward onto the next frame", 2, 1, 0, 3},
        {"forward past count", 2, 2, -1, 2},
        {"forward onto count", 1, 2, 0, 3},
        {"forward by more than count", 0, 4, -1, 2},
        {"back by more than count", 2, -4, -1, 0},
        {"back inside", 2, -2, 0, 0},
        {"back wraps modulo the capacity", 1, -2, 0, 9},
        {"no move", 7, 0, 0, 7},
    };
    for (const Case& c : cases) {
        unsigned long p = c.from;
        EXPECT_EQ(buffer.shiftPointer(p, c.by), c.result) << c.what;
        EXPECT_EQ(p, c.to) << c.what;
    }
    UBPpacket out = frameWithLeadI(5);
    // Index 3 is a legal place for a pointer to wait, as the table shows, but there is nothing to
    // read there yet.
    EXPECT_EQ(buffer.getSinglePacket(out, 3), -1);
    EXPECT_TRUE(sameFrame(out, UBPpacket()));
    unsigned long p = 1;
    EXPECT_EQ(buffer.decPointer(p, 4), -1);
    EXPECT_EQ(p, 0u);
    // The smallest long does not overflow its negation.
    p = 1;
    EXPECT_EQ(buffer.shiftPointer(p, std::numeric_limits<long>::min()), -1);
    EXPECT_EQ(p, 0u);
}

TEST(PacketBuffer, PointerMovesInAFullBuffer)
{
    const PacketBuffer buffer = filled(10, 10);
    // With count equal to capacity, moves of up to ten succeed both ways and wrap: 4 - 5 = -1
    // becomes 9, 8 + 3 = 11 becomes 1, and 9 + 10 = 19 comes back to 9.
    const struct
    {
        unsigned long from;
        long by;
        unsigned long to;
    } cases[] = {{5, -5, 0}, {4, -5, 9}, {8, 3, 1}, {9, 10, 9}, {0, -10, 0}};
    for (const auto& c : cases) {
        unsigned long p = c.from;
        EXPECT_EQ(buffer.shiftPointer(p, c.by), 0) << c.from << " by " << c.by;
        EXPECT_EQ(p, c.to) << c.from << " by " << c.by;
    }
    // The distance runs forward from the first index to the second, so 7 to 2 is 2 - 7 + 10 = 5.
    EXPECT_EQ(buffer.getBufferSize(7, 2), 5u);
    EXPECT_EQ(buffer.getBufferSize(3, 3), 0u);
    EXPECT_EQ(buffer.getBufferSize(2, 7), 5u);
    // initPointer(n) shifts head by n - 1, so 1 means the newest frame. From head 9, -2 gives 9 -
    // 3 = 6 and 3 gives 9 + 2 = 11, wrapped to 1.
    EXPECT_EQ(buffer.initPointer(1), 9u);
    EXPECT_EQ(buffer.initPointer(-2), 6u);
    EXPECT_EQ(buffer.initPointer(3), 1u);
}

TEST(PacketBuffer, InitPointerFallsBackOneBeforeHead)
{
    const PacketBuffer buffer = filled(10, 4);   // head 3
    EXPECT_EQ(buffer.initPointer(1), 3u);
    EXPECT_EQ(buffer.initPointer(-1), 1u);
    // A refused shift yields head - 1 = 2 in both directions, not the index where shiftPointer
    // itself would have stopped.
    EXPECT_EQ(buffer.initPointer(-5), 2u);   // shifting back by 6 fails
    EXPECT_EQ(buffer.initPointer(3), 2u);    // 3 + 2 passes count
    // Both ends of the range are exclusive.
    EXPECT_TRUE(PacketBuffer::pointerInRange(3, 2, 4));
    EXPECT_FALSE(PacketBuffer::pointerInRange(2, 2, 4));
    EXPECT_FALSE(PacketBuffer::pointerInRange(4, 2, 4));
}

TEST(PacketBuffer, ReadingWithAdvance)
{
    PacketBuffer full = filled(4, 4);
    UBPpacket out;
    // getPacket reads at p first and then moves p on by one, so p already names the next frame on
    // return.
    unsigned long p = 3;
    EXPECT_EQ(full.getPacket(out, p), 0);
    EXPECT_EQ(out.channels[0], 3);
    EXPECT_EQ(p, 0u);   // wrapped

    // The capture has to exist before the call whose message it checks.
    LogCapture log;
    p = 4;   // at the capacity: starts again at 0
    EXPECT_EQ(full.getPacket(out, p), 0);
    EXPECT_EQ(out.channels[0], 0);
    EXPECT_EQ(p, 1u);
    EXPECT_TRUE(log.contains("PacketBuffer::getPacket end of buffer"));

    PacketBuffer partial = filled(10, 2);
    // Reading frame 1 moves p to 2, which equals count. The next read fails and leaves p there, so
    // the same index works once another frame has been added.
    p = 1;
    EXPECT_EQ(partial.getPacket(out, p), 0);
    EXPECT_EQ(p, 2u);
    EXPECT_EQ(partial.getPacket(out, p), -1);
    EXPECT_EQ(p, 2u);
    EXPECT_TRUE(sameFrame(out, UBPpacket()));
}

TEST(PacketBuffer, ReplaceCleanResize)
{
    PacketBuffer buffer = filled(6, 3);
    EXPECT_EQ(buffer.replacePacket(frameWithLeadI(42), 3), -1);
    EXPECT_EQ(buffer.replacePacket(frameWithLeadI(42), 1), 0);
    UBPpacket out;
    EXPECT_EQ(buffer.getSinglePacket(out, 1), 0);
    EXPECT_EQ(out.channels[0], 42);

    buffer.resizeBuffer(2);   // the storage is cut below head and count
    EXPECT_EQ(buffer.getCapacity(), 2u);
    // replacePacket answers -1 even past the capacity, where getSinglePacket answers -2 for the
    // same index.
    EXPECT_EQ(buffer.replacePacket(frameWithLeadI(1), 2), -1);
    EXPECT_EQ(buffer.getSinglePacket(out, 2), -2);
    buffer.addPacket(frameWithLeadI(9));   // full storage, head past it: writes at 0
    EXPECT_EQ(buffer.getSinglePacket(out, 0), 0);
    EXPECT_EQ(out.channels[0], 9);

    buffer.clean();
    // Head is 0 for an empty buffer as well as for one holding a single frame; the count tells
    // them apart.
    EXPECT_EQ(buffer.getCount(), 0u);
    EXPECT_EQ(buffer.getHead(), 0u);
    EXPECT_EQ(buffer.getSinglePacket(out, 0), -1);
}

TEST(PacketBuffer, AddingPastTheCapacityWrapsAtHead)
{
    PacketBuffer buffer = filled(3, 3);   // head 2
    EXPECT_EQ(buffer.addPacket(frameWithLeadI(10)), 2u);   // replaces the newest
    // A full buffer is written at head, and head moves on afterwards: 10 goes into slot 2 and head
    // wraps to 0, then 11 goes into slot 0 and head becomes 1. The return value is the slot
    // written.
    EXPECT_EQ(buffer.getHead(), 0u);
    EXPECT_EQ(buffer.addPacket(frameWithLeadI(11)), 0u);
    EXPECT_EQ(buffer.getHead(), 1u);
    EXPECT_EQ(buffer.getCount(), 3u);
    UBPpacket out;
    EXPECT_EQ(buffer.getSinglePacket(out, 0), 0);
    EXPECT_EQ(out.channels[0], 11);
    EXPECT_EQ(buffer.getSinglePacket(out, 2), -1);   // above head

    LogCapture log;
    PacketBuffer none(0);
    // The returned 0 looks like a write to slot 0, so only the count and the log show that nothing
    // was stored.
    EXPECT_EQ(none.addPacket(frameWithLeadI(1)), 0u);
    EXPECT_EQ(none.getCount(), 0u);
    EXPECT_TRUE(log.contains("PacketBuffer::addPacket no room"));
}

TEST(PacketBuffer, EmptyBufferRefusesEverything)
{
    const PacketBuffer buffer(8);
    UBPpacket out = frameWithLeadI(3);
    for (unsigned long index : {0ul, 1ul, 7ul}) {
        EXPECT_EQ(buffer.getSinglePacket(out, index), -1);
        EXPECT_TRUE(sameFrame(out, UBPpacket()));
    }
    unsigned long p = 5;
    // With count 0 a move by one is already too far either way, and both directions leave the
    // index at 0.
    EXPECT_EQ(buffer.incPointer(p, 1), -1);
    EXPECT_EQ(p, 0u);
    p = 5;
    EXPECT_EQ(buffer.decPointer(p, 1), -1);
    EXPECT_EQ(p, 0u);
    double position = 0.25;
    EXPECT_EQ(buffer.getAveragePacket(out, position, 1.0), -1);
    EXPECT_EQ(position, 0.25);
}

TEST(PacketBuffer, MergingReadSteps)
{
    const PacketBuffer buffer = filled(10, 10);
    UBPpacket out = frameWithLeadI(99);
    double position = 0.0;
    // A step merges the frames from floor(position) up to, but not including, floor(position +
    // step). From 0.0 to 0.5 that is none: the call succeeds with a default frame and still
    // advances, and the second half step then takes frame 0.
    EXPECT_EQ(buffer.getAveragePacket(out, position, 0.5), 0);
    EXPECT_TRUE(sameFrame(out, UBPpacket()));
    EXPECT_DOUBLE_EQ(position, 0.5);
    EXPECT_EQ(buffer.getAveragePacket(out, position, 0.5), 0);
    EXPECT_EQ(out.channels[0], 0);
    EXPECT_DOUBLE_EQ(position, 1.0);

    position = 0.0;
    EXPECT_EQ(buffer.getAveragePacket(out, position, 2.5), 0);
    EXPECT_EQ(out.channels[0], 1);   // frames 0 and 1
    EXPECT_DOUBLE_EQ(position, 2.5);
    EXPECT_EQ(buffer.getAveragePacket(out, position, 2.5), 0);
    EXPECT_EQ(out.channels[0], 4);   // frames 2, 3 and 4
    EXPECT_DOUBLE_EQ(position, 5.0);

    // Bad positions and steps change nothing.
    for (const auto& bad : {std::pair<double, double>{-1.0, 1.0}, {0.0, -0.5}, {0.0, 11.0},
                           {std::numeric_limits<double>::quiet_NaN(), 1.0}, {1e300, 1.0},
                           {0.0, std::numeric_limits<double>::infinity()}}) {
        // The position is passed by reference, hence the copy. NaN fails ordinary range
        // comparisons, and 1e300 or infinity fits no integer index, so such values have to be
        // refused before any conversion.
        double at = bad.first;
        out = frameWithLeadI(7);
        EXPECT_EQ(buffer.getAveragePacket(out, at, bad.second), -1) << bad.first << " " << bad.second;
        EXPECT_EQ(out.channels[0], 7);
    }

    // A failed read inside a step leaves the position and the frame alone.
    const PacketBuffer partial = filled(10, 3);
    // Frames 1 and 2 exist but 3 does not, so the whole step is refused instead of returning a
    // partial merge.
    position = 1.0;
    out = frameWithLeadI(7);
    EXPECT_EQ(partial.getAveragePacket(out, position, 3.0), -1);
    EXPECT_EQ(position, 1.0);
    EXPECT_EQ(out.channels[0], 7);
}

TEST(PacketBuffer, MergedFrameFields)
{
    PacketBuffer buffer(3);
    // A step of 2.0 merges frames 0 and 1 only. Frame 2 differs in resp and statusFlag so that a
    // value leaking in from beyond the step would show.
    const short leadI[] = {3, -5, 5};
    const short heartRates[] = {60, 61, 61};
    for (int i = 0; i < 3; ++i) {
        UBPpacket frame;
        frame.channels[0] = leadI[i];
        // The magnitude of -32768 is one more than a short can hold, so it beats 32767 only if
        // magnitudes are compared in a wider type.
        frame.channels[11] = static_cast<short>(i == 1 ? -32768 : 32767);
        frame.wireR = frame.wireL = frame.wireF = true;
        frame.wireC1 = frame.wireC2 = frame.wireC3 = frame.wireC4 = frame.wireC5 = frame.wireC6 = true;
        frame.wireC3 = i != 1;
        frame.qrs = i == 1;
        frame.pacemaker = i == 0;
        frame.gain = static_cast<qint16>(10 - i);
        frame.heartRate = heartRates[i];
        frame.resp = 100 + i;
        frame.statusFlag = i == 2;
        buffer.addPacket(frame);
    }
    UBPpacket out;
    double position = 0.0;
    ASSERT_EQ(buffer.getAveragePacket(out, position, 2.0), 0);
    EXPECT_EQ(out.channels[0], -5);
    EXPECT_EQ(out.channels[11], -32768);
    // Wire flags are joined with AND, so one false frame clears wireC3; qrs and pacemaker are
    // joined with OR, so one true frame sets them.
    EXPECT_FALSE(out.wireC3);
    EXPECT_TRUE(out.wireR && out.wireC6);
    EXPECT_TRUE(out.qrs);
    EXPECT_TRUE(out.pacemaker);
    EXPECT_EQ(out.gain, 9);
    EXPECT_EQ(out.heartRate, 60);   // (60 + 61) / 2 truncated
    EXPECT_EQ(out.resp, 101);       // the last frame's
    EXPECT_FALSE(out.statusFlag);

    EXPECT_EQ(max_by_module({-32768, 32767}), -32768);
    // On equal magnitudes the earlier value wins, and an empty list gives 0.
    EXPECT_EQ(max_by_module({3, -5, 5}), -5);
    EXPECT_EQ(max_by_module({}), 0);
}

TEST(PacketBuffer, MergedFrameKeepsThePeakWhereverItStands)
{
    // Steps of four frames. In step k, channel c has its peak at frame
    // (c + k) % 4 of the step, negative on odd channels; the other frames
    // hold small values of both signs. The merged frame carries each peak,
    // also when it is the first frame of the step or in its middle.
    constexpr int Step = 4;
    constexpr int Steps = 3;
    PacketBuffer buffer(Step * Steps);
    short peaks[Steps][UBPpacket::ChannelCount];
    for (int k = 0; k < Steps; ++k) {
        for (int f = 0; f < Step; ++f) {
            UBPpacket frame;
            for (int c = 0; c < UBPpacket::ChannelCount; ++c) {
                // Channel and step are coded into the value, so a peak from the wrong place is
                // noticed: channel 3 in step 1 peaks at frame (3 + 1) % 4 = 0 with -(1000 + 300 +
                // 1) = -1301.
                const short peak = static_cast<short>((c % 2 == 0 ? 1 : -1) * (1000 + 100 * c + k));
                if (f == (c + k) % Step) {
                    frame.channels[c] = peak;
                    peaks[k][c] = peak;
                } else {
                    frame.channels[c] = static_cast<short>((f % 2 == 0 ? 1 : -1) * (10 * f + c));
                }
            }
            buffer.addPacket(frame);
        }
    }
    // The position is carried from call to call as 0, 4, 8 and 12; the last step ends exactly on
    // the count and is still valid.
    double position = 0.0;
    for (int k = 0; k < Steps; ++k) {
        UBPpacket out;
        ASSERT_EQ(buffer.getAveragePacket(out, position, Step), 0) << k;
        for (int c = 0; c < UBPpacket::ChannelCount; ++c)
            EXPECT_EQ(out.channels[c], peaks[k][c]) << "step " << k << " channel " << c;
    }
}

TEST(PacketBuffer, SharedBufferIsMadeOnce)
{
    PacketBuffer* first = quon_packetbuffer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, quon_packetbuffer());
    EXPECT_EQ(first->getCapacity(), 5400000u);
    // Holds only as long as no earlier test in the same process has added to the shared buffer.
    EXPECT_EQ(first->getCount(), 0u);
}

TEST(PacketBuffer, RandomOperationsStayInBounds)
{
    // The fixed seed repeats the same operations on every run. The plain remainder is used because
    // the standard fixes the output of mt19937 but not that of its distributions.
    std::mt19937 random(102);
    LogCapture log;
    for (int round = 0; round < 200; ++round) {
        // Capacities run from 0 to 11 while p reaches 19, so the empty storage and indexes past
        // the end both come up.
        PacketBuffer buffer(random() % 12);
        for (int step = 0; step < 60; ++step) {
            unsigned long p = random() % 20;
            UBPpacket out;
            double position = static_cast<double>(random() % 40) / 3.0;
            switch (random() % 7) {
            case 0: buffer.addPacket(frameWithLeadI(static_cast<short>(step))); break;
            // The cast comes before the subtraction because the draw is unsigned; the shift then
            // lies between -15 and 14.
            case 1: buffer.shiftPointer(p, static_cast<long>(random() % 30) - 15); break;
            case 2: buffer.getPacket(out, p); break;
            case 3: buffer.getAveragePacket(out, position, static_cast<double>(random() % 50) / 7.0); break;
            case 4: buffer.replacePacket(out, p); break;
            case 5: buffer.resizeBuffer(random() % 12); break;
            default: buffer.initBuffer(random() % 12); break;
            }
            // Every read goes through the bounds checks (the sanitizer build
            // catches a stray index).
            UBPpacket probe;
            // Fourteen indexes reach past the largest possible capacity, 11.
            for (unsigned long index = 0; index < 14; ++index)
                buffer.getSinglePacket(probe, index);
        }
        log.clear();
    }
}
