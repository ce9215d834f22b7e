/*
 * Picks a parent widget for dialogs by asking Qt for the application's present windows, from the
 * most specific to the most general, and keeps no record of them.
 */
#include "viewmodels/topwindowprovider.h"

#include <QApplication>
#include <QDebug>
#include <QMainWindow>
#include <QWidget>

TopWindowProvider::TopWindowProvider(QObject* parent)
    : QObject(parent)
{
}

TopWindowProvider* TopWindowProvider::instance()
{
    // The first call has to come after the application object exists, or the provider is created
    // without a parent.
    static TopWindowProvider* const provider = new TopWindowProvider(QCoreApplication::instance());
    return provider;
}

QWidget* TopWindowProvider::topLevelWidget() const
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (qobject_cast<QMainWindow*>(widget))
            return widget;
    }
    qDebug() << "cannot find topmost window!\n";
    return nullptr;
}
