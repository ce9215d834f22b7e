/*
 * Holds the size and the painting of VerticalPushButton to the metrics of the button's own font,
 * so the expected numbers follow whatever font the machine supplies. The first test only asks
 * buttons for their size hint and never shows them. The second shows a button at exactly its hint,
 * renders it to an image and measures the box around the dark pixels, so a wrong hint would
 * disturb its centring checks too.
 */
#include "widgets/verticalpushbutton.h"

#include "support/imageprobe.h"
#include "support/offscreenwidgetfixture.h"

#include <QFontMetrics>

using VerticalPushButtonTest = OffscreenWidgetFixture;

TEST_F(VerticalPushButtonTest, SizeHintIsOneTurnedLineOfTextPlusMargins)
{
    struct Row
    {
        QString text;
        QMargins margins;
    };
    // The last two rows use four different margins each, so a left or right margin counted in the
    // height, or a top or bottom one in the width, changes the sum. The empty text must still give
    // a hint one font height wide.
    const Row rows[] = {
        {QStringLiteral("Отчёт"), QMargins()},
        {QStringLiteral("Результаты измерений"), QMargins()},
        {QStringLiteral("Данные пациента"), QMargins(3, 5, 7, 11)},
        {QString(), QMargins(1, 2, 3, 4)},
    };
    for (const Row& row : rows) {
        VerticalPushButton button(row.text);
        button.setContentsMargins(row.margins);
        const QFontMetrics metrics(button.font());
        const QSize hint = button.sizeHint();
        // The font height goes into the width because the text is turned; 16 is added in both
        // directions. Margins (3, 5, 7, 11) give font height + 26 across and text advance + 32
        // down.
        EXPECT_EQ(hint.width(), metrics.height() + row.margins.left() + row.margins.right() + 16)
            << row.text.toStdString();
        EXPECT_EQ(hint.height(), metrics.horizontalAdvance(row.text) + row.margins.top()
                + row.margins.bottom() + 16)
            << row.text.toStdString();
    }
    // A longer text makes a taller button, never a wider one.
    EXPECT_EQ(VerticalPushButton(QStringLiteral("Отчёт")).sizeHint().width(),
        VerticalPushButton(QStringLiteral("Результаты измерений")).sizeHint().width());
    EXPECT_LT(VerticalPushButton(QStringLiteral("Отчёт")).sizeHint().height(),
        VerticalPushButton(QStringLiteral("Результаты измерений")).sizeHint().height());
}

TEST_F(VerticalPushButtonTest, DrawsTheTextTurnedFromTopToBottomAroundTheCentre)
{
    auto* button = new VerticalPushButton(QStringLiteral("Результаты"));
    // White without a border leaves the text as the only dark ink; a drawn frame would stretch the
    // measured box.
    button->setStyleSheet(QStringLiteral("VerticalPushButton { background: white; border: none; }"));
    button->setPalette(QPalette(Qt::black, Qt::white));
    const QSize hint = button->sizeHint();
    showWidget(button, hint);
    const QImage image = imageprobe::render(button);
    const QRect ink = imageprobe::bounds(image, image.rect(), imageprobe::darkerThan(128));
    ASSERT_FALSE(ink.isNull());
    const QFontMetrics metrics(button->font());
    const int textWidth = metrics.horizontalAdvance(button->text());
    // Turned text: its length runs down the button, one line of height across.
    EXPECT_GT(ink.height(), 2 * ink.width());
    EXPECT_LE(ink.width(), metrics.height());
    // Ink may be shorter than the advance, which includes the space beside the letters. An advance
    // of 80 accepts 60 to 82 pixels.
    EXPECT_GE(ink.height(), textWidth * 3 / 4);
    EXPECT_LE(ink.height(), textWidth + 2);
    // Centred along the length; the line's ink lies within a font height of
    // the centre column.
    const int centreY = (hint.height() - 1) / 2;
    EXPECT_NEAR(ink.center().y(), centreY, 3);
    const int centreX = (hint.width() - 1) / 2;
    EXPECT_GE(ink.left(), centreX - metrics.height());
    EXPECT_LE(ink.right(), centreX + metrics.height());
}
