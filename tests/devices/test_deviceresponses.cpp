/*
 * Checks the response objects through which a device thread answers its callers: they settle once,
 * as complete or as failed, and carry file names, downloads or samples. The simple tests work in
 * one thread and count signals with spies. The others move the response to a device thread, settle
 * it or write to it there with invokeMethod(), and listen through onResponseSettled() or
 * connectSamples() with a context object in the test's thread. Their handlers are queued to that
 * thread, so the test has to keep processing events until they have run. Seeded delays shift the
 * settling around the moment of connecting.
 */
#include "devices/devicefilelistresponse.h"
#include "devices/devicefileresponse.h"
#include "devices/devicegetfilecommandcontext.h"
#include "devices/devicemetatypes.h"
#include "devices/deviceremovefileresponse.h"
#include "devices/devicesamplingresponse.h"
#include "files/inmemorydocumentcontainer.h"
#include "model/responsesettle.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

TEST(DeviceResponseTest, FreshResponseIsOpenAndReadsOk)
{
    DeviceResponseBase response;
    EXPECT_FALSE(response.isComplete());
    EXPECT_FALSE(response.isError());
    // The text reads "OK" before settling as well as after completion, so it can't tell whether an
    // answer has come.
    EXPECT_EQ(response.errorText(), QStringLiteral("OK"));
    // Without a parent the response can be moved to another thread, which Qt refuses for a child
    // object. It also means that somebody has to delete it.
    EXPECT_EQ(response.parent(), nullptr);
}

// A response settles once: the first setter wins, keeps its message and is
// the only one that emits.
TEST(DeviceResponseTest, FirstSettlementWins)
{
    {
        DeviceResponseBase response;
        QSignalSpy completes(&response, &DeviceResponseBase::complete);
        QSignalSpy errors(&response, &DeviceResponseBase::error);
        response.setError(QStringLiteral("first"));
        response.setError(QStringLiteral("second"));
        // Completing after a failure has to leave isComplete() false, so the two flags exclude
        // each other.
        response.setComplete();
        EXPECT_TRUE(response.isError());
        EXPECT_FALSE(response.isComplete());
        EXPECT_EQ(response.errorText(), QStringLiteral("first"));
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("first"));
        EXPECT_EQ(completes.count(), 0);
    }
    {
        // The opposite order: after completion a late error changes neither flag nor text and
        // isn't emitted.
        DeviceResponseBase response;
        QSignalSpy completes(&response, &DeviceResponseBase::complete);
        QSignalSpy errors(&response, &DeviceResponseBase::error);
        response.setComplete();
        response.setComplete();
        response.setError(QStringLiteral("late"));
        EXPECT_TRUE(response.isComplete());
        EXPECT_FALSE(response.isError());
        EXPECT_EQ(response.errorText(), QStringLiteral("OK"));
        EXPECT_EQ(completes.count(), 1);
        EXPECT_EQ(errors.count(), 0);
    }
}

// The flag is already set when a receiver of the signal looks at it.
TEST(DeviceResponseTest, FlagsAreSetBeforeTheSignal)
{
    DeviceResponseBase response;
    bool errorSeen = false;
    QString textSeen;
    // Sender and receiver share a thread, so the lambda runs inside setError(). What it reads is
    // the state at the moment of the signal and not the one after the call.
    QObject::connect(&response, &DeviceResponseBase::error, [&](const QString&) {
        errorSeen = response.isError();
        textSeen = response.errorText();
    });
    response.setError(QStringLiteral("порт занят"));
    EXPECT_TRUE(errorSeen);
    EXPECT_EQ(textSeen, QStringLiteral("порт занят"));
}

