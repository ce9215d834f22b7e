/*
 * Checks the text tables that MirvanData and the resulttable helpers build from per-lead and
 * global measurement lists, comparing exact strings, so one space too many fails. A test fills
 * fields of a default set, asks for a table as a list of lines and picks lines by fixed index. The
 * first test settles how one number becomes a cell; later ones build on that to check averaging,
 * whole rows, column order and the transposed layouts. Where rows are picked by index, the line
 * count is usually asserted first, which ends the test before a missing line is read.
 */
#include "reportdata/mirvandata.h"
#include "reportdata/resulttablecells.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MirvanDataTables, CellsRoundHalvesUpAndBlankZeroAndOutOfRangeValues)
{
    // The limit applies to the rounded magnitude, not to the text length: -99999.4 gives -99999,
    // six characters in a span of 5, while 99999.6 rounds to 100000 and is blanked. An exact zero
    // of either sign is blank, but 0.3 and -0.3 count as values and print as a plain 0 without a
    // minus sign.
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

    // Text wider than its span comes back whole, so a long label would push the rest of its row to
    // the right instead of losing letters.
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
    // The titles sit at 0, 4 and 8. Amplitude rows are inserted from index 7, which moves the
    // interval title, header and dashes down, and interval rows follow at the end.
    ASSERT_EQ(lines.size(), 11);
    // (91 - 27) / 2 = 32 dashes on each side, then two more.
    EXPECT_EQ(lines[0], QString(32, QLatin1Char('-')) + QStringLiteral("  Результаты авторазметки  ")
                            + QString(34, QLatin1Char('-')));
    EXPECT_EQ(lines[1].size(), 96);
    EXPECT_EQ(lines[1].trimmed(), QStringLiteral("QRS:") + QString(21, QLatin1Char(' ')) + QStringLiteral("QT:")
                                      + QString(21, QLatin1Char(' ')) + QStringLiteral("RR:"));
    EXPECT_EQ(lines[2].size(), 96);
    // A table row is a 7-character label span plus twelve 7-character cells: 7 + 12 * 7 = 91.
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
    // The mean is 91.5, so the global QRS cell must show 92 by the same half-up rounding.
    set.GdQRS = {90.0, 93.0};
    lines = set.getAllDataTable();
    // The 11 fixed lines plus one row for aR and one for QT.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("  QRS: ") + QString(8, QLatin1Char(' ')) + QStringLiteral("92")))
        << lines[1].toStdString();
    // The mean of 100 and 201 is 150.5 and prints as 151. It stands in the third lead, so 14
    // spaces cover the two leads before it and 63 the nine after it.
    const QString amplitudeRow = lines[7];
    EXPECT_EQ(amplitudeRow.size(), 91);
    EXPECT_EQ(amplitudeRow, QStringLiteral("     aR") + QString(14, QLatin1Char(' ')) + QStringLiteral("    151")
                                + QString(63, QLatin1Char(' ')));
    const QString intervalRow = lines.last();
    EXPECT_EQ(intervalRow.size(), 91);
    EXPECT_EQ(intervalRow, QStringLiteral("     QT") + QString(77, QLatin1Char(' ')) + QStringLiteral("    400"));

    // A zero frequency suppresses the whole table, even though the lists are still filled.
    set.freq = 0.0;
    EXPECT_TRUE(set.getAllDataTable().isEmpty());
}

TEST(MirvanDataTables, MeansLeaveOutTheZerosOfValuesNotFound)
{
    // Two cycles of ten had an RR interval; the others hold 0. The row shows
    // the mean of the two, and a lead without any value a blank cell.
    MirvanData set;
    set.freq = 500.0;
    // The two present values average (284 + 460) / 2 = 372, whereas dividing their sum by all ten
    // entries gives 74.4, so the expected text shows which mean was used.
    const QVector<double> twoOfTen{284.0, 0.0, 0.0, 460.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    set.RR[0] = twoOfTen;
    set.RR[1] = {0.0, 0.0};
    // Negative entries count as found; just the zero is dropped. The mean is -30 / 2 = -15, not
    // -30 / 3 = -10.
    set.RR[2] = {-10.0, 0.0, -20.0};
    set.GRR = twoOfTen;
    set.aT[3] = {0.0, 0.0, 0.0, 300.0};
    const QStringList lines = set.getAllDataTable();
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[1].mid(55, 10), QStringLiteral("       372")) << lines[1].toStdString();
    EXPECT_EQ(lines[7], QStringLiteral("     aT") + QString(21, QLatin1Char(' ')) + QStringLiteral("    300")
                            + QString(56, QLatin1Char(' ')));
    EXPECT_EQ(lines.last(), QStringLiteral("     RR    372") + QString(7, QLatin1Char(' ')) + QStringLiteral("    -15")
                                + QString(63, QLatin1Char(' ')));

    EXPECT_EQ(resulttable::presentMean({}), 0.0);
    EXPECT_EQ(resulttable::presentMean({0.0, -0.0}), 0.0);
    EXPECT_EQ(resulttable::presentMean(twoOfTen), 372.0);
    EXPECT_EQ(resulttable::vectorSpan({0.0, 0.0}, 4), QStringLiteral("    "));
    EXPECT_EQ(resulttable::vectorSpan(twoOfTen, 4), QStringLiteral(" 372"));
    // The static mean keeps counting every value.
    EXPECT_EQ(MirvanData::getAverageInterval(twoOfTen), 74.4);

    const QStringList transposed = set.getIntervalsTable();
    ASSERT_EQ(transposed.size(), 28);
    EXPECT_EQ(transposed[5], QStringLiteral("     I:    372"));
    EXPECT_EQ(transposed[7], QStringLiteral("    II:       "));
    EXPECT_EQ(transposed[9], QStringLiteral("   III:    -15"));
    // printLine has its own widths: 11 characters before the first cell, then 8 per lead. The
    // first 35 characters therefore cover three leads, 11 + 3 * 8.
    EXPECT_EQ(resulttable::printLine(QStringLiteral("RR"), set.RR).left(35),
              QStringLiteral("        RR      372") + QString(8, QLatin1Char(' ')) + QStringLiteral("     -15"));
}

