/*
 * Checks how a screen's pixel density is calibrated from a cross drawn on grid paper. The figure
 * tests show a measuring or check widget at a fixed canvas size and compare its stated side with
 * the reported millimetres, and in one case with the pixels actually painted. The dialog tests
 * type lengths into the edits and follow each one through the view model to the labels, the other
 * edit and the check figure. The arithmetic throughout is density = cross pixels / typed length,
 * so a 200 px cross measured as 40 mm gives 5 px/mm. Fixed canvas sizes matter because every
 * expected number is derived from them.
 */
#include "graphs/plotgraphicitem.h"
#include "graphs/qwtcalibratedshapewidget.h"
#include "graphs/qwtcalibrationplot.h"
#include "graphs/qwtmeasureshapewidget.h"
#include "graphs/screencalibrationdialog.h"
#include "support/guievents.h"
#include "support/imageprobe.h"
#include "support/offscreenwidgetfixture.h"
#include "viewmodels/screencalibrationvm.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <cmath>
#include <limits>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares an external function and
// cannot be used inside a namespace.
static void initViewerResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

// The black cross, told apart from the orange paper and its white; where a
// grid line is drawn over the cross the mixed pixel is still far darker than
// any grid line on white.
bool isCross(QRgb p)
{
    // White and orange are both lighter than this limit, so only the cross and pixels blended with
    // it pass.
    return imageprobe::lightness(p) < 100;
}

// Goes by hue rather than darkness: white, grey and black have nearly equal red and blue and are
// rejected, while orange has far more red than blue.
bool isGrid(QRgb p)
{
    return qRed(p) - qBlue(p) > 30;
}

// First and last pixel of each line, both inclusive, so a length is last - first + 1. All zeros
// mean that no cross was found, which the caller then sees as a length of 1 px.
struct CrossExtent
{
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The horizontal line is looked for in a column near its left end and the
// vertical one in a row near its bottom end, away from the measuring
// figure's texts.
CrossExtent measureCross(const QImage& image, int nearLeft, int nearBottom)
{
    // Works in two passes: one probe column and one probe row locate the lines, then each line is
    // followed along its own row or column to find its ends.
    CrossExtent extent;
    const QVector<int> rows = imageprobe::rowsInColumn(image, nearLeft, 0, image.height() - 1,
                                                       isCross);
    const QVector<int> columns = imageprobe::columnsInRow(image, nearBottom, 0,
                                                          image.width() - 1, isCross);
    if (rows.isEmpty() || columns.isEmpty())
        return extent;
    // Cannot come back empty: the row was chosen because its pixel at nearLeft already matched.
    // The same holds for the column below.
    const QVector<int> across = imageprobe::columnsInRow(image, rows.first(), 0,
                                                         image.width() - 1, isCross);
    const QVector<int> down = imageprobe::rowsInColumn(image, columns.first(), 0,
                                                       image.height() - 1, isCross);
    extent.left = across.first();
    extent.right = across.last();
    extent.top = down.first();
    extent.bottom = down.last();
    return extent;
}

// Replots first, so that the grabbed canvas shows the plot's current axes and items and not an
// earlier painting.
QImage renderPlot(QwtCalibrationPlot* plot)
{
    plot->replot();
    return imageprobe::render(plot->canvas());
}

} // namespace

// Registers the resources after the base fixture is set up and before a test body builds its first
// widget.
class CalibrationFigureTest : public OffscreenWidgetFixture
{
protected:
    void SetUp() override
    {
        OffscreenWidgetFixture::SetUp();
        initViewerResources();
    }
};

