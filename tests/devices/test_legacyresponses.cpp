/*
 * Feeds bytes by hand to the two response objects the older devices answer with, with no port or
 * device in between. Simulated frames, cut in the middle of one, go into the sampling response and
 * come out as signals; a file list block goes into the other in two writes and is then split into
 * names.
 */
#include "devices/legacyfilelistresponse.h"
#include "devices/legacysamplingresponsecontext.h"

#include "support/legacydevicesimulator.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(LegacySamplingResponseContextTest, SignalsRateBeforeSampleAndFinishesOnce)
{
    // The scale applies to lead II, which is channel b: 200 * 1.9 = 380.
    LegacySamplingResponseContext response(1.9);
    QStringList order;
    QObject::connect(&response, &LegacySamplingResponseContext::hrReceived,
        [&](unsigned char hr) { order << QStringLiteral("hr %1").arg(hr); });
    QObject::connect(&response, &DeviceSamplingResponse::sampleReceived,
        [&](RecordedSample sample) {
            order << QStringLiteral("II %1").arg(sample.ecgSample[ECGChannelNames::II]);
        });
    LegacyDeviceSimulator::FrameFields fields;
    fields.a = 100;
    fields.b = 200;
    fields.heartRate = 72;
    const QByteArray first = LegacyDeviceSimulator::makeFrame(fields);
    fields.heartRate = 0;
    const QByteArray second = LegacyDeviceSimulator::makeFrame(fields);

    // Ten bytes are less than one frame, so nothing is decoded and they are held for the next
    // write.
    EXPECT_FALSE(response.writeData(first.left(10)));
    EXPECT_EQ(response.dataLength(), 10);
    EXPECT_TRUE(response.writeData(first.mid(10) + second));
    // The second frame has rate 0, which is not announced, so only three entries appear.
    EXPECT_EQ(order, (QStringList { "hr 72", "II 380", "II 380" }));
    EXPECT_EQ(response.dataLength(), 0);

    QSignalSpy finished(&response, &LegacySamplingResponseContext::finish);
    EXPECT_FALSE(response.isFinished());
    response.finishSampling();
    response.finishSampling();
    EXPECT_TRUE(response.isFinished());
    EXPECT_EQ(finished.count(), 1);
    // The response itself has not settled: the device does that.
    EXPECT_FALSE(response.isComplete());
}

TEST(LegacyFileListResponseTest, GathersBytesAndAnnouncesEachWrite)
{
    LegacyFileListResponse response;
    QSignalSpy written(&response, &LegacyFileListResponse::dataWritten);
    response.writeData(QByteArray("<\x01ONE\x02>"));
    // The first write has 7 bytes, so 2993 zeros fill the block up to 3000.
    response.writeData(QByteArray(2993, '\0'));
    EXPECT_EQ(written.count(), 2);
    EXPECT_EQ(response.writtenSize(), 3000);
    const auto split = LegacySerialProtocol::splitFileList(response.data());
    EXPECT_EQ(split.names, QStringList { "ONE" });
}

} // namespace
