/*
 * Checks the life of a MirvanData set outside any container: construction, clearing, assignment,
 * copying, the test for emptiness and reads that fail. Whole sets are compared through their
 * printXML text, with a newly made set as the yardstick for a cleared one. The seeded fillRandom
 * supplies the contents, so a run can be repeated exactly.
 */
#include "reportdata/mirvandata.h"

#include "reportdata/resultsetfixtures.h"
#include "support/logcapture.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

TEST(MirvanDataHolder, NewSetIsEmptyWithTwelveLeadsAndTheKnownTexts)
{
    MirvanData set;
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(set.leads, 12);
    EXPECT_EQ(set.parent(), nullptr);
    EXPECT_EQ(set.KolQRS + set.diag_count + set.flag_QTc + set.KolG_P + set.KolG_QT, 0);
    for (int lead = 0; lead < MirvanData::LeadCount; ++lead) {
        EXPECT_EQ(set.KolR[lead], 0);
        EXPECT_TRUE(set.P0[lead].isEmpty() && set.T2[lead].isEmpty() && set.aIzol[lead].isEmpty()
                    && set.INTDEF[lead].isEmpty());
    }
    // A cleared set writes every list as an empty element.
    EXPECT_FALSE(set.printXML().contains(QStringLiteral("<value>")));

    // Every text as the printed report shows it; codes 9, 10, 13 and 25 have none.
    const QMap<int, QString> texts{
        {1, "01 Синусовый ритм"},
        {2, "02 Тахикардия"},
        {3, "03 Брадикардия"},
        {4, "04 Фибрилляция предсердий (трепетание предсердий)"},
        {5, "05 Предсердный ритм"},
        {6, "06 АВ-ритм, эпизод АВ-ритма"},
        {7, "07 Наджелудочковая тахикардия (НТ), эпизод НТ или ритма"},
        {8, "08 ЖТ (желудочковая тахикардия), эпизод ЖИ или ритма"},
        {11, "11 Наджелудочковая экстрасистолия"},
        {12, "12 Желудочковая экстрасистолия, парасистолия"},
        {14, "14 АВ-блокада 1 ст"},
        {15, "15 Синдром укорочения PQ"},
        {16, "16 АВ-блокада 2 ст"},
        {17, "17 Пауза за счет СА-блокады или остановки синусового узла"},
        {18, "18 Блокированная наджелудочковая экстрасистолия"},
        {19, "19 Пауза более 2 сек на фоне ФП или ТП (фибрилляции или трепетания предсердий)"},
        {20, "20 АВ-блокада 3 ст"},
        {21, "21 ВПВ (Вольф-Паркенсон-Уайт), в том числе переходящая"},
        {22, "22 Полная БПН (блокада правой ножки) в т.ч. переходящая"},
        {23, "23 Полная БЛН (блокада левой ножки) в т.ч. переходящая"},
        {24, "24 Полная БПВЛН (блокада передней ветви левой ножки)"},
        {26, "26 Удлинение QT"},
        {27, "27 Укорочение QT"},
        {28, "28 ОКС с подъемом или депрессией ST"},
        {29, "29 ИМ (инфаркт миокарда) с Q и без Q, любой стадии"},
        {30, "30 ГЛЖ (гипертрофия левого желудочка)"},
    };
    // Guards the table above: a code typed twice would collapse into one map entry. Codes 1 to 30
    // less the four without a text leave 26.
    ASSERT_EQ(texts.size(), 26);
    EXPECT_EQ(set.knownDiagnozes, texts);
    // Runs one past each end of the table, so 0 and 31 must get the fallback too. Code 9, for
    // example, gives the prefix followed by 9.
    for (int code = 0; code <= 31; ++code) {
        EXPECT_EQ(set.getDiagnozeText(code),
                  texts.value(code, QStringLiteral("код диагноза: ") + QString::number(code)))
            << code;
    }

    // The refill starts from an emptied map, so it must supply every text itself. The clear() that
    // follows must leave the map alone, unlike the results.
    set.knownDiagnozes.clear();
    set.fillKnownDiagnozes();
    EXPECT_EQ(set.knownDiagnozes, texts);
    set.clear();
    EXPECT_EQ(set.knownDiagnozes, texts);
}

TEST(MirvanDataHolder, ClearEmptiesEveryResultButKeepsTheTableAndParent)
{
    QObject owner;
    MirvanData set(&owner);
    resultset::fillRandom(set, 7);
    // fillRandom touches neither aP1 nor Q, and may leave its own lists empty. These two are
    // filled by hand, so clear() has values to remove there for certain.
    set.aP1[3] = {1.0};
    set.Q[11] = {5};
    set.clear();
    MirvanData fresh;
    EXPECT_EQ(set.printXML(), fresh.printXML());
    EXPECT_EQ(set.parent(), &owner);
    EXPECT_EQ(set.knownDiagnozes, fresh.knownDiagnozes);
}

