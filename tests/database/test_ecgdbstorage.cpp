/*
 * Checks the contract between a storage and its callers: a request returns a response at once, the
 * operation runs later in the storage's thread, and the response settles once, as complete or as
 * an error. The plain ECGDBStorage shows the refusals, ScriptedDBStorage records requests and
 * leaves the answer to the test, and ECGFakeDBStorage settles many in a row. ObjectThread puts a
 * storage on a thread of its own where crossing threads matters; elsewhere posted events run in
 * the test's thread and have to be delivered or waited for.
 */
#include "database/databasemetatypes.h"
#include "database/dbdevice.h"
#include "database/dbuseraccount.h"
#include "database/ecgdbstorage.h"
#include "database/ecgdbstorageresponse.h"
#include "database/ecgfakedbstorage.h"
#include "model/responsesettle.h"
#include "support/logcapture.h"
#include "support/postedevents.h"
#include "support/objectthread.h"
#include "support/qtprinters.h"
#include "support/scripteddbstorage.h"

#include <QAtomicInt>
#include <QPointer>
#include <QRegularExpression>
#include <QSequentialIterable>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const QString kAbstract = QStringLiteral("Невозможно вызвать метод абстрактного класса");

class ECGDBStorageTest : public ::testing::Test
{
protected:
    void SetUp() override { registerDatabaseMetaTypes(); }
};

// Waits for the response to settle, handling it as callers do, and answers
// the message of a failure (empty for a completion).
QString settledMessage(ECGDBStorageResponse* response, bool* completed = nullptr)
{
    // These locals are written by the handlers while the wait below runs the event loop. On a
    // timeout the check fails but the function still returns, with an empty message and completed
    // set to false.
    QObject context;
    bool done = false;
    QString message;
    bool ok = false;
    onResponseSettled(
        response, &context, [&]() { done = ok = true; },
        [&](const QString& text) {
            done = true;
            message = text;
        });
    EXPECT_TRUE(QTest::qWaitFor([&]() { return done; }, 5000));
    if (completed)
        *completed = ok;
    return message;
}

} // namespace

TEST_F(ECGDBStorageTest, BaseFailsEveryRequestAsAbstract)
{
    ECGDBStorage storage;
    EXPECT_TRUE(storage.isReadOnly());

    // Calls are kept as functions so that each request is made and settled inside the loop, one
    // after the other, and the trace tells its position.
    const std::vector<std::function<ECGDBStorageResponse*()>> requests {
        [&] { return storage.searchAsync(ECGFullSearchCriteria()); },
        [&] {
            return storage.searchPageAsync(
                ECGFullSearchCriteria(), ECGDBMetadataField::PatientName, true, 5, 7);
        },
        [&] { return storage.getImportedFileIndexAsync(QStringLiteral("abc")); },
        [&] { return storage.loadDocumentAsync(ECGIndex::generateRandom()); },
        [&] { return storage.saveDocumentAsync(ECGDocument()); },
        [&] { return storage.removeDocumentAsync(ECGIndex::generateRandom()); },
        [&] { return storage.getAllUsersAsync(); },
        [&] { return storage.getAllDevicesAsync(); },
        [&] { return storage.generateRandomAsync(3); },
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        ECGDBStorageResponse* response = requests[i]();
        ASSERT_NE(response, nullptr);
        // Starts as the wrong value, so the check fails unless settledMessage really writes the
        // outcome.
        bool completed = true;
        EXPECT_EQ(settledMessage(response, &completed), kAbstract);
        EXPECT_FALSE(completed);
        EXPECT_TRUE(response->isError());
        EXPECT_FALSE(response->isComplete());
        EXPECT_FALSE(response->responseData().isValid());
        // A direct delete is possible because the storage and its response live in this thread; Qt
        // takes a deleted child off its parent by itself.
        delete response;
    }
}

