#pragma once

#include "database/ecgdbstorageresponse.h"
#include "model/responsesettle.h"

#include <QObject>
#include <QString>
#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>

// How a storage request ended: the data of a completion or the message of a
// failure.
struct StorageOutcome
{
    bool completed = false;
    QVariant data;
    QString message;
};

// Waits (at most `timeoutMs`) for the response to settle, deletes it, and
// answers how it ended.
inline StorageOutcome outcomeOf(ECGDBStorageResponse* response, int timeoutMs = 10000)
{
    StorageOutcome outcome;
    bool settled = false;
    QObject context;
    onResponseSettled(
        response, &context,
        [&]() {
            settled = outcome.completed = true;
            outcome.data = response->responseData();
            response->deleteLater();
        },
        [&](const QString& message) {
            settled = true;
            outcome.message = message;
            response->deleteLater();
        });
    EXPECT_TRUE(QTest::qWaitFor([&]() { return settled; }, timeoutMs));
    return outcome;
}
