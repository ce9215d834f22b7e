/*
 * Checks the strip of calibration pulses both as pixels and as plot data. A typical test sets
 * paper and leads through the rig, builds a strip, calls Redraw(true) and then reads its entries,
 * its axis maps or a rendered image of its canvas. The strip follows the rig's m_visual and
 * m_editor, so the order of calls matters: an offset set on m_visual arrives with
 * deliverPostedEvents(), and a loaded or edited record is drawn at the next OnTimer(). The last
 * test leaves the strip out and works on bare entries attached to a plot of its own.
 */
#include "graphrig.h"

#include "graphs/qwtbufferedecggraph.h"
#include "graphs/qwtcontrolpulsegraph.h"
#include "graphs/qwtecgplot.h"
#include "support/guievents.h"
#include "support/imageprobe.h"
#include "support/randomecgdocument.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <QFile>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

// Q_INIT_RESOURCE declares a function, so it has to expand at global scope; inside the anonymous
// namespace below it would refer to a symbol that does not exist.
static void initViewerResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

// Rows (in order) where blue trace pixels of `column` start a run.
QVector<int> traceRuns(const QImage& image, int column)
{
    // The thresholds keep blue pixels and drop white paper (red and green too high) and black text
    // (blue too low). Reducing the rows to run starts makes a line two pixels thick count once.
    QVector<int> rows = imageprobe::rowsInColumn(image, column, 0, image.height() - 1,
                                                 [](QRgb p) {
                                                     return qBlue(p) > 150 && qRed(p) < 110
                                                         && qGreen(p) < 110;
                                                 });
    return imageprobe::runStarts(rows);
}

} // namespace

class ControlPulseTest : public GraphRig
{
protected:
    QwtControlPulseGraph* makeStrip(QSize size = QSize(80, 800))
    {
        return show(new QwtControlPulseGraph(nullptr, sources()), size);
    }

    static QImage canvasImage(QwtControlPulseGraph* strip)
    {
        // The replot comes first so that the rendered canvas shows the items as they are now and
        // not an earlier picture.
        strip->plot()->replot();
        return imageprobe::render(strip->plot()->canvas());
    }

    // The strip's own entry (QMap::value would hand out a copy, which makes
    // items of its own).
    static const QwtControlPulseEntry& entryOf(const QwtControlPulseGraph* strip,
                                               ECGChannelNames lead)
    {
        // The empty entry is static because a reference to it is returned for a lead that has no
        // pulse. Its curve() and marker() are null, so check them before use.
        static const QwtControlPulseEntry none;
        const auto found = strip->entries().constFind(lead);
        return found == strip->entries().constEnd() ? none : *found;
    }

    static QList<ECGChannelNames> keys(const QwtControlPulseGraph* strip)
    {
        // QMap hands out its keys in ascending order, not in the order of the rows on the paper;
        // expected lists have to be sorted the same way.
        return strip->entries().keys();
    }
};

