#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

// The base of a test that shows widgets on Qt's offscreen platform. Every test
// runs with the same look whatever the machine: the Fusion style, DejaVu Sans
// at 9 points, no widget animations. Widgets handed to showWidget() get a fixed
// size, are shown and exposed, and are deleted after the test (unless the test
// deleted them first).
//
// Link ecg_testgui and build the suite with the GUI main.
class OffscreenWidgetFixture : public ::testing::Test
{
public:
    // The style and font every GUI test uses; safe to call more than once.
    static void applyTestLook();

protected:
    void SetUp() override;
    void TearDown() override;

    // Takes `widget` (a top-level one, no parent), fixes its size, shows it
    // and waits until the platform has exposed it.
    template <typename W> W* showWidget(W* widget, QSize size = QSize(800, 600))
    {
        showAndExpose(widget, size);
        return widget;
    }

    // Runs the event loop for `ms` milliseconds (timers and queued calls).
    static void spin(int ms);
    // Delivers every event already posted, deferred deletions included.
    static void flushEvents();

private:
    void showAndExpose(QWidget* widget, QSize size);

    std::vector<QPointer<QWidget>> m_widgets;
};
