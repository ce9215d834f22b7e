#include "viewmodels/screencalibrationvm.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The calibration handler's figure: 50 x 50 mm drawn at 4 px/mm.
const CalibrationDrawingSettings Figure(50, 50, 4, 4);

TEST(ScreenCalibrationVMTest, StartsFromTheGivenSettingsUnlinked)
{
    const ScreenCalibrationVM vm(Figure, ScreenResolutionSettings(4.0, 4.0, false));
    EXPECT_EQ(vm.hRes(), 4.0);
    EXPECT_EQ(vm.vRes(), 4.0);
    EXPECT_FALSE(vm.linked());
    EXPECT_EQ(vm.measuredWidth(), 50.0);
    EXPECT_EQ(vm.measuredHeight(), 50.0);
    EXPECT_EQ(vm.calibrationDrawSettings().drawWidth(), 50);
    EXPECT_EQ(vm.calibrationDrawSettings().vRes(), 4);
}

TEST(ScreenCalibrationVMTest, UnlinkedEditChangesOneAxisAndAnnouncesOnlyAChange)
{
    ScreenCalibrationVM vm(Figure, ScreenResolutionSettings(4.0, 4.0, false));
    QSignalSpy changed(&vm, &ScreenCalibrationVM::settingsChanged);

    vm.setHRes(5.2);
    EXPECT_EQ(vm.hRes(), 5.2);
    EXPECT_EQ(vm.vRes(), 4.0);
    EXPECT_EQ(changed.count(), 1);
    vm.setHRes(5.2);
    EXPECT_EQ(changed.count(), 1);

    vm.setVRes(3.5);
    EXPECT_EQ(vm.hRes(), 5.2);
    EXPECT_EQ(vm.vRes(), 3.5);
    EXPECT_EQ(changed.count(), 2);
}

TEST(ScreenCalibrationVMTest, LinkedEditSetsBothAxesUnlessTheEditedAxisHoldsTheValue)
{
    ScreenCalibrationVM vm(Figure, ScreenResolutionSettings(4.0, 4.0, false));
    QSignalSpy changed(&vm, &ScreenCalibrationVM::settingsChanged);
    vm.setLinked(true);
    EXPECT_TRUE(vm.linked());
    EXPECT_EQ(changed.count(), 0);

    vm.setVRes(3.9);
    EXPECT_EQ(vm.hRes(), 3.9);
    EXPECT_EQ(vm.vRes(), 3.9);
    EXPECT_EQ(changed.count(), 1);

    // The axes drift apart while unlinked; a linked edit of the value the
    // edited axis holds already changes nothing.
    vm.setLinked(false);
    vm.setHRes(6.0);
    vm.setLinked(true);
    vm.setVRes(3.9);
    EXPECT_EQ(vm.hRes(), 6.0);
    EXPECT_EQ(vm.vRes(), 3.9);
    EXPECT_EQ(changed.count(), 2);

    vm.setHRes(7.0);
    EXPECT_EQ(vm.vRes(), 7.0);
    EXPECT_EQ(changed.count(), 3);
}

TEST(ScreenCalibrationVMTest, MeasuredSizesGiveTheDensityOfTheFigureAndAreKept)
{
    ScreenCalibrationVM vm(Figure, ScreenResolutionSettings(4.0, 4.0, false));
    QSignalSpy changed(&vm, &ScreenCalibrationVM::settingsChanged);

    vm.setMeasuredWidth(40.0); // 200 px over 40 mm
    EXPECT_EQ(vm.hRes(), 5.0);
    EXPECT_EQ(vm.vRes(), 4.0);
    EXPECT_EQ(vm.measuredWidth(), 40.0);
    EXPECT_EQ(changed.count(), 1);

    vm.setLinked(true);
    vm.setMeasuredHeight(80.0); // 200 px over 80 mm
    EXPECT_EQ(vm.vRes(), 2.5);
    EXPECT_EQ(vm.hRes(), 2.5);
    EXPECT_EQ(vm.measuredHeight(), 80.0);
    EXPECT_EQ(changed.count(), 2);

    // A size that gives the density held already is kept, with no signal.
    vm.setMeasuredHeight(80.0);
    EXPECT_EQ(changed.count(), 2);
}