TEST_F(ControlPulseTest, APulseIsOneMillivoltHighAndFifteenMillimetresOfScreenWide)
{
    struct Case {
        double pxPerMM;
        double scale;
        double sensitivity;
    };
    // The second and third cases share a density but differ in scale. The pulse height must follow
    // the scale (20 mm x 3.78 x 2 = 151.2 px against 37.8 px), while the width stays at 15 x 3.78
    // = 56.7 px in both.
    const Case cases[] = { { 4.0, 1.0, 10.0 }, { 3.78, 2.0, 20.0 }, { 3.78, 1.0, 10.0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pxPerMM << " px/mm, scale " << c.scale << ", "
                                        << c.sensitivity << " mm/mV");
        setPaper(c.pxPerMM, 25.0, c.sensitivity, false);
        showOnly({ ECGChannelNames::V4 });
        m_visual->setGlobalScale(c.scale);
        auto* strip = makeStrip(QSize(160, 800));
        // The horizontal 99 must leave no trace in the strip, whose pulses start at 0 whatever
        // part of the record is in view.
        m_visual->setOffset(99.0, 170.0);
        deliverPostedEvents();
        ASSERT_EQ(strip->yOffset(), 170.0);
        ASSERT_EQ(strip->xOffset(), 0.0);
        strip->Redraw(true);
        const QImage image = canvasImage(strip);

        const QwtScaleMap xMap = strip->plot()->canvasMap(QwtPlot::xTop);
        const QwtScaleMap yMap = strip->plot()->canvasMap(QwtPlot::yLeft);
        // Vertical distances grow with the global scale. In the first case a millimetre is 4 px,
        // so the baseline lies 10 mm or 40 px above the canvas bottom yMap.p1(); in the second it
        // is 7.56 px, which gives 75.6 px.
        const double unit = c.pxPerMM * c.scale;
        // V4 alone is the top row, 180 mm.
        const double baseline = yMap.p1() - (180.0 - 170.0) * unit;
        const QRect pulse = imageprobe::bounds(image, image.rect(), isTrace);
        ASSERT_FALSE(pulse.isNull());
        EXPECT_NEAR(pulse.bottom(), baseline, 1.0);
        EXPECT_NEAR(pulse.top(), baseline - c.sensitivity * unit, 1.0);
        EXPECT_NEAR(pulse.left(), xMap.p1(), 1.0);
        // No c.scale here, unlike in the height: the pulse keeps its width on the screen at any
        // global scale.
        EXPECT_NEAR(pulse.right(), xMap.p1() + 15.0 * c.pxPerMM, 1.0);
        // The lead's name is drawn (in black) to the right of and above the
        // pulse's start.
        const QRect name = imageprobe::bounds(image, image.rect(), imageprobe::darkerThan(60));
        ASSERT_FALSE(name.isNull());
        EXPECT_LE(name.bottom(), baseline);
        EXPECT_GE(name.left(), xMap.p1() - 1);
        EXPECT_EQ(entryOf(strip, ECGChannelNames::V4).marker()->label().text(), "V4");
        delete strip;
    }
}

// The strip's time scale under its 80 px: each label is either drawn whole
// or not at all, and no two drawn labels share a pixel of their rectangles.
// A label counts as drawn when the strip's axis holds the ink of that label
// drawn alone into its rectangle.
TEST_F(ControlPulseTest, TheTimeScaleDrawsOnlyLabelsThatFitBesideEachOther)
{
    // 80 px is the crowded case, where labels may have to be left out; 400 px is wide enough for
    // all of them.
    for (int width : {80, 120, 400}) {
        SCOPED_TRACE(width);
        auto* strip = makeStrip(QSize(width, 600));
        QwtScaleWidget* axis = strip->plot()->axisWidget(QwtPlot::xBottom);
        ASSERT_TRUE(axis->isVisible());
        const QImage image = imageprobe::render(axis);
        const QwtScaleDraw* scale = axis->scaleDraw();
        const QList<double> ticks = scale->scaleDiv().ticks(QwtScaleDiv::MajorTick);
        ASSERT_GE(ticks.size(), 3);

        QList<QRect> drawn;
        QRect band;
        for (const double value : ticks) {
            const QRect rect = scale->boundingLabelRect(axis->font(), value);
            band = band.united(rect);
            // Laid out and centred under its tick as the plot library draws a
            // label of a bottom scale.
            QwtText text = scale->label(value);
            text.setRenderFlags(0);
            text.setLayoutAttribute(QwtText::MinimumLayout);
            const QSizeF size = text.textSize(axis->font());
            // The image has the size of the axis, so a pixel of the lone label and the same pixel
            // of the real axis have equal coordinates.
            QImage alone(image.size(), QImage::Format_RGB32);
            alone.fill(Qt::white);
            {
                // The inner block ends the painter before the pixels of the image are read.
                QPainter painter(&alone);
                painter.setFont(axis->font());
                painter.setPen(axis->palette().color(QPalette::Text));
                painter.translate(scale->labelPosition(value) - QPointF(size.width() / 2.0, 0.0));
                text.draw(&painter, QRect(QPoint(0, 0), size.toSize()));
            }
            // ink counts the dark pixels of the lone label, found those that are also dark on the
            // real axis. The axis gets the looser limit, 160 against 128, so small differences in
            // edge smoothing do not hide a label. With 40 ink pixels, 36 found ones are enough.
            int ink = 0;
            int found = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    // A label near an end of the axis can have a rectangle reaching beyond the
                    // widget, where there is no pixel to read.
                    if (!alone.rect().contains(x, y) || imageprobe::lightness(alone.pixel(x, y)) > 128)
                        continue;
                    ++ink;
                    if (image.rect().contains(x, y) && imageprobe::lightness(image.pixel(x, y)) < 160)
                        ++found;
                }
            }
            // With no ink the test below would be 0 >= 0 and a blank label would count as drawn.
            ASSERT_GT(ink, 0) << "label " << value;
            if (found >= ink * 9 / 10)
                drawn.append(rect);
        }
        // Without this, an axis that drew no labels would pass the overlap checks, as there would
        // be no pairs to compare.
        ASSERT_GE(drawn.size(), 2) << "at most one label";
        for (int i = 0; i < drawn.size(); ++i) {
            // Pixels outside the image were skipped in the count, so a label cut off at an edge
            // can still be in drawn; these two bounds catch it.
            EXPECT_GE(drawn[i].left(), 0) << "label " << i;
            EXPECT_LT(drawn[i].right(), axis->width()) << "label " << i;
            for (int j = i + 1; j < drawn.size(); ++j) {
                EXPECT_FALSE(drawn[i].intersects(drawn[j]))
                    << "labels " << i << " and " << j << " overlap";
            }
        }
        if (width >= 400) {
            EXPECT_EQ(drawn.size(), ticks.size()) << "room for every label";
        }
        // Below the ticks there is no text outside the drawn labels.
        const QRect labelRows(0, band.top(), axis->width(), band.height());
        // Looks for remains of labels that were not recognised as drawn, such as one cut in half,
        // which would be dark pixels outside the accepted rectangles.
        for (int y = labelRows.top(); y <= labelRows.bottom(); ++y) {
            for (int x = 0; x < axis->width(); ++x) {
                if (imageprobe::lightness(image.pixel(x, y)) >= 128)
                    continue;
                // One pixel of margin around the rectangles allows for rounding of the label
                // positions.
                const bool inside = std::any_of(drawn.begin(), drawn.end(), [x, y](const QRect& r) {
                    return r.adjusted(-1, -1, 1, 1).contains(x, y);
                });
                EXPECT_TRUE(inside) << "text outside the drawn labels at " << x << ", " << y;
                // Moves both loop counters to their ends, so that a stray label reports one
                // failure and not one for each of its pixels.
                if (!inside)
                    y = labelRows.bottom(), x = axis->width();
            }
        }
        delete strip;
    }
}

