#include "model/leadsystemconversion.h"
#include "reports/drawplots.h"
#include "reports/packetbuffer.h"
#include "reports/printchannellist.h"
#include "reports/quonecgsettings.h"
#include "reports/quonleadsettings.h"
#include "reports/quonprintsettings.h"
#include "reports/quonsettings.h"
#include "support/logcapture.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QPointer>
#include <QTemporaryDir>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace QtCharts;
using Channel = UBPChannels::UBPChannelNames;
using Mode = DrawPlots::DrawMode;
using System = LeadSystems::LeadSystem;

namespace {

// A frame with every electrode connected and the given value in leads I and
// II (1x12 of the default conversion shows II but not I).
UBPpacket connectedFrame(qint16 leadI = 0)
{
    UBPpacket frame;
    frame.wireR = frame.wireL = frame.wireF = true;
    frame.wireC1 = frame.wireC2 = frame.wireC3 = frame.wireC4 = frame.wireC5 = frame.wireC6 = true;
    frame.channels[0] = leadI;
    frame.channels[1] = leadI;
    return frame;
}

// A live chart over a settings file of the test's own, with a clock the test
// sets, and buffers of the test's own.
class LiveChartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = std::make_unique<QuonSettings>(dir.filePath("quonix.ini"));
        ecg = std::make_unique<QuonECGSettings>(file.get());
        lead = std::make_unique<QuonLeadSettings>(file.get());
        print = std::make_unique<QuonPrintSettings>(file.get());
    }

    void TearDown() override
    {
        view.reset();
        plots.reset();
    }

    DrawPlots& make()
    {
        plots = std::make_unique<DrawPlots>(nullptr, ecg.get(), lead.get(), [this] { return now; });
        return *plots;
    }

    void setSystem(System system) { ecg->standardLeadSystem.leadSystem = static_cast<int>(system); }

    QChartView& showChart()
    {
        view = std::make_unique<QChartView>();
        view->resize(1200, 560);
        plots->initChart(view.get());
        return *view;
    }

    // `waiting` frames after the read position 0 (the newest frame is not
    // counted as waiting).
    static std::unique_ptr<PacketBuffer> bufferWith(unsigned long waiting, qint16 leadI = 0)
    {
        auto buffer = std::make_unique<PacketBuffer>(10000);
        for (unsigned long i = 0; i <= waiting; ++i)
            buffer->addPacket(connectedFrame(leadI));
        return buffer;
    }

    // The index of the row showing the channel, -1 when none does.
    int rowOf(Channel channel) const
    {
        for (int i = 0; i < plots->leadList.size(); ++i) {
            if (plots->leadList.at(i).channel == static_cast<qint32>(channel))
                return i;
        }
        return -1;
    }

    QTemporaryDir dir;
    LogCapture log;
    std::unique_ptr<QuonSettings> file;
    std::unique_ptr<QuonECGSettings> ecg;
    std::unique_ptr<QuonLeadSettings> lead;
    std::unique_ptr<QuonPrintSettings> print;
    qint64 now = 1000;
    std::unique_ptr<DrawPlots> plots;
    std::unique_ptr<QChartView> view;
};

} // namespace

