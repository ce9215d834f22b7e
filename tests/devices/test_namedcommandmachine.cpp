/*
 * Runs real Qt state machines to check how posted command events and guarded signals move them
 * between states. In the fixture, a router state is the resting place: an event with the name of a
 * registered command leads into that command's state, and a signal from the trigger leads back.
 * The machines work from the event loop, so the tests post or emit, process events, and then look
 * at which state is active. The guarded transition is tested on small machines built inside the
 * tests.
 */
#include "devices/gatedsignaltransition.h"
#include "devices/namedcommandrouterstate.h"
#include "devices/namedcommandtransition.h"
#include "devices/startnamedcommandevent.h"

#include "support/logcapture.h"

#include <QCoreApplication>
#include <QFinalState>
#include <QSignalSpy>
#include <QState>
#include <QStateMachine>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Emits the signal a command graph waits on.
class Trigger : public QObject
{
    Q_OBJECT
signals:
    // Declaring signals in a .cpp file needs the generated .moc file, which is why it is included
    // at the very end.
    void fired();
    void other();
};

// A machine with the router and two registered commands, each a single
// state that a test leaves by `trigger.fired()`.
class NamedCommandMachineTest : public ::testing::Test
{
protected:
    // Builds the whole graph before starting the machine. `buffered` gets no way back to the
    // router, so entering it by mistake would leave the machine there for the test to see.
    void SetUp() override
    {
        router = new NamedCommandRouterState(&machine);
        list = new QState(&machine);
        get = new QState(&machine);
        buffered = new QState(&machine);
        router->addState(QStringLiteral("getFileList"), list);
        router->addState(QStringLiteral("getFile"), get);
        router->addStateWithBuffer(QStringLiteral("removeFile"), buffered);
        list->addTransition(&trigger, &Trigger::fired, router);
        get->addTransition(&trigger, &Trigger::fired, router);
        machine.setInitialState(router);
        machine.start();
        settle();
        // Starting is asynchronous, so this holds only after settle(). A fatal failure here keeps
        // the test body from running on a machine that is not ready.
        ASSERT_TRUE(router->active());
    }

