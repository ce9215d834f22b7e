/*
 * Checks the two crosses used to calibrate a screen, both by the sizes they report and by the
 * pixels they paint. MeasureShapeWidget draws a cross of a fixed pixel size and turns a measured
 * length into a density; CalibratedShapeWidget takes densities and draws lines of whole multiples
 * of 50 mm. Signal spies are attached before or after showing the widget, depending on whether its
 * first report matters.
 */
#include "graphs/calibratedshapewidget.h"
#include "graphs/measureshapewidget.h"
#include "support/imageprobe.h"
#include "support/offscreenwidgetfixture.h"

#include <QSignalSpy>

#include <limits>

namespace {

// Length in pixels of the painted horizontal line (through the widget's
// centre row) and of the vertical one (through its centre column).
QSize paintedLines(QWidget* widget)
{
    // Only the outermost dark pixels count, so gaps in a line do no harm. The result is a
    // distance, one less than the number of pixels spanned. With no dark pixel in either direction
    // an empty size comes back, which the last test relies on.
    const QImage image = imageprobe::render(widget);
    const int cx = (widget->width() - 1) / 2;
    const int cy = (widget->height() - 1) / 2;
    const QVector<int> across = imageprobe::columnsInRow(image, cy, 0, image.width() - 1,
                                                         imageprobe::darkerThan(128));
    const QVector<int> down = imageprobe::rowsInColumn(image, cx, 0, image.height() - 1,
                                                       imageprobe::darkerThan(128));
    if (across.isEmpty() || down.isEmpty())
        return QSize();
    return QSize(across.last() - across.first(), down.last() - down.first());
}

} // namespace

using PaintedCalibrationFigureTest = OffscreenWidgetFixture;

TEST_F(PaintedCalibrationFigureTest, MeasuringCrossIsTheSmallerSideLessThirtyTwoMadeEven)
{
    struct Case
    {
        QSize widget;
        double size;
    };
    // 300 - 32 is 268; 301 - 32 is 269 and drops to 268; 1000 - 32 would be 968 but stops at 800.
    // A widget 20 px wide gives -12, which is reported as it is.
    const Case cases[] = {{QSize(400, 300), 268.0}, {QSize(401, 301), 268.0},
                          {QSize(1000, 1000), 800.0}, {QSize(20, 300), -12.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget.width());
        auto* figure = new MeasureShapeWidget;
        // Attached before showing, since showing brings the first report. Sizes are reported in
        // millimetres: 268 px at the initial 4 px a millimetre is 67.
        QSignalSpy reports(figure, &MeasureShapeWidget::measuredSizeChanged);
        showWidget(figure, c.widget);
        EXPECT_EQ(figure->size(), c.size);
        ASSERT_FALSE(reports.isEmpty());
        EXPECT_EQ(reports.last().at(0).toSizeF(), QSizeF(c.size / 4.0, c.size / 4.0));
        figure->setHRes(2.0);
        EXPECT_EQ(reports.last().at(0).toSizeF(), QSizeF(c.size / 2.0, c.size / 4.0));
        // The density is the cross's pixels over the measured millimetres: 268 / 53.6 = 5.
        EXPECT_DOUBLE_EQ(figure->calculateHRes(c.size / 5.0), 5.0);
        delete figure;
    }
}

TEST_F(PaintedCalibrationFigureTest, CheckCrossIsTheLongestMultipleOfFiftyMillimetresEachWay)
{
    struct Case
    {
        QSize widget;
        double hRes, vRes;
        double drawWidth, drawHeight;
    };
    // The figures fit the 268 px of the measuring cross at this widget size: 67 mm at 4 px a
    // millimetre goes down to 50, and 134 mm at 2 px goes down to 100.
    const Case cases[] = {
        {QSize(400, 300), 4.0, 4.0, 50.0, 50.0},
        {QSize(400, 300), 2.0, 2.0, 100.0, 100.0},
        {QSize(400, 300), 4.0, 2.0, 50.0, 100.0},
        {QSize(20, 300), 4.0, 4.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widget.width() << " at " << c.hRes << "/" << c.vRes);
        auto* figure = new CalibratedShapeWidget;
        showWidget(figure, c.widget);
        // Attached after showing, so the two reports counted below belong to the two setters.
        QSignalSpy reports(figure, &CalibratedShapeWidget::calibratedSizeChanged);
        figure->setHRes(c.hRes);
        figure->setVRes(c.vRes);
        EXPECT_EQ(figure->drawWidth(), c.drawWidth);
        EXPECT_EQ(figure->drawHeight(), c.drawHeight);
        ASSERT_EQ(reports.count(), 2);
        EXPECT_EQ(reports.last().at(0).toSizeF(), QSizeF(c.drawWidth, c.drawHeight));
        delete figure;
    }
}

TEST_F(PaintedCalibrationFigureTest, PaintedLinesHaveTheirLengthInPixels)
{
    auto* measure = showWidget(new MeasureShapeWidget, QSize(400, 300));
    auto* check = showWidget(new CalibratedShapeWidget, QSize(400, 300));
    check->setHRes(4.0);
    check->setVRes(2.0);
    const QSize measured = paintedLines(measure);
    EXPECT_NEAR(measured.width(), 268, 1);
    EXPECT_NEAR(measured.height(), 268, 1);
    const QSize checked = paintedLines(check);
    // 50 mm at 4 px and 100 mm at 2 px both come to 200 px, so the lines differ in millimetres but
    // not on screen.
    EXPECT_NEAR(checked.width(), 200, 1);
    EXPECT_NEAR(checked.height(), 200, 1);
}

TEST_F(PaintedCalibrationFigureTest, UnusableDensitiesAreIgnored)
{
    auto* measure = showWidget(new MeasureShapeWidget, QSize(400, 300));
    auto* check = showWidget(new CalibratedShapeWidget, QSize(400, 300));
    QSignalSpy measured(measure, &MeasureShapeWidget::measuredSizeChanged);
    QSignalSpy checked(check, &CalibratedShapeWidget::calibratedSizeChanged);
    // NaN fails every ordered comparison, so a plain test for values of 0 or less would let it
    // through; infinity passes such a test too.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        measure->setHRes(bad);
        measure->setVRes(bad);
        check->setHRes(bad);
        check->setVRes(bad);
    }
    EXPECT_EQ(measured.count(), 0);
    EXPECT_EQ(checked.count(), 0);
    EXPECT_EQ(check->drawWidth(), 50.0);
    EXPECT_FALSE(paintedLines(check).isEmpty());
}
