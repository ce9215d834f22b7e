/*
 * Tests the test helpers themselves: synthetic typing into an editor, and pixel measurements on a
 * widget whose painted figure is known exactly. The other graph tests rely on these helpers, so
 * the expected values here follow directly from the rectangles Figure paints.
 */
#include "support/guievents.h"
#include "support/imageprobe.h"
#include "support/offscreenwidgetfixture.h"

#include <QLineEdit>
#include <QPainter>

namespace {

// Paints one dark vertical line at x = 7 and a red square at (20, 10).
class Figure : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.fillRect(QRect(7, 0, 1, height()), QColor(40, 40, 40));
        painter.fillRect(QRect(20, 10, 5, 4), QColor(255, 0, 0));
    }
};

} // namespace

using GuiHarnessTest = OffscreenWidgetFixture;

TEST_F(GuiHarnessTest, TypesCyrillicAndLatinIntoTheFocusedEditor)
{
    auto* edit = showWidget(new QLineEdit, QSize(200, 30));
    edit->setFocus();
    guievents::typeText(edit, QStringLiteral("Иванов Ё. 12-b"));
    EXPECT_EQ(edit->text(), QStringLiteral("Иванов Ё. 12-b"));
    guievents::pressKey(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("Иванов Ё. 12-"));
}

TEST_F(GuiHarnessTest, MeasuresWhereTheWidgetPainted)
{
    auto* figure = showWidget(new Figure, QSize(40, 30));
    const QImage image = imageprobe::render(figure);
    ASSERT_EQ(image.size(), QSize(40, 30));
    // Row 15 lies below the red square, which covers rows 10 to 13, so only the line at x = 7 can
    // match.
    EXPECT_EQ(imageprobe::columnsInRow(image, 15, 0, 39, imageprobe::darkerThan(100)),
              QVector<int>({ 7 }));
    EXPECT_EQ(imageprobe::bounds(image, image.rect(), imageprobe::nearColour(Qt::red)),
              QRect(20, 10, 5, 4));
    // The square is 5 by 4 px, hence 20.
    EXPECT_EQ(imageprobe::count(image, image.rect(), imageprobe::nearColour(Qt::red)), 20);
    // A run begins wherever the previous number is not one less: 1, 2, 3 gives 1, then 7 stands
    // alone, and 9, 10 gives 9.
    EXPECT_EQ(imageprobe::runStarts({ 1, 2, 3, 7, 9, 10 }), QVector<int>({ 1, 7, 9 }));
    EXPECT_LT(imageprobe::meanLightness(image, QRect(7, 0, 1, 30)), 50.0);
    // Columns 0 to 4 end before the line, so this area is pure white.
    EXPECT_EQ(imageprobe::meanLightness(image, QRect(0, 0, 5, 30)), 255.0);
}