TEST(ScreenCalibrationVMTest, UnusableDensitiesAndSizesAreIgnoredWithoutASignal)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (bool linked : { false, true }) {
        SCOPED_TRACE(linked ? "linked" : "unlinked");
        ScreenCalibrationVM vm(Figure, ScreenResolutionSettings(4.0, 4.0, false));
        vm.setLinked(linked);
        QSignalSpy changed(&vm, &ScreenCalibrationVM::settingsChanged);

        for (double density : { 0.0, -1.0, 0.5, 101.0, nan, inf, -inf }) {
            vm.setHRes(density);
            vm.setVRes(density);
        }
        // 1 mm would give 200 px/mm, 400 mm 0.5 px/mm.
        for (double size : { 0.0, -5.0, 1.0, 400.0, nan, inf, -inf }) {
            vm.setMeasuredWidth(size);
            vm.setMeasuredHeight(size);
        }
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(vm.hRes(), 4.0);
        EXPECT_EQ(vm.vRes(), 4.0);
        EXPECT_EQ(vm.measuredWidth(), 50.0);
        EXPECT_EQ(vm.measuredHeight(), 50.0);
    }

    // The ends of the usable range are taken.
    ScreenCalibrationVM vm(Figure, ScreenResolutionSettings(4.0, 4.0, false));
    vm.setHRes(1.0);
    vm.setVRes(100.0);
    EXPECT_EQ(vm.hRes(), 1.0);
    EXPECT_EQ(vm.vRes(), 100.0);
    vm.setMeasuredWidth(200.0); // 1 px/mm
    vm.setMeasuredHeight(2.0); // 100 px/mm
    EXPECT_EQ(vm.measuredWidth(), 200.0);
    EXPECT_EQ(vm.measuredHeight(), 2.0);
}

// A stored density the graphs cannot use (a screen never calibrated stores 0)
// is replaced by the 4 px/mm the dialog opens at, axis by axis, so that an OK
// never stores it back.
TEST(ScreenCalibrationVMTest, UnusableStoredDensitiesStartAtFourPixelsPerMillimetre)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double storedX, storedY;
        double hRes, vRes;
    };
    const Case cases[] = {
        { 0.0, 0.0, 4.0, 4.0 },
        { -3.0, 5.5, 4.0, 5.5 },
        { 6.25, nan, 6.25, 4.0 },
        { 0.5, 101.0, 4.0, 4.0 },
        { 1.0, 100.0, 1.0, 100.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.storedX << " x " << c.storedY);
        for (bool complete : { false, true }) {
            ScreenCalibrationVM vm(Figure, ScreenResolutionSettings(c.storedX, c.storedY, complete));
            EXPECT_EQ(vm.hRes(), c.hRes);
            EXPECT_EQ(vm.vRes(), c.vRes);
            EXPECT_EQ(vm.currentSettings().pxPerMMX(), c.hRes);
            EXPECT_EQ(vm.currentSettings().pxPerMMY(), c.vRes);
            EXPECT_EQ(vm.currentSettings().calibrationComplete(), complete);
        }
    }

    // An edit of one axis leaves the other at the fallback, not at 0.
    ScreenCalibrationVM vm(Figure, ScreenResolutionSettings(0.0, 0.0, false));
    QSignalSpy changed(&vm, &ScreenCalibrationVM::settingsChanged);
    vm.setMeasuredWidth(40.0);
    EXPECT_EQ(vm.hRes(), 5.0);
    EXPECT_EQ(vm.vRes(), 4.0);
    EXPECT_EQ(changed.count(), 1);
    // The fallback is a value held like any other.
    vm.setVRes(4.0);
    EXPECT_EQ(changed.count(), 1);
}

TEST(ScreenCalibrationVMTest, EditsKeepTheCalibrationFlagAsGiven)
{
    for (bool complete : { false, true }) {
        ScreenCalibrationVM vm(Figure, ScreenResolutionSettings(4.0, 4.0, complete));
        vm.setLinked(true);
        vm.setHRes(4.5);
        vm.setMeasuredHeight(45.0);
        const ScreenResolutionSettings settings = vm.currentSettings();
        EXPECT_EQ(settings.calibrationComplete(), complete);
        EXPECT_EQ(settings.pxPerMMX(), 200.0 / 45.0);
        EXPECT_EQ(settings.pxPerMMY(), 200.0 / 45.0);
    }
}

} // namespace
