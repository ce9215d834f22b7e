/*
 * Fixes the behaviour of the complex records and of the container that keeps them twice, once for
 * AUTO and once for USER. Records are tested alone first: defaults, slots, types out of range,
 * copies. The container tests then go through construction, writing, inserting, removing,
 * reverting USER to AUTO and copying. Complexes are mostly tagged with one number, so a list can
 * be read back and its order checked as plain numbers. Apart from the revert calls, the sides meet
 * in single statistic and QTc writes to AUTO, which also change USER.
 */
#include <gtest/gtest.h>

#include "model/ecgcomplexparameters.h"

#include <cmath>
#include <limits>

namespace {

using GType = ECGComplexGlobalParameterTypes;
using LType = ECGComplexLocalParameterTypes;
using SType = ECGComplexGlobalStatisticsTypes;

constexpr auto AUTO = ECGParameterSource::AUTO;
constexpr auto USER = ECGParameterSource::USER;
// Any source other than 1 stands for the user side.
const auto OTHER_SOURCE = static_cast<ECGParameterSource>(3);

// The QRS value serves as a tag: the rest stays zero, so the number identifies this complex after
// inserts, removals and copies.
ECGComplexGlobalParameters globalWithQrs(double qrs)
{
    ECGComplexGlobalParameters p;
    p.setParameter(GType::GdQRS, qrs);
    return p;
}

ECGComplexLocalParameters localWithR(double r)
{
    ECGComplexLocalParameters p;
    p.setParameter(LType::aR, r);
    return p;
}

// Gives one number per complex, in list order, so that {80, 90} stands for two complexes tagged 80
// and 90.
QList<double> globalQrs(const ECGComplexParameters& cp, ECGParameterSource source)
{
    return cp.getParameterArray(source, GType::GdQRS);
}

} // namespace

// ------------------------------------------------------------ the records

TEST(ComplexRecords, NewRecordsHoldNeutralValues)
{
    const ECGComplexGlobalParameters global;
    for (int t = 0; t < ECGComplexGlobalParameters::TypeCount; ++t)
        EXPECT_EQ(global.getParameter(static_cast<GType>(t)), 0.0) << t;

    const ECGComplexLocalParameters local;
    for (int t = 0; t < ECGComplexLocalParameters::TypeCount; ++t)
        EXPECT_EQ(local.getParameter(static_cast<LType>(t)), 0.0) << t;
    EXPECT_EQ(local.extraField(), 0);

    // Statistics start at -1 and not at 0, which keeps a counted zero apart from a value that was
    // never set.
    const ECGComplexGlobalStatistics statistics;
    for (int t = 0; t < ECGComplexGlobalStatistics::TypeCount; ++t)
        EXPECT_EQ(statistics.parameter(static_cast<SType>(t)), -1) << t;
}

TEST(ComplexRecords, EveryTypeHoldsItsOwnValue)
{
    // A value written under one type must land in its own slot only: write a
    // distinct value under every type, then read all back.
    ECGComplexGlobalParameters global;
    for (int t = 0; t < ECGComplexGlobalParameters::TypeCount; ++t)
        global.setParameter(static_cast<GType>(t), 100.0 + t);
    for (int t = 0; t < ECGComplexGlobalParameters::TypeCount; ++t)
        EXPECT_EQ(global.getParameter(static_cast<GType>(t)), 100.0 + t) << t;

    ECGComplexLocalParameters local;
    // Steps of 0.5 are exact in a double, so the values can be compared with EXPECT_EQ; they run
    // from -7.0 to 18.5 and cover negative numbers too.
    for (int t = 0; t < ECGComplexLocalParameters::TypeCount; ++t)
        local.setParameter(static_cast<LType>(t), 0.5 * t - 7.0);
    for (int t = 0; t < ECGComplexLocalParameters::TypeCount; ++t)
        EXPECT_EQ(local.getParameter(static_cast<LType>(t)), 0.5 * t - 7.0) << t;

    ECGComplexGlobalStatistics statistics;
    for (int t = 0; t < ECGComplexGlobalStatistics::TypeCount; ++t)
        statistics.setParameter(static_cast<SType>(t), 10 * t);
    for (int t = 0; t < ECGComplexGlobalStatistics::TypeCount; ++t)
        EXPECT_EQ(statistics.parameter(static_cast<SType>(t)), 10 * t) << t;
}