TEST_F(LiveChartTest, RowsAreLaidOutFromTheBottomOfThePicture)
{
    DrawPlots& p = make();
    const struct
    {
        Mode mode;
        unsigned page;
        std::vector<int> labelY;
        int rows;
        double rangeMin;
        double rangeMax;
    } cases[] = {
        {Mode::Mode1x12, 0, {529, 483, 437, 391, 345, 299, 253, 207, 161, 115, 69, 23}, 12, -550, 13500},
        {Mode::Mode2x6, 0, {511, 418, 325, 232, 139, 46}, 6, -1100, 12950},
        {Mode::Mode2x6, 1, {511, 418, 325, 232, 139, 46}, 6, -1100, 12950},
        {Mode::Mode4x3, 3, {465, 279, 93}, 3, -2200, 11850},
    };
    for (const auto& c : cases) {
        p.setCurrentViewMode(c.mode, c.page);
        ASSERT_EQ(p.leadList.size(), c.rows) << DrawPlots::getModeName(c.mode).toStdString();
        EXPECT_EQ(p.mode, c.mode);
        EXPECT_EQ(p.page, c.page);
        EXPECT_EQ(p.rangeMin, c.rangeMin);
        EXPECT_EQ(p.rangeMax, c.rangeMax);
        for (int i = 0; i < c.rows; ++i) {
            EXPECT_EQ(p.leadList.at(i).labelY, c.labelY[static_cast<std::size_t>(i)]) << i;
            // Truncated after the division: row 2 of 1x12 is 2341, not 2340.
            EXPECT_EQ(p.leadList.at(i).baseline, static_cast<int>(std::trunc(i * 14050.0 / c.rows))) << i;
        }
    }
    EXPECT_EQ(p.leadList.at(1).baseline, 4683);

    p.singleChannel = static_cast<qint32>(Channel::UBP_II);
    p.setCurrentViewMode(Mode::Mode1x1, 5);
    ASSERT_EQ(p.leadList.size(), 1);
    EXPECT_EQ(p.leadList.at(0).labelY, 280);
    EXPECT_EQ(p.leadList.at(0).baseline, 0);
    EXPECT_EQ(p.leadList.at(0).name, "II");
    EXPECT_EQ(p.leadList.at(0).color, QColor(127, 255, 127));
    EXPECT_EQ(p.rangeMin, -1500);
    EXPECT_EQ(p.rangeMax, 1500);
}

TEST_F(LiveChartTest, SecondPageOfTwoColumnsAndCabreraInversion)
{
    DrawPlots& p = make();
    p.setCurrentViewMode(Mode::Mode2x6, 1);
    QStringList names;
    for (const DrawPlots::leadListItem& row : qAsConst(p.leadList)) {
        names.append(row.name);
        EXPECT_EQ(row.inverted, 0);
    }
    EXPECT_EQ(names, QStringList({"Resp", "V6", "V5", "V4", "V3", "V2"}));
    for (int i = 0; i < p.leadList.size(); ++i)
        EXPECT_EQ(p.leadList.at(i).number, 6 + i);
    EXPECT_EQ(p.rangeMin, -1100);
    EXPECT_EQ(p.rangeMax, 12950);

    setSystem(System::Kabrera);
    p.setCurrentViewMode(Mode::Mode1x12, 0);
    const int avr = rowOf(Channel::UBP_AVR);
    ASSERT_GE(avr, 0);
    EXPECT_EQ(p.leadList.at(avr).inverted, 1);
    EXPECT_EQ(p.leadList.at(avr).name, "-aVR");
    UBPpacket frame;
    frame.channels[3] = 400; // raw aVR
    EXPECT_EQ(DrawPlots::getValueForChannel(frame, avr, p.leadList), -400);
    for (int i = 0; i < p.leadList.size(); ++i)
        EXPECT_EQ(p.leadList.at(i).inverted, i == avr ? 1 : 0);

    // The printed lists of the live picture follow its mode and rows.
    const PrintChannelList::LeadList printed = PrintChannelList::getCurrentPrintingChannelsFromDraw(&p, ecg.get());
    int printedInverted = 0;
    for (const DrawPlots::leadListItem& row : printed)
        printedInverted += row.channel == static_cast<qint32>(Channel::UBP_AVR) && row.inverted == 1;
    EXPECT_EQ(printedInverted, 1);
    setSystem(System::Standart);
    p.setCurrentViewMode(Mode::Mode4x3, 2);
    for (const Mode mode : {Mode::Mode4x3, Mode::Mode1x12}) {
        p.setCurrentViewMode(mode, 0);
        const PrintChannelList::LeadList live =
            PrintChannelList::getCurrentPrintingChannelsFromDrawForPage(0, &p, ecg.get(), lead.get(), print.get());
        const PrintChannelList::LeadList expected = PrintChannelList::getCurrentPrintingChannelsFromDrawForPage(
            mode, 0, System::Standart, LeadSystemConversion(), false, false, lead.get(), print.get());
        ASSERT_EQ(live.size(), expected.size());
        for (int i = 0; i < live.size(); ++i)
            EXPECT_EQ(live.at(i).name, expected.at(i).name);
    }
}

