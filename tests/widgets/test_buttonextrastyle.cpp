/*
 * Compares the style's hints with a table of expected answers. Push buttons get 0 for the four
 * hints tried; for other widgets, or none, disabled text is etched and not dithered, and the
 * remaining hints must match the base style. The base style is asked at run time, so those rows
 * hold on whichever style the platform supplies.
 */
#include "widgets/buttonextrastyle.h"

#include "support/offscreenwidgetfixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <memory>

using ButtonExtraStyleTest = OffscreenWidgetFixture;

TEST_F(ButtonExtraStyleTest, AnswersPushButtonsWithZeroAndEtchesDisabledText)
{
    ButtonExtraStyle style;
    QPushButton push;
    QCheckBox check;
    QLabel label;
    QToolButton tool;
    QStyle* base = style.baseStyle();
    ASSERT_NE(base, nullptr);

    struct Row
    {
        QStyle::StyleHint hint;
        const QWidget* widget;
        int expected; // -1: the base style's answer
    };
    // The rows with a null widget matter because a style can be asked for a hint without one.
    const Row rows[] = {
        {QStyle::SH_EtchDisabledText, &push, 0},
        {QStyle::SH_DitherDisabledText, &push, 0},
        {QStyle::SH_DialogButtonBox_ButtonsHaveIcons, &push, 0},
        {QStyle::SH_Button_FocusPolicy, &push, 0},
        {QStyle::SH_EtchDisabledText, &label, 1},
        {QStyle::SH_DitherDisabledText, &label, 0},
        {QStyle::SH_EtchDisabledText, nullptr, 1},
        {QStyle::SH_DitherDisabledText, nullptr, 0},
        {QStyle::SH_EtchDisabledText, &tool, 1},
        {QStyle::SH_Button_FocusPolicy, &check, -1},
        {QStyle::SH_Button_FocusPolicy, &tool, -1},
        {QStyle::SH_ToolTipLabel_Opacity, &label, -1},
        {QStyle::SH_ComboBox_Popup, nullptr, -1},
    };
    for (const Row& row : rows) {
        // 0 is a real expected answer, so only a negative value sends the row to the base style.
        const int expected = row.expected >= 0 ? row.expected : base->styleHint(row.hint, nullptr, row.widget);
        EXPECT_EQ(style.styleHint(row.hint, nullptr, row.widget), expected)
            << "hint " << int(row.hint) << " widget "
            << (row.widget ? row.widget->metaObject()->className() : "none");
    }
    // The check box and the tool button are buttons, but not push buttons.
    EXPECT_NE(base->styleHint(QStyle::SH_Button_FocusPolicy, nullptr, &check), 0);
}