TEST(ComplexRecords, TypesOutsideTheEnumerationAreNeutral)
{
    struct Case {
        int type;
    };
    // Just past each end and far outside; none may read or write memory.
    const Case globalCases[] = {{-1}, {9}, {1000}, {std::numeric_limits<int>::min()}};
    // Valid local types are 0 to 51, so 52 is the first one past the end; for the global types
    // that is 9 and for the statistics 7.
    const Case localCases[] = {{-1}, {52}, {53}, {std::numeric_limits<int>::max()}};
    const Case statisticCases[] = {{-1}, {7}, {100}};

    for (const Case& c : globalCases) {
        ECGComplexGlobalParameters p;
        p.setParameter(static_cast<GType>(c.type), 5.0);
        EXPECT_EQ(p.getParameter(static_cast<GType>(c.type)), 0.0) << c.type;
        // The getter alone would not notice a write that landed in a neighbouring slot, so the
        // whole record is compared with a new one.
        EXPECT_EQ(p, ECGComplexGlobalParameters()) << c.type;
    }
    for (const Case& c : localCases) {
        ECGComplexLocalParameters p;
        p.setParameter(static_cast<LType>(c.type), 5.0);
        EXPECT_EQ(p.getParameter(static_cast<LType>(c.type)), 0.0) << c.type;
        EXPECT_EQ(p, ECGComplexLocalParameters()) << c.type;
    }
    for (const Case& c : statisticCases) {
        ECGComplexGlobalStatistics s;
        s.setParameter(static_cast<SType>(c.type), 5);
        EXPECT_EQ(s.parameter(static_cast<SType>(c.type)), -1) << c.type;
        EXPECT_EQ(s, ECGComplexGlobalStatistics()) << c.type;
    }
}

TEST(ComplexRecords, ListSetterStoresUnderEveryListedType)
{
    ECGComplexGlobalParameters global;
    // Type 42 does not exist and is skipped without stopping the store for the valid types in the
    // same list.
    global.setParameter(QList<GType>{GType::GdP, GType::GdQT, static_cast<GType>(42)}, 7.5);
    EXPECT_EQ(global.getParameter(GType::GdP), 7.5);
    EXPECT_EQ(global.getParameter(GType::GdQT), 7.5);
    EXPECT_EQ(global.getParameter(GType::GdQRS), 0.0);

    ECGComplexLocalParameters local;
    local.setParameter(QList<LType>{LType::aTm, LType::RR}, -3.0);
    // An empty type list stores nothing, so 99 must not turn up and the -3 values stay.
    local.setParameter(QList<LType>{}, 99.0);
    EXPECT_EQ(local.getParameter(LType::RR), -3.0);
    EXPECT_EQ(local.getParameter(LType::aTm), -3.0);
    EXPECT_EQ(local.getParameter(LType::QT), 0.0);
}

TEST(ComplexRecords, ExtraFieldTravelsWithCopies)
{
    ECGComplexLocalParameters p = localWithR(1200.0);
    // The extra field has no type number, so the loops over the types cannot catch its loss; a
    // copy constructor or assignment that handled the typed values alone would drop it.
    p.setExtraField(-77);
    ECGComplexLocalParameters copy(p);
    ECGComplexLocalParameters assigned;
    assigned = p;
    EXPECT_EQ(copy.extraField(), -77);
    EXPECT_EQ(assigned.extraField(), -77);

    // It also survives the trip through the container.
    ECGComplexParameters cp;
    cp.insertComplex(USER, ECGChannelNames::V4, 0, p);
    EXPECT_EQ(cp.getComplexParameters(USER, ECGChannelNames::V4, 0).extraField(), -77);
}