TEST_F(ECGDBStorageTest, OpenAndCloseOfTheBaseLogAndAnnounceNothing)
{
    ECGDBStorage storage;
    QSignalSpy opened(&storage, &ECGDBStorage::opened);
    QSignalSpy closed(&storage, &ECGDBStorage::closed);
    LogCapture log;

    storage.openAsync();
    ASSERT_EQ(log.lines().size(), 1) << "doOpen runs later, in the storage's thread";
    storage.closeAsync();
    deliverPostedEvents();

    // The address differs from run to run, so only its form is matched. A captured line keeps its
    // newline.
    const QRegularExpression openAsync(QStringLiteral("^OpenAsync called at 0x[0-9a-f]+\\n$"));
    const QRegularExpression doOpen(QStringLiteral("^doOpen called at 0x[0-9a-f]+\\n$"));
    // closeAsync has run by now as well, yet only the two lines of opening are there: closing adds
    // none.
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(openAsync.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(doOpen.match(lines[1]).hasMatch()) << lines[1].toStdString();
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(closed.count(), 0);
}

// The operations run in the storage's thread: the requests from the test's
// thread return at once, and doOpen names the storage's thread.
TEST_F(ECGDBStorageTest, OperationsRunInTheStoragesThread)
{
    ObjectThread<ScriptedDBStorage> storage(new ScriptedDBStorage);
    // Written in the storage's thread and read in the test's, hence the atomic pointer with a
    // release and an acquire.
    QAtomicPointer<QThread> ranIn;
    // Set before the first request is sent, so the storage's thread is not yet using it.
    storage->answer = [&](const ScriptedDBStorage::Request& request) {
        ranIn.storeRelease(QThread::currentThread());
        if (request.response)
            request.response->setResponseData(42);
    };
    ECGDBStorageResponse* response = storage->generateRandomAsync(42);
    EXPECT_EQ(response->thread(), storage.thread());
    bool completed = false;
    settledMessage(response, &completed);
    EXPECT_TRUE(completed);
    EXPECT_EQ(ranIn.loadAcquire(), storage.thread());
    EXPECT_EQ(response->responseData().toInt(), 42);
    // Made the storage's child in the storage's thread, before its operation.
    QObject* parent = nullptr;
    // The parent is set in the storage's thread, so it is read there. The response has settled by
    // now, and since parenting comes before the operation it must already be in place.
    storage.run([&]() { parent = response->parent(); });
    EXPECT_EQ(parent, storage.get());
    // The response belongs to another thread, so its deletion is left to that thread's event loop.
    response->deleteLater();
}

TEST_F(ECGDBStorageTest, SearchTakesItsDefaultsAlsoWhenInvokedByName)
{
    ScriptedDBStorage storage;
    ECGFullSearchCriteria criteria;
    PatientDBSearchCriteria patient;
    patient.setFamilyName(QStringLiteral("Иванов"));
    criteria.setPatientSearchCriteria(patient);

    ECGDBStorageResponse* byName = nullptr;
    // Calling by name finds the shorter argument lists only if the invokable declaration itself
    // has the default values, since Qt then records one signature for each. The direct connection
    // is what makes the returned response available at once.
    ASSERT_TRUE(QMetaObject::invokeMethod(&storage, "searchAsync", Qt::DirectConnection,
        Q_RETURN_ARG(ECGDBStorageResponse*, byName), Q_ARG(ECGFullSearchCriteria, criteria)));
    ECGDBStorageResponse* twoArguments = nullptr;
    ASSERT_TRUE(QMetaObject::invokeMethod(&storage, "searchAsync", Qt::DirectConnection,
        Q_RETURN_ARG(ECGDBStorageResponse*, twoArguments), Q_ARG(ECGFullSearchCriteria, criteria),
        Q_ARG(ECGDBMetadataField, ECGDBMetadataField::DeviceSerial)));
    storage.searchAsync(criteria, ECGDBMetadataField::BirthDate, true);
    // All three calls have returned, but the searches themselves are run from posted events. They
    // arrive in the order of the calls, which the indexes below depend on.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return storage.count(QStringLiteral("search")) == 3; }, 5000));

    const QList<ScriptedDBStorage::Request> searches = storage.requests(QStringLiteral("search"));
    ASSERT_EQ(searches.size(), 3);
    // Comparing the pointers shows that the response handed to the caller is the very one the
    // operation is given to settle.
    EXPECT_EQ(searches[0].response.data(), byName);
    EXPECT_EQ(searches[0].sortField, ECGDBMetadataField::None);
    EXPECT_FALSE(searches[0].sortDescending);
    EXPECT_EQ(searches[0].argument.value<ECGFullSearchCriteria>().patientSearchCriteria().familyName(),
        QStringLiteral("Иванов"));
    EXPECT_EQ(searches[1].response.data(), twoArguments);
    EXPECT_EQ(searches[1].sortField, ECGDBMetadataField::DeviceSerial);
    EXPECT_FALSE(searches[1].sortDescending);
    EXPECT_EQ(searches[2].sortField, ECGDBMetadataField::BirthDate);
    EXPECT_TRUE(searches[2].sortDescending);
}

// A request copies its arguments: the caller may change them at once.
TEST_F(ECGDBStorageTest, RequestsCarryCopiesOfTheirArguments)
{
    ObjectThread<ScriptedDBStorage> storage(new ScriptedDBStorage);
    ECGDocument document;
    document.setIdentCode(QStringLiteral("first"));
    storage->saveDocumentAsync(document);
    // The storage's thread may not have picked up the request yet. If it carried a reference
    // instead of a copy, the storage could see "second".
    document.setIdentCode(QStringLiteral("second"));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return storage->count(QStringLiteral("save")) == 1; }, 5000));
    EXPECT_EQ(storage->last(QStringLiteral("save")).argument.value<ECGDocument>().identCode(),
        QStringLiteral("first"));
}

