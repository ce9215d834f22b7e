#include <gtest/gtest.h>

#include "model/autoglobalecgparameters.h"

namespace {

QStringList messages(const DocumentCheckResult& result)
{
    QStringList list;
    for (const DocumentCheckError& e : result.errors())
        list << e.message();
    return list;
}

QList<int> codes(const DocumentCheckResult& result)
{
    QList<int> list;
    for (const DocumentCheckError& e : result.errors())
        list << e.code();
    return list;
}

} // namespace

TEST(RecordComparison, AxisAngles)
{
    struct Case {
        AutoGlobalEcgParameters own;
        AutoGlobalEcgParameters other;
        QStringList messages;
    };
    const QString p = QStringLiteral("GLOBAL ECG PARAMETERS ");
    const Case cases[] = {
        {{}, {}, {}},
        {{-45, 120, -180}, {-45, 120, -180}, {}},
        {{-45, 120, -180}, {-45, 121, -180}, {p + "m_angleQRS parameters are not equal: 120 / 121"}},
        {{1, 2, 3},
         {-1, -2, -32768},
         {p + "m_angleP parameters are not equal: 1 / -1", p + "m_angleQRS parameters are not equal: 2 / -2",
          p + "m_angleT parameters are not equal: 3 / -32768"}},
    };
    for (const Case& c : cases) {
        const DocumentCheckResult result = c.own.checkCompare(p, c.other);
        EXPECT_EQ(messages(result), c.messages);
        EXPECT_EQ(codes(result), QList<int>(QVector<int>(c.messages.size(), 5).toList()));
    }
}