// ------------------------------------------------------------ the container

TEST(ComplexParameters, DefaultHasNothingOnEitherSide)
{
    const ECGComplexParameters cp;
    for (const ECGParameterSource source : {AUTO, USER}) {
        EXPECT_EQ(cp.complexCount(source), 0);
        EXPECT_TRUE(cp.getChannelList(source).isEmpty());
        EXPECT_EQ(cp.complexCount(source, ECGChannelNames::I), 0);
        EXPECT_EQ(cp.getGlobalQtcFormula(source), -1);
        for (int t = 0; t < ECGComplexGlobalStatistics::TypeCount; ++t)
            EXPECT_EQ(cp.getStatisticParameter(source, static_cast<SType>(t)), -1);
    }
}

TEST(ComplexParameters, ConstructorsFillTheSides)
{
    ECGComplexGlobalStatistics s1;
    s1.setParameter(SType::global_QRS_number, 3);
    ECGComplexGlobalStatistics s2;
    s2.setParameter(SType::global_QT_number, 4);
    const ECGComplexLocalMap locals1{{ECGChannelNames::II, {localWithR(900.0)}}};
    const ECGComplexLocalMap locals2{{ECGChannelNames::V6, {localWithR(1.0), localWithR(2.0)}}};

    // The short constructor gives one set of globals, locals, statistics and formula to both
    // sides.
    const ECGComplexParameters same({globalWithQrs(80.0), globalWithQrs(82.0)}, locals1, s1, 2);
    for (const ECGParameterSource source : {AUTO, USER}) {
        EXPECT_EQ(globalQrs(same, source), (QList<double>{80.0, 82.0}));
        EXPECT_EQ(same.localComplexes(source), locals1);
        EXPECT_EQ(same.getComplexGlobalStatistics(source), s1);
        EXPECT_EQ(same.getGlobalQtcFormula(source), 2);
    }

    // The long constructor takes the AUTO set first and the USER set second. The empty USER global
    // list stays empty: it is not filled from AUTO, so the counts are 1 and 0.
    const ECGComplexParameters own({globalWithQrs(80.0)}, locals1, s1, 1, {}, locals2, s2, 5);
    EXPECT_EQ(own.complexCount(AUTO), 1);
    EXPECT_EQ(own.complexCount(USER), 0);
    EXPECT_EQ(own.getChannelList(AUTO), QList<ECGChannelNames>{ECGChannelNames::II});
    EXPECT_EQ(own.getChannelList(USER), QList<ECGChannelNames>{ECGChannelNames::V6});
    EXPECT_EQ(own.getComplexGlobalStatistics(AUTO), s1);
    EXPECT_EQ(own.getComplexGlobalStatistics(USER), s2);
    EXPECT_EQ(own.getGlobalQtcFormula(AUTO), 1);
    EXPECT_EQ(own.getGlobalQtcFormula(USER), 5);
}

TEST(ComplexParameters, SourceOtherThanAutoSelectsUserSide)
{
    ECGComplexParameters cp;
    cp.insertComplex(OTHER_SOURCE, 0, globalWithQrs(90.0));
    cp.insertComplex(OTHER_SOURCE, ECGChannelNames::aVL, 0, localWithR(5.0));
    EXPECT_EQ(cp.complexCount(AUTO), 0);
    EXPECT_EQ(cp.complexCount(USER), 1);
    EXPECT_EQ(cp.complexCount(USER, ECGChannelNames::aVL), 1);
    EXPECT_TRUE(cp.getChannelList(AUTO).isEmpty());
    // Reads follow the same rule as writes, so the value comes back through the odd source too.
    EXPECT_EQ(cp.getComplexParameters(OTHER_SOURCE, 0).getParameter(GType::GdQRS), 90.0);
}

