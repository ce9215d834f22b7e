#pragma once

#include <QProxyStyle>

// The application-wide proxy over the default style: push buttons get 0 for
// every style hint, disabled text is etched and never dithered; everything
// else is the default style's.
class ButtonExtraStyle : public QProxyStyle
{
    Q_OBJECT

public:
    ButtonExtraStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr, QStyleHintReturn* returnData = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
        const QWidget* widget) const override;
};
