/*
 * Builds key, mouse and wheel events and delivers them with QApplication::sendEvent(), which
 * returns only after the widget has handled them. The events can live on the stack because
 * sendEvent() takes no ownership. Keys go to the focus child, while pointer events go to the given
 * widget itself, with no search for a child under the position.
 */
#include "support/guievents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace guievents {

namespace {

QWidget* keyTarget(QWidget* widget)
{
    // focusWidget() remembers the child that last got setFocus() even while the window is
    // inactive, so the window need not be activated first.
    QWidget* focus = widget->focusWidget();
    return focus ? focus : widget;
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

void typeText(QWidget* widget, const QString& text)
{
    QWidget* target = keyTarget(widget);
    for (const QChar c : text) {
        const QString one(c);
        // For ASCII letters and digits the Qt key code equals the upper-case character: 'a' gives
        // 0x41, which is Qt::Key_A. Anything else, a space included, goes out as Key_unknown and
        // reaches the widget only through its text.
        const int key = c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode()
                                                                     : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, one);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, one);
        QApplication::sendEvent(target, &release);
    }
}

void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = keyTarget(widget);
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

void mousePress(QWidget* widget, QPoint pos, Qt::MouseButton button)
{
    sendMouse(widget, QEvent::MouseButtonPress, pos, button, button);
}

void mouseRelease(QWidget* widget, QPoint pos, Qt::MouseButton button)
{
    sendMouse(widget, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

void mouseMove(QWidget* widget, QPoint pos, Qt::MouseButtons buttons)
{
    sendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

void mouseDrag(QWidget* widget, QPoint from, QPoint to, Qt::MouseButton button)
{
    mousePress(widget, from, button);
    // One jump to the end point, with the button reported as held so that the widget sees a drag.
    mouseMove(widget, to, button);
    mouseRelease(widget, to, button);
}

void wheel(QWidget* widget, QPoint pos, QPoint angleDelta)
{
    // The pixel delta stays null, so a widget has to work from the angle delta.
    QWheelEvent event(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(), angleDelta,
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace guievents
