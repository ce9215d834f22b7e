/*
 * Follows one screen density from a typed measurement to the pixels of the live graph. The dialog
 * edits a view model, the test copies the resulting settings into the rig's global settings
 * manager, and a graph built on the rig's sources is rendered so that its grid lines can be
 * measured. The rig starts at 4 px/mm and the typed width raises that to 5.
 */
#include "graphrig.h"

#include "graphs/qwtbufferedecggraph.h"
#include "graphs/qwtecgplot.h"
#include "graphs/qwtmeasureshapewidget.h"
#include "graphs/screencalibrationdialog.h"
#include "support/guievents.h"
#include "support/imageprobe.h"
#include "viewmodels/screencalibrationvm.h"

#include <QLineEdit>

class CalibrationToPaperTest : public GraphRig
{
};

// The whole road of a density: measured in the dialog, taken by the opener
// into the global settings, drawn by the live graph as the grid's spacing.
TEST_F(CalibrationToPaperTest, AMeasuredDensitySpacesTheLiveGridLines)
{
    ScreenCalibrationVM vm(CalibrationDrawingSettings(50, 50, 4, 4),
                           m_global->globalSettings().screenResolutionSettings());
    // Only the width is typed below; the link carries the new density over to vRes as well.
    vm.setLinked(true);
    auto* dialog = new ScreenCalibrationDialog;
    dialog->findChild<QwtMeasureShapeWidget*>("measureShape")->setFixedSize(400, 300);
    dialog->setViewModel(&vm);
    show(dialog, QSize(900, 520));
    auto* edit = dialog->findChild<QLineEdit*>("editWidth");
    edit->setFocus();
    // With everything selected, one Backspace empties the field, so 40 replaces the old width
    // instead of joining it.
    edit->selectAll();
    guievents::pressKey(edit, Qt::Key_Backspace);
    guievents::typeText(edit, "40");
    ASSERT_DOUBLE_EQ(vm.hRes(), 5.0);
    ASSERT_DOUBLE_EQ(vm.vRes(), 5.0);
    GlobalSettings global = m_global->globalSettings();
    global.setScreenResolutionSettings(vm.currentSettings());
    m_global->setGlobalSettings(global);

    showOnly({ECGChannelNames::I});
    auto* graph = show(new QWTBufferedECGGraph(nullptr, sources()), QSize(600, 400));
    setFrequency(500);
    writeSamples(2000, [](int) { return short(0); });
    graph->Redraw(true);
    graph->plot()->replot();
    const QImage image = imageprobe::render(graph->plot()->canvas());

    // Orange has far more red than blue, so the blue trace and neutral greys do not count as grid.
    const auto isGrid = [](QRgb p) { return qRed(p) - qBlue(p) > 30; };
    const int row = image.height() - 3;
    const QVector<int> across = imageprobe::runStarts(
        imageprobe::columnsInRow(image, row, 0, image.width() - 1, isGrid));
    const QVector<int> down = imageprobe::runStarts(
        imageprobe::rowsInColumn(image, 2, 0, image.height() - 1, isGrid));
    // At 5 px a line, 600 by 400 px hold about 120 columns and 80 rows. These lower limits stop
    // the loops below from passing on empty lists.
    ASSERT_GT(across.size(), 50);
    ASSERT_GT(down.size(), 30);
    for (int i = 1; i < across.size(); ++i)
        EXPECT_NEAR(across[i] - across[i - 1], 5, 1) << "column " << across[i];
    for (int i = 1; i < down.size(); ++i)
        EXPECT_NEAR(down[i] - down[i - 1], 5, 1) << "row " << down[i];
}
