#pragma once

// Input events sent straight to a widget, as the platform would deliver them.

#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;

namespace guievents {

// Types `text` into `widget` (its focus child when it has one) as one key
// press and release per character, each carrying the character as its text.
// QTest::keyClicks asserts on letters outside Latin-1, so Cyrillic goes
// through here.
void typeText(QWidget* widget, const QString& text);

// One key press and release without text (Enter, Backspace, arrows...).
void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A mouse event at `pos` (widget pixels). `button` is the button that changed
// (Qt::NoButton for a move); `buttons` the buttons held after the event.
void mousePress(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton);
void mouseRelease(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton);
void mouseMove(QWidget* widget, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton);
// Press, move and release with the left button.
void mouseDrag(QWidget* widget, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton);
// A wheel turn at `pos`; one notch is 120 in `angleDelta`.
void wheel(QWidget* widget, QPoint pos, QPoint angleDelta);

} // namespace guievents