// The side in grid units is multiplied by 4 to get pixels, and those pixels divided by the density
// give the reported size. For 400 x 300 that is 50 units, 200 px, and at 5 and 2 px/mm a report of
// 40 x 100.
TEST_F(CalibrationFigureTest, MeasuringFigureIsLaidOutAtFourPixelsPerUnitAndReportedAtItsDensities)
{
    struct Case
    {
        QSize canvas;
        // In grid units, and may be negative. The expected sides fit taking 20 units off the
        // smaller extent and rounding down to a multiple of 10: 75 gives 55, then 50; 15 gives -5,
        // then -10.
        double side;
    };
    // 400 x 300: 100 x 75 units, the side min(80, 50); below 30 units the
    // side is zero or less.
    const Case cases[] = {{QSize(400, 300), 50.0}, {QSize(600, 600), 130.0},
                          {QSize(100, 300), 0.0}, {QSize(60, 300), -10.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canvas.width());
        auto* figure = showWidget(new QwtMeasureShapeWidget, c.canvas);
        // The expected sides assume that the canvas fills the whole widget, so a margin or frame
        // would invalidate everything after this.
        ASSERT_EQ(figure->plot()->canvas()->size(), c.canvas);
        EXPECT_DOUBLE_EQ(figure->figureWidth(), 4.0 * c.side);
        EXPECT_DOUBLE_EQ(figure->figureHeight(), 4.0 * c.side);
        EXPECT_DOUBLE_EQ(figure->plot()->horizontalDiv().upperBound(), c.canvas.width() / 4.0);
        EXPECT_DOUBLE_EQ(figure->plot()->verticalDiv().upperBound(), c.canvas.height() / 4.0);

        // Attached after the widget is shown, so reports from the first layout are not counted.
        // Each setter reports once, and only the last report has both new densities in it.
        QSignalSpy reports(figure, &QwtMeasureShapeWidget::measuredSizeChanged);
        figure->setHRes(5.0);
        figure->setVRes(2.0);
        ASSERT_EQ(reports.count(), 2);
        EXPECT_EQ(reports.last().at(0).toSizeF(), QSizeF(4.0 * c.side / 5.0, 4.0 * c.side / 2.0));
        delete figure;
    }
}