TEST(MirvanDataTables, EveryRowPrintsItsOwnField)
{
    // Each field holds its own values (row number * 100 + lead), so a row
    // that printed another field's values would show another hundred. The
    // labels and fields are those of the printed report, written out here.
    using Field = QVector<double>(MirvanData::*)[MirvanData::LeadCount];
    // Order matters in both lists: the position sets the test values as well as the expected line
    // and column, so a newly printed field must be entered where the report prints it.
    const QList<QPair<QString, Field>> amplitudes = {
        {"aP", &MirvanData::aP},     {"aP1", &MirvanData::aP1},   {"aP2", &MirvanData::aP2},
        {"aQ", &MirvanData::aQ},     {"ar", &MirvanData::ar},     {"ar'", &MirvanData::arh},
        {"aR", &MirvanData::aR},     {"aR1", &MirvanData::aR1},   {"aR2", &MirvanData::aR2},
        {"as", &MirvanData::as},     {"as'", &MirvanData::ash},   {"aS", &MirvanData::aS},
        {"aS1", &MirvanData::aS1},   {"aS2", &MirvanData::aS2},   {"J", &MirvanData::aJ},
        {"ST1", &MirvanData::aST1},  {"ST2", &MirvanData::aST2},  {"ST3", &MirvanData::aST3},
        {"aT", &MirvanData::aT},     {"aT1", &MirvanData::aT1},   {"aT2", &MirvanData::aT2},
        {"T+", &MirvanData::aTp},    {"T-", &MirvanData::aTm},
    };
    const QList<QPair<QString, Field>> intervals = {
        {"RR", &MirvanData::RR},       {"dP", &MirvanData::dP},       {"dP1", &MirvanData::dP1},
        {"dP2", &MirvanData::dP2},     {"dQ", &MirvanData::dQ},       {"dr", &MirvanData::dr},
        {"dr'", &MirvanData::drh},     {"dR", &MirvanData::dR},       {"dR1", &MirvanData::dR1},
        {"dR2", &MirvanData::dR2},     {"ds", &MirvanData::ds},       {"ds'", &MirvanData::dsh},
        {"dS", &MirvanData::dS},       {"dS1", &MirvanData::dS1},     {"dS2", &MirvanData::dS2},
        {"QRS", &MirvanData::QRS},     {"PQint", &MirvanData::PQint}, {"PQseg", &MirvanData::PQseg},
        {"ST", &MirvanData::ST},       {"dT", &MirvanData::dT},       {"dT1", &MirvanData::dT1},
        {"dT2", &MirvanData::dT2},     {"QT", &MirvanData::QT},       {"QTc", &MirvanData::QTc},
        {"RPEAK", &MirvanData::RPEAK}, {"INTDEF", &MirvanData::INTDEF},
    };
    MirvanData set;
    set.freq = 500.0;
    // Fields that are never printed hold values too, which must not show.
    for (int lead = 0; lead < MirvanData::LeadCount; ++lead) {
        set.aIzol[lead] = {9999.0};
        set.aN[lead] = {9998.0};
    }
    // The trailing zero checks the averaging too: row 2, lead 3 holds 303, 303 and 0, which must
    // print 303 and not 202. The parentheses around the member access are needed because .* binds
    // less tightly than the lead index.
    const auto fill = [&set](const QList<QPair<QString, Field>>& rows) {
        for (int row = 0; row < rows.size(); ++row)
            for (int lead = 0; lead < MirvanData::LeadCount; ++lead)
                (set.*rows[row].second)[lead] = {(row + 1) * 100.0 + lead, (row + 1) * 100.0 + lead, 0.0};
    };
    fill(amplitudes);
    fill(intervals);
    // Numbers are formatted here with QString directly, so the expected cells do not depend on the
    // averaging and rounding under test. Only the label goes through printSpan.
    const auto expectedRow = [](const QString& label, int row) {
        QString line = resulttable::printSpan(label, 7);
        for (int lead = 0; lead < MirvanData::LeadCount; ++lead)
            line += QString::number((row + 1) * 100 + lead).rightJustified(7);
        return line;
    };
    const QStringList lines = set.getAllDataTable();
    // With 23 amplitude and 26 interval fields this is 60 lines, and the interval rows start at
    // index 34.
    ASSERT_EQ(lines.size(), 11 + amplitudes.size() + intervals.size());
    for (int row = 0; row < amplitudes.size(); ++row)
        EXPECT_EQ(lines[7 + row], expectedRow(amplitudes[row].first, row));
    for (int row = 0; row < intervals.size(); ++row)
        EXPECT_EQ(lines[11 + amplitudes.size() + row], expectedRow(intervals[row].first, row));

    // The transposed tables: one column per field, in the same order.
    const auto checkTransposed = [](const QStringList& table, const QList<QPair<QString, Field>>& rows) {
        ASSERT_EQ(table.size(), 28);
        // Labels are padded to 6 but not cut; INTDEF fills its column completely and touches the
        // label before it.
        QString header(8, QLatin1Char(' '));
        for (const auto& row : rows)
            header += row.first.rightJustified(6);
        EXPECT_EQ(table[2], header);
        for (int lead = 0; lead < MirvanData::LeadCount; ++lead) {
            const QString line = table[5 + 2 * lead];
            for (int row = 0; row < rows.size(); ++row)
                EXPECT_EQ(line.mid(8 + 6 * row, 6), QString::number((row + 1) * 100 + lead).rightJustified(6))
                    << rows[row].first.toStdString() << " lead " << lead;
        }
    };
    checkTransposed(set.getAmplitudeTable(), amplitudes);
    checkTransposed(set.getIntervalsTable(), intervals);
}