TEST_F(LiveChartTest, CycleOfModesAndPages)
{
    DrawPlots& p = make();
    const struct
    {
        int mode;
        unsigned page;
        Mode nextMode;
        unsigned nextPage;
    } cases[] = {
        {0, 0, Mode::Mode2x6, 0}, {1, 0, Mode::Mode2x6, 1}, {1, 1, Mode::Mode4x3, 0},
        {1, 7, Mode::Mode4x3, 0}, {2, 0, Mode::Mode4x3, 1}, {2, 2, Mode::Mode4x3, 3},
        {2, 3, Mode::Mode1x12, 0}, {2, 9, Mode::Mode1x12, 0}, {3, 0, Mode::Mode1x12, 0},
        {7, 0, Mode::Mode1x12, 0},
    };
    for (const auto& c : cases) {
        p.mode = static_cast<Mode>(c.mode);
        p.page = c.page;
        p.switchToNextViewMode();
        EXPECT_EQ(p.mode, c.nextMode) << c.mode << "/" << c.page;
        EXPECT_EQ(p.page, c.nextPage) << c.mode << "/" << c.page;
    }

    // 1x1 without a channel leaves for 1x12.
    p.singleChannel = 0;
    p.setCurrentViewMode(Mode::Mode1x1, 0);
    EXPECT_EQ(p.mode, Mode::Mode1x12);
    EXPECT_EQ(p.page, 0u);
    EXPECT_EQ(p.leadList.size(), 12);
}

TEST_F(LiveChartTest, PagesWithoutChannelsAreSkippedAndNoChannelAnywhereStops)
{
    // 2x6 page 0 and 4x3 pages 0 and 1 lose every channel: the cycle skips
    // them.
    for (unsigned position = 0; position < 6; ++position)
        lead->setChannelForMode(Mode::Mode2x6, position, System::Standart, Channel::UBP_NONE);
    for (unsigned position = 0; position < 6; ++position)
        lead->setChannelForMode(Mode::Mode4x3, position, System::Standart, Channel::UBP_NONE);
    DrawPlots& p = make();
    p.switchToNextViewMode();
    EXPECT_EQ(p.mode, Mode::Mode2x6);
    EXPECT_EQ(p.page, 1u);
    p.setCurrentViewMode(Mode::Mode4x3, 0);
    EXPECT_EQ(p.mode, Mode::Mode4x3);
    EXPECT_EQ(p.page, 2u);

    // Every row of every mode without a channel: one round of the cycle,
    // then 1x12 page 0 stays, rows laid out, with one line said about it.
    for (const Mode mode : {Mode::Mode1x12, Mode::Mode2x6, Mode::Mode4x3}) {
        for (unsigned position = 0; position <= 12; ++position)
            lead->setChannelForMode(mode, position, System::Standart, Channel::UBP_NONE);
    }
    for (const auto& start : {std::make_pair(Mode::Mode1x12, 0u), std::make_pair(Mode::Mode2x6, 1u),
                              std::make_pair(Mode::Mode4x3, 3u)}) {
        log.clear();
        p.setCurrentViewMode(start.first, start.second);
        EXPECT_EQ(p.mode, Mode::Mode1x12);
        EXPECT_EQ(p.page, 0u);
        ASSERT_EQ(p.leadList.size(), 12);
        for (const DrawPlots::leadListItem& row : qAsConst(p.leadList))
            EXPECT_EQ(row.channel, 0);
        EXPECT_EQ(p.leadList.at(11).labelY, 23);
        int stops = 0;
        for (const QString& line : log.lines())
            stops += line.contains("no page of any mode has a channel");
        EXPECT_EQ(stops, 1);
    }

    // A chart made of such a page shows no series.
    plots.reset();
    DrawPlots& fresh = make();
    EXPECT_EQ(fresh.mode, Mode::Mode1x12);
    showChart();
    for (QLineSeries* line : qAsConst(fresh.series))
        EXPECT_FALSE(line->isVisible());
}