// Zero, negative, NaN and infinite densities must be dropped without a signal, leaving the
// previous value in force. The check figure therefore still has its 4 px/mm and its 50 units, 200
// px.
TEST_F(CalibrationFigureTest, UnusableDensitiesAreNotTakenByEitherFigure)
{
    auto* measure = showWidget(new QwtMeasureShapeWidget, QSize(400, 300));
    auto* check = showWidget(new QwtCalibratedShapeWidget, QSize(400, 300));
    QSignalSpy measured(measure, &QwtMeasureShapeWidget::measuredSizeChanged);
    QSignalSpy calibrated(check, &QwtCalibratedShapeWidget::calibratedSizeChanged);
    for (double bad : {0.0, -4.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        measure->setHRes(bad);
        measure->setVRes(bad);
        check->setHRes(bad);
        check->setVRes(bad);
    }
    EXPECT_EQ(measured.count(), 0);
    EXPECT_EQ(calibrated.count(), 0);
    EXPECT_EQ(check->hRes(), 4.0);
    EXPECT_EQ(check->vRes(), 4.0);
    EXPECT_DOUBLE_EQ(check->figureWidth(), 200.0);
}

// The user measures the painted cross with a ruler and the density is the
// cross's stated size in pixels over that length: the painted lines must be
// exactly that long, and the paper (on which the check figure is laid out)
// must keep a grid unit at exactly the density's pixels over the whole canvas.
TEST_F(CalibrationFigureTest, PaintedCrossIsExactlyItsStatedSizeOnFullCanvasPaper)
{
    // The density is applied to the check figure only; the measuring rows carry 4.0 because that
    // figure is laid out at 4 pixels per unit anyway. It also sets the expected corner and grid
    // spacing.
    struct Case
    {
        bool measuring;
        double density;
        QSize canvas;
        double statedPixels;
    };
    // The stated pixels are the side in units times the density. A 380 x 300 canvas is 95 x 75
    // units at 4 px/mm, side 50, and 76 x 60 units at 5 px/mm, side 40: 200 px both times.
    const Case cases[] = {
        {true, 4.0, QSize(400, 300), 200.0}, {true, 4.0, QSize(800, 800), 720.0},
        {false, 4.0, QSize(380, 300), 200.0}, {false, 4.0, QSize(800, 800), 720.0},
        {false, 5.0, QSize(380, 300), 200.0}, {false, 5.0, QSize(1000, 1000), 900.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.measuring ? "measuring" : "check") << " figure at "
                                          << c.density << " px/mm on " << c.canvas.width() << " x "
                                          << c.canvas.height());
        QwtShapeWidget* figure = nullptr;
        if (c.measuring) {
            figure = new QwtMeasureShapeWidget;
        } else {
            figure = new QwtCalibratedShapeWidget;
            // Set before the widget is shown, so its first layout already uses the density under
            // test.
            figure->setHRes(c.density);
            figure->setVRes(c.density);
        }
        showWidget(figure, c.canvas);
        ASSERT_EQ(figure->plot()->canvas()->size(), c.canvas);
        ASSERT_DOUBLE_EQ(figure->figureWidth(), c.statedPixels);
        ASSERT_DOUBLE_EQ(figure->figureHeight(), c.statedPixels);

        const QImage image = renderPlot(figure->plot());
        // The cross's lower left corner stands 10 grid units from the left and
        // the bottom edge of the canvas. It is looked for off the grid lines,
        // which are drawn over it.
        const int corner = qRound(10 * c.density);
        const CrossExtent cross
            = measureCross(image, corner + 6, c.canvas.height() - 1 - corner - 6);
        const int across = cross.right - cross.left + 1;
        const int down = cross.bottom - cross.top + 1;
        // Both sides are whole numbers of pixels, so a tolerance of 0.5 demands an exact match.
        // The position below is allowed to be one pixel off.
        EXPECT_NEAR(across, c.statedPixels, 0.5) << "painted across: " << across << " px";
        EXPECT_NEAR(down, c.statedPixels, 0.5) << "painted down: " << down << " px";
        EXPECT_NEAR(cross.left, corner, 1);
        EXPECT_NEAR(cross.bottom, c.canvas.height() - 1 - corner, 1);

        // Grid lines along a row and a column clear of the cross: line k at
        // k units from the left (from the bottom), to the far edge.
        const QVector<int> columns = imageprobe::runStarts(
            imageprobe::columnsInRow(image, 2, 0, image.width() - 1, isGrid));
        // Row 2 and column 2 lie between the edge line and the next line at 4 or 5 px, so they
        // cross the lines of the other direction instead of running along one. runStarts keeps one
        // position for each line, however thick it is.
        const QVector<int> rows = imageprobe::runStarts(
            imageprobe::rowsInColumn(image, 2, 0, image.height() - 1, isGrid));
        ASSERT_EQ(columns.size(), static_cast<int>(std::ceil(c.canvas.width() / c.density)));
        for (int k = 0; k < columns.size(); ++k)
            EXPECT_NEAR(columns[k], k * c.density, 0.5) << "vertical line " << k;
        ASSERT_GE(rows.size(), static_cast<int>(std::ceil(c.canvas.height() / c.density)) - 1);
        for (int k = 1; k <= rows.size(); ++k) {
            EXPECT_NEAR(rows[rows.size() - k], c.canvas.height() - k * c.density, 0.5)
                << "horizontal line " << k;
        }
        delete figure;
    }
}

// One grid unit spans exactly the density's pixels, so the reported millimetres equal the side in
// units: 50 at 4 px/mm and 40 at 5 px/mm on this canvas.
TEST_F(CalibrationFigureTest, CheckFigureReportsItsSideAtTheCalibratedDensities)
{
    for (double density : {4.0, 5.0}) {
        SCOPED_TRACE(density);
        auto* figure = new QwtCalibratedShapeWidget;
        figure->setHRes(density);
        figure->setVRes(density);
        showWidget(figure, QSize(380, 300));
        const double side = QwtCalibrationPlot::crossSide(380 / density, 300 / density);
        QSignalSpy reports(figure, &QwtCalibratedShapeWidget::calibratedSizeChanged);
        // The spy starts after the widget is shown, so this call is what produces the report read
        // next.
        figure->recalculateSize();
        EXPECT_EQ(reports.first().at(0).toSizeF(), QSizeF(side, side));
        delete figure;
    }
}