// Statistic and QTc writes with source AUTO reach the USER side too, so a
// reader restores AUTO first and USER second.
TEST(ComplexParameters, AutoWritesPropagateToUser)
{
    struct Write {
        ECGParameterSource source;
        int value;
    };
    struct Case {
        const char* name;
        QList<Write> writes;
        int autoValue;
        int userValue;
    };
    // The second row shows the loss that a wrong order causes: USER is set to 10, then the AUTO
    // write puts 12 on both sides and the 10 is gone. A USER write does not flow back, so AUTO
    // stays at -1 in the fourth row.
    const Case cases[] = {
        {"auto then user", {{AUTO, 12}, {USER, 10}}, 12, 10},
        {"user then auto", {{USER, 10}, {AUTO, 12}}, 12, 12},
        {"auto only", {{AUTO, 12}}, 12, 12},
        {"user only", {{USER, 10}}, -1, 10},
        {"other source is user", {{AUTO, 12}, {OTHER_SOURCE, 3}}, 12, 3},
    };
    for (const Case& c : cases) {
        ECGComplexParameters cp;
        for (const Write& w : c.writes) {
            // Statistic and formula get the same value, so one expected pair checks both setters.
            cp.setStatisticParameter(w.source, SType::global_QRS_number, w.value);
            cp.setGlobalQtcFormula(w.source, w.value);
        }
        EXPECT_EQ(cp.getStatisticParameter(AUTO, SType::global_QRS_number), c.autoValue) << c.name;
        EXPECT_EQ(cp.getStatisticParameter(USER, SType::global_QRS_number), c.userValue) << c.name;
        EXPECT_EQ(cp.getGlobalQtcFormula(AUTO), c.autoValue) << c.name;
        EXPECT_EQ(cp.getGlobalQtcFormula(USER), c.userValue) << c.name;
        // Other statistics stay untouched.
        EXPECT_EQ(cp.getStatisticParameter(USER, SType::global_QT_number), -1) << c.name;
    }
}

TEST(ComplexParameters, WholeReplacementsTouchTheNamedSideOnly)
{
    ECGComplexGlobalStatistics s;
    s.setParameter(SType::global_P_number, 8);

    ECGComplexParameters cp;
    // Replacing the whole statistics block does not propagate, in contrast to
    // setStatisticParameter: AUTO holds 8 while USER keeps its defaults.
    cp.setComplexGlobalStatistics(AUTO, s);
    // The spelled-out list and map types select the global or the local overload of the same
    // setter.
    cp.setAutoComplexParameters(ECGComplexGlobalList{globalWithQrs(1.0)});
    cp.setAutoComplexParameters(ECGComplexLocalMap{{ECGChannelNames::I, {localWithR(1.0)}}});
    EXPECT_EQ(cp.getStatisticParameter(AUTO, SType::global_P_number), 8);
    EXPECT_EQ(cp.getComplexGlobalStatistics(USER), ECGComplexGlobalStatistics());
    EXPECT_EQ(cp.complexCount(USER), 0);
    EXPECT_TRUE(cp.getChannelList(USER).isEmpty());

    cp.setUserComplexParameters(ECGComplexGlobalList{globalWithQrs(2.0), globalWithQrs(3.0)});
    // A lead with an empty list still counts as a lead and appears in the channel list.
    cp.setUserComplexParameters(ECGComplexLocalMap{{ECGChannelNames::V2, {}}});
    cp.setComplexGlobalStatistics(USER, ECGComplexGlobalStatistics());
    EXPECT_EQ(globalQrs(cp, AUTO), QList<double>{1.0});
    EXPECT_EQ(cp.getChannelList(AUTO), QList<ECGChannelNames>{ECGChannelNames::I});
    EXPECT_EQ(cp.getStatisticParameter(AUTO, SType::global_P_number), 8);
    EXPECT_EQ(cp.getChannelList(USER), QList<ECGChannelNames>{ECGChannelNames::V2});
}