TEST_F(LiveChartTest, DetachedElectrodesByCableAndLeadSystem)
{
    DrawPlots& p = make();
    const UBPpacket allOff;
    const struct
    {
        System system;
        QuonECGSettings::PatientCableType cable;
        const char* text;
    } cases[] = {
        {System::Standart, QuonECGSettings::PatientCableType::Wires3, "R, L, F"},
        {System::Standart, QuonECGSettings::PatientCableType::Wires5, "R, L, F, C1"},
        {System::Standart, QuonECGSettings::PatientCableType::Wires10, "R, L, F, C1, C2, C3, C4, C5, C6"},
        {System::Nab, QuonECGSettings::PatientCableType::Wires3, "R, L, F"},
        {System::Nab, QuonECGSettings::PatientCableType::Wires5, "R, L, F"},
        {System::Nab, QuonECGSettings::PatientCableType::Wires10, "R, L, F"},
        {System::Frank, QuonECGSettings::PatientCableType::Wires3, "F"},
        {System::Frank, QuonECGSettings::PatientCableType::Wires5, "F, C1"},
        {System::Frank, QuonECGSettings::PatientCableType::Wires10, "F, C1, C2, C3, C4, C5, C6"},
        {System::Kabrera, QuonECGSettings::PatientCableType::Wires5, "R, L, F, C1"},
    };
    for (const auto& c : cases) {
        setSystem(c.system);
        ecg->patientCableType = c.cable;
        p.checkElectrodes(allOff);
        EXPECT_EQ(p.electrodeText, c.text) << static_cast<int>(c.system) << " " << static_cast<int>(c.cable);
        EXPECT_TRUE(p.electrodeWarning);
    }

    setSystem(System::Standart);
    ecg->patientCableType = QuonECGSettings::PatientCableType::Wires5;
    UBPpacket frame = connectedFrame();
    frame.wireC1 = false;
    frame.wireC4 = false; // not watched with five wires
    p.checkElectrodes(frame);
    EXPECT_EQ(p.electrodeText, "C1");
    EXPECT_TRUE(p.electrodeWarning);

    ecg->patientCableType = QuonECGSettings::PatientCableType::Wires10;
    frame = connectedFrame();
    frame.wireL = frame.wireC3 = false;
    p.checkElectrodes(frame);
    EXPECT_EQ(p.electrodeText, "L, C3");

    p.checkElectrodes(connectedFrame());
    EXPECT_EQ(p.electrodeText, "");
    EXPECT_FALSE(p.electrodeWarning);

    // End of played data, whatever the wires say.
    for (UBPpacket end : {connectedFrame(), allOff}) {
        end.gain = 99;
        p.checkElectrodes(end);
        EXPECT_EQ(p.electrodeText, QString::fromUtf8("КОНЕЦ ФАЙЛА"));
        EXPECT_TRUE(p.electrodeWarning);
    }
}

TEST_F(LiveChartTest, ArrhythmiaBeatAndPacemakerIndications)
{
    DrawPlots& p = make();
    // A beat interval of n frames: n frames without a mark, then a mark.
    const auto interval = [&p](unsigned n) {
        for (unsigned i = 0; i < n; ++i)
            p.testForArrytmia(false);
        p.testForArrytmia(true);
    };
    p.testForArrytmia(true); // the first mark only starts counting
    EXPECT_TRUE(log.contains("arythmia - active QRS: "));
    interval(100);
    EXPECT_EQ(p.arrhythmiaPercent, 100.0);
    EXPECT_FALSE(p.arrhythmia);
    interval(250);
    EXPECT_TRUE(p.arrhythmia);
    EXPECT_EQ(p.arrhythmiaPercent, 100.0);
    EXPECT_EQ(p.packetWithoutAr, 0u);
    interval(100);
    EXPECT_TRUE(p.arrhythmia);
    for (int i = 0; i < 3; ++i) {
        interval(100);
        EXPECT_TRUE(p.arrhythmia) << i;
    }
    interval(100);
    EXPECT_FALSE(p.arrhythmia);
    EXPECT_EQ(p.packetWithoutAr, 99u);
    EXPECT_EQ(p.arrhythmiaPercent, 0.0);
    // Half as long again is still a ratio of 1.
    interval(150);
    EXPECT_FALSE(p.arrhythmia);
    EXPECT_EQ(p.arrhythmiaPercent, 0.0);

    int beats = 0;
    QObject::connect(&p, &DrawPlots::heartBitDetected, [&beats] { ++beats; });
    p.testForHeartbreak(true);
    EXPECT_TRUE(p.heartBeat);
    EXPECT_EQ(beats, 1);
    for (int i = 0; i < 100; ++i)
        p.testForHeartbreak(false);
    EXPECT_TRUE(p.heartBeat);
    p.testForHeartbreak(false);
    EXPECT_FALSE(p.heartBeat);
    EXPECT_EQ(beats, 1);

    now = 5000;
    p.testForPaceMaker(true);
    EXPECT_TRUE(p.paceMaker);
    now = 5005;
    p.testForPaceMaker(false);
    EXPECT_TRUE(p.paceMaker);
    now = 5006;
    p.testForPaceMaker(false);
    EXPECT_FALSE(p.paceMaker);
}

