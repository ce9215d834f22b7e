/*
 * Checks two small settings classes: a manager that stores a plot rectangle and signals each store
 * made here, and a drawing value whose defaults and copy assignment are pinned.
 */
#include "settings/calibrationdrawingsettings.h"
#include "settings/plotobjectsettingsmanager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

TEST(PlotObjectSettingsManager, StartsAtTheOriginWithSize16AndAnnouncesEverySet)
{
    PlotObjectSettingsManager manager;
    const PlotObjectSettings initial = manager.currentSettings();
    EXPECT_EQ(initial.xPos(), 0.0);
    EXPECT_EQ(initial.yPos(), 0.0);
    EXPECT_EQ(initial.width(), 16.0);
    EXPECT_EQ(initial.height(), 16.0);

    // The spy starts after the defaults are read, so the count below covers just the two stores.
    QSignalSpy spy(&manager, &PlotObjectSettingsManager::settingsChanged);
    const PlotObjectSettings moved(1.5, -2.0, 30.0, 12.25);
    manager.setPlotObjectSettings(moved);
    manager.setPlotObjectSettings(moved);
    EXPECT_EQ(spy.count(), 2) << "an equal value is announced too";
    const PlotObjectSettings current = manager.currentSettings();
    EXPECT_EQ(current.xPos(), 1.5);
    EXPECT_EQ(current.yPos(), -2.0);
    EXPECT_EQ(current.width(), 30.0);
    EXPECT_EQ(current.height(), 12.25);
}

TEST(CalibrationDrawingSettings, DefaultsAndChainedAssignment)
{
    const CalibrationDrawingSettings defaults;
    EXPECT_EQ(defaults.drawWidth(), 50);
    EXPECT_EQ(defaults.drawHeight(), 50);
    EXPECT_EQ(defaults.hRes(), 4);
    EXPECT_EQ(defaults.vRes(), 4);

    const CalibrationDrawingSettings source(120, 80, 5, 6);
    CalibrationDrawingSettings a;
    CalibrationDrawingSettings b;
    // Assignment groups from the right: b takes source first, then a takes what that assignment
    // returns. An operator= returning void would not compile here, and one returning an unassigned
    // object would leave a with 50, 50, 4, 4.
    a = b = source;
    for (const CalibrationDrawingSettings* s : {&a, &b}) {
        EXPECT_EQ(s->drawWidth(), 120);
        EXPECT_EQ(s->drawHeight(), 80);
        EXPECT_EQ(s->hRes(), 5);
        EXPECT_EQ(s->vRes(), 6);
    }
}

} // namespace
