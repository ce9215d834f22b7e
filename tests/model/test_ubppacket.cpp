/*
 * Checks that a UBPpacket starts out zeroed and that no field is lost when it is copied, assigned
 * or carried in a QVariant. Both tests start from one filled frame, whose fields all differ from
 * the defaults, so a field that was skipped cannot pass by chance.
 */
#include "model/ubppacket.h"

#include <QVariant>
#include <QVector>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// No channel comes out as 0, because 37 does not divide 1000: index 0 gives -1000, index 1 gives
// -963.
UBPpacket filledFrame()
{
    UBPpacket frame;
    for (int i = 0; i < UBPpacket::ChannelCount; ++i) {
        frame.channels[i] = static_cast<qint16>(-1000 + 37 * i);
    }
    frame.resp = -123456;
    frame.statusFlag = frame.pacemaker = frame.wireR = frame.wireL = frame.wireF = true;
    frame.wireC1 = frame.wireC2 = frame.wireC3 = frame.wireC4 = frame.wireC5 = frame.wireC6
        = true;
    frame.gain = 99;
    frame.qrs = true;
    frame.heartRate = 72;
    return frame;
}

// Compares field by field, since a memcmp of the whole struct would also compare padding bytes. A
// new field must be added here and in filledFrame.
bool sameFields(const UBPpacket& a, const UBPpacket& b)
{
    return std::memcmp(a.channels, b.channels, sizeof a.channels) == 0 && a.resp == b.resp
        && a.statusFlag == b.statusFlag && a.pacemaker == b.pacemaker && a.wireR == b.wireR
        && a.wireL == b.wireL && a.wireF == b.wireF && a.wireC1 == b.wireC1
        && a.wireC2 == b.wireC2 && a.wireC3 == b.wireC3 && a.wireC4 == b.wireC4
        && a.wireC5 == b.wireC5 && a.wireC6 == b.wireC6 && a.gain == b.gain && a.qrs == b.qrs
        && a.heartRate == b.heartRate;
}

TEST(UBPpacket, DefaultFrameIsZeroWithEveryElectrodeDetached)
{
    // Also a frame made in place over used memory, as the containers do.
    QVector<UBPpacket> frames(1, filledFrame());
    // The filled frame is dropped first, so the three frames checked below are all made by
    // default.
    frames.resize(0);
    frames.resize(3);
    for (const UBPpacket& frame : frames) {
        for (qint16 value : frame.channels) {
            EXPECT_EQ(value, 0);
        }
        EXPECT_EQ(frame.resp, 0);
        EXPECT_FALSE(frame.statusFlag || frame.pacemaker || frame.qrs);
        EXPECT_FALSE(frame.wireR || frame.wireL || frame.wireF || frame.wireC1 || frame.wireC2
            || frame.wireC3 || frame.wireC4 || frame.wireC5 || frame.wireC6);
        EXPECT_EQ(frame.gain, 0);
        EXPECT_EQ(frame.heartRate, 0);
    }
}

TEST(UBPpacket, CopiesKeepEveryFieldAlsoThroughAVariant)
{
    const UBPpacket source = filledFrame();
    UBPpacket assigned;
    assigned = source;
    const UBPpacket copied(source);
    EXPECT_TRUE(sameFields(assigned, source));
    EXPECT_TRUE(sameFields(copied, source));

    // QVariant::fromValue needs the type declared to Qt's meta-type system.
    const QVariant variant = QVariant::fromValue(source);
    ASSERT_TRUE(variant.canConvert<UBPpacket>());
    EXPECT_TRUE(sameFields(variant.value<UBPpacket>(), source));
    EXPECT_STREQ(QMetaType::typeName(qMetaTypeId<UBPpacket>()), "UBPpacket");
}

} // namespace