TEST_F(ControlPulseTest, RespirationGetsATenUnitPulseAndItsOhmsLabel)
{
    // The last argument, 2.0, is what comes back in the label as "2 Ом"; the height of the pulse
    // stays at 10 units regardless.
    setPaper(4.0, 25.0, 10.0, true, 2.0);
    showOnly({ ECGChannelNames::V1, ECGChannelNames::Resp });
    auto* strip = makeStrip();
    strip->Redraw(true);
    const QList<LeadPlotSettings> rows = m_visual->currentPlotSettings(true);
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows.at(1).lsChannel(), ECGChannelNames::Resp);
    const double yOffset = rows.at(1).yOffset();

    const QwtPlotCurve* curve = entryOf(strip, ECGChannelNames::Resp).curve();
    ASSERT_NE(curve, nullptr);
    // The rectangle is in plot coordinates, so top() is the smallest y, which is the baseline of
    // the pulse and not its upper edge.
    EXPECT_DOUBLE_EQ(curve->boundingRect().top(), yOffset);
    EXPECT_DOUBLE_EQ(curve->boundingRect().height(), 10.0);
    EXPECT_DOUBLE_EQ(curve->boundingRect().width(), 15.0);
    const QwtPlotMarker* label = strip->respirationLabel();
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->label().text(), QStringLiteral("2 Ом"));
    // Half of the 15 unit width and the full 10 unit height: the label is centred over the pulse
    // and stands on its top.
    EXPECT_EQ(label->value(), QPointF(7.5, yOffset + 10.0));
    EXPECT_EQ(label->labelAlignment(), Qt::AlignHCenter | Qt::AlignTop);

    // At scale 2 the steps halve in units, the label stays at 7.5.
    m_visual->setGlobalScale(2.0);
    strip->Redraw(true);
    // The curve is fetched again because Redraw(true) may have replaced the entry's items; the
    // label pointer is kept across redraws.
    curve = entryOf(strip, ECGChannelNames::Resp).curve();
    EXPECT_DOUBLE_EQ(curve->boundingRect().width(), 7.5);
    EXPECT_EQ(label->value().x(), 7.5);

    // Without a respiration row the label goes at the next redraw.
    showOnly({ ECGChannelNames::V1 });
    strip->Redraw(true);
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(keys(strip), QList<ECGChannelNames>({ ECGChannelNames::V1 }));
}

