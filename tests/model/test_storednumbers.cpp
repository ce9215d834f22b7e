// The numbers of the record model's enumerations reach record files, settings
// and the analysis adapter as they are; each table below fixes them, so a
// changed or reordered value fails here before an old file reads wrong.

#include "model/devicefilterstate.h"
#include "model/ecgcomplexglobalparameters.h"
#include "model/ecgcomplexglobalstatistics.h"
#include "model/ecgcomplexlocalparameters.h"
#include "model/ecgenumerations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <type_traits>

namespace {

// One row of a table: an enumerator beside the number written out by hand. The name is kept as
// text because a failure would otherwise show two numbers and not say which enumerator moved.
template <typename E>
struct Pin
{
    E value;
    std::int32_t number;
    const char* name;
};

// Takes the enumerator's name once and uses it twice, as E::name and as text, so the label in a
// failure cannot drift from the value checked. E is the alias each test block declares for its own
// enumeration.
#define PIN(E, name, number) Pin<E> { E::name, number, #name }

// Checks a whole table. The array is taken by reference so that N is deduced from it and a table
// can grow without a count to update.
template <typename E, std::size_t N>
void expectPinned(const Pin<E> (&pins)[N])
{
    // An unscoped enumeration with no fixed underlying type leaves the choice to the compiler,
    // which may take an unsigned type. This stops the build then, before any number is compared.
    static_assert(std::is_same_v<std::underlying_type_t<E>, std::int32_t>,
                  "held in a 32-bit signed integer");
    // Collects the numbers seen so far; insert reports false for one already there. Two names with
    // the same number would each match their own row, so the first check alone would not notice
    // them.
    std::set<std::int32_t> numbers;
    for (const Pin<E>& pin : pins) {
        // EXPECT, not ASSERT, so one run lists all the rows that moved. Inserting an enumerator in
        // the middle shows up as a run of failures from that row on.
        EXPECT_EQ(static_cast<std::int32_t>(pin.value), pin.number) << pin.name;
        EXPECT_TRUE(numbers.insert(pin.number).second) << pin.name << " repeats a number";
    }
}

// The numbers run from 0 to 21 without a gap, with None at 0. The check sees only the rows listed,
// so a new channel needs a row of its own.
TEST(StoredNumbers, Channels)
{
    using E = ECGChannelNames;
    const Pin<E> pins[] = {
        PIN(E, None, 0),  PIN(E, I, 1),       PIN(E, II, 2),   PIN(E, III, 3),  PIN(E, aVR, 4),
        PIN(E, aVL, 5),   PIN(E, aVF, 6),     PIN(E, V1, 7),   PIN(E, V2, 8),   PIN(E, V3, 9),
        PIN(E, V4, 10),   PIN(E, V5, 11),     PIN(E, V6, 12),  PIN(E, invAVR, 13), PIN(E, S1, 14),
        PIN(E, S2, 15),   PIN(E, S3, 16),     PIN(E, S4, 17),  PIN(E, Ant, 18), PIN(E, Dor, 19),
        PIN(E, Inf, 20),  PIN(E, Resp, 21),
    };
    expectPinned(pins);
}

// Custom stands apart at 99, so the numbers are not contiguous and cannot serve as a range to loop
// over.
TEST(StoredNumbers, LeadSystems)
{
    using E = ECGLeadSystems;
    const Pin<E> pins[] = {
        PIN(E, Unknown, 0), PIN(E, Standard, 1), PIN(E, Cabrera, 2), PIN(E, Nab, 3),
        PIN(E, Frank, 4),   PIN(E, Slopak, 5),   PIN(E, Custom, 99),
    };
    expectPinned(pins);
}

// Numbering starts at 1, so a zero is neither AUTO nor USER.
TEST(StoredNumbers, ParameterSources)
{
    using E = ECGParameterSource;
    const Pin<E> pins[] = {PIN(E, AUTO, 1), PIN(E, USER, 2)};
    expectPinned(pins);
}

TEST(StoredNumbers, GlobalMarks)
{
    using E = ECGGlobalMarks;
    const Pin<E> pins[] = {
        PIN(E, HWBeat, 1),        PIN(E, HWPacemaker, 2),   PIN(E, HWLeadBreak, 3),
        PIN(E, HWMark4, 4),       PIN(E, nP, 5),            PIN(E, eP, 6),
        PIN(E, GlobalMark7, 7),   PIN(E, GlobalMark8, 8),   PIN(E, GlobalMark9, 9),
        PIN(E, GlobalMark10, 10), PIN(E, GlobalMark11, 11), PIN(E, GlobalMark12, 12),
        PIN(E, nQRS, 13),         PIN(E, eQRS, 14),         PIN(E, eT, 15),
    };
    expectPinned(pins);
}

// Names that differ only in case are different marks: r is 9 and R is 11, s is 18 and S is 20. The
// numbers fill 1 to 30 without a gap, which code that casts a loop counter to this type depends
// on.
TEST(StoredNumbers, LocalMarks)
{
    using E = ECGLocalMarks;
    const Pin<E> pins[] = {
        PIN(E, P0, 1),    PIN(E, P, 2),    PIN(E, P1, 3),   PIN(E, Ph, 4),    PIN(E, P2, 5),
        PIN(E, N, 6),     PIN(E, Q, 7),    PIN(E, R0, 8),   PIN(E, r, 9),     PIN(E, rh, 10),
        PIN(E, R, 11),    PIN(E, R1, 12),  PIN(E, Rh, 13),  PIN(E, Rhh, 14),  PIN(E, Rhhh, 15),
        PIN(E, R2, 16),   PIN(E, S0, 17),  PIN(E, s, 18),   PIN(E, sh, 19),   PIN(E, S, 20),
        PIN(E, S1, 21),   PIN(E, S2, 22),  PIN(E, Sh, 23),  PIN(E, Shh, 24),  PIN(E, J, 25),
        PIN(E, T0, 26),   PIN(E, T, 27),   PIN(E, T1, 28),  PIN(E, Th, 29),   PIN(E, T2, 30),
    };
    expectPinned(pins);
}

TEST(StoredNumbers, ComplexParameterTypes)
{
    {
        using E = ECGComplexGlobalParameterTypes;
        const Pin<E> pins[] = {
            PIN(E, GdP, 0),  PIN(E, GdReserved1, 1), PIN(E, GdReserved2, 2), PIN(E, GdReserved3, 3),
            PIN(E, GdPQ, 4), PIN(E, GdQRS, 5),       PIN(E, GdQT, 6),        PIN(E, GRR, 7),
            PIN(E, GdQTc, 8),
        };
        expectPinned(pins);
        // TypeCount must be the highest number plus one, here 8 + 1. A type appended without a row
        // above changes the count and fails here, provided TypeCount was raised with it.
        EXPECT_EQ(ECGComplexGlobalParameters::TypeCount, 9);
    }
    {
        using E = ECGComplexGlobalStatisticsTypes;
        const Pin<E> pins[] = {
            PIN(E, global_P_number, 0),         PIN(E, global_reserved1_number, 1),
            PIN(E, global_reserved2_number, 2), PIN(E, global_reserved3_number, 3),
            PIN(E, global_PQ_number, 4),        PIN(E, global_QRS_number, 5),
            PIN(E, global_QT_number, 6),
        };
        expectPinned(pins);
        EXPECT_EQ(ECGComplexGlobalStatistics::TypeCount, 7);
    }
    {
        using E = ECGComplexLocalParameterTypes;
        const Pin<E> pins[] = {
            PIN(E, RR, 0),     PIN(E, QT, 1),     PIN(E, QTc, 2),    PIN(E, dP, 3),
            PIN(E, dP1, 4),    PIN(E, dP2, 5),    PIN(E, dQ, 6),     PIN(E, PQint, 7),
            PIN(E, PQseg, 8),  PIN(E, QRS, 9),    PIN(E, ST, 10),    PIN(E, dT, 11),
            PIN(E, dT1, 12),   PIN(E, dT2, 13),   PIN(E, dr, 14),    PIN(E, drh, 15),
            PIN(E, dR, 16),    PIN(E, dR1, 17),   PIN(E, dR2, 18),   PIN(E, ds, 19),
            PIN(E, dsh, 20),   PIN(E, dS, 21),    PIN(E, dS1, 22),   PIN(E, dS2, 23),
            PIN(E, RPEAK, 24), PIN(E, INTDEF, 25), PIN(E, aIzol, 26), PIN(E, aP, 27),
            PIN(E, aP1, 28),   PIN(E, aP2, 29),   PIN(E, aN, 30),    PIN(E, aQ, 31),
            PIN(E, ar, 32),    PIN(E, arh, 33),   PIN(E, aR, 34),    PIN(E, aR1, 35),
            PIN(E, aR2, 36),   PIN(E, as, 37),    PIN(E, ash, 38),   PIN(E, aS, 39),
            PIN(E, aS1, 40),   PIN(E, aS2, 41),   PIN(E, aJ, 42),    PIN(E, aST1, 43),
            PIN(E, aST2, 44),  PIN(E, aST3, 45),  PIN(E, aST4, 46),  PIN(E, aT, 47),
            PIN(E, aT1, 48),   PIN(E, aT2, 49),   PIN(E, aTp, 50),   PIN(E, aTm, 51),
        };
        expectPinned(pins);
        // The highest number is aTm at 51, so the count is 52.
        EXPECT_EQ(ECGComplexLocalParameters::TypeCount, 52);
    }
}

// In each of the three enumerations the unknown state is 255, far from the modes counted up from
// 0, so modes can be appended without moving it.
TEST(StoredNumbers, FilterModes)
{
    {
        using E = MainsFilterMode;
        const Pin<E> pins[] = {PIN(E, MDisabled, 0), PIN(E, M50Hz, 1), PIN(E, M60Hz, 2), PIN(E, MUnknown, 255)};
        expectPinned(pins);
    }
    {
        using E = AntiTremorFilterMode;
        const Pin<E> pins[] = {
            PIN(E, ATDisabled, 0), PIN(E, AT25Hz, 1), PIN(E, AT30Hz, 2),     PIN(E, AT35Hz, 3),
            PIN(E, AT40Hz, 4),     PIN(E, AT45Hz, 5), PIN(E, ATUnknown, 255),
        };
        expectPinned(pins);
    }
    {
        using E = AntiDriftFilterMode;
        const Pin<E> pins[] = {PIN(E, ADDisabled, 0), PIN(E, AD005, 1), PIN(E, AD050, 2), PIN(E, ADUnknown, 255)};
        expectPinned(pins);
    }
}

#undef PIN

} // namespace