TEST(MirvanDataTables, DiagnosisLinesFollowTheCodesWhenACountIsGiven)
{
    MirvanData set;
    set.diag = {1, 9, 30};
    // The count acts as a switch, not as a length: with 2 given, all three codes are still
    // printed.
    set.diag_count = 2;
    // Codes with a known text are shown with two digits, as in 01. Code 9 has no text here, so its
    // line falls back to the bare number without padding.
    EXPECT_EQ(set.getDiagnozeTable(),
              (QStringList{QString(), QStringLiteral("ПРЕДВАРИТЕЛЬНОЕ ЗАКЛЮЧЕНИЕ:"), QString(),
                           QStringLiteral("01 Синусовый ритм"), QString(), QStringLiteral("код диагноза: 9"), QString(),
                           QStringLiteral("30 ГЛЖ (гипертрофия левого желудочка)"), QString()}));
    // A zero count gives no lines at all, not even the heading, although the codes are still set.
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
    // One value in one lead is enough to give aT a column; the other leads show a blank cell
    // there.
    set.aT[5] = {-7.0};
    global = set.getGlobalTable();
    EXPECT_EQ(global[16], QStringLiteral("   P:     45"));

    const QStringList amplitudes = set.getAmplitudeTable();
    // An empty line, the title, the header, the dashes, then per lead an
    // empty line and its row.
    ASSERT_EQ(amplitudes.size(), 4 + 24);
    EXPECT_EQ(amplitudes[2], QStringLiteral("            aP    aT"));
    // The dashes follow the number of columns: two fields of 6 characters make 12.
    EXPECT_EQ(amplitudes[3], QStringLiteral("        ------------"));
    EXPECT_EQ(amplitudes[5], QStringLiteral("     I:     50      "));
    EXPECT_EQ(amplitudes[15], QStringLiteral("   aVF:     50    -7"));
    EXPECT_EQ(amplitudes[1], QStringLiteral("          Амплитуды [мкВ]  "));
    const QStringList intervals = set.getIntervalsTable();
    // The frequency is set but no interval field has values, so the table keeps all its lines and
    // the header shrinks to the 8-character label margin.
    ASSERT_EQ(intervals.size(), 28);
    EXPECT_EQ(intervals[2], QStringLiteral("        "));

    // The nine leads not listed print as blanks, 9 * 8 = 72 characters, so the row keeps its full
    // width.
    const resulttable::LeadLists lists = {{1.0}, {}, {2.0, 4.0}};
    EXPECT_EQ(resulttable::printLine(QStringLiteral("aP"), lists),
              QStringLiteral("        aP        1") + QString(8, QLatin1Char(' ')) + QStringLiteral("       3")
                  + QString(72, QLatin1Char(' ')));
}

} // namespace