// 100 px at the default 4 px/mm is 25 units. The upper bound 25 is not itself a tick, which leaves
// 5 major ticks and the other 20 of the units 0 to 24 as minor ones.
TEST_F(CalibrationFigureTest, EveryFifthGridLineIsMajor)
{
    auto* figure = showWidget(new QwtCalibratedShapeWidget, QSize(100, 100));
    const QwtScaleDiv div = figure->plot()->horizontalDiv();
    EXPECT_EQ(div.ticks(QwtScaleDiv::MajorTick), (QList<double>{0, 5, 10, 15, 20}));
    EXPECT_EQ(div.ticks(QwtScaleDiv::MinorTick).size(), 20);
    // Minor ticks in the scale are drawn by the grid only when its minor lines are enabled.
    EXPECT_TRUE(figure->plot()->grid()->xMinEnabled());
}

// Builds a dialog over a view model that the fixture owns, with helpers to read and type into its
// fields by object name.
class CalibrationDialogTest : public CalibrationFigureTest
{
protected:
    // The dialog with its measuring canvas at 400 x 300 and its check canvas
    // at 380 x 300.
    ScreenCalibrationDialog* showDialog(double density, bool linked)
    {
        // Replaces the previous view model, to which an earlier dialog still holds a plain
        // pointer. Tests that call this in a loop therefore delete their dialog at the end of each
        // pass.
        m_vm = std::make_unique<ScreenCalibrationVM>(CalibrationDrawingSettings(50, 50, 4, 4),
                                                     ScreenResolutionSettings(density, density, true));
        m_vm->setLinked(linked);
        auto* dialog = new ScreenCalibrationDialog;
        // Fixes the measuring cross at 50 units, 200 px, before the view model fills the edits
        // from it. The lengths typed in the tests rely on those 200 px.
        dialog->findChild<QwtMeasureShapeWidget*>("measureShape")->setFixedSize(400, 300);
        dialog->findChild<QwtCalibratedShapeWidget*>("calibratedShape")->setFixedSize(380, 300);
        dialog->setViewModel(m_vm.get());
        showWidget(dialog, QSize(900, 520));
        return dialog;
    }

    // Looks for a line edit first and falls back to a label, so name must belong to one of the
    // two.
    static QString text(QWidget* dialog, const char* name)
    {
        if (auto* edit = dialog->findChild<QLineEdit*>(name))
            return edit->text();
        return dialog->findChild<QLabel*>(name)->text();
    }

    // Clears the field and types key by key, so the dialog sees each prefix as an edit of its own:
    // "40" passes through "4". An empty string only clears the field.
    static void retype(QWidget* dialog, const char* name, const QString& typed)
    {
        auto* edit = dialog->findChild<QLineEdit*>(name);
        edit->setFocus();
        edit->selectAll();
        guievents::pressKey(edit, Qt::Key_Backspace);
        guievents::typeText(edit, typed);
    }

    // Owned here and handed to the dialog as a plain pointer, so it must outlive the dialog's use
    // of it.
    std::unique_ptr<ScreenCalibrationVM> m_vm;
};

// The edits show the 200 px cross divided by the stored 4 px/mm, which is 50.
TEST_F(CalibrationDialogTest, OpensWithTheFigureSizeAtTheStoredDensities)
{
    auto* dialog = showDialog(4.0, true);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Калибровка экрана"));
    EXPECT_EQ(text(dialog, "editWidth"), "50");
    EXPECT_EQ(text(dialog, "editHeight"), "50");
    EXPECT_EQ(text(dialog, "verifyDescLabel"),
              QStringLiteral("Размеры данной фигуры должны быть 50 x 50 мм"));
    EXPECT_EQ(text(dialog, "labelHVal"), QStringLiteral("4 пикс/мм"));
    EXPECT_TRUE(dialog->findChild<QPushButton*>("btnBind")->isChecked());
}