TEST(MirvanDataHolder, AssignmentSharesTheListsAndOutlivesAClearOfTheSource)
{
    QObject ownerOfTarget;
    QObject ownerOfSource;
    MirvanData source(&ownerOfSource);
    resultset::fillRandom(source, 11);
    // Fixed values, because fillRandom leaves about a fifth of its lists empty and the later
    // checks on this list need some content.
    source.aR[4] = {10.0, 20.0};
    const QString expected = source.printXML();

    MirvanData target(&ownerOfTarget);
    target = source;
    EXPECT_EQ(target.printXML(), expected);
    // Qt containers share their data until one side changes it, so assignment should copy no
    // elements.
    EXPECT_TRUE(target.aR[4].isSharedWith(source.aR[4]));
    EXPECT_TRUE(target.GRR.isSharedWith(source.GRR));
    EXPECT_TRUE(target.diag.isSharedWith(source.diag));
    // The target keeps its own parent.
    EXPECT_EQ(target.parent(), &ownerOfTarget);

    // The lists are still shared at this point. Clearing the source must let go of the shared data
    // and not wipe it, or the target would lose its values as well.
    source.clear();
    EXPECT_EQ(target.printXML(), expected);
    EXPECT_EQ(target.aR[4], (QVector<double>{10.0, 20.0}));

    // Assigning a set to itself keeps every value.
    MirvanData& alias = target;
    target = alias;
    EXPECT_EQ(target.printXML(), expected);
    EXPECT_EQ(target.knownDiagnozes.size(), 26);
}

TEST(MirvanDataHolder, CopyOfAParentedSetHasNoParentAndOutlivesIt)
{
    // The owner deletes its children when it goes. If the copy took over the parent, the owner
    // would delete an object that lives on the stack.
    auto owner = std::make_unique<QObject>();
    auto* original = new MirvanData(owner.get());
    resultset::fillRandom(*original, 23);
    const QString expected = original->printXML();

    MirvanData copy(*original);
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.printXML(), expected);
    EXPECT_EQ(copy.knownDiagnozes.size(), 26);
    EXPECT_FALSE(copy.isEmpty());

    // QPointer turns null when its object is destroyed, which proves that the original is really
    // gone before the copy is read again.
    QPointer<MirvanData> watch(original);
    owner.reset(); // deletes the original, never the copy
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(copy.printXML(), expected);
}

TEST(MirvanDataHolder, EmptinessLooksAtTheFrequencyOnly)
{
    // The results are those of an exact comparison with 0: negative zero equals zero, while NaN
    // equals nothing and so counts as filled. A negative frequency is not empty either.
    const struct {
        double freq;
        bool empty;
    } cases[] = {
        {0.0, true},
        {-0.0, true},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {500.0, false},
        {-1.0, false},
    };
    for (const auto& c : cases) {
        MirvanData set;
        set.freq = c.freq;
        EXPECT_EQ(set.isEmpty(), c.empty) << c.freq;
    }

    // Filled lists with frequency 0 count as empty: no table is printed.
    MirvanData set;
    resultset::fillRandom(set, 3);
    set.freq = 0.0;
    EXPECT_TRUE(set.isEmpty());
    EXPECT_TRUE(set.getAllDataTable().isEmpty());
}

TEST(MirvanDataHolder, FailedDumpReadsLogTheirLineAndLeaveTheSetEmpty)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Opening for writing creates the file, and the end of the block closes it with no bytes in it
    // before it is read.
    const QString emptyFile = folder.filePath(QStringLiteral("empty.xml"));
    {
        QFile file(emptyFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A file just over the limit (sparse: it takes no room on the disk).
    const QString largeFile = folder.filePath(QStringLiteral("large.xml"));
    {
        QFile file(largeFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused.
        ASSERT_TRUE(file.resize(MirvanData::MaxDumpBytes + 1));
    }
    const struct {
        QString name;
        QString line;
    } cases[] = {
        {largeFile, QStringLiteral("parseTextOutput file too large")},
        {QString(), QStringLiteral("MirvanData::parseTextOutput source file:")},
        {folder.filePath(QStringLiteral("missing.xml")), QStringLiteral("parseTextOutput open error")},
        {emptyFile, QStringLiteral("parseTextOutput no data readed")},
    };
    for (const auto& c : cases) {
        MirvanData set;
        // Filled beforehand, so the checks below show that a failed read also drops the earlier
        // contents. The capture is new for each case, so a line logged by the one before cannot
        // satisfy this one.
        resultset::fillRandom(set, 5);
        LogCapture log;
        set.parseTextOutput(c.name);
        EXPECT_TRUE(log.contains(c.line)) << c.name.toStdString() << "\n" << log.lines().join('\n').toStdString();
        EXPECT_TRUE(set.isEmpty()) << c.name.toStdString();
        EXPECT_EQ(set.printXML(), MirvanData().printXML()) << c.name.toStdString();
    }
}

} // namespace