TEST_F(LiveChartTest, DrawnFramesRunTheFrameTests)
{
    DrawPlots& p = make();
    UBPpacket frame = connectedFrame();
    frame.qrs = true;
    frame.heartRate = 72;
    frame.pacemaker = true;
    frame.wireF = false;
    int beats = 0;
    QObject::connect(&p, &DrawPlots::heartBitDetected, [&beats] { ++beats; });
    p.drawDataPoints(frame, 3);
    EXPECT_EQ(beats, 1);
    EXPECT_TRUE(p.heartBeat);
    EXPECT_TRUE(p.paceMaker);
    EXPECT_EQ(p.lastHeartRate, 72);
    EXPECT_EQ(p.electrodeText, "F");
}

TEST_F(LiveChartTest, PointsPerTickFollowTheSpeed)
{
    DrawPlots& p = make();
    const int row = rowOf(Channel::UBP_II);
    ASSERT_GE(row, 0);
    showChart();

    // 100 mm/s: a frame per point, 55 points; 100 frames waiting are not
    // enough to catch up (2 x 55 is not below 100).
    ecg->speed = 100;
    auto buffer = bufferWith(100, 300);
    double position = 0;
    unsigned x = 0;
    p.drawDataPoints(buffer.get(), position, x);
    EXPECT_EQ(p.samplesPerPoint, 1.0);
    EXPECT_EQ(x, 55u);
    EXPECT_DOUBLE_EQ(position, 55.0);
    const double drawn = p.leadList.at(row).baseline + 300 * ecg->gainValue();
    EXPECT_DOUBLE_EQ(p.series.at(row)->at(54).y(), drawn);
    EXPECT_DOUBLE_EQ(p.series.at(row)->at(55).y(), p.leadList.at(row).baseline);
    EXPECT_DOUBLE_EQ(p.lastValues[row][54], drawn);

    // 25 mm/s: 13 points of 3.6 frames; with 20 frames waiting no catch-up,
    // and the batch ends when the frames run out: the 21 frames up to the
    // newest one give six points (21.6 frames), the seventh finds none.
    ecg->speed = 25;
    buffer = bufferWith(20);
    position = 0;
    x = 0;
    p.drawDataPoints(buffer.get(), position, x);
    EXPECT_NEAR(p.samplesPerPoint, 3.6, 1e-6);
    EXPECT_EQ(x, 6u);
    EXPECT_NEAR(position, 21.6, 1e-5);
    // Fewer than 13 waiting: nothing at all.
    buffer = bufferWith(12);
    position = 0;
    x = 0;
    p.drawDataPoints(buffer.get(), position, x);
    EXPECT_EQ(x, 0u);
    EXPECT_EQ(position, 0.0);

    // 200 mm/s: 111 points of 0.45 frames. A point that spans no whole frame
    // holds the level of the one before instead of dropping to the baseline.
    ecg->speed = 200;
    buffer = bufferWith(120, 300);
    position = 0;
    x = 0;
    p.drawDataPoints(buffer.get(), position, x);
    EXPECT_NEAR(p.samplesPerPoint, 0.45, 1e-6);
    EXPECT_EQ(x, 111u);
    for (int point = 0; point < 111; ++point)
        ASSERT_DOUBLE_EQ(p.series.at(row)->at(point).y(), drawn) << point;

    // The points of a tick at each speed, pinned by the frames waiting: the
    // count draws, one fewer draws nothing. 18 mm/s shows the single
    // precision of 50/9: 9.9999995 points a tick, so 9, not 10.
    const struct
    {
        double speed;
        unsigned long count;
        double step;
    } ticks[] = {{18, 9, 5.0}, {25, 13, 3.6}, {50, 27, 1.8}, {100, 55, 1.0}, {200, 111, 0.45}};
    for (const auto& t : ticks) {
        ecg->speed = t.speed;
        for (const unsigned long waiting : {t.count - 1, t.count}) {
            buffer = bufferWith(waiting);
            position = 0;
            x = 0;
            p.drawDataPoints(buffer.get(), position, x);
            EXPECT_NEAR(p.samplesPerPoint, t.step, 1e-6) << t.speed;
            EXPECT_EQ(x > 0, waiting == t.count) << t.speed << " mm/s, " << waiting << " waiting";
        }
    }

    // A speed of 0 or below draws nothing outside 1x1. The single lead is not
    // held to the count: it draws a frame a point whatever the speed, up to
    // the newest frame.
    for (const bool single : {false, true}) {
        if (single) {
            p.singleChannel = static_cast<qint32>(Channel::UBP_I);
            p.setCurrentViewMode(Mode::Mode1x1, 0);
            showChart();
        }
        for (const double speed : {0.0, -5.0}) {
            ecg->speed = speed;
            buffer = bufferWith(400);
            position = 0;
            x = 7;
            p.drawDataPoints(buffer.get(), position, x);
            EXPECT_EQ(p.samplesPerPoint, 1.0) << speed;
            EXPECT_EQ(x, single ? 408u : 7u) << speed;
            EXPECT_EQ(position, single ? 401.0 : 0.0) << speed;
        }
    }
}

