/*
 * Checks the state that a graph view model keeps for its active tool, its pointer coordinates and
 * its two channels. The tool is seen through three flags of which one is set at a time, and a
 * change of tool is announced by toolSettingsChanged. Coordinates and channels are announced by
 * pointerChanged instead. The tests watch both signals to show that the two groups stay apart, and
 * that setting an equal value is announced as well.
 */
#include "viewmodels/maingraphvm.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

enum class Tool { Panning, Ruler, Magnifier };

const char* nameOf(Tool tool)
{
    // The switch has no default, so a compiler can warn when a new tool lacks a name. The last
    // return covers values outside the enumeration.
    switch (tool) {
    case Tool::Panning:
        return "panning";
    case Tool::Ruler:
        return "ruler";
    case Tool::Magnifier:
        return "magnifier";
    }
    return "?";
}

// The three flags of a state, written out by hand.
void expectTool(const MainGraphVM& vm, Tool tool)
{
    // Comparing all three flags also catches a state in which two tools are on together or none
    // is.
    EXPECT_EQ(vm.rulerActive(), tool == Tool::Ruler);
    EXPECT_EQ(vm.magnifierActive(), tool == Tool::Magnifier);
    EXPECT_EQ(vm.dragActive(), tool == Tool::Panning);
}

// Brings a new view model to a starting tool through its public setters. Panning has no setter of
// its own and is reached by switching the ruler off. These setters are themselves under test, so
// the caller confirms the starting state before going on.
void enter(MainGraphVM& vm, Tool tool)
{
    if (tool == Tool::Ruler)
        vm.setRulerActive(true);
    else if (tool == Tool::Magnifier)
        vm.setMagnifierActive(true);
    else
        vm.setRulerActive(false);
}

TEST(MainGraphVMTest, StartsPanningWithNoLeadsAndZeroCoordinates)
{
    const MainGraphVM vm;
    expectTool(vm, Tool::Panning);
    EXPECT_EQ(vm.currentChannel(), ECGChannelNames::None);
    EXPECT_EQ(vm.rulerChannel(), ECGChannelNames::None);
    for (double value : { vm.currentX(), vm.currentY(), vm.rulerAX(), vm.rulerAY(), vm.rulerBX(),
             vm.rulerBY(), vm.drawAX(), vm.drawAY(), vm.drawBX(), vm.drawBY() })
        EXPECT_EQ(value, 0.0);
}

TEST(MainGraphVMTest, EveryToolOperationReachesItsStateAndAnnouncesOnce)
{
    using Op = std::function<void(MainGraphVM&)>;
    // The wrappers give toggles without an argument and setters with one the same type, so they
    // fit in one table.
    const Op toggleRuler = [](MainGraphVM& vm) { vm.toggleRuler(); };
    const Op toggleMagnifier = [](MainGraphVM& vm) { vm.toggleMagnifier(); };
    const Op rulerOn = [](MainGraphVM& vm) { vm.setRulerActive(true); };
    const Op rulerOff = [](MainGraphVM& vm) { vm.setRulerActive(false); };
    const Op magnifierOn = [](MainGraphVM& vm) { vm.setMagnifierActive(true); };
    const Op magnifierOff = [](MainGraphVM& vm) { vm.setMagnifierActive(false); };
    // The table holds all 18 pairs of six operations and three tools. Two results are easy to
    // miss: switching the ruler off while the magnifier is active ends in panning, and so does
    // switching the magnifier off while the ruler is active. Switching off thus drops whichever
    // tool is active.
    const struct
    {
        const char* operation;
        Op op;
        Tool from;
        Tool to;
    } cases[] = {
        { "toggleRuler", toggleRuler, Tool::Panning, Tool::Ruler },
        { "toggleRuler", toggleRuler, Tool::Magnifier, Tool::Ruler },
        { "toggleRuler", toggleRuler, Tool::Ruler, Tool::Panning },
        { "toggleMagnifier", toggleMagnifier, Tool::Panning, Tool::Magnifier },
        { "toggleMagnifier", toggleMagnifier, Tool::Ruler, Tool::Magnifier },
        { "toggleMagnifier", toggleMagnifier, Tool::Magnifier, Tool::Panning },
        { "setRulerActive(true)", rulerOn, Tool::Panning, Tool::Ruler },
        { "setRulerActive(true)", rulerOn, Tool::Ruler, Tool::Ruler },
        { "setRulerActive(true)", rulerOn, Tool::Magnifier, Tool::Ruler },
        { "setRulerActive(false)", rulerOff, Tool::Panning, Tool::Panning },
        { "setRulerActive(false)", rulerOff, Tool::Ruler, Tool::Panning },
        { "setRulerActive(false)", rulerOff, Tool::Magnifier, Tool::Panning },
        { "setMagnifierActive(true)", magnifierOn, Tool::Panning, Tool::Magnifier },
        { "setMagnifierActive(true)", magnifierOn, Tool::Ruler, Tool::Magnifier },
        { "setMagnifierActive(true)", magnifierOn, Tool::Magnifier, Tool::Magnifier },
        { "setMagnifierActive(false)", magnifierOff, Tool::Panning, Tool::Panning },
        { "setMagnifierActive(false)", magnifierOff, Tool::Ruler, Tool::Panning },
        { "setMagnifierActive(false)", magnifierOff, Tool::Magnifier, Tool::Panning },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " from " + nameOf(c.from));
        MainGraphVM vm;
        enter(vm, c.from);
        expectTool(vm, c.from);
        // The spies come after enter(), whose own announcement would otherwise be counted.
        QSignalSpy tools(&vm, &MainGraphVM::toolSettingsChanged);
        QSignalSpy pointer(&vm, &MainGraphVM::pointerChanged);

        c.op(vm);
        expectTool(vm, c.to);
        // One announcement is expected even where the tool stays the same, as with
        // setRulerActive(true) from the ruler.
        EXPECT_EQ(tools.count(), 1);
        EXPECT_EQ(pointer.count(), 0);
    }
}

