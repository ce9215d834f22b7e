/*
 * Decides which leads a view shows and draws ECG frames as a sweeping live chart, while tracking
 * beat, arrhythmia, pacemaker and electrode state. setCurrentViewMode fills leadList and lays out
 * its rows; initChart then makes a series and a label for each entry, so it has to run again after
 * a mode change for the chart to match the list. The buffer overload of drawDataPoints turns the
 * speed setting into a batch size and a step; drawDataNumPoints reads that many points, overwrites
 * the series in place and feeds merged frames to the detectors.
 */
#include "reports/drawplots.h"

#include "model/leadsystemconversion.h"
#include "reports/packetbuffer.h"
#include "reports/quonecgsettings.h"
#include "reports/quonleadsettings.h"

#include <QBrush>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDebug>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <QVector>

#include <algorithm>
#include <array>
#include <cmath>

using UBPChannels::UBPChannelNames;

namespace {

// Indexed by DrawPlots::DrawMode.
const std::array<const char*, 4> modeNames{"1x12", "2x6", "4x3", "1x1"};

constexpr std::size_t leadSystemCount = 6;
// Relies on UBP_RESP being the last channel: one added after it would lie outside the table, and
// nameInSystem would answer "-" for it.
constexpr std::size_t channelCount = static_cast<std::size_t>(UBPChannelNames::UBP_RESP) + 1;

// The label of each drawing channel (rows, indexed by UBPChannelNames) in
// each lead system (columns, indexed by LeadSystems::LeadSystem: standard,
// Nehb, Frank, Slopak, Cabrera, user-defined). "-" marks a channel that the
// system does not show.
using NameRow = std::array<const char*, leadSystemCount>;
// Rows must follow the enumeration's order, in which aVF comes before aVR and aVL. A row missing
// at the end would compile and leave null pointers. The "-aVR" of the Cabrera column goes with the
// sign flip that buildLeadList sets.
const std::array<NameRow, channelCount> leadChannelNames{{
    {"-", "-", "-", "-", "-", "-"},                   // none
    {"I", "D", "X", "I", "I", "I"},                   // I
    {"II", "A", "Y", "II", "II", "II"},               // II
    {"III", "J", "Z", "III", "III", "III"},           // III
    {"aVF", "-", "-", "aVF", "aVF", "aVF"},           // aVF
    {"aVR", "-", "-", "aVR", "-aVR", "aVR"},          // aVR
    {"aVL", "-", "-", "aVL", "aVL", "aVL"},           // aVL
    {"V1", "-", "-", "V1", "V1", "V1"},               // V1
    {"V2", "-", "-", "V2", "V2", "V2"},               // V2
    {"V3", "-", "-", "V3", "V3", "V3"},               // V3
    {"V4", "-", "-", "V4", "V4", "V4"},               // V4
    {"V5", "-", "-", "V5", "V5", "V5"},               // V5
    {"V6", "-", "-", "V6", "V6", "V6"},               // V6
    {"-", "-", "-", "S1", "-", "-"},                  // S1
    {"-", "-", "-", "S2", "-", "-"},                  // S2
    {"-", "-", "-", "S3", "-", "-"},                  // S3
    {"-", "-", "-", "S4", "-", "-"},                  // S4
    {"QRS", "QRS", "QRS", "QRS", "QRS", "QRS"},       // QRS mark
    {"BPM", "BPM", "BPM", "BPM", "BPM", "BPM"},       // heart rate
    {"Resp", "Resp", "Resp", "-", "Resp", "Resp"},    // respiration
}};

// The channel is range checked because buildLeadList casts plain integers to the enumeration. The
// system is used as a column without a check, so callers must pass one of the six enumerators.
QString nameInSystem(LeadSystems::LeadSystem system, UBPChannelNames channel)
{
    const int row = static_cast<int>(channel);
    if (row < 0 || row >= static_cast<int>(channelCount))
        return QStringLiteral("-");
    return QString::fromLatin1(
        leadChannelNames[static_cast<std::size_t>(row)][static_cast<std::size_t>(system)]);
}

// Where UBPpacket::channels keeps each lead.
enum class Stored : int { None = -1, I = 0, II, III, aVR, aVL, aVF, V1, V2, V3, V4, V5, V6 };

// The stored lead of the drawing channels that read a lead value, indexed
// by UBPChannelNames (the S1 to S4 channels of the Slopak system read the
// limb leads of the same slots).
const std::array<Stored, static_cast<std::size_t>(UBPChannelNames::UBP_S4) + 1> storedLeadOfChannel{
    Stored::None, Stored::I,  Stored::II, Stored::III, Stored::aVF, Stored::aVR,
    Stored::aVL,  Stored::V1, Stored::V2, Stored::V3,  Stored::V4,  Stored::V5,
    Stored::V6,   Stored::I,  Stored::II, Stored::III, Stored::aVF,
};

} // namespace