TEST(DeviceFileListResponseTest, NamesArriveUntilTheResponseSettles)
{
    DeviceFileListResponse response;
    QSignalSpy added(&response, &DeviceFileListResponse::fileAdded);

    // An empty block still ends with one empty name and adds nothing.
    response.addFiles({});
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).toString(), QString());
    EXPECT_TRUE(response.fileNames().isEmpty());

    response.addFile(QStringLiteral("A.ECX"));
    // A block adds all its names but emits a single fileAdded() with an empty name, whereas
    // addFile() emits the name itself. The count goes from 1 for the empty block to 2 for A.ECX
    // and 3 for this block of two, so listeners to blocks have to read fileNames().
    response.addFiles({ QStringLiteral("B.ECX"), QStringLiteral("C.ECX") });
    EXPECT_EQ(response.fileNames(),
        (QStringList { QStringLiteral("A.ECX"), QStringLiteral("B.ECX"), QStringLiteral("C.ECX") }));
    ASSERT_EQ(added.count(), 3);
    EXPECT_EQ(added.at(1).at(0).toString(), QStringLiteral("A.ECX"));
    EXPECT_EQ(added.at(2).at(0).toString(), QString());

    // From here on names are neither stored nor announced, and the end mark of a block is left out
    // as well.
    response.setComplete();
    response.addFile(QStringLiteral("D.ECX"));
    response.addFiles({ QStringLiteral("E.ECX") });
    EXPECT_EQ(response.fileNames().size(), 3);
    EXPECT_EQ(added.count(), 3);
}

TEST(DeviceFileListResponseTest, NamesAfterAFailureAreDroppedToo)
{
    DeviceFileListResponse response;
    QSignalSpy added(&response, &DeviceFileListResponse::fileAdded);
    response.setError(QStringLiteral("timeout"));
    response.addFile(QStringLiteral("A.ECX"));
    EXPECT_TRUE(response.fileNames().isEmpty());
    EXPECT_EQ(added.count(), 0);
}

TEST(DeviceFileResponseTest, NameAndContainerAreKeptWhateverTheState)
{
    DeviceFileResponse file;
    EXPECT_EQ(file.fileName(), QStringLiteral(""));
    // QString treats a null and an empty string as equal, so only isNull() shows the difference: a
    // fresh download has an empty name, a fresh removal a null one.
    EXPECT_FALSE(file.fileName().isNull());
    EXPECT_EQ(file.container(), nullptr);
    file.setComplete();
    // Unlike the names of a file list, the name of a file response can still be set once it is
    // complete.
    file.setFileName(QStringLiteral("A.ECZ"));
    EXPECT_EQ(file.fileName(), QStringLiteral("A.ECZ"));

    DeviceRemoveFileResponse removal;
    EXPECT_TRUE(removal.fileName().isNull());
    removal.setFileName(QStringLiteral("B.ECZ"));
    EXPECT_EQ(removal.fileName(), QStringLiteral("B.ECZ"));
}

TEST(DeviceGetFileCommandContextTest, BytesAreAppendedAndTakenOffTheFront)
{
    DeviceGetFileCommandContext context;
    QSignalSpy written(&context, &DeviceGetFileCommandContext::dataWritten);
    EXPECT_EQ(context.writtenSize(), 0);
    EXPECT_EQ(context.fileSize(), 0);

    context.writeData(QByteArray("0123456789"));
    // Ten bytes less the first four leave "456789". Taking bytes off doesn't emit dataWritten(),
    // so the spy stays at 1.
    context.eraseFromStart(4);
    EXPECT_EQ(context.writtenSize(), 6);
    EXPECT_EQ(context.data(), QByteArray("456789"));
    EXPECT_EQ(written.count(), 1);

    // Counts outside the held bytes take nothing or everything, never more.
    context.eraseFromStart(-3);
    EXPECT_EQ(context.writtenSize(), 6);
    context.eraseFromStart(100);
    EXPECT_EQ(context.writtenSize(), 0);

    // 2 to the power of 40 doesn't fit in 32 bits, so the size has to be kept in a wider type.
    context.setFileSize(1LL << 40);
    EXPECT_EQ(context.fileSize(), 1LL << 40);
}