TEST_F(ECGDBStorageTest, ASettledResponseIgnoresTheOtherSetter)
{
    {
        // A response on the stack, without any storage. Its signals reach the spies during the
        // setter call, so no events need delivering before the counts are read.
        ECGDBStorageResponse response;
        QSignalSpy complete(&response, &ECGDBStorageResponse::complete);
        QSignalSpy error(&response, &ECGDBStorageResponse::error);
        response.setResponseData(7);
        response.setError(QStringLiteral("late"));
        // The same setter is ignored the second time as well: the data stays 7 and complete is not
        // sent again.
        response.setResponseData(8);
        EXPECT_EQ(complete.count(), 1);
        EXPECT_EQ(error.count(), 0);
        EXPECT_TRUE(response.isComplete());
        EXPECT_FALSE(response.isError());
        EXPECT_EQ(response.responseData().toInt(), 7);
        EXPECT_TRUE(response.errorMessage().isEmpty());
    }
    {
        // The mirror case: an error that came first keeps its text, and data that comes after it
        // is dropped instead of being stored beside it.
        ECGDBStorageResponse response;
        QSignalSpy complete(&response, &ECGDBStorageResponse::complete);
        QSignalSpy error(&response, &ECGDBStorageResponse::error);
        response.setError(QStringLiteral("first"));
        response.setResponseData(7);
        response.setError(QStringLiteral("second"));
        EXPECT_EQ(complete.count(), 0);
        ASSERT_EQ(error.count(), 1);
        EXPECT_EQ(error.at(0).at(0).toString(), QStringLiteral("first"));
        EXPECT_FALSE(response.isComplete());
        EXPECT_TRUE(response.isError());
        EXPECT_EQ(response.errorMessage(), QStringLiteral("first"));
        EXPECT_FALSE(response.responseData().isValid());
    }
}

TEST_F(ECGDBStorageTest, AResponseNobodyDeletesGoesWithItsStorage)
{
    QPointer<ECGDBStorageResponse> response;
    {
        ObjectThread<ECGDBStorage> storage(new ECGDBStorage);
        response = storage->getAllUsersAsync();
        settledMessage(response);
        // Settling alone must not delete the response; otherwise the check after the block would
        // prove nothing about the storage.
        ASSERT_FALSE(response.isNull());
    }
    EXPECT_TRUE(response.isNull());

    // Here the storage lives in the caller's thread and no events are delivered before it is
    // deleted. Parenting done by a posted event would come too late, and the response would be
    // left behind.
    auto* storage = new ECGDBStorage;
    response = storage->getAllDevicesAsync();
    delete storage;
    EXPECT_TRUE(response.isNull()) << "made the storage's child at once in its own thread";
}

TEST_F(ECGDBStorageTest, ReleaseWhenSettledWaitsForTheSettlement)
{
    // No answer is set, so the storage records the request and the response stays pending until
    // the test settles it.
    ScriptedDBStorage storage;
    QPointer<ECGDBStorageResponse> response = storage.loadDocumentAsync(ECGIndex());
    response->releaseWhenSettled();
    deliverPostedEvents();
    ASSERT_FALSE(response.isNull()) << "still pending, the storage may settle it";
    response->setError(QStringLiteral("gone"));
    EXPECT_TRUE(QTest::qWaitFor([&]() { return response.isNull(); }, 5000));

    // The reverse order: the response has settled before the release is asked for. An
    // implementation that only waited for the signal would miss it and keep the response forever.
    response = storage.loadDocumentAsync(ECGIndex());
    response->setResponseData(1);
    response->releaseWhenSettled();
    EXPECT_TRUE(QTest::qWaitFor([&]() { return response.isNull(); }, 5000));
}

