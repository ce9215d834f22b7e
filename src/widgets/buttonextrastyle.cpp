/*
 * Overrides a few style hints and hands drawing and sizing to the base proxy unchanged.
 */
#include "widgets/buttonextrastyle.h"

#include <QPushButton>

ButtonExtraStyle::ButtonExtraStyle()
    : QProxyStyle()
{
}

int ButtonExtraStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
    QStyleHintReturn* returnData) const
{
    // This test comes first, so a push button gets 0 even for SH_EtchDisabledText, which is 1 for
    // other widgets and for calls that pass no widget.
    if (widget && qobject_cast<const QPushButton*>(widget))
        return 0;
    if (hint == QStyle::SH_DitherDisabledText)
        return 0;
    if (hint == QStyle::SH_EtchDisabledText)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ButtonExtraStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize ButtonExtraStyle::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const
{
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}