TEST(DeviceSamplingResponseTest, SamplesGoOutAlsoAfterSettling)
{
    registerDeviceMetaTypes();
    DeviceSamplingResponse response;
    QSignalSpy samples(&response, &DeviceSamplingResponse::sampleReceived);
    RecordedSample sample;
    sample.ecgSample.setValue(ECGChannelNames::II, -1234);
    response.writeSample(sample);
    response.setComplete();
    // Unlike file names, samples aren't held back by settling: the one written after setComplete()
    // goes out too, which makes two.
    response.writeSample(sample);
    ASSERT_EQ(samples.count(), 2);
    // Taking the sample out of the spy's QVariant needs its type registered, as done at the start
    // of the test.
    EXPECT_EQ(samples.at(0).at(0).value<RecordedSample>(), sample);
}

namespace {

// A device thread with its event loop, as in the program.
class DeviceThread
{
public:
    DeviceThread() { m_thread.start(); }
    // Ends the event loop and waits, because destroying a running QThread aborts the program.
    // Objects handed to deleteLater() in this thread are deleted at the latest when it finishes.
    ~DeviceThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    QThread* thread() { return &m_thread; }

private:
    QThread m_thread;
};

// Runs the event loop of the calling thread, in which the queued handlers are executed. It also
// returns when the time is up, without saying so, hence callers have to check their condition
// again afterwards.
void processEventsUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Waits by spinning, since a sleep is too coarse for delays of a few microseconds. The product is
// 64 bits wide, so it doesn't overflow for longer waits.
void spinMicroseconds(int us)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.nsecsElapsed() < us * 1000LL) { }
}

} // namespace

namespace {

// A download whose deletion is seen.
class WatchedDownload : public InMemoryDocumentContainer
{
public:
    // Keeps only a reference, so the flag has to outlive the download.
    explicit WatchedDownload(std::atomic_bool& deleted)
        : m_deleted(deleted)
    { }
    ~WatchedDownload() override { m_deleted = true; }

private:
    std::atomic_bool& m_deleted;
};

} // namespace

// A receiver that goes away before the answer releases the response, and the
// download nobody took, when the response settles, before or after the
// release, complete or failed.
TEST(DeviceResponseTest, AbandonedResponseIsReleasedWhenItSettles)
{
    registerDeviceMetaTypes();
    DeviceThread deviceThread;
    // Four rounds: settled before or after the release, each time complete and failed.
    for (const bool settledFirst : { true, false }) {
        for (const bool fails : { false, true }) {
            SCOPED_TRACE(testing::Message() << "settled first " << settledFirst << ", fails " << fails);
            // The flags are set in whichever thread deletes the objects and polled by the test's
            // thread, hence atomic. Each round has its own pair.
            std::atomic_bool downloadDeleted { false };
            std::atomic_bool responseDeleted { false };
            auto* response = new DeviceFileResponse;
            // The response takes over the download, and nobody here takes it out again, so it has
            // to go together with the response.
            response->setDocumentContainer(new WatchedDownload(downloadDeleted));
            QObject::connect(response, &QObject::destroyed, [&] { responseDeleted = true; });
            response->moveToThread(deviceThread.thread());
            // Settles in the response's own thread. The blocking call makes the order certain:
            // when settle() returns, the response has settled.
            const auto settle = [response, fails] {
                QMetaObject::invokeMethod(
                    response, [response, fails] { fails ? response->setError(QStringLiteral("x")) : response->setComplete(); },
                    Qt::BlockingQueuedConnection);
            };
            if (settledFirst)
                settle();
            // If the response has already settled, it may be deleted from here on, so that branch
            // doesn't touch the pointer again.
            response->releaseWhenSettled();
            if (!settledFirst) {
                // An empty blocking call waits until the device thread has worked through what was
                // posted before it. A deletion triggered by the release alone would have happened
                // by now and would show in the flags.
                QMetaObject::invokeMethod(response, [] {}, Qt::BlockingQueuedConnection);
                EXPECT_FALSE(responseDeleted);
                EXPECT_FALSE(downloadDeleted);
                settle();
            }
            processEventsUntil([&] { return responseDeleted && downloadDeleted; });
            EXPECT_TRUE(responseDeleted);
            EXPECT_TRUE(downloadDeleted);
        }
    }
}