QString DrawPlots::getModeName(DrawMode mode)
{
    const int index = static_cast<int>(mode);
    if (index < 0 || index >= static_cast<int>(modeNames.size()))
        return QStringLiteral("???");
    return QString::fromLatin1(modeNames[static_cast<std::size_t>(index)]);
}

QString DrawPlots::getLeadChannelName(UBPChannelNames channel, LeadSystems::LeadSystem system)
{
    switch (system) {
    case LeadSystems::LeadSystem::Standart:
        return mapLeadChannelNameForStandart(channel);
    case LeadSystems::LeadSystem::Nab:
        return mapLeadChannelNameForNab(channel);
    case LeadSystems::LeadSystem::Frank:
        return mapLeadChannelNameForFrank(channel);
    case LeadSystems::LeadSystem::Slopak:
        return mapLeadChannelNameForSlopak(channel);
    case LeadSystems::LeadSystem::Kabrera:
        return mapLeadChannelNameForKabrera(channel);
    case LeadSystems::LeadSystem::User:
        return mapLeadChannelNameForUser(channel);
    }
    return QStringLiteral("???");
}

// Derived channels are scaled to share the axis of the leads: a QRS mark is a spike of 1000, and a
// heart rate of 60 is drawn at 300.
double DrawPlots::getValueForChannel(const UBPpacket& packet, const UBPChannelNames& channel)
{
    switch (channel) {
    case UBPChannelNames::UBP_QRS:
        return packet.qrs ? 1000.0 : 0.0;
    case UBPChannelNames::UBP_BPM:
        return packet.heartRate * 5.0;
    case UBPChannelNames::UBP_RESP:
        return packet.resp;
    default:
        break;
    }
    // Lead channels go through the table because the stored order differs: aVF is channel 4 but
    // sits in slot 5. Channel 0 and numbers outside the table give 0, which draws as a flat line
    // on the baseline.
    const int index = static_cast<int>(channel);
    if (index < 0 || index >= static_cast<int>(storedLeadOfChannel.size()))
        return 0.0;
    const Stored slot = storedLeadOfChannel[static_cast<std::size_t>(index)];
    if (slot == Stored::None)
        return 0.0;
    return packet.channels[static_cast<int>(slot)];
}

double DrawPlots::getValueForChannel(const UBPpacket& packet, int index, const QList<leadListItem>& list)
{
    if (index < 0 || index >= list.size())
        return 0.0;
    const leadListItem& item = list.at(index);
    const double value = getValueForChannel(packet, static_cast<UBPChannelNames>(item.channel));
    return item.inverted == 1 ? -value : value;
}

// Counts rows from the end of the list, starting at 1: with 12 items, index 1 reads row 11 and
// index 12 reads row 0. Index 0 would be row 12 and index 13 row -1, and both give 0. The value is
// divided by 1000, so a QRS mark prints as 1.0.
double DrawPlots::getPrintValueForChannel(const UBPpacket& packet, int index, const QList<leadListItem>& list)
{
    // In 64 bits: a negative index far below zero must not wrap into the list.
    const qint64 row = static_cast<qint64>(list.size()) - index;
    if (row < 0 || row >= list.size())
        return 0.0;
    const float microvolts = static_cast<float>(getValueForChannel(packet, static_cast<int>(row), list));
    return static_cast<double>(microvolts / 1000.0f);
}