// The two row lists travel in a QVariant that a receiver can walk without
// knowing the element type.
TEST_F(ECGDBStorageTest, RowListsAreSequentialIterables)
{
    DBUserAccount user;
    user.AccountName = QStringLiteral("doctor");
    DBDevice device;
    device.DeviceSerial = QStringLiteral("C021234567");
    const QVariant users = QVariant::fromValue(QList<DBUserAccount> { user, user });
    const QVariant devices = QVariant::fromValue(QList<DBDevice> { device });

    ASSERT_TRUE(users.canConvert<QVariantList>());
    ASSERT_TRUE(devices.canConvert<QVariantList>());
    // The iterable walks the list inside the variant without copying it, so the variant has to
    // outlive it.
    const QSequentialIterable userRows = users.value<QSequentialIterable>();
    EXPECT_EQ(userRows.size(), 2);
    EXPECT_EQ(userRows.at(1).value<DBUserAccount>().AccountName, QStringLiteral("doctor"));
    const QSequentialIterable deviceRows = devices.value<QSequentialIterable>();
    ASSERT_EQ(deviceRows.size(), 1);
    EXPECT_EQ(deviceRows.at(0).value<DBDevice>().DeviceSerial, QStringLiteral("C021234567"));

    for (const char* name : { "ECGFullSearchCriteria", "ECGDBMetadataField", "ECGIndex",
             "ECGDocument", "ECGDBStorageResponse*", "DBListResult<ECGDBMetadata>",
             "QList<DBUserAccount>", "QList<DBDevice>" })
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;
}

// A thousand requests that a storage on its own thread settles as soon as it
// gets them, many before the caller has connected: every handler runs once.
TEST_F(ECGDBStorageTest, AThousandRequestsSettledAtOnceEachHeardOnce)
{
    constexpr int kRequests = 1000;
    LogCapture quiet;
    auto* fake = new ECGFakeDBStorage;
    // Set while the storage still belongs to this thread and nothing runs in it.
    fake->setSearchPauseMs(0);
    ObjectThread<ECGFakeDBStorage> storage(fake);

    // One counter for each request, beside the totals. Plain ints are enough only as long as the
    // handlers run in the thread of the context, which is the test's.
    std::vector<int> runs(kRequests, 0);
    int completes = 0;
    int errors = 0;
    QObject context;
    for (int i = 0; i < kRequests; ++i) {
        // Even requests save and complete, odd ones ask for users and fail, so both outcomes come
        // 500 times.
        ECGDBStorageResponse* response
            = (i % 2 == 0) ? storage->saveDocumentAsync(ECGDocument()) : storage->getAllUsersAsync();
        // Giving up the processor here lets the storage's thread settle a response before its
        // handlers are connected. As 7 is odd, the requests 0, 7, 14, 21 take turns between saves
        // and user lists, so both outcomes get this early chance.
        if (i % 7 == 0)
            QThread::yieldCurrentThread();
        // The index and the response change with each turn of the loop and are captured by value;
        // the counters are shared and captured by reference.
        onResponseSettled(
            response, &context,
            [&, i, response]() {
                ++runs[i];
                ++completes;
                EXPECT_FALSE(response->responseData().value<ECGIndex>().isEmpty());
                response->deleteLater();
            },
            [&, i, response](const QString& message) {
                ++runs[i];
                ++errors;
                EXPECT_EQ(message, QStringLiteral("Метод не реализован"));
                response->deleteLater();
            });
    }
    ASSERT_TRUE(QTest::qWaitFor([&]() { return completes + errors == kRequests; }, 30000));
    // Runs what is still queued, so a handler called a second time is counted before the totals
    // are compared.
    deliverPostedEvents();
    EXPECT_EQ(completes, kRequests / 2);
    EXPECT_EQ(errors, kRequests / 2);
    // The totals alone could hide a fault: request 0 heard twice and request 2 never would still
    // add up to 500 completions.
    for (int i = 0; i < kRequests; ++i)
        ASSERT_EQ(runs[i], 1) << "request " << i;
}
