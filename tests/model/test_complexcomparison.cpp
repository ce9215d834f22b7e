/*
 * Pins how two sets of complex parameters are compared and how the differences are collected. The
 * first tests cover the result object that gathers numbered errors, the next ones compare single
 * global and local complexes under a tolerance, and the table-driven test compares whole
 * containers. There a pair of small functions changes two empty containers, and the codes and
 * messages that come out must match in number, text and order. A reordered comparison or a
 * reworded message therefore fails here.
 */
#include <gtest/gtest.h>

#include "checkresulttexts.h"
#include "model/ecgcomplexparameters.h"

#include <functional>
#include <limits>

namespace {

using GType = ECGComplexGlobalParameterTypes;
using LType = ECGComplexLocalParameterTypes;
using SType = ECGComplexGlobalStatisticsTypes;

constexpr auto AUTO = ECGParameterSource::AUTO;
constexpr auto USER = ECGParameterSource::USER;

// QVector's sized constructor makes count default complexes, which are then appended to the list.
// They suit cases where the length of the list matters and the values do not.
ECGComplexGlobalList globals(int count)
{
    return ECGComplexGlobalList() << QVector<ECGComplexGlobalParameters>(count).toList();
}

ECGComplexLocalList locals(int count)
{
    return ECGComplexLocalList() << QVector<ECGComplexLocalParameters>(count).toList();
}

} // namespace