TEST_F(LiveChartTest, BatchesCatchUpWhenFramesPileUp)
{
    DrawPlots& p = make();
    showChart();
    const struct
    {
        unsigned long waiting;
        unsigned points;
    } cases[] = {{12, 0}, {13, 13}, {26, 13}, {27, 16}, {30, 16}, {52, 16}, {53, 39}, {100, 39}, {480, 39},
                 {481, 480}, {2000, 480}};
    for (const auto& c : cases) {
        auto buffer = bufferWith(c.waiting);
        double position = 0;
        unsigned x = 0;
        p.drawDataNumPoints(buffer.get(), position, x, 13, 1.0);
        EXPECT_EQ(position, static_cast<double>(c.points)) << c.waiting;
        EXPECT_EQ(x, c.points % DrawPlots::SweepWidth) << c.waiting;
    }

    // A sweep position beyond the chart starts again at 0; one handed to a
    // single frame draws nothing.
    auto buffer = bufferWith(13, 1000);
    double position = 0;
    unsigned x = 5000;
    p.drawDataNumPoints(buffer.get(), position, x, 13, 1.0);
    EXPECT_EQ(x, 13u);
    const int row = rowOf(Channel::UBP_II);
    EXPECT_NE(p.series.at(row)->at(0).y(), p.leadList.at(row).baseline);
    p.drawDataPoints(connectedFrame(1000), DrawPlots::SweepWidth);
    p.drawDataPoints(connectedFrame(1000), 100000);
    for (int row = 0; row < p.series.size(); ++row)
        EXPECT_EQ(p.series.at(row)->count(), 480);

    // Values above 10000 stand at the baseline.
    p.drawDataPoints(connectedFrame(10001), 200);
    EXPECT_EQ(p.series.at(row)->at(200).y(), p.leadList.at(row).baseline);
    p.drawDataPoints(connectedFrame(10000), 201);
    EXPECT_DOUBLE_EQ(p.series.at(row)->at(201).y(), p.leadList.at(row).baseline + 10000 * ecg->gainValue());
}

TEST_F(LiveChartTest, SingleLeadSweepsOnceAndStands)
{
    DrawPlots& p = make();
    p.singleChannel = static_cast<qint32>(Channel::UBP_I);
    p.setCurrentViewMode(Mode::Mode1x1, 0);
    showChart();
    ASSERT_EQ(p.series.size(), 1);
    EXPECT_TRUE(p.series.at(0)->pointsVisible());

    auto buffer = bufferWith(1000, 200);
    double position = 0;
    unsigned x = 0;
    // The count does not limit a 1x1 batch; the step is one frame.
    p.drawDataNumPoints(buffer.get(), position, x, 1, 3.6);
    EXPECT_TRUE(p.frozen);
    EXPECT_EQ(x, 0u);
    EXPECT_EQ(position, 480.0);
    EXPECT_DOUBLE_EQ(p.series.at(0)->at(479).y(), 200 * ecg->gainValue());

    for (unsigned long i = 0; i < 100; ++i)
        buffer->replacePacket(connectedFrame(-300), 480 + i);
    p.drawDataNumPoints(buffer.get(), position, x, 1, 3.6);
    EXPECT_EQ(position, 960.0);
    EXPECT_EQ(x, 0u);
    EXPECT_DOUBLE_EQ(p.series.at(0)->at(0).y(), 200 * ecg->gainValue());

    showChart();
    EXPECT_FALSE(p.frozen);
}