    // The machine takes ownership of the event, so it must come from the heap. It also has to be
    // running already, as Qt does not accept events for a stopped machine.
    void post(const QString& name) { machine.postEvent(new StartNamedCommandEvent(name)); }
    // Lets the machine handle what was posted.
    static void settle()
    {
        // Several passes leave room for events that are posted while earlier ones are being
        // handled.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order: the machine goes first, while the trigger its
    // transitions listen to and the log still exist.
    LogCapture log;
    Trigger trigger;
    QStateMachine machine;
    // These states belong to the machine as its children and are deleted with it.
    NamedCommandRouterState* router = nullptr;
    QState* list = nullptr;
    QState* get = nullptr;
    QState* buffered = nullptr;
};

TEST_F(NamedCommandMachineTest, RegisteredNameEntersItsGraphAndLeavesTheRouter)
{
    // Drops what was logged during SetUp, so the counts below cover this one command and the
    // single return to the router.
    log.clear();
    post(QStringLiteral("getFile"));
    settle();
    EXPECT_TRUE(get->active());
    EXPECT_FALSE(router->active());
    EXPECT_EQ(log.lines().count(QStringLiteral("exiting command router\n")), 1);
    EXPECT_EQ(log.lines().count(QStringLiteral("non-buffered command success!\n")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("event test for named command transition getFile : ")));

    emit trigger.fired();
    settle();
    EXPECT_TRUE(router->active());
    EXPECT_EQ(log.lines().count(QStringLiteral("entering command router\n")), 1);
}

TEST_F(NamedCommandMachineTest, UnknownMisspelledBufferedAndForeignEventsStayInTheRouter)
{
    log.clear();
    post(QStringLiteral("startSampling")); // not registered
    post(QStringLiteral("getfilelist")); // case differs
    post(QStringLiteral("removeFile")); // registered with a buffer only
    // QEvent::User is 1000, so this is type 1001, while a named command event has type 1256.
    machine.postEvent(new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
    // Another event type that even carries a registered name.
    class ForeignEvent : public QEvent
    {
    public:
        // Type 1257, one past the named command event. The look-alike commandName() must not
        // matter, because the type has to be checked before the event is treated as a command.
        ForeignEvent() : QEvent(static_cast<QEvent::Type>(QEvent::User + 257)) { }
        QString commandName() const { return QStringLiteral("getFile"); }
    };
    machine.postEvent(new ForeignEvent);
    settle();
    EXPECT_TRUE(router->active());
    EXPECT_FALSE(list->active() || get->active() || buffered->active());
    EXPECT_EQ(log.lines().count(QStringLiteral("exiting command router\n")), 0);
    EXPECT_EQ(log.lines().count(QStringLiteral("non-buffered command success!\n")), 0);
    // Both named transitions tested every posted event (the machine also
    // asks them between its steps, with no event).
    int tests = 0;
    for (const QString& line : log.lines())
        tests += line.startsWith(QStringLiteral("event test for named command transition ")) ? 1 : 0;
    // Two names were registered without a buffer and five events were posted, which gives at least
    // 10 tests. The extra calls without an event make an exact count unsuitable.
    EXPECT_GE(tests, 2 * 5);
}

TEST_F(NamedCommandMachineTest, CommandPostedWhileAnotherRunsIsDroppedNotQueued)
{
    post(QStringLiteral("getFileList"));
    settle();
    ASSERT_TRUE(list->active());
    // The router is not active now, so its transitions are not candidates for this event, and the
    // machine discards it.
    post(QStringLiteral("getFile"));
    settle();
    EXPECT_TRUE(list->active());
    emit trigger.fired(); // back to the router
    settle();
    EXPECT_TRUE(router->active());
    // A queued command would have started as soon as the router was entered again.
    EXPECT_FALSE(get->active());
    // Posted again, it runs.
    post(QStringLiteral("getFile"));
    settle();
    EXPECT_TRUE(get->active());
}

TEST(StartNamedCommandEventTest, CarriesItsNumberAndName)
{
    StartNamedCommandEvent event(QStringLiteral("getSerial"));
    EXPECT_EQ(static_cast<int>(event.type()), 1256);
    EXPECT_EQ(event.commandName(), QStringLiteral("getSerial"));
}

TEST(GatedSignalTransitionTest, RefusedEmissionIsTestedAgainOnTheNextOne)
{
    Trigger trigger;
    QStateMachine machine;
    auto* from = new QState(&machine);
    auto* to = new QState(&machine);
    int asked = 0;
    bool open = false;
    // The guard captures `asked` and `open` by reference, so the test can count the calls and
    // change the answer while the machine runs.
    auto* gate = new GatedSignalTransition(
        [&] {
            ++asked;
            return open;
        },
        &trigger, SIGNAL(fired()), from);
    gate->setTargetState(to);
    machine.setInitialState(from);
    machine.start();
    // Lets the machine enter `from` first; a signal emitted before that would not be seen by the
    // transition.
    QCoreApplication::processEvents();

    emit trigger.other(); // not the watched signal: the guard is not asked
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 0);

    emit trigger.fired();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(from->active());

    open = true;
    emit trigger.fired();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(to->active());
}

TEST(GatedSignalTransitionTest, ExclusiveGuardsOnOneSignalPickExactlyOneTarget)
{
    Trigger trigger;
    QStateMachine machine;
    auto* from = new QState(&machine);
    auto* again = new QState(&machine);
    auto* onward = new QState(&machine);
    int remaining = 2;
    // The source-only form, with the signal set afterwards.
    auto* loop = new GatedSignalTransition([&] { return remaining > 0; }, from);
    loop->setSenderObject(&trigger);
    loop->setSignal(SIGNAL(fired()));
    loop->setTargetState(again);
    auto* done = new GatedSignalTransition(
        [&] { return remaining == 0; }, &trigger, SIGNAL(fired()), from);
    done->setTargetState(onward);
    // Has no condition, so the machine goes on from `again` to `from` without waiting for a
    // signal.
    again->addTransition(from);
    // The count drops on entering `again`, after the guards were asked for that emission, so one
    // signal cannot satisfy both in turn.
    QObject::connect(again, &QState::entered, [&] { --remaining; });
    machine.setInitialState(from);
    machine.start();
    // The first signal finds 2 and loops, leaving 1; the second loops and leaves 0; the third
    // finds 0 and leads to `onward`. The leading processEvents() lets the machine start in the
    // first round.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        emit trigger.fired();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(remaining, 0);
    EXPECT_TRUE(onward->active());
}

} // namespace

#include "test_namedcommandmachine.moc"
