#pragma once

#include <QPushButton>

// A push button whose text is drawn turned by 90 degrees, reading from top to
// bottom; background and border come from the style sheet alone.
class VerticalPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit VerticalPushButton(QWidget* parent = nullptr);
    VerticalPushButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
