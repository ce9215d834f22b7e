/*
 * Checks how a MirvanResult is converted into the Qt lists, maps and codes that mirvanlibutilities
 * offers. Most tests fill a result with numbers that encode their own position, convert it, and
 * compare single entries, so a swapped lead, place or complex shows up as a wrong number. Others
 * use nearly empty or uneven results to pin down what missing vectors give. The converters hand
 * out the same data under both sources, AUTO and USER, and several tests check the two together.
 */
#include "analysis/qt/mirvanlibutilities.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

namespace {

using mirvan::MirvanResult;
using namespace mirvanlibutilities;

// Result value place p of complex j in lead block b: 1000 * p + j + b / 100.
double valueOf(std::size_t block, std::size_t p, std::size_t j)
{
    // Place 25 of complex 1 in block 5 gives 25001.05. The three parts do not overlap for the few
    // complexes used here, so a failed comparison tells which index was wrong.
    return 1000.0 * static_cast<double>(p) + static_cast<double>(j) + static_cast<double>(block) / 100.0;
}

// Fills every per-complex vector to the same length, so tests that need uneven vectors shorten
// them afterwards.
MirvanResult resultWithComplexes(std::size_t complexes)
{
    MirvanResult result;
    for (std::size_t b = 0; b < MirvanResult::LEAD_COUNT; ++b) {
        auto& block = result.measurements[b];
        for (std::size_t p = 0; p < MirvanResult::Measurements::VALUE_COUNT; ++p)
            for (std::size_t j = 0; j < complexes; ++j)
                block.value(p).push_back(valueOf(b, p, j));
        // Mark kind 24 of complex 0 in block 5 becomes 50000 + 2400 + 0 + 500 = 52900. The added
        // 500 keeps all these marks above 0.
        for (std::size_t k = 0; k < MirvanResult::Measurements::MARK_KINDS; ++k)
            for (std::size_t j = 0; j < complexes; ++j)
                block.mark(k).push_back(static_cast<int>(10000 * b + 100 * k + j + 500));
    }
    // Group 7 of complex 0 holds 70 and group 8 of complex 1 holds 81. Values stay distinct across
    // groups only up to ten complexes.
    for (std::size_t g = 0; g < MirvanResult::GLOBAL_VALUE_COUNT; ++g)
        for (std::size_t j = 0; j < complexes; ++j)
            result.global_value(g).push_back(static_cast<double>(10 * g + j));
    for (std::size_t g = 0; g < MirvanResult::GLOBAL_MARK_COUNT; ++g)
        for (std::size_t j = 0; j < complexes; ++j)
            result.global_mark(g).push_back(static_cast<int>(600 + 10 * g + j));
    // Seven different counts, unrelated to the number of complexes, so that a swapped count or one
    // derived from vector lengths is noticed.
    result.KolG_P = 1;
    result.KolG_Q = 2;
    result.KolG_R = 3;
    result.KolG_S = 4;
    result.KolG_PQ = 5;
    result.KolG_QRS = 6;
    result.KolG_QT = 7;
    return result;
}

TEST(MirvanLibUtilities, StandardLeadsAreIToV6)
{
    ASSERT_EQ(_standardLeads.size(), 12);
    // The enumerators start at 1 while the lead blocks start at 0, so block b belongs to the lead
    // with value b + 1.
    for (int place = 0; place < 12; ++place)
        EXPECT_EQ(static_cast<int>(_standardLeads.at(place)), place + 1);
}

TEST(MirvanLibUtilities, ComplexParametersTakeQTcFromPlace25)
{
    const MirvanResult result = resultWithComplexes(2);
    const ECGComplexParameters parameters = getEcgComplexParameters(result);
    // Both sources must carry identical values, since the result holds just one set.
    for (const ECGParameterSource source : { ECGParameterSource::AUTO, ECGParameterSource::USER }) {
        const ECGComplexLocalMap& locals = parameters.localComplexes(source);
        ASSERT_EQ(locals.size(), 12);
        for (std::size_t b = 0; b < 12; ++b) {
            const QList<ECGComplexLocalParameters> complexes = locals.value(_standardLeads.at(static_cast<int>(b)));
            ASSERT_EQ(complexes.size(), 2);
            for (std::size_t j = 0; j < 2; ++j) {
                const ECGComplexLocalParameters& c = complexes.at(static_cast<int>(j));
                using T = ECGComplexLocalParameterTypes;
                EXPECT_EQ(c.getParameter(T::RR), valueOf(b, 0, j));
                EXPECT_EQ(c.getParameter(T::QT), valueOf(b, 1, j));
                // QTc comes from place 25, between INTDEF at 24 and aIzol at 26, and not from
                // beside QT at place 1. For complex 1 of block 0 that is 25001, where QT is 1001.
                EXPECT_EQ(c.getParameter(T::QTc), valueOf(b, 25, j));
                EXPECT_EQ(c.getParameter(T::dP), valueOf(b, 2, j));
                EXPECT_EQ(c.getParameter(T::INTDEF), valueOf(b, 24, j));
                EXPECT_EQ(c.getParameter(T::aIzol), valueOf(b, 26, j));
                EXPECT_EQ(c.getParameter(T::aTm), valueOf(b, 51, j));
                EXPECT_EQ(c.extraField(), 0);
            }
        }
        const ECGComplexGlobalList& globals = parameters.globalComplexes(source);
        ASSERT_EQ(globals.size(), 2);
        // Expected numbers are 10 * group + complex: GdP is group 0, GdReserved1 group 1, GRR
        // group 7 and GdQTc group 8.
        EXPECT_EQ(globals.at(1).getParameter(ECGComplexGlobalParameterTypes::GdP), 1.0);
        EXPECT_EQ(globals.at(1).getParameter(ECGComplexGlobalParameterTypes::GdReserved1), 11.0);
        EXPECT_EQ(globals.at(0).getParameter(ECGComplexGlobalParameterTypes::GRR), 70.0);
        EXPECT_EQ(globals.at(1).getParameter(ECGComplexGlobalParameterTypes::GdQTc), 81.0);
        const ECGComplexGlobalStatistics statistics = parameters.getComplexGlobalStatistics(source);
        // The statistics types 0 to 6 follow the order in which the helper sets the counts, from
        // KolG_P as 1 to KolG_QT as 7.
        for (int type = 0; type < 7; ++type)
            EXPECT_EQ(statistics.parameter(static_cast<ECGComplexGlobalStatisticsTypes>(type)), type + 1);
        EXPECT_EQ(parameters.getGlobalQtcFormula(source), 0);
    }
}

TEST(MirvanLibUtilities, EmptyVectorsGiveEmptyListsAndZeroValues)
{
    MirvanResult result = resultWithComplexes(3);
    // Block 4 is aVL. Only its RR and QTc vectors are emptied, yet its list of complexes must come
    // out empty: the length of RR decides how many complexes a lead has.
    result.measurements[4].RR.clear();
    for (auto& block : result.measurements)
        block.QTc.clear();
    result.GdQTc.clear();
    // GdS keeps the value of complex 0 alone. Complexes 1 and 2 then lie past its end and must
    // read as 0 instead of being indexed.
    result.GdS.resize(1);

    const ECGComplexParameters parameters = getEcgComplexParameters(result);
    const ECGComplexLocalMap& locals = parameters.localComplexes(ECGParameterSource::AUTO);
    // The lead keeps its key with an empty list, so callers can tell it from a lead that is not in
    // the map.
    EXPECT_TRUE(locals.contains(ECGChannelNames::aVL));
    EXPECT_TRUE(locals.value(ECGChannelNames::aVL).isEmpty());
    const ECGComplexLocalParameters c = locals.value(ECGChannelNames::V6).at(2);
    // QTc is gone in all leads but the complex remains, so just this parameter falls to 0; QT of
    // the same complex still reads 1002.11.
    EXPECT_EQ(c.getParameter(ECGComplexLocalParameterTypes::QTc), 0.0);
    EXPECT_EQ(c.getParameter(ECGComplexLocalParameterTypes::QT), valueOf(11, 1, 2));
    const ECGComplexGlobalList& globals = parameters.globalComplexes(ECGParameterSource::AUTO);
    // Neither the emptied GdQTc nor the shortened GdS reduces the number of global complexes.
    ASSERT_EQ(globals.size(), 3);
    EXPECT_EQ(globals.at(2).getParameter(ECGComplexGlobalParameterTypes::GdQTc), 0.0);
    EXPECT_EQ(globals.at(2).getParameter(ECGComplexGlobalParameterTypes::GdReserved3), 0.0);
    EXPECT_EQ(globals.at(0).getParameter(ECGComplexGlobalParameterTypes::GdReserved3), 30.0);

    const QMap<ECGChannelNames, int> counts = getLocalNumR(result);
    ASSERT_EQ(counts.size(), 12);
    // The R marks of aVL still hold three entries, so the count of 0 follows from the cleared RR.
    EXPECT_EQ(counts.value(ECGChannelNames::aVL), 0);
    EXPECT_EQ(counts.value(ECGChannelNames::I), 3);
}

TEST(MirvanLibUtilities, UntouchedResultConvertsToEmptyListsAndZeroCounts)
{
    // With nothing filled in, each converter has to cope with vectors of length 0 and answer with
    // empty lists or zeros.
    const MirvanResult result;
    const ECGComplexParameters parameters = getEcgComplexParameters(result);
    EXPECT_TRUE(parameters.globalComplexes(ECGParameterSource::AUTO).isEmpty());
    for (const auto& complexes : parameters.localComplexes(ECGParameterSource::USER))
        EXPECT_TRUE(complexes.isEmpty());
    const ECGComplexGlobalStatistics statistics = parameters.getComplexGlobalStatistics(ECGParameterSource::AUTO);
    EXPECT_EQ(statistics.parameter(ECGComplexGlobalStatisticsTypes::global_QRS_number), 0);
    EXPECT_TRUE(getGlobalMarks(result, true, true).isEmpty());
    EXPECT_TRUE(getLocalMarks(result, true, true).isEmpty());
    EXPECT_EQ(getGlobalNumQRS(result), 0);
    EXPECT_TRUE(getDiagnoses(result).isEmpty());
    for (const int count : getLocalNumR(result))
        EXPECT_EQ(count, 0);
    EXPECT_EQ(getAutoGlobalECGParameters(result), AutoGlobalEcgParameters(0, 0, 0));
}

TEST(MirvanLibUtilities, GlobalMarksTwiceAutomaticThenUserTypeByType)
{
    MirvanResult result;
    // The mark at sample 0 must survive the conversion: 0 is passed on like any other position,
    // not dropped as absent.
    result.nP = { 510, 0 };
    result.eT = { 900 };
    const QList<ECGGlobalMarkEntry> marks = getGlobalMarks(result, true, true);
    // Within one mark type the whole AUTO list comes before the USER list, and only then does the
    // next type follow. The comparison covers order as well as content.
    const QList<ECGGlobalMarkEntry> expected = {
        { 510, ECGParameterSource::AUTO, ECGGlobalMarks::nP }, { 0, ECGParameterSource::AUTO, ECGGlobalMarks::nP },
        { 510, ECGParameterSource::USER, ECGGlobalMarks::nP }, { 0, ECGParameterSource::USER, ECGGlobalMarks::nP },
        { 900, ECGParameterSource::AUTO, ECGGlobalMarks::eT }, { 900, ECGParameterSource::USER, ECGGlobalMarks::eT },
    };
    EXPECT_EQ(marks, expected);
    // Asking for one source halves the six entries to three.
    EXPECT_EQ(getGlobalMarks(result, false, true).size(), 3);
    EXPECT_TRUE(getGlobalMarks(result, false, false).isEmpty());

    // The eleven vectors map onto mark types 5-15 in order.
    const MirvanResult full = resultWithComplexes(1);
    const QList<ECGGlobalMarkEntry> all = getGlobalMarks(full, true, false);
    ASSERT_EQ(all.size(), 11);
    for (int g = 0; g < 11; ++g) {
        EXPECT_EQ(static_cast<int>(all.at(g).markType()), g + 5);
        EXPECT_EQ(all.at(g).sample(), 600 + 10 * g);
    }
    // KolG_QRS is 6 in this result, so an answer of 1 rules it out as the source of this number.
    EXPECT_EQ(getGlobalNumQRS(full), 1);
}

TEST(MirvanLibUtilities, LocalMarksLeadByLeadKindByKind)
{
    MirvanResult result;
    result.measurements[0].P0 = { 0 };
    result.measurements[0].T2 = { 700 };
    result.measurements[11].R = { 1500, 2000 };
    const QList<ECGLocalMarkEntry> marks = getLocalMarks(result, true, true);
    // Leads come in block order, then mark kinds, then AUTO before USER, then complexes. The two R
    // marks of V6 therefore stay together for each source.
    const QList<ECGLocalMarkEntry> expected = {
        { 0, ECGParameterSource::AUTO, ECGChannelNames::I, ECGLocalMarks::P0 },
        { 0, ECGParameterSource::USER, ECGChannelNames::I, ECGLocalMarks::P0 },
        { 700, ECGParameterSource::AUTO, ECGChannelNames::I, ECGLocalMarks::T2 },
        { 700, ECGParameterSource::USER, ECGChannelNames::I, ECGLocalMarks::T2 },
        { 1500, ECGParameterSource::AUTO, ECGChannelNames::V6, ECGLocalMarks::R },
        { 2000, ECGParameterSource::AUTO, ECGChannelNames::V6, ECGLocalMarks::R },
        { 1500, ECGParameterSource::USER, ECGChannelNames::V6, ECGLocalMarks::R },
        { 2000, ECGParameterSource::USER, ECGChannelNames::V6, ECGLocalMarks::R },
    };
    EXPECT_EQ(marks, expected);

    const QList<ECGLocalMarkEntry> all = getLocalMarks(resultWithComplexes(1), true, false);
    ASSERT_EQ(all.size(), 12 * 30);
    // With one complex and one source each lead takes 30 entries, so index 30 * 5 + 24 = 174 is
    // kind 24 of block 5.
    EXPECT_EQ(all.at(30 * 5 + 24).lead(), ECGChannelNames::aVF);
    EXPECT_EQ(all.at(30 * 5 + 24).markType(), ECGLocalMarks::J);
    EXPECT_EQ(all.at(30 * 5 + 24).sample(), 50000 + 2400 + 500);
}

TEST(MirvanLibUtilities, DiagnosesAsSixteenBitCodes)
{
    MirvanResult result;
    using D = MirvanResult::AnalyzeResult::Diagnosis;
    result.diagnoses = { D::SINUS_RHYTHM, D::PQ_SHORTENING_SYNDROME, D::QT_SHORTENING };
    // The codes are the enumerators' numeric values, in the order in which the result lists the
    // diagnoses.
    EXPECT_EQ(getDiagnoses(result), (QList<unsigned short> { 1, 15, 27 }));
}

TEST(MirvanLibUtilities, AngleUsesTheSharedRule)
{
    EXPECT_EQ(getAngleAVF(0.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(getAngleAVF(-1.0, 1.0), 135.0);
    EXPECT_DOUBLE_EQ(getAngleAVF(1.0, -1.0), 315.0);
    EXPECT_DOUBLE_EQ(getAngleAVF(0.0, -5.0), 270.0);
    // The expected values fit a linear share of the quadrant, 90 * |aVF| / (|I| + |aVF|), not an
    // arctangent. Here that is 180 - 90 * 0.001 / 1.001 = 179.9101, where an arctangent would give
    // about 179.9427. Means of 1 and 2 likewise give 60, not 63.4.
    EXPECT_NEAR(getAngleAVF(-1.0, 0.001), 179.9101, 1e-4);
    EXPECT_EQ(getAngleAVF(std::vector<double> {}, std::vector<double> {}), 0.0);
    // Means with zeros counted: I = (2 + 0) / 2 = 1, aVF = (3 + 1) / 2 = 2.
    EXPECT_DOUBLE_EQ(getAngleAVF(std::vector<double> { 2, 0 }, std::vector<double> { 3, 1 }), 60.0);
    // An empty list must not lead to a division by zero. A zero entry counts in the divisor: (1 +
    // 0 + 5) / 3 = 2.
    EXPECT_EQ(getAverageInterval({}), 0.0);
    EXPECT_DOUBLE_EQ(getAverageInterval({ 1, 0, 5 }), 2.0);
}

TEST(MirvanLibUtilities, AxisParametersAreTheLibrarysAnglesCutToWholeDegrees)
{
    MirvanResult result;
    // Fractions chosen so that rounding would show: 359.9 would become 360 and 67.5 would become
    // 68, but cutting gives 359 and 67.
    result.angle_P = 359.9;
    result.angle_QRS = 295.4;
    result.angle_T = 67.5;
    // The amplitudes play no part: an angle from mean aR alone would be 45.
    result.measurements[0].aR = { 2.0 };
    result.measurements[5].aR = { 2.0 };
    result.measurements[5].aS = { -9.0 };
    EXPECT_EQ(getAutoGlobalECGParameters(result), AutoGlobalEcgParameters(359, 295, 67));
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the cast. It
    // becomes 0, and the other two angles keep their values.
    result.angle_QRS = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(getAutoGlobalECGParameters(result), AutoGlobalEcgParameters(359, 0, 67));
}

} // namespace