// A handler the settle function finds already settled waits for the
// context's event loop and runs in the context's thread, once.
TEST(ResponseSettleTest, AlreadySettledResponseIsHeardLaterInTheContextThread)
{
    registerDeviceMetaTypes();
    DeviceThread deviceThread;
    auto* response = new DeviceResponseBase;
    response->moveToThread(deviceThread.thread());
    // Blocking, so the response has certainly settled before the handlers are connected. Its own
    // signal is over by then, and onResponseSettled() has to notice the state itself.
    QMetaObject::invokeMethod(response, "setComplete", Qt::BlockingQueuedConnection);
    ASSERT_TRUE(response->isComplete());

    QObject context;
    int completes = 0;
    int errors = 0;
    QThread* handlerThread = nullptr;
    onResponseSettled(response, &context,
        [&] {
            ++completes;
            handlerThread = QThread::currentThread();
        },
        [&](const QString&) { ++errors; });
    // Nothing may run inside onResponseSettled() itself. Otherwise a caller would be answered
    // before it has finished its own setup.
    EXPECT_EQ(completes, 0);
    processEventsUntil([&] { return completes > 0; });
    // One more round, in which a second call of the handler would show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(handlerThread, QThread::currentThread());
    // The response lives in the device thread, so the deletion is posted there instead of done
    // from here.
    response->deleteLater();
}