QString mapLeadChannelNameForStandart(UBPChannelNames channel)
{
    return nameInSystem(LeadSystems::LeadSystem::Standart, channel);
}

QString mapLeadChannelNameForNab(UBPChannelNames channel)
{
    return nameInSystem(LeadSystems::LeadSystem::Nab, channel);
}

QString mapLeadChannelNameForFrank(UBPChannelNames channel)
{
    return nameInSystem(LeadSystems::LeadSystem::Frank, channel);
}

QString mapLeadChannelNameForSlopak(UBPChannelNames channel)
{
    return nameInSystem(LeadSystems::LeadSystem::Slopak, channel);
}

QString mapLeadChannelNameForKabrera(UBPChannelNames channel)
{
    return nameInSystem(LeadSystems::LeadSystem::Kabrera, channel);
}

QString mapLeadChannelNameForUser(UBPChannelNames channel)
{
    return nameInSystem(LeadSystems::LeadSystem::User, channel);
}

// ---------------------------------------------------------------------------
// The live chart.

using namespace QtCharts;

namespace {

// Pages of the cycle 1x12, 2x6 (two pages), 4x3 (four pages).
constexpr int pagesInCycle = 7;

// The span is the axis length shared out among the rows and equals rangeMax - rangeMin. In the
// multi-row modes rangeMin lies nearly half a row below zero, to leave room under the lowest
// baseline: with 12 rows a row is about 1170 units and the range starts at -550.
struct ModeLayout
{
    int rows;
    double span;
    double rangeMin;
    double rangeMax;
};

ModeLayout layoutOf(DrawPlots::DrawMode mode)
{
    switch (mode) {
    case DrawPlots::DrawMode::Mode2x6:
        return {6, 14050.0, -1100.0, 12950.0};
    case DrawPlots::DrawMode::Mode4x3:
        return {3, 14050.0, -2200.0, 11850.0};
    case DrawPlots::DrawMode::Mode1x1:
        return {1, 3000.0, -1500.0, 1500.0};
    case DrawPlots::DrawMode::Mode1x12:
        break;
    }
    return {12, 14050.0, -550.0, 13500.0};
}

qint64 wallClockSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

// An empty clock falls back to the wall clock, which testForPaceMaker then reads. The first view
// mode is set before singleChannel and singleColor have values; that works because 1x12 and the
// pages it may switch on to do not read them.
DrawPlots::DrawPlots(QObject* parent, QuonECGSettings* ecgSettings, QuonLeadSettings* leadSettings, SecondsClock clock)
    : QObject(parent)
    , m_ecgSettings(ecgSettings)
    , m_leadSettings(leadSettings)
    , m_clock(clock ? std::move(clock) : SecondsClock(wallClockSeconds))
{
    setCurrentViewMode(DrawMode::Mode1x12, 0);
    singleChannel = 0;
    singleColor = QColor(127, 255, 127);
}

DrawPlots::~DrawPlots() = default;

// The fallback is looked up on each call and not stored, so a null constructor argument means the
// shared settings object.
QuonECGSettings* DrawPlots::ecgSettings() const
{
    return m_ecgSettings ? m_ecgSettings : quon_ecg_settings();
}

QuonLeadSettings* DrawPlots::leadSettings() const
{
    return m_leadSettings ? m_leadSettings : quon_lead_settings();
}

// Replaces the list, the mode and the page, and returns how many rows have a channel;
// setCurrentViewMode takes 0 as an empty page. A page selects a run of positions: page 1 of 2x6
// covers 6 to 11, page 3 of 4x3 covers 9 to 11. Positions and baselines are not set here, so
// layOutRows has to follow.
int DrawPlots::buildLeadList(DrawMode newMode, unsigned newPage)
{
    leadList.clear();
    mode = newMode;
    page = newPage;

    const LeadSystems::LeadSystem system = ecgSettings()->leadSystem();
    const LeadSystemConversion conversion;

    // In 64 bits: a page far out of range must not wrap the positions.
    qint64 first = 0;
    qint64 last = 11;
    switch (newMode) {
    case DrawMode::Mode2x6:
        first = 6 * static_cast<qint64>(newPage);
        last = first + 5;
        break;
    case DrawMode::Mode4x3:
        first = 3 * static_cast<qint64>(newPage);
        last = first + 2;
        break;
    case DrawMode::Mode1x1:
        last = 0;
        break;
    case DrawMode::Mode1x12:
        break;
    }

    int withChannel = 0;
    for (qint64 position = first; position <= last; ++position) {
        leadListItem item;
        item.number = static_cast<quint8>(position);
        if (newMode == DrawMode::Mode1x1) {
            item.channel = singleChannel;
            item.color = singleColor;
        } else {
            const auto pos = static_cast<unsigned>(std::min<qint64>(position, 0xFFFFFFFFLL));
            item.channel = static_cast<qint32>(leadSettings()->getChannelForMode(newMode, pos, system, conversion));
            item.color = leadSettings()->getChannelColor(newMode, pos, system);
        }
        item.name = getLeadChannelName(static_cast<UBPChannelNames>(item.channel), system);
        // Cabrera shows aVR upside down under the label "-aVR"; this flag makes the list overload
        // of getValueForChannel negate the value to match.
        item.inverted = item.channel == static_cast<qint32>(UBPChannelNames::UBP_AVR)
                                && system == LeadSystems::LeadSystem::Kabrera
                            ? 1
                            : 0;
        // A row without a channel stays in the list, so the other rows keep their places.
        // initChart hides its series.
        if (item.channel != 0)
            ++withChannel;
        leadList.append(item);
    }
    qDebug() << "DrawPlots::setCurrentViewMode loaded channels:" << leadList.size() << withChannel;
    return withChannel;
}

// Row 0 is the lowest. Labels use picture coordinates, where y grows downwards, and baselines use
// axis units, where y grows upwards, so the two run in opposite directions. In 4x3 the baselines
// are 0, 4683 and 9366, the fraction being cut off.
void DrawPlots::layOutRows()
{
    const ModeLayout layout = layoutOf(mode);
    rangeMin = layout.rangeMin;
    rangeMax = layout.rangeMax;
    const int rowHeight = PictureHeight / layout.rows;
    for (int i = 0; i < leadList.size(); ++i) {
        leadListItem& item = leadList[i];
        item.labelY = rowHeight / 2 + rowHeight * (layout.rows - 1) - i * rowHeight;
        item.baseline = static_cast<qint32>(i * (layout.span / layout.rows));
    }
}

// Skips pages without a channel by calling itself through switchToNextViewMode. Only the innermost
// call, which found a usable page or gave up, lays out the rows; the outer ones return at once.
void DrawPlots::setCurrentViewMode(DrawMode newMode, unsigned newPage)
{
    qDebug() << "DrawPlots::setCurrentViewMode" << getModeName(newMode) << "page" << newPage;
    if (buildLeadList(newMode, newPage) == 0) {
        if (m_emptySwitches < pagesInCycle) {
            qDebug() << "switch to next mode";
            // Counts the depth of nested switches and is undone on the way back, so the next call
            // from outside starts from the same count.
            ++m_emptySwitches;
            switchToNextViewMode();
            --m_emptySwitches;
            return;
        }
        // Every page of the cycle has been tried: without an end here the
        // switching would go round for ever.
        qWarning() << "DrawPlots::setCurrentViewMode no page of any mode has a channel, keeping 1x12 page 0";
        // Starting from an empty 1x1, the seven switches end on 4x3 page 3, so the list has to be
        // rebuilt. Starting from 1x12 page 0 they come round to that same page, and its list is
        // already in place.
        if (mode != DrawMode::Mode1x12 || page != 0)
            buildLeadList(DrawMode::Mode1x12, 0);
    }
    layOutRows();
}

// Steps through 1x12, both 2x6 pages, the four 4x3 pages and back to 1x12. pagesInCycle must equal
// this count of 7, or setCurrentViewMode gives up too early or tries pages twice.
void DrawPlots::switchToNextViewMode()
{
    switch (mode) {
    case DrawMode::Mode2x6:
        if (page == 0)
            setCurrentViewMode(DrawMode::Mode2x6, 1);
        else
            setCurrentViewMode(DrawMode::Mode4x3, 0);
        return;
    case DrawMode::Mode4x3:
        if (page < 3)
            setCurrentViewMode(DrawMode::Mode4x3, page + 1);
        else
            setCurrentViewMode(DrawMode::Mode1x12, 0);
        return;
    case DrawMode::Mode1x12:
        setCurrentViewMode(DrawMode::Mode2x6, 0);
        return;
    case DrawMode::Mode1x1:
        break;
    }
    // 1x1 and any value outside the modes.
    setCurrentViewMode(DrawMode::Mode1x12, 0);
}

// Builds a new chart from the current leadList and ranges, so the view mode must be set first.
// With a null view the chart is still built and kept in the member, and the next call deletes it.
void DrawPlots::initChart(QChartView* view)
{
    qDebug() << "DrawPlots::initChart" << "mode:" << getModeName(mode) << "page:" << page;
    const QPointer<QChart> previous = chart;

    chart = new QChart();
    chart->legend()->hide();
    chart->setBackgroundBrush(QBrush(QColor(QStringLiteral("black"))));
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setMargins(QMargins(0, 0, 0, 0));

    axisX = new QValueAxis();
    axisX->setRange(0, SweepWidth);
    axisX->setLabelFormat(QStringLiteral("%g"));
    axisX->setTitleText(QStringLiteral("Time"));
    axisX->setVisible(false);
    axisY = new QValueAxis();
    axisY->setRange(rangeMin, rangeMax);
    axisY->setTitleText(QStringLiteral("mV"));
    axisY->setVisible(false);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    chart->removeAllSeries();
    // Drops the pointers to the old chart's series, which are deleted together with that chart
    // further down.
    series.clear();

    qDebug() << "init plot for " << leadList.size() << "leads";
    for (const leadListItem& item : qAsConst(leadList)) {
        // As a child of the chart the label is deleted with it. Its position is in chart pixels,
        // so it does not follow the axes.
        auto* label = new QGraphicsSimpleTextItem(chart);
        label->setPen(QPen(item.color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        label->setBrush(QBrush(item.color, Qt::SolidPattern));
        label->setOpacity(0.5);
        label->setText(item.name);
        label->setPos(10, item.labelY);
        label->setVisible(true);
        // The outlined text is drawn once into a pixmap, not rebuilt from its
        // glyph outlines on every redraw of the sweep.
        label->setCacheMode(QGraphicsItem::DeviceCoordinateCache);

        auto* line = new QLineSeries();
        // Cosmetic: the chart is never scaled, so the line is the same one
        // pixel wide, drawn by the fast line rasteriser instead of stroking
        // round joins at each of the 480 points.
        QPen pen(item.color, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setCosmetic(true);
        line->setPen(pen);
        line->setName(item.name);
        series.append(line);
        chart->addSeries(line);
        line->setVisible(item.channel != 0);
        line->attachAxis(axisX);
        line->attachAxis(axisY);
    }

    // Every series starts as a flat line at its baseline; later points are
    // replaced in place.
    for (int row = 0; row < series.size(); ++row) {
        const double baseline = leadList.at(row).baseline;
        QVector<QPointF> points;
        points.reserve(SweepWidth);
        for (unsigned x = 0; x < SweepWidth; ++x) {
            points.append(QPointF(x, baseline));
            if (row < MaxRows)
                lastValues[row][x] = baseline;
        }
        series.at(row)->replace(points);
    }

    // The view lets go of the chart it showed without deleting it: the chart
    // of an earlier call, or the empty one a view makes for itself. Both are
    // deleted here, and with them their axes, series and labels.
    QPointer<QChart> released;
    if (view) {
        released = view->chart();
        view->setChart(chart);
        // Default pens are non-cosmetic in this Qt already.
        view->setRenderHint(QPainter::Antialiasing);
    }
    if (released && released != chart)
        delete released.data();
    // Usually both pointers name the same chart. Deleting it through the first clears this
    // QPointer, which prevents a second deletion.
    if (previous && previous != chart)
        delete previous.data();
    // A full 1x1 sweep stays frozen until the chart is built again.
    frozen = false;

    if (mode == DrawMode::Mode1x1) {
        chart->legend()->hide();
        axisX->hide();
        axisY->hide();
        if (!series.isEmpty())
            series.first()->setPointsVisible(true);
    }
}

// Works out one batch from the speed setting: the points of a tenth of a second and the frames
// merged into each point. At a speed of 25 that is about 138.9 points a second, so 13 points of
// 3.6 frames each.
void DrawPlots::drawDataPoints(PacketBuffer* buffer, double& position, unsigned& x)
{
    const double speed = ecgSettings()->speed;
    unsigned count = 0;
    samplesPerPoint = 1.0;
    // A speed of 0 or less (a text that is no number reads 0) draws nothing
    // outside 1x1: its step would be infinite or negative.
    if (speed > 0.0 && std::isfinite(speed)) {
        const double pointsPerSecond = static_cast<double>(50.0f / 9.0f) * speed;
        count = static_cast<unsigned>(std::min(pointsPerSecond / 10.0, 1.0e6));
        // At 100 the formula would give 0.9 frames per point; exactly one is used instead, so each
        // point takes a whole frame.
        samplesPerPoint = speed == 100.0 ? 1.0 : 500.0 / pointsPerSecond;
    }
    drawDataNumPoints(buffer, position, x, count, samplesPerPoint);
}

// Draws up to one batch from position, starting at column x, and leaves both where the next call
// has to go on. The caller must keep the two between calls. 1x1 ignores the step and takes frame
// by frame.
void DrawPlots::drawDataNumPoints(PacketBuffer* buffer, double& position, unsigned& x, unsigned count, double step)
{
    if (!buffer)
        return;
    if (x >= SweepWidth)
        x = 0;
    constexpr double largestPosition = 4611686018427387904.0;
    // Converting a negative, non-finite or too large double to an integer is undefined behaviour,
    // so such a position counts as having no frames available.
    const quint32 available = std::isfinite(position) && position >= 0.0 && position < largestPosition
                                  ? buffer->getBufferSize(static_cast<unsigned long>(position))
                                  : 0;
    // Waits for a full batch: position and x stay unchanged, so the next call tries again from the
    // same place.
    if (available < count)
        return;

    const bool single = mode == DrawMode::Mode1x1;
    unsigned limit = SweepWidth;
    if (available <= SweepWidth) {
        // Frames pile up: draw more of them in this tick.
        const quint64 wide = count;
        // With a batch of 13, 60 waiting frames raise it to 39 points, 40 frames raise it to 16,
        // and 20 frames leave it at 13. The comparison is done in 64 bits so that four times a
        // large count cannot wrap. Above SweepWidth waiting frames this is skipped and the limit
        // stays at a whole sweep.
        if (4 * wide < available)
            count = static_cast<unsigned>(3 * wide);
        else if (2 * wide < available)
            count = static_cast<unsigned>(static_cast<double>(count) * static_cast<double>(1.3f));
        limit = single ? SweepWidth : std::min(count, SweepWidth);
    }

    // Without blocking, each replaced point would send a signal and could trigger a chart update
    // of its own, once per row and column.
    disableAutoUpdate(true);
    const double merge = single ? 1.0 : step;
    for (unsigned i = 0; i < limit; ++i) {
        UBPpacket frame;
        const double before = std::floor(position);
        if (buffer->getAveragePacket(frame, position, merge) != 0) {
            if (x >= SweepWidth) {
                x = 0;
                if (single)
                    frozen = true;
            }
            break;
        }
        // Once frozen, the loop goes on reading frames but neither draws them nor passes them to
        // the detectors, and x stays where it is.
        if (!frozen) {
            if (std::floor(position) == before && merge > 0.0) {
                // The point spans no whole frame (a step under one frame) and
                // the merged frame is empty: the point shows the frame at the
                // read position instead of dropping to zero, and its marks
                // are not counted again.
                UBPpacket current;
                if (buffer->getSinglePacket(current, static_cast<unsigned long>(before)) == 0)
                    drawFrameValues(current, x);
            } else {
                drawDataPoints(frame, x);
            }
            ++x;
        }
        if (x >= SweepWidth) {
            x = 0;
            if (single)
                frozen = true;
        }
    }
    // Signals must be unblocked before updateCharts, because a blocked series would swallow the
    // pointsReplaced signal that makes the chart redraw the whole batch at once.
    disableAutoUpdate(false);
    updateCharts();
}

// Writes one column for every row, at baseline plus value times gain. x must be below SweepWidth,
// since it indexes lastValues directly. Those values are stored even when there is no chart.
void DrawPlots::drawFrameValues(const UBPpacket& packet, unsigned x)
{
    const double gain = ecgSettings()->gainValue();
    const bool drawable = !chart.isNull();
    for (int i = 0; i < leadList.size() && i < MaxRows; ++i) {
        double value = getValueForChannel(packet, i, leadList);
        // A value above 10000 is drawn on the baseline, so it does not shoot across the other
        // rows.
        if (value > 10000.0)
            value = 0.0;
        const double y = leadList.at(i).baseline + value * gain;
        // The list may already belong to a new view mode while the series still come from the last
        // initChart, so row and column are checked against what the series really hold.
        if (drawable && i < series.size() && static_cast<int>(x) < series.at(i)->count())
            series.at(i)->replace(static_cast<int>(x), QPointF(x, y));
        lastValues[i][x] = y;
    }
}

// Handles one merged frame: draws it, then updates the detectors. With x at SweepWidth or beyond
// nothing is drawn, but the detectors still run, so their counts follow the frames and not the
// columns.
void DrawPlots::drawDataPoints(const UBPpacket& packet, unsigned x)
{
    if (x < SweepWidth)
        drawFrameValues(packet, x);
    checkElectrodes(packet);
    lastHeartRate = packet.heartRate;
    testForHeartbreak(packet.qrs);
    testForArrytmia(packet.qrs);
    testForPaceMaker(packet.pacemaker);
}

void DrawPlots::disableAutoUpdate(bool disable)
{
    if (chart.isNull())
        return;
    for (QLineSeries* line : qAsConst(series))
        line->blockSignals(disable);
}

void DrawPlots::updateCharts()
{
    if (chart.isNull())
        return;
    for (QLineSeries* line : qAsConst(series))
        emit line->pointsReplaced();
}

// Rows are stacked from the bottom, so the distance from the lower edge gives the row: y equal to
// PictureHeight is row 0. At y 0 and above the picture the quotient reaches the row count or more,
// which gives -1.
int DrawPlots::getChannelNumberByScreenCoord(QPoint point) const
{
    const int rows = leadList.size();
    const int y = point.y();
    if (y > PictureHeight || rows == 0)
        return -1;
    const int rowHeight = PictureHeight / rows;
    if (rowHeight == 0)
        return -1;
    const int index = (PictureHeight - y) / rowHeight;
    return index < rows ? index : -1;
}

// Lists the watched electrodes whose wire flag is false. Nehb watches the same three with any
// cable; the other systems watch only those the cable type calls for, so that absent wires do not
// raise a warning.
void DrawPlots::checkElectrodes(const UBPpacket& packet)
{
    const QuonECGSettings* settings = ecgSettings();
    const auto system = settings->leadSystem();
    const int cable = static_cast<int>(settings->patientCableType);
    // Indexes both wires and names below, so the three must keep the same order.
    enum Electrode { R, L, F, C1, C2, C3, C4, C5, C6 };
    QList<Electrode> watched;
    if (system == LeadSystems::LeadSystem::Nab) {
        watched = {R, L, F};
    } else if (system == LeadSystems::LeadSystem::Frank) {
        if (cable == 3)
            watched = {F};
        else if (cable == 5)
            watched = {F, C1};
        else
            watched = {F, C1, C2, C3, C4, C5, C6};
    } else if (cable == 3) {
        watched = {R, L, F};
    } else if (cable == 5) {
        watched = {R, L, F, C1};
    } else {
        watched = {R, L, F, C1, C2, C3, C4, C5, C6};
    }
    const bool wires[] = {packet.wireR, packet.wireL, packet.wireF, packet.wireC1, packet.wireC2,
                          packet.wireC3, packet.wireC4, packet.wireC5, packet.wireC6};
    static const char* const names[] = {"R", "L", "F", "C1", "C2", "C3", "C4", "C5", "C6"};
    QString text;
    for (const Electrode e : qAsConst(watched)) {
        if (!wires[e])
            text += QLatin1String(names[e]) + QStringLiteral(", ");
    }
    text.chop(text.isEmpty() ? 0 : 2);
    // A gain of 99 replaces the electrode list with the end-of-file message, which also sets
    // electrodeWarning.
    if (packet.gain == 99)
        text = QObject::tr("КОНЕЦ ФАЙЛА");
    electrodeWarning = !text.isEmpty();
    electrodeText = text;
}

// The beat indicator stays on for 100 packets after the last QRS mark and goes out at the 101st.
// The counter stops at its maximum, because overflowing a signed integer would be undefined.
void DrawPlots::testForHeartbreak(bool qrs)
{
    if (qrs) {
        heartBeat = true;
        packetsSinceBeat = 0;
        emit heartBitDetected();
        return;
    }
    if (packetsSinceBeat < 0x7FFFFFFF)
        ++packetsSinceBeat;
    if (packetsSinceBeat > 100)
        heartBeat = false;
}

// The flag outlasts the pulse: it is still set 5 seconds after the last one and clears at 6, as
// the clock counts whole seconds. Clearing happens only when another packet arrives.
void DrawPlots::testForPaceMaker(bool pacemaker)
{
    const qint64 now = m_clock();
    if (pacemaker) {
        paceMaker = true;
        lastDetectTimer = now;
    } else if (now - lastDetectTimer > 5) {
        paceMaker = false;
    }
}

// Compares the number of packets between QRS marks with the previous such interval. The first
// interval has nothing to compare with, so it is only stored and counted as regular.
void DrawPlots::testForArrytmia(bool qrs)
{
    if (!qrs) {
        if (packetCount < 0xFFFFFFFFu)
            ++packetCount;
        return;
    }
    // Marks on neighbouring packets have no interval between them. Returning here keeps a 0 out of
    // lastPacketCount and out of the division below.
    if (packetCount == 0) {
        qDebug() << "arythmia - active QRS: " << packetCount << "/" << lastPacketCount << "/" << packetWithoutAr;
        return;
    }
    if (lastPacketCount == 0) {
        lastPacketCount = packetCount;
        packetCount = 0;
        arrhythmiaPercent = 100.0;
    } else {
        const unsigned larger = std::max(packetCount, lastPacketCount);
        const unsigned smaller = std::min(packetCount, lastPacketCount);
        // Integer division: 300 against 200 packets gives 1, so 0 percent and regular, while 400
        // against 200 gives 2, so 100 percent and arrhythmia.
        const unsigned ratio = larger / smaller;
        arrhythmiaPercent = std::fabs(static_cast<double>(ratio) * 100.0 - 100.0);
        lastPacketCount = packetCount;
        packetCount = 0;
        if (ratio > 1) {
            arrhythmia = true;
            packetWithoutAr = 0;
            return;
        }
    }
    ++packetWithoutAr;
    // The flag clears at the fourth regular interval in a row. Setting the counter back to 99
    // keeps it above the threshold without letting it grow on.
    if (packetWithoutAr > 3) {
        arrhythmia = false;
        packetWithoutAr = 99;
    }
}

// Created on the first call and never deleted, so its destructor does not run during static
// destruction at program exit.
DrawPlots* quon_draw_plots()
{
    static DrawPlots* const instance = new DrawPlots();
    return instance;
}
