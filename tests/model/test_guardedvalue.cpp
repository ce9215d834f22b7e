/*
 * Checks a value holder shared between threads, and a helper that tells a caller how a response
 * object ended. The holder's tests look at what reading, replacing and changing in place leave
 * behind, first in one thread and then with a writer racing a reader. The helper's test takes a
 * small response class through its two endings, each reached before and after the helper is
 * attached, and lets the event loop run before it counts the callbacks.
 */
#include "model/guardedvalue.h"
#include "model/responsesettle.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include <thread>

TEST(GuardedValueTest, UpdateTellsWhetherTheValueChanged)
{
    GuardedValue<QString> name(QStringLiteral("Демо"));
    EXPECT_EQ(name.get(), QStringLiteral("Демо"));
    EXPECT_FALSE(name.update(QStringLiteral("Демо")));
    EXPECT_TRUE(name.update(QStringLiteral("Кардиограф")));
    EXPECT_EQ(name.get(), QStringLiteral("Кардиограф"));
    // read hands back whatever the functor returns, here the ten letters of the new name.
    EXPECT_EQ(name.read([](const QString& value) { return value.size(); }), 10);
}

// A reader in another thread sees whole values only: the list always holds
// copies of one text, never half of a change.
TEST(GuardedValueTest, ReadersNeverSeeHalfAChange)
{
    GuardedValue<QStringList> list;
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            const QString text = QString::number(i);
            list.set(QStringList { text, text, text });
            // set leaves three copies and modify adds a fourth in place, so a reader may meet 0, 3
            // or 4 entries, all equal.
            list.modify([](QStringList& value) { value.append(value.first()); });
        }
    });
    int torn = 0;
    for (int i = 0; i < 20000; ++i) {
        const QStringList copy = list.get();
        // The list is empty until the writer's first set, and first() needs an element. A whole
        // {7, 7, 7} counts 3 of 3, while a mixed {7, 8, 8} would count 1 of 3.
        if (!copy.isEmpty() && copy.count(copy.first()) != copy.size())
            ++torn;
    }
    // The writer uses the list by reference and must end before the list goes. After the join the
    // last modify is done too, hence the size of 4.
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(list.get().size(), 4);
}

namespace {

// A response of the storage kind: the same two signals, with its message
// read through errorMessage().
class StorageLikeResponse : public QObject
{
    Q_OBJECT
public:
    bool isComplete() const { return m_complete; }
    bool isError() const { return m_error; }
    QString errorMessage() const { return m_message; }

    void fail(const QString& message)
    {
        // The state is stored before the signal goes out, so a slot that reads the getters already
        // sees the message and the flag.
        m_message = message;
        m_error = true;
        emit error(message);
    }
    void finish()
    {
        m_complete = true;
        emit complete();
    }

signals:
    void complete();
    void error(QString message);

private:
    bool m_complete = false;
    bool m_error = false;
    QString m_message;
};

} // namespace

TEST(ResponseSettleTest, WorksWithTheStorageMessageGetter)
{
    struct Case
    {
        const char* name;
        bool settleFirst;
        bool fails;
    };
    for (const Case& c : { Case { "failed before", true, true }, Case { "failed after", false, true },
             Case { "complete before", true, false }, Case { "complete after", false, false } }) {
        StorageLikeResponse response;
        auto settle = [&] {
            if (c.fails)
                response.fail(QStringLiteral("нет базы"));
            else
                response.finish();
        };
        if (c.settleFirst)
            settle();
        QObject context;
        int completes = 0;
        QStringList errors;
        onResponseSettled(&response, &context, [&] { ++completes; },
            [&](const QString& message) { errors.append(message); });
        if (!c.settleFirst)
            settle();
        // Never inside the settling call nor inside the settle function.
        EXPECT_EQ(completes + errors.size(), 0) << c.name;
        // The callbacks come only when events are processed. The second pass runs what may still
        // be pending, so a repeated call would show in the counts.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(completes, c.fails ? 0 : 1) << c.name;
        EXPECT_EQ(errors, c.fails ? QStringList { QStringLiteral("нет базы") } : QStringList())
            << c.name;
    }
}

#include "test_guardedvalue.moc"