TEST_F(ControlPulseTest, BesideTheLiveGraphEveryPulseStandsOnItsLeadsBaselineAlsoAfterADrag)
{
    // The style sheet opened below is a compiled-in resource and has to be registered before that.
    initViewerResources();
    showOnly({ ECGChannelNames::I, ECGChannelNames::II, ECGChannelNames::III });
    // With all samples at zero the traces are flat lines on their baselines, so one column of
    // pixels is enough to find them.
    writeSamples(4000, [](int) { return short(0); });

    // As in the main window: the strip, 80 px wide, then the graph.
    auto* window = new QWidget;
    auto* layout = new QHBoxLayout(window);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* strip = new QwtControlPulseGraph(nullptr, sources());
    strip->setFixedWidth(80);
    strip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    strip->setContentsMargins(0, 0, 0, 0);
    auto* graph = new QWTBufferedECGGraph(nullptr, sources());
    layout->addWidget(strip);
    layout->addWidget(graph);
    QFile sheet(QStringLiteral(":/stylesheet/palvenor.qss"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    // Set before the window is shown, so that the positions measured later are those of the styled
    // layout.
    window->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    show(window, QSize(880, 700));

    const auto baselines = [&] {
        strip->Redraw(true);
        graph->Redraw(true);
        strip->plot()->replot();
        graph->plot()->replot();
        // Strip and graph are taken in one picture of the window, which lets their rows be
        // compared without converting between canvases.
        const QImage image = imageprobe::render(window);
        // The last step of each pulse (12.5 mm) holds only its baseline.
        const int stripColumn
            = strip->plot()->canvas()->mapTo(window, QPoint(qRound(4 + 12.5 * 4), 0)).x();
        const int graphColumn = graph->plot()->canvas()->mapTo(window, QPoint(300, 0)).x();
        return std::make_pair(traceRuns(image, stripColumn), traceRuns(image, graphColumn));
    };
    // The first view: 673 px of canvas at 4 px/mm show 168 mm up to lead I's
    // 1 mV level, 22 .. 190 mm: leads I, II and III.
    deliverPostedEvents();
    // The expected value is 190 - 673 / 4 = 21.75 mm. The strip has no first view of its own to
    // compute here; it must take over the graph's offset, which arrives as a posted event.
    ASSERT_GT(graph->yOffset(), 20.0);
    EXPECT_EQ(strip->yOffset(), graph->yOffset());
    const auto before = baselines();
    ASSERT_EQ(before.second.size(), 3);
    // Equal counts are asserted first, because the loop indexes both lists with the same i.
    ASSERT_EQ(before.first.size(), before.second.size());
    for (int i = 0; i < before.first.size(); ++i)
        EXPECT_NEAR(before.first[i], before.second[i], 1.0);

    // The paper dragged up as far as the data let it (to 0 .. 168 mm): leads
    // II and III.
    QWidget* canvas = graph->plot()->canvas();
    // 200 px are 50 mm, more than the 21.75 mm that are left, so the drag stops at offset 0.
    guievents::mouseDrag(canvas, QPoint(300, 400), QPoint(300, 200));
    ASSERT_EQ(graph->yOffset(), 0.0);
    // The graph has moved already; the strip follows once the announcement is delivered.
    deliverPostedEvents();
    EXPECT_EQ(strip->yOffset(), graph->yOffset());
    const auto after = baselines();
    ASSERT_EQ(after.second.size(), 2);
    ASSERT_EQ(after.first.size(), after.second.size());
    for (int i = 0; i < after.first.size(); ++i)
        EXPECT_NEAR(after.first[i], after.second[i], 1.0);
    // Lead III is the last run in both pictures. Had the paper not moved, the comparison above
    // would say nothing new.
    EXPECT_NE(after.second.last(), before.second.last());

    // The application style sheet colours both second scales.
    const QColor text(0x2f, 0x3c, 0x50);
    EXPECT_EQ(strip->plot()->axisWidget(QwtPlot::xBottom)->objectName(), "pulsexbottom");
    EXPECT_EQ(strip->plot()->axisWidget(QwtPlot::xBottom)->palette().color(QPalette::Text), text);
    EXPECT_EQ(graph->plot()->axisWidget(QwtPlot::xBottom)->palette().color(QPalette::Text), text);
    // Style sheet id selectors match object names, so renaming one of these widgets can silently
    // cut it off from its rules.
    EXPECT_EQ(strip->objectName(), "pulsecontainer");
    EXPECT_EQ(strip->plot()->canvas()->objectName(), "pulsecanvas");
}

TEST_F(ControlPulseTest, AnEditRightAfterALoadStillRebuildsThePulses)
{
    auto* strip = makeStrip();
    strip->Redraw(true);
    ASSERT_EQ(strip->entries().size(), 12);
    ASSERT_FALSE(strip->entries().contains(ECGChannelNames::invAVR));

    const ECGDocument record
        = randomrecord::makeDocument(7, LeadSystemConversion(ECGLeadSystems::Cabrera, false));
    // Both calls come before any tick. The edit asks for a plain redraw and must not cancel the
    // rebuild that the load asked for, or the strip would keep the leads of the previous record.
    m_editor->NewDocument(record.sampleArray(), record.deviceRecord());
    m_editor->setPatientRecord(record.patientRecord());
    ASSERT_TRUE(strip->isRedrawRequested());
    EXPECT_TRUE(strip->isCreateNewSeriesRequested());
    strip->OnTimer();

    QList<ECGChannelNames> drawn;
    for (const LeadPlotSettings& row : m_visual->currentPlotSettings(true))
        drawn << row.lsChannel();
    // Brings the rows, which come in plot order, into the ascending order of the map's keys.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_TRUE(drawn.contains(ECGChannelNames::invAVR));
    EXPECT_EQ(keys(strip), drawn);

    // An edit alone moves the pulses without rebuilding them.
    const QwtPlotCurve* before = entryOf(strip, ECGChannelNames::II).curve();
    m_editor->setPatientRecord(record.patientRecord());
    EXPECT_FALSE(strip->isCreateNewSeriesRequested());
    strip->OnTimer();
    // The same curve object shows that the entries were kept and only updated.
    EXPECT_EQ(entryOf(strip, ECGChannelNames::II).curve(), before);
}

TEST_F(ControlPulseTest, ClosingTheRecordRemovesEveryPulseAtOnce)
{
    const ECGDocument record
        = randomrecord::makeDocument(3, LeadSystemConversion(ECGLeadSystems::Standard, false));
    m_editor->NewDocument(record.sampleArray(), record.deviceRecord());
    auto* strip = makeStrip();
    strip->Redraw(true);
    ASSERT_FALSE(strip->entries().isEmpty());
    const int itemsWithPulses = strip->plot()->itemList().size();
    // The two fixed items plus a curve and a marker for each entry: 12 entries make 26 items.
    EXPECT_EQ(itemsWithPulses, 2 + 2 * strip->entries().size());

    // No tick or event delivery follows, so the pulses have to be gone when this call returns.
    m_editor->CloseDocument();
    EXPECT_TRUE(strip->entries().isEmpty());
    // The grid and the respiration label stay.
    EXPECT_EQ(strip->plot()->itemList().size(), 2);
}

TEST_F(ControlPulseTest, WithoutRowsOnlyThePaperIsDrawnAndBadDensitiesTakeTheDefault)
{
    showOnly({});
    // Neither density can be used as a divisor or a length. The width checked below shows the
    // value taken in their place, 4 px/mm.
    setDensity(0.0, -3.0);
    auto* strip = makeStrip(QSize(80, 600));
    strip->Redraw(true);
    EXPECT_TRUE(strip->entries().isEmpty());
    EXPECT_FALSE(strip->respirationLabel()->isVisible());
    const QImage image = canvasImage(strip);
    EXPECT_EQ(imageprobe::count(image, image.rect(), isTrace), 0);
    const QwtScaleMap xMap = strip->plot()->canvasMap(QwtPlot::xTop);
    EXPECT_DOUBLE_EQ(strip->getRealCanvasBounds().width(), (xMap.p2() - xMap.p1()) / 4.0);
    // The grid is there: a line at 0 mm.
    EXPECT_LT(imageprobe::meanLightness(image, QRect(qRound(xMap.p1()), 10, 1, 500)), 235.0);
}

TEST_F(ControlPulseTest, OffsetAnnouncementsMoveOnlyTheVerticalWindowInOrder)
{
    auto* strip = makeStrip();
    m_visual->setOffset(40.0, 2.3);
    m_visual->setOffset(55.0, 12.5);
    // Both announcements are still queued. They are delivered in the order of the calls, so the
    // later 12.5 is the one that remains.
    EXPECT_EQ(strip->yOffset(), 0.0);
    deliverPostedEvents();
    EXPECT_EQ(strip->xOffset(), 0.0);
    EXPECT_EQ(strip->yOffset(), 12.5);
    const QwtScaleDiv y = strip->plot()->axisScaleDiv(QwtPlot::yLeft);
    EXPECT_EQ(y.lowerBound(), 12.5);
    // Ticks stand on whole multiples and do not start at the window's edge: from 12.5 the first
    // millimetre is 13 and the first multiple of five is 15.
    EXPECT_EQ(y.ticks(QwtScaleDiv::MinorTick).first(), 13.0);
    EXPECT_EQ(y.ticks(QwtScaleDiv::MajorTick).first(), 15.0);
    EXPECT_EQ(strip->plot()->axisScaleDiv(QwtPlot::xTop).lowerBound(), 0.0);

    // The vertical step is added, 12.5 - 2.5 = 10, and the horizontal 7 is dropped.
    strip->OnScroll(7.0, -2.5);
    EXPECT_EQ(strip->yOffset(), 10.0);
    EXPECT_EQ(strip->xOffset(), 0.0);
}

TEST_F(ControlPulseTest, EntriesOwnTheirItemsThroughCopiesAndAssignments)
{
    // The plot is declared outside the block so that it outlives the entries and can be asked for
    // its items after they are gone.
    QwtEcgPlot plot;
    const LeadPlotSettings row(ECGChannelNames::aVF, ECGChannelNames::aVF,
                               PlotLineSettings(ColorSettings(10, 20, 30, 0), 1.5), 60.0, 10.0, 1);
    const auto items = [&plot] { return plot.itemList().size(); };
    {
        QwtControlPulseEntry none;
        QwtControlPulseEntry copyOfNone(none);
        EXPECT_EQ(copyOfNone.curve(), nullptr);
        EXPECT_EQ(copyOfNone.marker(), nullptr);

        QwtControlPulseEntry built(row, &plot);
        EXPECT_EQ(items(), 2);
        // QColor's comparison includes alpha, so the fourth colour value 0 must not turn the pen
        // transparent.
        EXPECT_EQ(built.curve()->pen().color(), QColor(10, 20, 30));
        EXPECT_EQ(built.curve()->pen().widthF(), 1.5);
        // A newly built entry has the lead's name in the title while the label is still empty; the
        // copy made below has it as its label before any redraw.
        EXPECT_EQ(built.marker()->title().text(), "aVF");
        EXPECT_TRUE(built.marker()->label().isEmpty());

        QwtControlPulseEntry copy(built);
        EXPECT_EQ(items(), 4);
        EXPECT_NE(copy.curve(), built.curve());
        EXPECT_EQ(copy.marker()->label().text(), "aVF");
        EXPECT_EQ(copy.curve()->pen(), built.curve()->pen());

        copy.redraw(5.0, 60.0, 10.0);
        QwtControlPulseEntry assigned(built);
        // The two items that assigned held are released and two new ones made, so the count stays
        // at 6. The position comes along as well: built was not redrawn, so (0, 60) can only stem
        // from copy.
        assigned = copy;
        EXPECT_EQ(items(), 6);
        EXPECT_EQ(assigned.marker()->value(), QPointF(0.0, 60.0));

        QwtControlPulseEntry& alias = assigned;
        QwtPlotCurve* curve = assigned.curve();
        // Self-assignment must leave the items alone; releasing them first would destroy the very
        // source of the copy.
        assigned = alias;
        EXPECT_EQ(assigned.curve(), curve);
        EXPECT_EQ(items(), 6);
        assigned.redraw(5.0, 60.0, 10.0);
        EXPECT_EQ(assigned.curve()->dataSize(), 6u);

        // Assigning an empty entry gives up the two items and takes none, 6 - 2 = 4; the end of
        // the block then releases those of built and copy.
        assigned = none;
        EXPECT_EQ(items(), 4);
        EXPECT_EQ(assigned.curve(), nullptr);
    }
    EXPECT_EQ(items(), 0);
}
