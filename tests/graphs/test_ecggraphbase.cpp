/*
 * Checks how the graph base class binds a view model and reports tool changes, and how a
 * synchronization request travels through a queued signal. Binding first calls onGraphVMChanged,
 * then toolSettingsChanged, and later tool changes call the second hook alone. HookGraph writes
 * both hooks into one list so their order can be compared, while PlainGraph leaves them alone and
 * shows the base behaviour through the log.
 */
#include "graphs/ecggraphbase.h"
#include "graphs/plotsynchronizationrequest.h"
#include "support/logcapture.h"
#include "support/offscreenwidgetfixture.h"
#include "viewmodels/maingraphvm.h"

#include <QCoreApplication>

namespace {

// A graph that records the order of the two hooks and the tool state it saw.
class HookGraph : public EcgGraphBase
{
public:
    HookGraph()
        : EcgGraphBase(nullptr)
    {
    }
    QStringList calls;

protected:
    void onGraphVMChanged(MainGraphVM* vm) override
    {
        // "bound" proves that mainGraphVM() already returns the new view model while the hook
        // runs.
        calls << QStringLiteral("vm:%1").arg(vm == mainGraphVM() ? "bound" : "other");
    }
    void toolSettingsChanged() override
    {
        // Reads the view model without a null check, so the base may call this hook only while one
        // is bound.
        calls << QStringLiteral("tools:%1").arg(mainGraphVM()->rulerActive() ? "ruler" : "drag");
    }
};

// The base alone, as a graph that does not override the tool hook.
class PlainGraph : public EcgGraphBase
{
public:
    PlainGraph()
        : EcgGraphBase(nullptr)
    {
    }
};

const QString kBaseLine = QStringLiteral("base class tool settings changed!\n");

} // namespace

using EcgGraphBaseTest = OffscreenWidgetFixture;

TEST_F(EcgGraphBaseTest, BindingHandsOverTheViewModelBeforeApplyingItsToolsThenFollowsThem)
{
    MainGraphVM vm;
    HookGraph graph;
    graph.setMainGraphVM(&vm);
    EXPECT_EQ(graph.calls, QStringList({ "vm:bound", "tools:drag" }));
    vm.setRulerActive(true);
    EXPECT_EQ(graph.calls.last(), "tools:ruler");
    EXPECT_EQ(graph.calls.size(), 3);
}

TEST_F(EcgGraphBaseTest, TheBaseHookLogsOnceAtBindingAndOncePerToolChange)
{
    MainGraphVM vm;
    PlainGraph graph;
    LogCapture log;
    graph.setMainGraphVM(&vm);
    EXPECT_EQ(log.count(kBaseLine), 1);
    vm.toggleMagnifier();
    vm.toggleRuler();
    // One line from binding and one from each of the two toggles.
    EXPECT_EQ(log.count(kBaseLine), 3);
}

TEST_F(EcgGraphBaseTest, ANullViewModelIsRefusedAndARebindStopsFollowingTheFirst)
{
    MainGraphVM first;
    MainGraphVM second;
    HookGraph graph;
    graph.setMainGraphVM(nullptr);
    EXPECT_TRUE(graph.calls.isEmpty());
    EXPECT_EQ(graph.mainGraphVM(), nullptr);

    graph.setMainGraphVM(&first);
    // A refused null must leave the existing binding in place, not clear it.
    graph.setMainGraphVM(nullptr);
    EXPECT_EQ(graph.mainGraphVM(), &first);

    graph.setMainGraphVM(&second);
    // Drops the entries of both bindings, so whatever appears next comes from a tool change.
    graph.calls.clear();
    first.setRulerActive(true);
    EXPECT_TRUE(graph.calls.isEmpty());
    second.setRulerActive(true);
    EXPECT_EQ(graph.calls, QStringList({ "tools:ruler" }));
}

TEST_F(EcgGraphBaseTest, AViewModelDestroyedFirstLeavesTheGraphUnbound)
{
    HookGraph graph;
    {
        MainGraphVM vm;
        graph.setMainGraphVM(&vm);
    }
    EXPECT_EQ(graph.mainGraphVM(), nullptr);
    // With the view model gone this must stop before the hook, which would dereference null. The
    // count stays at the two calls made by binding.
    graph.onToolSettingsChanged();
    EXPECT_EQ(graph.calls.size(), 2);
}

TEST(PlotSynchronizationRequestTest, DefaultsCopiesAndQueuedDelivery)
{
    const PlotSynchronizationRequest none;
    EXPECT_EQ(none.xMin(), 0.0);
    EXPECT_EQ(none.xMax(), 1.0);
    EXPECT_EQ(none.yMin(), 0.0);
    EXPECT_EQ(none.yMax(), 1.0);
    EXPECT_EQ(none.startOffset(), 0.0);

    registerGraphMetaTypes();
    // Registering twice must do no harm, since each suite may do it again.
    registerGraphMetaTypes();
    PlainGraph graph;
    QObject receiver;
    QList<PlotSynchronizationRequest> received;
    QObject::connect(
        &graph, &EcgGraphBase::plotSynchronizationRequested, &receiver,
        [&received](PlotSynchronizationRequest request) { received.append(request); },
        Qt::QueuedConnection);
    // A queued connection copies the argument into an event, which needs the registered type;
    // nothing arrives until events are processed.
    emit graph.plotSynchronizationRequested(PlotSynchronizationRequest(-2.5, 40, 3, 90.25, 12.5));
    EXPECT_TRUE(received.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 1);
    const PlotSynchronizationRequest copy = received.at(0);
    EXPECT_EQ(copy.xMin(), -2.5);
    EXPECT_EQ(copy.xMax(), 40.0);
    EXPECT_EQ(copy.yMin(), 3.0);
    EXPECT_EQ(copy.yMax(), 90.25);
    EXPECT_EQ(copy.startOffset(), 12.5);
}
