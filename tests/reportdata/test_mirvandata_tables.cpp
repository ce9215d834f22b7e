#include "reportdata/mirvandata.h"
#include "reportdata/resulttablecells.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MirvanDataTables, CellsRoundHalvesUpAndBlankZeroAndOutOfRangeValues)
{
    const struct {
        double value;
        QString cell;
    } cases[] = {
        {2.4, QStringLiteral("    2")},      {2.5, QStringLiteral("    3")},      {-2.5, QStringLiteral("   -2")},
        {-2.6, QStringLiteral("   -3")},     {0.3, QStringLiteral("    0")},      {-0.3, QStringLiteral("    0")},
        {99999.4, QStringLiteral("99999")},  {-99999.4, QStringLiteral("-99999")}, {0.0, QStringLiteral("     ")},
        {-0.0, QStringLiteral("     ")},     {99999.6, QStringLiteral("     ")},  {-99999.6, QStringLiteral("     ")},
        {123456.0, QStringLiteral("     ")}, {kNaN, QStringLiteral("     ")},
        {std::numeric_limits<double>::infinity(), QStringLiteral("     ")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resulttable::printSpan(c.value, 5), c.cell) << c.value;

    EXPECT_EQ(resulttable::printSpan(QStringLiteral("longer"), 3), QStringLiteral("longer"));
    EXPECT_EQ(resulttable::vectorSpan({}, 4), QStringLiteral("    "));
    EXPECT_EQ(resulttable::vectorSpan({1.0, 2.0}, 4), QStringLiteral("   2")); // mean 1.5
}

TEST(MirvanDataTables, MeasurementTableHasItsFixedWidths)
{
    MirvanData set;
    set.freq = 500.0;
    // No lists: the titles, blank global rows, headers and dash lines only.
    QStringList lines = set.getAllDataTable();
    ASSERT_EQ(lines.size(), 11);
    // (91 - 27) / 2 = 32 dashes on each side, then two more.
    EXPECT_EQ(lines[0], QString(32, QLatin1Char('-')) + QStringLiteral("  Результаты авторазметки  ")
                            + QString(34, QLatin1Char('-')));
    EXPECT_EQ(lines[1].size(), 96);
    EXPECT_EQ(lines[1].trimmed(), QStringLiteral("QRS:") + QString(21, QLatin1Char(' ')) + QStringLiteral("QT:")
                                      + QString(21, QLatin1Char(' ')) + QStringLiteral("RR:"));
    EXPECT_EQ(lines[2].size(), 96);
    EXPECT_EQ(lines[5].size(), 91);
    EXPECT_EQ(lines[5], QString(13, QLatin1Char(' ')) + QStringLiteral("I     II    III    aVR    aVL    aVF     V1"
                                                                       "     V2     V3     V4     V5     V6"));
    EXPECT_EQ(lines[6], QString(93, QLatin1Char('-')));
    for (const int title : {0, 4, 8})
        EXPECT_EQ(lines[title].size(), 93) << lines[title].toStdString();

    // A field with values in one lead only gives a full row with blank cells
    // in the other eleven; an all-zero field gives no row.
    set.aR[2] = {100.0, 201.0};
    set.aQ[0] = {0.0, 0.0};
    set.QT[11] = {400.0};
    set.GdQRS = {90.0, 93.0};
    lines = set.getAllDataTable();
    ASSERT_EQ(lines.size(), 13);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("  QRS: ") + QString(8, QLatin1Char(' ')) + QStringLiteral("92")))
        << lines[1].toStdString();
    const QString amplitudeRow = lines[7];
    EXPECT_EQ(amplitudeRow.size(), 91);
    EXPECT_EQ(amplitudeRow, QStringLiteral("     aR") + QString(14, QLatin1Char(' ')) + QStringLiteral("    151")
                                + QString(63, QLatin1Char(' ')));
    const QString intervalRow = lines.last();
    EXPECT_EQ(intervalRow.size(), 91);
    EXPECT_EQ(intervalRow, QStringLiteral("     QT") + QString(77, QLatin1Char(' ')) + QStringLiteral("    400"));

    set.freq = 0.0;
    EXPECT_TRUE(set.getAllDataTable().isEmpty());
}

TEST(MirvanDataTables, DiagnosisLinesFollowTheCodesWhenACountIsGiven)
{
    MirvanData set;
    set.diag = {1, 9, 30};
    set.diag_count = 2;
    EXPECT_EQ(set.getDiagnozeTable(),
              (QStringList{QString(), QStringLiteral("ПРЕДВАРИТЕЛЬНОЕ ЗАКЛЮЧЕНИЕ:"), QString(),
                           QStringLiteral("01 Синусовый ритм"), QString(), QStringLiteral("код диагноза: 9"), QString(),
                           QStringLiteral("30 ГЛЖ (гипертрофия левого желудочка)"), QString()}));
    set.diag_count = 0;
    EXPECT_TRUE(set.getDiagnozeTable().isEmpty());
    EXPECT_EQ(set.getDiagnozeText(25), QStringLiteral("код диагноза: 25"));
}

TEST(MirvanDataTables, FurtherTablesOfGlobalValuesAndLeads)
{
    MirvanData set;
    // Without a frequency the transposed tables are empty; the global table
    // still has its lines, with blank values and angles.
    EXPECT_TRUE(set.getAmplitudeTable().isEmpty());
    EXPECT_TRUE(set.getIntervalsTable().isEmpty());
    QStringList global = set.getGlobalTable();
    ASSERT_EQ(global.size(), 21);
    EXPECT_EQ(global[1], QStringLiteral(" QRS:       "));
    EXPECT_EQ(global[14], QStringLiteral("Оси [град]:"));
    EXPECT_EQ(global[20], QStringLiteral("   T:       "));

    set.freq = 500.0;
    set.aP[0] = {50.0};
    set.aP[5] = {50.0};
    set.aT[5] = {-7.0};
    global = set.getGlobalTable();
    EXPECT_EQ(global[16], QStringLiteral("   P:     45"));

    const QStringList amplitudes = set.getAmplitudeTable();
    // An empty line, the title, the header, the dashes, then per lead an
    // empty line and its row.
    ASSERT_EQ(amplitudes.size(), 4 + 24);
    EXPECT_EQ(amplitudes[2], QStringLiteral("            aP    aT"));
    EXPECT_EQ(amplitudes[3], QStringLiteral("        ------------"));
    EXPECT_EQ(amplitudes[5], QStringLiteral("     I:     50      "));
    EXPECT_EQ(amplitudes[15], QStringLiteral("   aVF:     50    -7"));
    EXPECT_EQ(amplitudes[1], QStringLiteral("          Амплитуды [мкВ]  "));
    const QStringList intervals = set.getIntervalsTable();
    ASSERT_EQ(intervals.size(), 28);
    EXPECT_EQ(intervals[2], QStringLiteral("        "));

    const resulttable::LeadLists lists = {{1.0}, {}, {2.0, 4.0}};
    EXPECT_EQ(resulttable::printLine(QStringLiteral("aP"), lists),
              QStringLiteral("        aP        1") + QString(8, QLatin1Char(' ')) + QStringLiteral("       3")
                  + QString(72, QLatin1Char(' ')));
}

} // namespace
