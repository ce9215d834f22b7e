#pragma once

#include <QObject>

class QWidget;

// Finds the widget that a dialog or a message box takes as its parent.
class TopWindowProvider : public QObject
{
    Q_OBJECT
public:
    explicit TopWindowProvider(QObject* parent = nullptr);

    // The one instance, created on the first call as a child of the
    // application object.
    static TopWindowProvider* instance();

    // The active modal widget, else the active window, else the first
    // top-level QMainWindow (shown or not), else null after the debug line
    // "cannot find topmost window!\n".
    QWidget* topLevelWidget() const;
};