TEST(ComplexParameters, ParameterArrayGrowsButNeverShrinks)
{
    ECGComplexParameters cp;
    cp.setParameterArray(USER, GType::GdQRS, {80, 90, 100});
    ASSERT_EQ(cp.complexCount(USER), 3);
    EXPECT_EQ(globalQrs(cp, USER), (QList<double>{80, 90, 100}));
    for (int i = 0; i < 3; ++i) {
        ECGComplexGlobalParameters expected = globalWithQrs(80.0 + 10 * i);
        EXPECT_EQ(cp.getComplexParameters(USER, i), expected) << i;
    }

    // Two values meet three complexes: the first two take 400 and 410, the third reads 0, and the
    // QRS values written before survive.
    cp.setParameterArray(USER, GType::GdQT, {400, 410});
    EXPECT_EQ(cp.complexCount(USER), 3);
    EXPECT_EQ(cp.getParameterArray(USER, GType::GdQT), (QList<double>{400, 410, 0}));
    EXPECT_EQ(globalQrs(cp, USER), (QList<double>{80, 90, 100}));
    EXPECT_EQ(cp.complexCount(AUTO), 0);

    // An empty array changes nothing on an existing list.
    cp.setParameterArray(USER, GType::GdQT, {});
    EXPECT_EQ(cp.complexCount(USER), 3);

    // Local form: same growth per lead; an empty array still adds the lead.
    cp.setParameterArray(AUTO, ECGChannelNames::V1, LType::aR, {});
    EXPECT_EQ(cp.getChannelList(AUTO), QList<ECGChannelNames>{ECGChannelNames::V1});
    EXPECT_EQ(cp.complexCount(AUTO, ECGChannelNames::V1), 0);
    EXPECT_FALSE(cp.getChannelList(USER).contains(ECGChannelNames::V1));

    cp.setParameterArray(AUTO, ECGChannelNames::V1, LType::aR, {1500, 1600});
    // The shorter array neither removes the second complex nor touches its aR; that complex reads
    // 0 for QRS.
    cp.setParameterArray(AUTO, ECGChannelNames::V1, LType::QRS, {90});
    EXPECT_EQ(cp.getParameterArray(AUTO, ECGChannelNames::V1, LType::aR), (QList<double>{1500, 1600}));
    EXPECT_EQ(cp.getParameterArray(AUTO, ECGChannelNames::V1, LType::QRS), (QList<double>{90, 0}));
    // An absent lead gives an empty array, which looks the same as a lead without complexes; the
    // channel list tells them apart.
    EXPECT_TRUE(cp.getParameterArray(AUTO, ECGChannelNames::V2, LType::aR).isEmpty());
    EXPECT_TRUE(cp.getChannelList(AUTO).size() == 1) << "reading must not add a lead";
}

TEST(ComplexParameters, InsertPositionIsClamped)
{
    // Insertion takes positions from 0 to the list size and pulls others to the nearer end: with
    // two complexes 99 becomes 2, which appends, and -5 becomes 0.
    struct Case {
        int index;
        QList<double> expected;
    };
    // Starting from [1, 2], insert 9 at the given index.
    const Case cases[] = {
        {99, {1, 2, 9}}, {2, {1, 2, 9}}, {1, {1, 9, 2}}, {0, {9, 1, 2}}, {-5, {9, 1, 2}},
        {std::numeric_limits<int>::min(), {9, 1, 2}},
    };
    for (const Case& c : cases) {
        ECGComplexParameters cp;
        cp.setUserComplexParameters(ECGComplexGlobalList{globalWithQrs(1), globalWithQrs(2)});
        cp.insertComplex(USER, c.index, globalWithQrs(9));
        EXPECT_EQ(globalQrs(cp, USER), c.expected) << c.index;

        cp.setUserComplexParameters(ECGComplexLocalMap{{ECGChannelNames::III, {localWithR(1), localWithR(2)}}});
        cp.insertComplex(USER, ECGChannelNames::III, c.index, localWithR(9));
        EXPECT_EQ(cp.getParameterArray(USER, ECGChannelNames::III, LType::aR), c.expected) << c.index;
    }

    // Inserting into an absent lead creates it.
    ECGComplexParameters cp;
    // A new lead starts with an empty list, so position 5 is clamped to 0.
    cp.insertComplex(AUTO, ECGChannelNames::Inf, 5, localWithR(3));
    EXPECT_EQ(cp.getChannelList(AUTO), QList<ECGChannelNames>{ECGChannelNames::Inf});
    EXPECT_EQ(cp.complexCount(AUTO, ECGChannelNames::Inf), 1);
}