// Each length divides the 200 px cross: 40 gives 5, 25 gives 8 and 12.5 gives 16 px/mm. With the
// axes linked the other edit and density follow; unlinked, they keep 50 and 4.
TEST_F(CalibrationDialogTest, TypedLengthsBecomeDensities)
{
    struct Case
    {
        const char* edit;
        QString typed;
        bool linked;
        double hRes, vRes;
        // The edit that was not typed into, and the text expected in it afterwards.
        const char* mirrored;
        QString mirror;
    };
    const Case cases[] = {
        {"editWidth", "40", false, 5.0, 4.0, "editHeight", "50"},
        {"editWidth", "40", true, 5.0, 5.0, "editHeight", "40"},
        {"editHeight", "40", true, 5.0, 5.0, "editWidth", "40"},
        {"editHeight", "25", false, 4.0, 8.0, "editWidth", "50"},
        // The Russian decimal comma.
        {"editWidth", QStringLiteral("12,5"), false, 16.0, 4.0, "editHeight", "50"},
        {"editWidth", QStringLiteral("12.5"), true, 16.0, 16.0, "editHeight", "12.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " into " + c.edit);
        auto* dialog = showDialog(4.0, c.linked);
        retype(dialog, c.edit, c.typed);
        EXPECT_DOUBLE_EQ(m_vm->hRes(), c.hRes);
        EXPECT_DOUBLE_EQ(m_vm->vRes(), c.vRes);
        EXPECT_EQ(text(dialog, c.mirrored), c.mirror);
        EXPECT_EQ(text(dialog, "labelHVal"), QString::number(c.hRes));
        EXPECT_EQ(text(dialog, "labelVVal"), QString::number(c.vRes));
        auto* check = dialog->findChild<QwtCalibratedShapeWidget*>("calibratedShape");
        EXPECT_DOUBLE_EQ(check->hRes(), c.hRes);
        EXPECT_DOUBLE_EQ(check->vRes(), c.vRes);
        delete dialog;
    }
}

// Rejected text must not reach the linked edit either, so the height stays at 50. Typing "1.2.3"
// passes through "1.2", which would give about 167 px/mm and is refused as too large; "1e9" would
// give almost zero.
TEST_F(CalibrationDialogTest, LengthsGivingNoUsableDensityChangeNothing)
{
    // Each is typed a character at a time; no prefix gives a density
    // either ("1" would give 200 px/mm).
    for (const QString& typed : {QString(), QStringLiteral("abc"), QStringLiteral("1.2.3"),
                                QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("1"),
                                QStringLiteral("1e9"), QStringLiteral("inf"),
                                QStringLiteral("nan")}) {
        SCOPED_TRACE(typed.toStdString());
        auto* dialog = showDialog(4.0, true);
        // Attached once the dialog is set up, so only changes caused by typing are counted.
        QSignalSpy changes(m_vm.get(), &ScreenCalibrationVM::settingsChanged);
        retype(dialog, "editWidth", typed);
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(m_vm->hRes(), 4.0);
        EXPECT_EQ(m_vm->vRes(), 4.0);
        EXPECT_EQ(text(dialog, "editHeight"), "50");
        delete dialog;
    }
}

// A stored density the graphs cannot use opens at 4 px/mm, and the view
// model holds those 4 px/mm too: an edit of one axis leaves the other at 4,
// and an OK stores usable densities on both axes.
TEST_F(CalibrationDialogTest, AnUncalibratedScreenOpensAtFourPixelsPerMillimetre)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 250 stands for a density that is finite and positive but above the usable range.
    for (double stored : {0.0, -4.0, nan, 250.0}) {
        SCOPED_TRACE(stored);
        auto* dialog = showDialog(stored, false);
        EXPECT_EQ(text(dialog, "editWidth"), "50");
        EXPECT_EQ(text(dialog, "editHeight"), "50");
        EXPECT_EQ(text(dialog, "labelHVal"), QStringLiteral("4 пикс/мм"));
        EXPECT_EQ(text(dialog, "labelVVal"), QStringLiteral("4 пикс/мм"));
        EXPECT_EQ(dialog->findChild<QwtCalibratedShapeWidget*>("calibratedShape")->hRes(), 4.0);
        EXPECT_EQ(m_vm->hRes(), 4.0);
        EXPECT_EQ(m_vm->vRes(), 4.0);

        // 200 px over 40 mm gives 5 on the horizontal axis. The vertical one must show the
        // substituted 4, not the unusable stored value.
        retype(dialog, "editWidth", "40");
        EXPECT_DOUBLE_EQ(m_vm->hRes(), 5.0);
        EXPECT_EQ(m_vm->vRes(), 4.0);
        EXPECT_EQ(text(dialog, "labelHVal"), "5");
        EXPECT_EQ(text(dialog, "labelVVal"), "4");
        EXPECT_EQ(dialog->findChild<QwtCalibratedShapeWidget*>("calibratedShape")->vRes(), 4.0);

        dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        const ScreenResolutionSettings taken = m_vm->currentSettings();
        EXPECT_TRUE(ScreenResolutionSettings::isUsableDensity(taken.pxPerMMX()));
        EXPECT_TRUE(ScreenResolutionSettings::isUsableDensity(taken.pxPerMMY()));
        delete dialog;
    }
}