TEST(MainGraphVMTest, TogglingTheRulerTwiceReturnsToPanning)
{
    MainGraphVM vm;
    QSignalSpy tools(&vm, &MainGraphVM::toolSettingsChanged);
    vm.toggleRuler();
    vm.toggleRuler();
    expectTool(vm, Tool::Panning);
    EXPECT_EQ(tools.count(), 2);
}

TEST(MainGraphVMTest, EachCoordinateSetterStoresItsFieldAndAnnouncesEveryTime)
{
    using Setter = void (MainGraphVM::*)(double);
    using Getter = double (MainGraphVM::*)() const;
    // Pairs a setter with the getter of the same coordinate. The list is also used to look for
    // side effects, so a coordinate left out here would go unnoticed there.
    const struct
    {
        const char* name;
        Setter set;
        Getter get;
    } fields[] = {
        { "currentX", &MainGraphVM::setCurrentX, &MainGraphVM::currentX },
        { "currentY", &MainGraphVM::setCurrentY, &MainGraphVM::currentY },
        { "rulerAX", &MainGraphVM::setRulerAX, &MainGraphVM::rulerAX },
        { "rulerAY", &MainGraphVM::setRulerAY, &MainGraphVM::rulerAY },
        { "rulerBX", &MainGraphVM::setRulerBX, &MainGraphVM::rulerBX },
        { "rulerBY", &MainGraphVM::setRulerBY, &MainGraphVM::rulerBY },
        { "drawAX", &MainGraphVM::setDrawAX, &MainGraphVM::drawAX },
        { "drawAY", &MainGraphVM::setDrawAY, &MainGraphVM::drawAY },
        { "drawBX", &MainGraphVM::setDrawBX, &MainGraphVM::drawBX },
        { "drawBY", &MainGraphVM::setDrawBY, &MainGraphVM::drawBY },
    };
    for (const auto& field : fields) {
        SCOPED_TRACE(field.name);
        // A new object for each field keeps the other nine at zero, which the count below relies
        // on.
        MainGraphVM vm;
        QSignalSpy pointer(&vm, &MainGraphVM::pointerChanged);
        QSignalSpy tools(&vm, &MainGraphVM::toolSettingsChanged);

        (vm.*field.set)(-12.5);
        // A negative fraction would show up any clamping at zero or rounding to whole numbers.
        EXPECT_EQ((vm.*field.get)(), -12.5);
        // Only this field moved.
        int moved = 0;
        // Counts the fields that are no longer zero. If two setters shared one field, or one
        // setter wrote two, the sum would be 2.
        for (const auto& other : fields)
            moved += (vm.*other.get)() != 0.0 ? 1 : 0;
        EXPECT_EQ(moved, 1);

        (vm.*field.set)(-12.5);
        // The second call passed the same -12.5 and was announced too, hence 2.
        EXPECT_EQ(pointer.count(), 2);
        EXPECT_EQ(tools.count(), 0);
        expectTool(vm, Tool::Panning);
    }

    MainGraphVM vm;
    QSignalSpy pointer(&vm, &MainGraphVM::pointerChanged);
    vm.setCurrentChannel(ECGChannelNames::V2);
    vm.setRulerChannel(ECGChannelNames::aVF);
    vm.setRulerChannel(ECGChannelNames::aVF);
    EXPECT_EQ(vm.currentChannel(), ECGChannelNames::V2);
    EXPECT_EQ(vm.rulerChannel(), ECGChannelNames::aVF);
    // One call for the current channel and two equal ones for the ruler's channel make three, so
    // channels are not compared before announcing either.
    EXPECT_EQ(pointer.count(), 3);
}

} // namespace