// The forms of add (code and text, a single error, another result, a list) append at the end, so
// the order of calls is the order of the errors.
TEST(CheckResult, CollectsErrorsInOrder)
{
    DocumentCheckResult result;
    EXPECT_TRUE(result.isOK());
    result.add(1, QStringLiteral("a"));
    result.add(DocumentCheckError(2, QStringLiteral("b")));
    DocumentCheckResult other;
    other.add(3, QStringLiteral("c"));
    result.add(other);
    result.add(QList<DocumentCheckError>{DocumentCheckError(4, QStringLiteral("d"))});
    // The list is source and target here: a loop that ran to the live end of the growing list
    // would not stop. Four errors go in and eight must come out, the second four repeating the
    // first.
    result.add(result); // appending itself doubles the list
    EXPECT_FALSE(result.isOK());
    EXPECT_EQ(codes(result), (QList<int>{1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(messages(result).join(QString()), QStringLiteral("abcdabcd"));
    EXPECT_TRUE(other.errors().size() == 1);
}

TEST(CheckResult, ValuesAreWrittenWithSixSignificantDigits)
{
    // Shortened text can hide a difference: 1234567 and 1234568 both become 1.23457e+06. Trailing
    // zeros are dropped, so 80.0 is written as 80, the form used in the expected messages below.
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {80.0, "80"}, {80.25, "80.25"}, {1234567.0, "1.23457e+06"}, {-0.5, "-0.5"}, {0.1234567, "0.123457"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentCheckResult::valueText(c.value), QString::fromLatin1(c.text));
}

TEST(ComplexComparison, ToleranceOfGlobalAndLocalValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double own;
        double other;
        bool differs;
    };
    // A difference is reported when it exceeds the tolerance, not when it equals it: 0.0 against
    // 0.1 is accepted at 0.1. 80.0 against 80.1 passes too, as the nearest doubles lie slightly
    // less than 0.1 apart. NaN needs care because nan - 80 is nan, and nan > 0.1 is false, which
    // would count as equal. inf - inf is nan as well, yet equal infinities must agree.
    const Case cases[] = {
        {80.0, 80.0, false}, {80.0, 80.1, false}, {80.1, 80.0, false}, {80.0, 80.11, true}, {80.11, 80.0, true},
        {-80.0, -80.2, true}, {0.0, 0.1, false},
        // A value that is not a number never passes for one that is.
        {nan, 80.0, true}, {80.0, nan, true}, {nan, nan, false}, {inf, inf, false}, {inf, 80.0, true},
        {inf, -inf, true},
    };
    for (const Case& c : cases) {
        ECGComplexGlobalParameters ownGlobal;
        ECGComplexGlobalParameters otherGlobal;
        ownGlobal.setParameter(GType::GdQT, c.own);
        otherGlobal.setParameter(GType::GdQT, c.other);
        EXPECT_EQ(ownGlobal.checkCompare(QStringLiteral("P"), otherGlobal, 0.1).isOK(), !c.differs)
            << c.own << " / " << c.other;

        ECGComplexLocalParameters ownLocal;
        ECGComplexLocalParameters otherLocal;
        ownLocal.setParameter(LType::aTm, c.own);
        otherLocal.setParameter(LType::aTm, c.other);
        const DocumentCheckResult local = ownLocal.checkCompare(QStringLiteral("P"), otherLocal, 0.1);
        EXPECT_EQ(local.errors().size(), c.differs ? 1 : 0) << c.own << " / " << c.other;
    }
}

TEST(ComplexComparison, GlobalComplexComparesSixTypesInOrder)
{
    ECGComplexGlobalParameters own;
    ECGComplexGlobalParameters other;
    // Adding the type number to 10 makes a message point to its type: 14 belongs to type 4. Own
    // stays at zero, so every type differs by far more than the tolerance, yet the values 11, 12
    // and 13 must not show up in a message.
    for (int t = 0; t < ECGComplexGlobalParameters::TypeCount; ++t)
        other.setParameter(static_cast<GType>(t), 10.0 + t);
    const DocumentCheckResult result = own.checkCompare(QStringLiteral("X"), other, 0.1);
    EXPECT_EQ(codes(result), (QList<int>{4, 4, 4, 4, 4, 4}));
    EXPECT_EQ(messages(result), (QStringList{
                                    "XGdP parameters are not equal: 0 / 10",
                                    "XGdPQ parameters are not equal: 0 / 14",
                                    "XGdQRS parameters are not equal: 0 / 15",
                                    "XGdQT parameters are not equal: 0 / 16",
                                    "XGRR parameters are not equal: 0 / 17",
                                    "XGdQTc parameters are not equal: 0 / 18",
                                }));
}

TEST(ComplexComparison, LocalComplexComparesAllTypesButNotTheExtraField)
{
    ECGComplexLocalParameters own;
    ECGComplexLocalParameters other;
    // The value 1000 + t ties a message to its type. No type is skipped, so the position in the
    // list is the type number too: entry 24 shows 1024 and the last entry, 51, shows 1051.
    for (int t = 0; t < ECGComplexLocalParameters::TypeCount; ++t)
        other.setParameter(static_cast<LType>(t), 1000.0 + t);
    other.setExtraField(5);
    const QStringList list = messages(own.checkCompare(QStringLiteral("L "), other, 0.1));
    ASSERT_EQ(list.size(), 52);
    EXPECT_EQ(list.first(), QStringLiteral("L RR parameters are not equal: 0 / 1000"));
    EXPECT_EQ(list.at(24), QStringLiteral("L RPEAK parameters are not equal: 0 / 1024"));
    EXPECT_EQ(list.at(37), QStringLiteral("L as parameters are not equal: 0 / 1037"));
    EXPECT_EQ(list.last(), QStringLiteral("L aTm parameters are not equal: 0 / 1051"));

    // Here the extra field is the sole difference, so a comparison that looked at it could not
    // hide behind the other errors.
    ECGComplexLocalParameters onlyExtra;
    onlyExtra.setExtraField(5);
    EXPECT_TRUE(own.checkCompare(QString(), onlyExtra, 0.1).isOK());
}

TEST(ComplexComparison, MessagesOfEachDifference)
{
    // One row changes two fresh containers and lists the errors expected from
    // own.checkCompare(other). The codes follow the kind of difference: 1 for global list sizes, 2
    // for a lead missing on one side, 3 for the list size of a lead, 4 for a parameter value, 5
    // for a statistic and 6 for a QTc formula. Entry n of codes and entry n of messages describe
    // the same error.
    struct Case {
        const char* name;
        std::function<void(ECGComplexParameters&)> changeOwn;
        std::function<void(ECGComplexParameters&)> changeOther;
        QList<int> codes;
        QStringList messages;
    };
    const Case cases[] = {
        {"first AUTO global QRS 80 against 96",
         [](ECGComplexParameters& cp) { cp.setParameterArray(AUTO, GType::GdQRS, {80}); },
         [](ECGComplexParameters& cp) { cp.setParameterArray(AUTO, GType::GdQRS, {96}); },
         {4},
         {"AUTO GLOBAL [0]GdQRS parameters are not equal: 80 / 96"}},
        {"global and local values 80.0 against 80.1 lie within the tolerance",
         [](ECGComplexParameters& cp) {
             cp.setParameterArray(AUTO, GType::GdQRS, {80.0});
             cp.setParameterArray(USER, ECGChannelNames::II, LType::QT, {80.0});
         },
         [](ECGComplexParameters& cp) {
             cp.setParameterArray(AUTO, GType::GdQRS, {80.1});
             cp.setParameterArray(USER, ECGChannelNames::II, LType::QT, {80.1});
         },
         {},
         {}},
        {"global and local values 80.0 against 80.11 lie beyond it",
         [](ECGComplexParameters& cp) {
             cp.setParameterArray(AUTO, GType::GdQRS, {80.0});
             cp.setParameterArray(USER, ECGChannelNames::II, LType::QT, {80.0});
         },
         [](ECGComplexParameters& cp) {
             cp.setParameterArray(AUTO, GType::GdQRS, {80.11});
             cp.setParameterArray(USER, ECGChannelNames::II, LType::QT, {80.11});
         },
         {4, 4},
         {"AUTO GLOBAL [0]GdQRS parameters are not equal: 80 / 80.11",
          "USER LOCAL II [0]QT parameters are not equal: 80 / 80.11"}},
        {"USER global list of 3 against 4, no per-complex messages",
         [](ECGComplexParameters& cp) { cp.setUserComplexParameters(globals(3)); },
         [](ECGComplexParameters& cp) {
             // Complex 0 exists in both lists and differs by 50, but unequal sizes end the
             // comparison of this list, so code 1 stands alone and no code 4 follows.
             cp.setUserComplexParameters(globals(4));
             cp.setParameter(USER, 0, GType::GdP, 50.0);
         },
         {1},
         {"USER GLOBAL Global parameter arrays sizes differ: 3 / 4"}},
        {"AUTO local lead II with 2 complexes against 3",
         [](ECGComplexParameters& cp) { cp.setAutoComplexParameters(ECGComplexLocalMap{{ECGChannelNames::II, locals(2)}}); },
         [](ECGComplexParameters& cp) { cp.setAutoComplexParameters(ECGComplexLocalMap{{ECGChannelNames::II, locals(3)}}); },
         {3},
         {"AUTO LOCAL II array sizes differ: 2 / 3"}},
        {"USER local value of the second complex of -aVR",
         [](ECGComplexParameters& cp) { cp.setParameterArray(USER, ECGChannelNames::invAVR, LType::aR, {1, 2}); },
         [](ECGComplexParameters& cp) { cp.setParameterArray(USER, ECGChannelNames::invAVR, LType::aR, {1, 2.25}); },
         {4},
         {"USER LOCAL -aVR [1]aR parameters are not equal: 2 / 2.25"}},
        {"lead V1 only in own USER map",
         [](ECGComplexParameters& cp) { cp.setParameterArray(USER, ECGChannelNames::V1, LType::aR, {}); },
         [](ECGComplexParameters&) {},
         {2},
         {"OTHER local parameters do not contain lead V1"}},
        {"lead Dor only in other AUTO map",
         [](ECGComplexParameters&) {},
         [](ECGComplexParameters& cp) { cp.setParameterArray(AUTO, ECGChannelNames::Dor, LType::aR, {1}); },
         {2},
         {"OWN local parameters do not contain lead Dor"}},
        {"leads S1 and Resp are not looked at",
         [](ECGComplexParameters& cp) {
             // S1 and Resp exist in own and S4 in other. For a compared lead, being on one side
             // would give code 2, as with V1 and Dor above; these must give nothing.
             cp.setParameterArray(USER, ECGChannelNames::S1, LType::aR, {1});
             cp.setParameterArray(AUTO, ECGChannelNames::Resp, LType::aR, {1});
         },
         [](ECGComplexParameters& cp) { cp.setParameterArray(USER, ECGChannelNames::S4, LType::aR, {1, 2}); },
         {},
         {}},
        {"AUTO statistic propagates, so both sides differ",
         [](ECGComplexParameters& cp) { cp.setStatisticParameter(AUTO, SType::global_QRS_number, 12); },
         [](ECGComplexParameters& cp) { cp.setStatisticParameter(AUTO, SType::global_QRS_number, 11); },
         {5, 5},
         {"AUTO GLOBAL STATISTICS global_QRS_number parameters are not equal: 12 / 11",
          "USER GLOBAL STATISTICS global_QRS_number parameters are not equal: 12 / 11"}},
        {"statistics in order; reserved counts are not compared",
         [](ECGComplexParameters& cp) {
             // Types 0 to 6 get their own number as value while the other side holds -1
             // throughout. Messages appear for 0, 4, 5 and 6, so types 1 to 3 are passed over.
             // Setting the whole block for USER leaves AUTO alone, which is why no error appears
             // twice, unlike the AUTO statistic case above.
             ECGComplexGlobalStatistics s;
             for (int t = 0; t < ECGComplexGlobalStatistics::TypeCount; ++t)
                 s.setParameter(static_cast<SType>(t), t);
             cp.setComplexGlobalStatistics(USER, s);
         },
         [](ECGComplexParameters&) {},
         {5, 5, 5, 5},
         {"USER GLOBAL STATISTICS global_P_number parameters are not equal: 0 / -1",
          "USER GLOBAL STATISTICS global_PQ_number parameters are not equal: 4 / -1",
          "USER GLOBAL STATISTICS global_QRS_number parameters are not equal: 5 / -1",
          "USER GLOBAL STATISTICS global_QT_number parameters are not equal: 6 / -1"}},
        {"AUTO QTc formula 1 against -1 (reaches USER too)",
         [](ECGComplexParameters& cp) { cp.setGlobalQtcFormula(AUTO, 1); },
         [](ECGComplexParameters&) {},
         {6, 6},
         {"GLOBAL AUTO FORMULA values are not equal: 1 / -1", "GLOBAL USER FORMULA values are not equal: 1 / -1"}},
        {"reserved global values are not compared",
         [](ECGComplexParameters& cp) {
             // Own and other each get one AUTO complex, so the list sizes agree and the comparison
             // reaches the values. The reserved ones differ there by 1, 2 and 3 and still give no
             // error.
             cp.setParameterArray(AUTO, GType::GdReserved1, {1});
             cp.setParameterArray(AUTO, GType::GdReserved3, {3});
         },
         [](ECGComplexParameters& cp) { cp.setParameterArray(AUTO, GType::GdReserved2, {2}); },
         {},
         {}},
        {"order: globals, locals, statistics, formulas",
         [](ECGComplexParameters& cp) {
             // The writes run in the reverse of the expected report, so the order must come from
             // the comparison itself. AUTO is reported before USER, hence lead V6 before lead I.
             // Formula and statistic are set for USER because an AUTO write would reach USER too
             // and double their errors.
             cp.setGlobalQtcFormula(USER, 3);
             cp.setStatisticParameter(USER, SType::global_QT_number, 1);
             cp.setParameterArray(USER, ECGChannelNames::I, LType::RR, {1});
             cp.setParameterArray(USER, GType::GdP, {1});
             cp.setParameterArray(AUTO, ECGChannelNames::V6, LType::RR, {1});
             cp.setParameterArray(AUTO, GType::GdP, {1});
         },
         [](ECGComplexParameters&) {},
         {1, 1, 2, 2, 5, 6},
         {"AUTO GLOBAL Global parameter arrays sizes differ: 1 / 0",
          "USER GLOBAL Global parameter arrays sizes differ: 1 / 0",
          "OTHER local parameters do not contain lead V6", "OTHER local parameters do not contain lead I",
          "USER GLOBAL STATISTICS global_QT_number parameters are not equal: 1 / -1",
          "GLOBAL USER FORMULA values are not equal: 3 / -1"}},
    };
    for (const Case& c : cases) {
        ECGComplexParameters own;
        ECGComplexParameters other;
        c.changeOwn(own);
        c.changeOther(other);
        // No tolerance is passed; the rows with 80.1 and 80.11 show that values 0.1 apart pass and
        // values 0.11 apart do not.
        const DocumentCheckResult result = own.checkCompare(other);
        EXPECT_EQ(codes(result), c.codes) << c.name;
        EXPECT_EQ(messages(result), c.messages) << c.name;
        EXPECT_EQ(result.isOK(), c.codes.isEmpty()) << c.name;
    }
}

TEST(ComplexComparison, EqualAndCopiedRecordsAgree)
{
    // Two new containers both hold -1 for statistics and formulas, and these unset markers must
    // compare as equal.
    EXPECT_TRUE(ECGComplexParameters().checkCompare(ECGComplexParameters()).isOK());

    ECGComplexParameters cp;
    cp.setParameterArray(AUTO, GType::GdQRS, {80, 90});
    cp.setParameterArray(USER, ECGChannelNames::V2, LType::aR, {1200, 1300, 1250});
    cp.setStatisticParameter(AUTO, SType::global_P_number, 3);
    cp.setGlobalQtcFormula(AUTO, 2);
    const ECGComplexParameters copy = cp;
    EXPECT_TRUE(cp.checkCompare(copy).isOK());
    EXPECT_TRUE(copy.checkCompare(cp).isOK());
}