// Nothing runs once the context is gone.
TEST(ResponseSettleTest, HandlersDieWithTheirContext)
{
    DeviceResponseBase response;
    int calls = 0;
    {
        QObject context;
        // Both handlers raise the same counter, so whichever one ran after the context's end would
        // be seen.
        onResponseSettled(&response, &context, [&] { ++calls; }, [&](const QString&) { ++calls; });
    }
    response.setComplete();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

// 1000 responses settled by the device thread at seeded random moments
// before, during and after the caller's connection: each caller's handler
// runs exactly once, and it is the right one with the right message.
TEST(ResponseSettleTest, EveryHandlerRunsOnceWhateverTheMomentOfSettling)
{
    registerDeviceMetaTypes();
    DeviceThread deviceThread;
    constexpr int count = 1000;
    // The fixed seed repeats the choices and delays from run to run. How the two threads
    // interleave still varies.
    std::mt19937 random(20260512);

    struct Outcome
    {
        bool fails = false;
        std::atomic_int completes { 0 };
        std::atomic_int errors { 0 };
        QString message;
        bool wrongThread = false;
    };
    // Sized once and not grown afterwards: the handlers hold references to the elements, and the
    // atomic members can't be moved to a new place.
    std::vector<Outcome> outcomes(count);
    std::vector<DeviceResponseBase*> responses;
    QObject context;

    for (int i = 0; i < count; ++i) {
        Outcome& outcome = outcomes[i];
        outcome.fails = random() % 2 == 0;
        const int moment = static_cast<int>(random() % 3); // before, racing, after
        const int deviceDelay = static_cast<int>(random() % 40);
        const int callerDelay = static_cast<int>(random() % 40);

        auto* response = new DeviceResponseBase;
        response->moveToThread(deviceThread.thread());
        responses.push_back(response);
        const QString text = QStringLiteral("failure %1").arg(i);
        // Everything is captured by value, since a queued call may run after this turn of the
        // loop, when the locals are gone.
        auto settle = [response, fails = outcome.fails, text, deviceDelay] {
            spinMicroseconds(deviceDelay);
            if (fails)
                response->setError(text);
            else
                response->setComplete();
        };

        // For 0 the response has settled before the caller connects. For 1 both sides spin for 0
        // to 39 microseconds, so either may come first. For 2 the settling is posted below, after
        // the connection.
        if (moment == 0)
            QMetaObject::invokeMethod(response, settle, Qt::BlockingQueuedConnection);
        else if (moment == 1)
            QMetaObject::invokeMethod(response, settle, Qt::QueuedConnection);

        spinMicroseconds(callerDelay);
        onResponseSettled(response, &context,
            [&outcome] {
                ++outcome.completes;
                outcome.wrongThread |= QThread::currentThread() != qApp->thread();
            },
            [&outcome](const QString& message) {
                ++outcome.errors;
                outcome.message = message;
                outcome.wrongThread |= QThread::currentThread() != qApp->thread();
            });

        if (moment == 2)
            QMetaObject::invokeMethod(response, settle, Qt::QueuedConnection);
    }

    auto allHeard = [&] {
        for (const Outcome& outcome : outcomes) {
            // One call of either kind is enough to end the wait. Whether it was the right one, and
            // the only one, is checked afterwards.
            if (outcome.completes + outcome.errors == 0)
                return false;
        }
        return true;
    };
    processEventsUntil(allHeard);
    // Anything late would show up now.
    QThread::msleep(20);
    QCoreApplication::processEvents();

    for (int i = 0; i < count; ++i) {
        const Outcome& outcome = outcomes[i];
        // Exactly one call in total: a failing response gives 0 completes and 1 error, a
        // completing one the reverse. A lost, doubled or mixed-up handler changes one of the two
        // counts.
        EXPECT_EQ(outcome.completes, outcome.fails ? 0 : 1) << "response " << i;
        EXPECT_EQ(outcome.errors, outcome.fails ? 1 : 0) << "response " << i;
        if (outcome.fails) {
            EXPECT_EQ(outcome.message, QStringLiteral("failure %1").arg(i));
        }
        EXPECT_FALSE(outcome.wrongThread) << "response " << i;
    }
    for (DeviceResponseBase* response : responses)
        response->deleteLater();
}

namespace {

// Puts the number into lead II, so that order, loss and repetition can be read from the samples.
// The number has to fit into a short, that is up to 32767.
RecordedSample numbered(int n)
{
    RecordedSample sample;
    sample.ecgSample.setValue(ECGChannelNames::II, static_cast<short>(n));
    return sample;
}

} // namespace

// 300 sampling responses whose device thread writes 40 samples at seeded
// random moments before, during and after the caller connects: each caller
// hears every sample once, in order, in its own thread.
TEST(DeviceSamplingResponseTest, ConnectedLateHearsEverySampleOnceInOrder)
{
    registerDeviceMetaTypes();
    DeviceThread deviceThread;
    constexpr int count = 300;
    constexpr int samples = 40;
    std::mt19937 random(20261217);
    // All lists exist before the first handler is connected, and each handler writes only to the
    // list of its own index.
    std::vector<std::vector<int>> heard(count);
    std::vector<DeviceSamplingResponse*> responses;
    bool wrongThread = false;
    QObject context;

    for (int i = 0; i < count; ++i) {
        const int moment = static_cast<int>(random() % 3); // before, racing, after
        const int deviceDelay = static_cast<int>(random() % 20);
        const int callerDelay = static_cast<int>(random() % 200);
        auto* response = new DeviceSamplingResponse;
        response->moveToThread(deviceThread.thread());
        responses.push_back(response);
        auto write = [response, deviceDelay] {
            // The pauses of 0 to 19 microseconds spread the 40 samples over up to about 760, while
            // the caller waits 0 to 199. In the racing case the connection can thus fall in the
            // middle of the writing, where kept samples have to join on to new ones.
            for (int n = 0; n < samples; ++n) {
                response->writeSample(numbered(n));
                spinMicroseconds(deviceDelay);
            }
        };
        if (moment == 0)
            QMetaObject::invokeMethod(response, write, Qt::BlockingQueuedConnection);
        else if (moment == 1)
            QMetaObject::invokeMethod(response, write, Qt::QueuedConnection);
        spinMicroseconds(callerDelay);
        response->connectSamples(&context, [&heard, &wrongThread, i](const RecordedSample& sample) {
            heard[i].push_back(sample.ecgSample[ECGChannelNames::II]);
            wrongThread |= QThread::currentThread() != qApp->thread();
        });
        if (moment == 2)
            QMetaObject::invokeMethod(response, write, Qt::QueuedConnection);
    }

    processEventsUntil([&] {
        // Waits for at least 40 and not exactly 40, so that repeated samples don't keep the loop
        // going until the time is up.
        return std::all_of(heard.begin(), heard.end(), [](const std::vector<int>& h) { return h.size() >= samples; });
    });
    QThread::msleep(20);
    QCoreApplication::processEvents();
    // One comparison with 0 to 39 covers loss, repetition and wrong order at once.
    std::vector<int> expected(samples);
    std::iota(expected.begin(), expected.end(), 0);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(heard[i], expected) << "response " << i;
    EXPECT_FALSE(wrongThread);
    for (DeviceSamplingResponse* response : responses)
        response->deleteLater();
}

// Beyond what the response keeps, earlier samples are lost with a logged
// line; a second listener hears only what comes after it; a disconnected one
// hears nothing more, the kept samples included.
TEST(DeviceSamplingResponseTest, KeptSamplesAreBoundedAndGoOnlyToTheFirstListener)
{
    registerDeviceMetaTypes();
    LogCapture log;
    const int before = DeviceSamplingResponse::EarlyLimit + 10;
    DeviceSamplingResponse response;
    // The remainder keeps the numbers within a short. The comparison with `n` further below needs
    // EarlyLimit to be no larger than 30000, since the numbers start again from 0 there.
    for (int n = 0; n < before; ++n)
        response.writeSample(numbered(n % 30000));
    QObject context;
    std::vector<int> first;
    std::vector<int> second;
    int third = 0;
    response.connectSamples(&context, [&first](const RecordedSample& s) { first.push_back(s.ecgSample[ECGChannelNames::II]); });
    EXPECT_TRUE(log.contains(QStringLiteral("sampling response: 10 samples went out before anyone listened")));
    // Connected before -1 is written, so it hears -1 and -2. The kept samples went to the first
    // listener and aren't handed out again.
    response.connectSamples(&context, [&second](const RecordedSample& s) { second.push_back(s.ecgSample[ECGChannelNames::II]); });
    response.writeSample(numbered(-1));
    const QMetaObject::Connection gone = response.connectSamples(&context, [&third](const RecordedSample&) { ++third; });
    // Disconnected before events are processed, so calls already queued for this listener have to
    // be dropped too.
    QObject::disconnect(gone);
    response.writeSample(numbered(-2));
    QCoreApplication::processEvents();

    // The limit's worth of kept samples plus the two written afterwards. The kept ones are the
    // oldest: those that got lost are the last ten written before anyone listened.
    ASSERT_EQ(first.size(), std::size_t(DeviceSamplingResponse::EarlyLimit + 2));
    for (int n = 0; n < DeviceSamplingResponse::EarlyLimit; ++n)
        ASSERT_EQ(first[std::size_t(n)], n);
    // The -1 was written before any kept sample had been delivered, yet it has to arrive after all
    // of them.
    EXPECT_EQ(first[std::size_t(DeviceSamplingResponse::EarlyLimit)], -1);
    EXPECT_EQ(second, (std::vector<int>{-1, -2}));
    EXPECT_EQ(third, 0);
}