TEST(ComplexParameters, InvalidIndexesChangeNothing)
{
    // With two complexes the valid indexes are 0 and 1. Position 2, which insertion accepts as the
    // end, is already invalid for reading, setting and removing, and nothing is clamped here.
    const int badIndexes[] = {-1, 2, 3, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    constexpr auto lead = ECGChannelNames::aVF;

    ECGComplexParameters start;
    start.setUserComplexParameters(ECGComplexGlobalList{globalWithQrs(1), globalWithQrs(2)});
    start.setUserComplexParameters(ECGComplexLocalMap{{lead, {localWithR(1), localWithR(2)}}});

    for (const int index : badIndexes) {
        ECGComplexParameters cp = start;
        EXPECT_FALSE(cp.hasComplexParameters(USER, index)) << index;
        EXPECT_FALSE(cp.hasComplexParameters(USER, lead, index)) << index;
        cp.removeComplex(USER, index);
        cp.removeComplex(USER, lead, index);
        cp.setParameter(USER, index, GType::GdQRS, 5.0);
        cp.setParameter(USER, index, QList<GType>{GType::GdQRS}, 5.0);
        cp.setParameter(USER, lead, index, LType::aR, 5.0);
        cp.setParameter(USER, lead, index, QList<LType>{LType::aR}, 5.0);
        cp.setComplexPrameters(USER, index, globalWithQrs(5.0));
        cp.setComplexPrameters(USER, lead, index, localWithR(5.0));
        // A read past the end gives a zero complex instead of touching memory.
        EXPECT_EQ(cp.getComplexParameters(USER, index), ECGComplexGlobalParameters()) << index;
        EXPECT_EQ(cp.getComplexParameters(USER, lead, index), ECGComplexLocalParameters()) << index;
        // Comparing with the untouched start covers both sides and the leads at once, so a stray
        // complex or lead would show.
        EXPECT_EQ(cp, start) << index;
    }

    // Operations on an absent lead neither change nor add it.
    ECGComplexParameters cp = start;
    // Unlike insertComplex and setParameterArray, these calls must not create the lead as a side
    // effect.
    cp.removeComplex(USER, ECGChannelNames::V5, 0);
    cp.setParameter(USER, ECGChannelNames::V5, 0, LType::aR, 5.0);
    cp.setComplexPrameters(USER, ECGChannelNames::V5, 0, localWithR(5.0));
    cp.removeComplex(USER, ECGChannelNames::V5);
    EXPECT_FALSE(cp.hasComplexParameters(USER, ECGChannelNames::V5, 0));
    EXPECT_EQ(cp.getComplexParameters(USER, ECGChannelNames::V5, 0), ECGComplexLocalParameters());
    EXPECT_EQ(cp, start);
}

TEST(ComplexParameters, ValidIndexesEditOneComplex)
{
    ECGComplexParameters cp;
    cp.setUserComplexParameters(ECGComplexGlobalList{globalWithQrs(1), globalWithQrs(2), globalWithQrs(3)});
    cp.setUserComplexParameters(ECGComplexLocalMap{{ECGChannelNames::I, {localWithR(1), localWithR(2)}}});

    cp.setParameter(USER, 1, GType::GdQRS, 20.0);
    // Marks the last complex under GRR, so that the check after the removal shows whole complexes
    // moving up: {0, 0, 7} becomes {0, 7}.
    cp.setParameter(USER, 2, QList<GType>{GType::GdP, GType::GRR}, 7.0);
    cp.removeComplex(USER, 0);
    EXPECT_EQ(globalQrs(cp, USER), (QList<double>{20, 3}));
    EXPECT_EQ(cp.getParameterArray(USER, GType::GRR), (QList<double>{0, 7}));
    cp.setComplexPrameters(USER, 0, globalWithQrs(11));
    EXPECT_EQ(globalQrs(cp, USER), (QList<double>{11, 3}));

    cp.setParameter(USER, ECGChannelNames::I, 0, LType::aR, 10.0);
    cp.setComplexPrameters(USER, ECGChannelNames::I, 1, localWithR(22.0));
    EXPECT_EQ(cp.getParameterArray(USER, ECGChannelNames::I, LType::aR), (QList<double>{10, 22}));
    // Index 0 is removed twice because the second complex moves to 0 after the first removal;
    // index 1 would then be invalid and ignored.
    cp.removeComplex(USER, ECGChannelNames::I, 0);
    cp.removeComplex(USER, ECGChannelNames::I, 0);
    // Removing the last complex keeps the lead with an empty list.
    EXPECT_EQ(cp.getChannelList(USER), QList<ECGChannelNames>{ECGChannelNames::I});
    EXPECT_EQ(cp.complexCount(USER, ECGChannelNames::I), 0);
    cp.removeComplex(USER, ECGChannelNames::I);
    EXPECT_TRUE(cp.getChannelList(USER).isEmpty());

    cp.removeAllGlobalComplexes(USER);
    EXPECT_EQ(cp.complexCount(USER), 0);
}

TEST(ComplexParameters, ChannelListIsAscending)
{
    ECGComplexParameters cp;
    // The leads go in out of order, and the list comes back sorted by enumeration value, not by
    // time of insertion.
    for (const ECGChannelNames lead : {ECGChannelNames::Inf, ECGChannelNames::I, ECGChannelNames::V3})
        cp.insertComplex(AUTO, lead, 0, localWithR(1));
    EXPECT_EQ(cp.getChannelList(AUTO),
              (QList<ECGChannelNames>{ECGChannelNames::I, ECGChannelNames::V3, ECGChannelNames::Inf}));
    cp.removeAllLocalComplexes(AUTO);
    EXPECT_TRUE(cp.getChannelList(AUTO).isEmpty());
}

TEST(ComplexParameters, RevertToAuto)
{
    constexpr auto V2 = ECGChannelNames::V2;
    // The two maps are the starting sides. userHasV2 is kept apart from the expected values
    // because an absent lead and an empty one both read as an empty array.
    struct Case {
        const char* name;
        ECGComplexLocalMap autoLocals;
        ECGComplexLocalMap userLocals;
        QList<double> expectedUserV2; // after revertToAuto(V2, 0)
        bool userHasV2;
    };
    const Case cases[] = {
        {"same count", {{V2, {localWithR(1), localWithR(2)}}}, {{V2, {localWithR(5), localWithR(6)}}}, {1, 6}, true},
        {"different count", {{V2, {localWithR(1), localWithR(2)}}}, {{V2, {localWithR(5)}}}, {5}, true},
        {"missing on user side", {{V2, {localWithR(1)}}}, {}, {}, false},
        {"missing on auto side", {}, {{V2, {localWithR(5)}}}, {5}, true},
    };
    for (const Case& c : cases) {
        ECGComplexParameters cp({}, c.autoLocals, {}, -1, {}, c.userLocals, {}, -1);
        // Copies AUTO complex 0 over USER complex 0 when both sides have the lead with equal
        // counts. In the first row {1, 2} and {5, 6} give {1, 6}; in the second the counts are 2
        // and 1, and 5 stays.
        cp.revertToAuto(V2, 0);
        EXPECT_EQ(cp.getChannelList(USER).contains(V2), c.userHasV2) << c.name;
        EXPECT_EQ(cp.getParameterArray(USER, V2, LType::aR), c.expectedUserV2) << c.name;
        cp.revertToAuto(V2, -1);
        cp.revertToAuto(V2, 5);
        EXPECT_EQ(cp.getParameterArray(USER, V2, LType::aR), c.expectedUserV2) << c.name;
    }

    // Whole lead: copied when present on both sides, never added.
    ECGComplexParameters cp({}, {{V2, {localWithR(1), localWithR(2)}}, {ECGChannelNames::V3, {localWithR(3)}}}, {}, -1,
                            {}, {{V2, {localWithR(9)}}}, {}, -1);
    // Reverting a whole lead does not need equal counts: USER has one complex, AUTO two, and USER
    // ends with {1, 2}.
    cp.revertToAuto(V2);
    cp.revertToAuto(ECGChannelNames::V3);
    EXPECT_EQ(cp.getParameterArray(USER, V2, LType::aR), (QList<double>{1, 2}));
    EXPECT_FALSE(cp.getChannelList(USER).contains(ECGChannelNames::V3));

    // Global complexes: by index only with equal counts.
    cp.setAutoComplexParameters(ECGComplexGlobalList{globalWithQrs(1), globalWithQrs(2)});
    cp.setUserComplexParameters(ECGComplexGlobalList{globalWithQrs(5), globalWithQrs(6)});
    // Index 1 turns {5, 6} into {5, 2}. The next two calls name no complex, as the lists end at
    // index 1, and change nothing.
    cp.revertToAuto(1);
    cp.revertToAuto(2);
    cp.revertToAuto(-1);
    EXPECT_EQ(globalQrs(cp, USER), (QList<double>{5, 2}));
    // The insert is clamped to the end and makes the counts 3 against 2, so the revert at index 0
    // that follows leaves 5 in place.
    cp.insertComplex(USER, 9, globalWithQrs(7));
    cp.revertToAuto(0);
    EXPECT_EQ(globalQrs(cp, USER), (QList<double>{5, 2, 7}));

    // Whole sides.
    cp.revertGlobalComlexesToAuto();
    // Taking the whole map over also brings V3 to USER, which reverting that lead alone did not
    // do; the global list likewise shrinks from three complexes to two.
    cp.revertLocalComplexesToAuto();
    EXPECT_EQ(cp.globalComplexes(USER), cp.globalComplexes(AUTO));
    EXPECT_EQ(cp.localComplexes(USER), cp.localComplexes(AUTO));
}

TEST(ComplexParameters, CopiesAreIndependent)
{
    ECGComplexParameters original;
    original.setParameterArray(AUTO, GType::GdQRS, {80, 90});
    original.setParameterArray(USER, ECGChannelNames::II, LType::aR, {1000});
    original.setStatisticParameter(AUTO, SType::global_QRS_number, 2);
    original.setGlobalQtcFormula(AUTO, 1);

    ECGComplexParameters copy = original;
    ECGComplexParameters assigned;
    assigned = original;

    // Qt containers share their data between copies until one of them is written, so the copies
    // are checked after the original has been changed at every level: values, leads, statistics
    // and formula.
    original.setParameter(AUTO, 0, GType::GdQRS, 1.0);
    original.setParameter(USER, ECGChannelNames::II, 0, LType::aR, 1.0);
    original.insertComplex(AUTO, ECGChannelNames::V1, 0, localWithR(1));
    original.setStatisticParameter(AUTO, SType::global_QRS_number, 9);
    original.setGlobalQtcFormula(AUTO, 4);

    for (const ECGComplexParameters* cp : {&copy, &assigned}) {
        EXPECT_EQ(globalQrs(*cp, AUTO), (QList<double>{80, 90}));
        EXPECT_EQ(cp->getParameterArray(USER, ECGChannelNames::II, LType::aR), QList<double>{1000});
        EXPECT_EQ(cp->getChannelList(AUTO).size(), 0);
        // The AUTO writes of 9 and 4 reached USER in the original, so the USER values of the
        // copies would reveal shared state. They still hold the 2 and 1 that were set through AUTO
        // before copying.
        EXPECT_EQ(cp->getStatisticParameter(USER, SType::global_QRS_number), 2);
        EXPECT_EQ(cp->getGlobalQtcFormula(USER), 1);
        EXPECT_NE(*cp, original);
    }
}