// Below 30 grid units the cross has no positive size: a negative length
// typed against it must not give a (positive) density.
TEST_F(CalibrationDialogTest, ACrossWithoutPositiveSizeGivesNoDensity)
{
    struct Case
    {
        int canvas;
        QString typed;
    };
    // 60 px: a side of -10 units, -40 px (-8 mm would give 5 px/mm);
    // 100 px: a side of 0.
    const Case cases[] = {{60, QStringLiteral("-8")}, {60, QStringLiteral("-40")},
                          {100, QStringLiteral("-8")}, {100, QStringLiteral("8")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.canvas << " px, " << c.typed.toStdString());
        // Set up by hand rather than through showDialog, which would fix the measuring canvas at
        // 400 x 300 and give the cross a positive size.
        m_vm = std::make_unique<ScreenCalibrationVM>(CalibrationDrawingSettings(50, 50, 4, 4),
                                                     ScreenResolutionSettings(4.0, 4.0, true));
        auto* dialog = new ScreenCalibrationDialog;
        auto* measure = dialog->findChild<QwtMeasureShapeWidget*>("measureShape");
        measure->setFixedSize(c.canvas, c.canvas);
        dialog->setViewModel(m_vm.get());
        showWidget(dialog, QSize(900, 520));
        // The case only means something if the cross has no positive size, so this is asserted
        // before anything is typed.
        ASSERT_LE(measure->figureWidth(), 0.0);
        QSignalSpy changes(m_vm.get(), &ScreenCalibrationVM::settingsChanged);
        retype(dialog, "editWidth", c.typed);
        retype(dialog, "editHeight", c.typed);
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(m_vm->hRes(), 4.0);
        EXPECT_EQ(m_vm->vRes(), 4.0);
        delete dialog;
    }
}

// Either button hides the dialog without destroying it, so its result can still be read before the
// delete.
TEST_F(CalibrationDialogTest, ButtonsAcceptAndReject)
{
    for (auto button : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
        auto* dialog = showDialog(4.0, false);
        dialog->findChild<QDialogButtonBox*>("buttonBox")->button(button)->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(),
                  button == QDialogButtonBox::Ok ? QDialog::Accepted : QDialog::Rejected);
        delete dialog;
    }
}

TEST_F(CalibrationDialogTest, BindButtonSetsTheLinkAndWithoutViewModelEditsDoNothing)
{
    auto* dialog = showDialog(4.0, false);
    auto* bind = dialog->findChild<QPushButton*>("btnBind");
    EXPECT_FALSE(bind->isChecked());
    bind->click();
    EXPECT_TRUE(m_vm->linked());

    // Without a view model both slots must return before touching the labels. "TextLabel" is the
    // text Qt Designer gives a new label, so finding it shows that nothing was written.
    auto* bare = showWidget(new ScreenCalibrationDialog, QSize(900, 520));
    bare->OnMeasuredWidthSet("40");
    bare->OnSettingsChanged();
    EXPECT_EQ(bare->findChild<QLabel*>("labelHVal")->text(), "TextLabel");
}