TEST_F(LiveChartTest, RowUnderAScreenPoint)
{
    DrawPlots& p = make();
    const struct
    {
        int y;
        int row;
    } cases[] = {{560, 0}, {515, 0}, {514, 1}, {9, 11}, {8, -1}, {0, -1}, {561, -1}, {-50, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(p.getChannelNumberByScreenCoord(QPoint(3, c.y)), c.row) << c.y;
    p.setCurrentViewMode(Mode::Mode4x3, 0);
    // Three rows of 186 pixels cover 558.
    EXPECT_EQ(p.getChannelNumberByScreenCoord(QPoint(0, 3)), 2);
    EXPECT_EQ(p.getChannelNumberByScreenCoord(QPoint(0, 2)), -1);
    p.leadList.clear();
    EXPECT_EQ(p.getChannelNumberByScreenCoord(QPoint(0, 300)), -1);
}

TEST_F(LiveChartTest, ChartStartsFlatAndANewChartReplacesTheOld)
{
    DrawPlots& p = make();
    view = std::make_unique<QChartView>();
    // The empty chart a view makes for itself goes when the live chart takes
    // the view over.
    const QPointer<QChart> viewsOwn = view->chart();
    ASSERT_FALSE(viewsOwn.isNull());
    p.initChart(view.get());
    EXPECT_TRUE(viewsOwn.isNull());
    QChartView& chartView = *view;
    ASSERT_EQ(p.series.size(), 12);
    for (int row = 0; row < 12; ++row) {
        ASSERT_EQ(p.series.at(row)->count(), 480);
        EXPECT_EQ(p.series.at(row)->at(479), QPointF(479, p.leadList.at(row).baseline));
        EXPECT_EQ(p.series.at(row)->name(), p.leadList.at(row).name);
        EXPECT_EQ(p.series.at(row)->pen().color(), p.leadList.at(row).color);
    }
    EXPECT_EQ(chartView.chart(), p.chart.data());

    const QPointer<QChart> first = p.chart;
    const QPointer<QLineSeries> firstSeries = p.series.at(0);
    p.setCurrentViewMode(Mode::Mode4x3, 1);
    p.initChart(&chartView);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(firstSeries.isNull());
    EXPECT_EQ(chartView.chart(), p.chart.data());
    EXPECT_EQ(p.series.size(), 3);
    EXPECT_EQ(p.axisY->min(), -2200);

    // The view going first leaves the object able to draw (nothing) safely.
    view.reset();
    EXPECT_TRUE(p.chart.isNull());
    p.drawDataPoints(connectedFrame(500), 10);
    EXPECT_EQ(p.lastValues[0][10], p.leadList.at(0).baseline + 0.0);
}

// The chart on screen: the single lead's trace moves up by the drawn value
// at the gain's scale, where it was drawn and nowhere else.
TEST_F(LiveChartTest, TraceOnTheRenderedChart)
{
    DrawPlots& p = make();
    p.singleChannel = static_cast<qint32>(Channel::UBP_I);
    p.setCurrentViewMode(Mode::Mode1x1, 0);
    QChartView& chartView = showChart();
    chartView.show();
    QApplication::processEvents();

    // 1000 uV at 0.35 units a uV over a range of 3000 units: 350 / 3000 of
    // the plot's height.
    for (unsigned col = 240; col < 360; ++col)
        p.drawDataPoints(connectedFrame(1000), col);
    p.updateCharts();
    QApplication::processEvents();
    const QImage image = chartView.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRectF plot = p.chart->plotArea();

    // The topmost pixel of the trace's colour in a column.
    const auto traceTop = [&image](int column) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(column, y);
            if (c.green() > 150 && c.red() < 200 && c.blue() < 200)
                return y;
        }
        return -1;
    };
    const int flat = traceTop(static_cast<int>(plot.left() + plot.width() * 100 / 480));
    const int raised = traceTop(static_cast<int>(plot.left() + plot.width() * 300 / 480));
    ASSERT_GE(flat, 0);
    ASSERT_GE(raised, 0);
    EXPECT_NEAR(flat, plot.top() + plot.height() / 2, 3);
    EXPECT_NEAR(flat - raised, plot.height() * 350 / 3000, 3);
    // Black around the trace.
    EXPECT_EQ(image.pixelColor(static_cast<int>(plot.left() + plot.width() * 100 / 480), flat - 20), QColor(Qt::black));
}
