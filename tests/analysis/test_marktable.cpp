#include "measurerrig.h"

#include "analysis/ecgdatapreparer.h"
#include "analysis/measurer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using mirvan::Measurements;
using mirvan::utils::ScopedAllocationFailure;

struct MarkTable : MeasurerRig
{
    MarkTable() { data.frequency = 500; }

    Measurements& lead() { return measurements.measurements[kLead]; }

    // Sizes the marks for n complexes and the table for PQRST_number rows.
    void complexes(int n)
    {
        lead().PQRST_number = n;
        measurer.init_extended_qrs(kLead, measurements);
        preparer.reallocate_memory_for_found_points(kLead, data, measurements);
    }

    std::vector<int> row(int i)
    {
        std::vector<int> slots;
        for (int slot = 0; slot < mirvan::PQRSTRow::SLOTS; ++slot)
            slots.push_back(lead().PQRST_table[static_cast<std::size_t>(i)][slot]);
        return slots;
    }

    static constexpr unsigned char kLead = 4;
};

std::vector<int> padded(std::vector<int> kinds)
{
    kinds.resize(mirvan::PQRSTRow::SLOTS, 0);
    return kinds;
}

// --- sizing ---

TEST(MarkArrays, ExtendedSizingKeepsTheDelineationMarks)
{
    MarkTable t;
    t.measurer.init_extended_qrs(MarkTable::kLead, t.measurements);
    for (std::size_t k = 0; k < Measurements::MARK_KINDS; ++k)
        EXPECT_EQ(t.lead().mark(k).size(), 50u) << k;
    EXPECT_FALSE(t.lead().marks_unallocated);
    EXPECT_FALSE(t.lead().extended_marks_unallocated);
    mirvan::InitIzmer(MarkTable::kLead, t.measurements, t.state);
    for (std::size_t p = 0; p < Measurements::VALUE_COUNT; ++p) {
        ASSERT_EQ(t.lead().value(p).size(), 50u) << p;
        for (double v : t.lead().value(p))
            ASSERT_EQ(v, 0.0);
    }

    // A second call with two complexes: the delineation marks stay, the
    // morphology marks, Ph, P2 and T2 of the complexes are cleared.
    t.lead().PQRST_number = 2;
    for (std::size_t k = 0; k < Measurements::MARK_KINDS; ++k)
        for (std::size_t i = 0; i < 3; ++i)
            t.lead().mark(k)[i] = static_cast<int>(100 * (k + 1) + i);
    t.measurer.init_extended_qrs(MarkTable::kLead, t.measurements);
    const std::vector<int> kept = { 0, 1, 2, 5, 24, 25, 26, 27, 28 }; // P0 P P1 N J T0 T T1 Th
    for (std::size_t k = 0; k < Measurements::MARK_KINDS; ++k) {
        ASSERT_EQ(t.lead().mark(k).size(), 52u);
        const bool keeps = std::find(kept.begin(), kept.end(), static_cast<int>(k)) != kept.end();
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(t.lead().mark(k)[i], keeps ? static_cast<int>(100 * (k + 1) + i) : 0) << k << " " << i;
        EXPECT_EQ(t.lead().mark(k)[2], static_cast<int>(100 * (k + 1) + 2)) << "beyond the complexes " << k;
    }
    EXPECT_EQ(t.state.get_code(), mirvan::StateCode::NO_ERROR);

    // init_qrs shrinks and keeps the first entries.
    t.measurer.init_qrs(MarkTable::kLead, 2, t.measurements);
    EXPECT_EQ(t.lead().N.size(), 2u);
    EXPECT_EQ(t.lead().N[1], 100 * 6 + 1);
    EXPECT_EQ(t.lead().Q.size(), 52u);
}

TEST(MarkArrays, FailedResizeNamesTheArrayAndStopsThere)
{
    MarkTable t;
    t.measurer.init_qrs(MarkTable::kLead, 10, t.measurements);
    t.lead().J[3] = 333;
    t.lead().marks_unallocated = true;
    {
        // P0, P, P1, P2 and Ph are resized first; N is the sixth.
        ScopedAllocationFailure failure(6);
        t.measurer.init_qrs(MarkTable::kLead, 20, t.measurements);
        EXPECT_TRUE(failure.triggered());
    }
    EXPECT_EQ(t.state.get_code(), mirvan::StateCode::MEMORY_ERROR);
    const std::string text = t.state.get_text();
    EXPECT_EQ(text, "Measurer::find_fiducial_points: failed to allocate memory for "
                    "'measurements.measurements[channel_id].N'");
    EXPECT_EQ(t.lead().Ph.size(), 20u);
    EXPECT_TRUE(t.lead().N.empty());
    for (auto* x : { &t.lead().J, &t.lead().T0, &t.lead().T, &t.lead().T1, &t.lead().Th })
        EXPECT_EQ(x->size(), 10u);
    EXPECT_EQ(t.lead().J[3], 333);
    EXPECT_TRUE(t.lead().marks_unallocated);

    // The extended sizing and the value arrays report their failures too.
    MarkTable extended;
    {
        // Ph, P2, then init_qrs: P0, P, P1, P2, Ph, N, J and T0 tenth.
        ScopedAllocationFailure failure(10);
        extended.measurer.init_extended_qrs(MarkTable::kLead, extended.measurements);
    }
    EXPECT_EQ(extended.state.get_code(), mirvan::StateCode::MEMORY_ERROR);
    EXPECT_EQ(extended.state.get_text(), "Measurer::find_fiducial_points: failed to allocate memory for "
                                         "'measurements.measurements[channel_id].T0'");
    EXPECT_EQ(extended.lead().Q.size(), 50u) << "the other arrays are still sized";
    MarkTable morphology;
    {
        ScopedAllocationFailure failure(14); // the first morphology mark, Q
        morphology.measurer.init_extended_qrs(MarkTable::kLead, morphology.measurements);
    }
    EXPECT_EQ(morphology.state.get_text(), "Measurer::init_extended_qrs: failed to allocate memory for "
                                           "'measurements.measurements[channel_id].Q'");
    EXPECT_TRUE(morphology.lead().Q.empty());
    MarkTable values;
    {
        ScopedAllocationFailure failure(3);
        mirvan::InitIzmer(MarkTable::kLead, values.measurements, values.state);
    }
    EXPECT_EQ(values.state.get_code(), mirvan::StateCode::MEMORY_ERROR);
    EXPECT_EQ(values.state.get_text(), "InitIzmer: failed to allocate memory for "
                                       "'measurements.measurements[channel_id].QTc'");
    EXPECT_TRUE(values.lead().QTc.empty());
    EXPECT_EQ(values.lead().dP.size(), 50u);
}

// --- table rows ---

TEST(MarkTableRows, KindsInTimeOrder)
{
    MarkTable t;
    t.complexes(2);
    Measurements& m = t.lead();
    m.P0[0] = 100;
    m.P[0] = 120;
    m.P1[0] = 140;
    m.N[0] = 200;
    m.R[0] = 230;
    m.J[0] = 260;
    m.T0[0] = 300;
    m.T[0] = 380;
    m.T1[0] = 440;
    // Equal positions in the order the selection sort leaves them.
    m.P0[1] = 5;
    m.P[1] = 3;
    m.P1[1] = 3;
    t.measurer.create_full_PQRST_annotation(MarkTable::kLead, t.data, t.measurements);
    EXPECT_EQ(t.row(0), padded({ 1, 2, 3, 6, 11, 25, 26, 27, 28 }));
    EXPECT_EQ(t.row(1), padded({ 2, 3, 1 }));
    EXPECT_EQ(m.PQRST_number, 2);
}

TEST(MarkTableRows, LongQrsLosesItsJ)
{
    struct Case
    {
        double frequency;
        int j;
        bool kept;
    };
    for (const Case c : { Case { 500, 1160, false }, Case { 500, 1150, true }, Case { 1000, 1300, true },
                          Case { 1000, 1301, false } }) {
        MarkTable t;
        t.data.frequency = c.frequency;
        t.complexes(1);
        t.lead().N[0] = 1000;
        t.lead().J[0] = c.j;
        t.measurer.create_full_PQRST_annotation(MarkTable::kLead, t.data, t.measurements);
        EXPECT_EQ(t.lead().J[0], c.kept ? c.j : 0) << c.frequency << " " << c.j;
        EXPECT_EQ(t.row(0), c.kept ? padded({ 6, 25 }) : padded({ 6 }));
    }
}

TEST(MarkTableRows, EmptyComplexesKeepTheirRowsAndTrailingOnesAreDropped)
{
    for (const bool markedRow : { true, false }) {
        MarkTable t;
        t.complexes(4);
        t.lead().N[0] = 100;
        // Complex 1 has no marks but a row from an earlier build.
        if (markedRow)
            t.lead().PQRST_table[1][0] = 7;
        t.measurer.create_full_PQRST_annotation(MarkTable::kLead, t.data, t.measurements);
        EXPECT_EQ(t.row(1), markedRow ? padded({ 7 }) : padded({}));
        EXPECT_EQ(t.lead().PQRST_number, markedRow ? 2 : 1);
    }
}

TEST(MarkTableRows, DebugListing)
{
    MarkTable t;
    t.configuration.verbose = 1;
    t.configuration.log_level = 1;
    t.complexes(1);
    t.lead().N[0] = 10;
    testing::internal::CaptureStdout();
    t.measurer.create_full_PQRST_annotation(MarkTable::kLead, t.data, t.measurements);
    const std::string out = testing::internal::GetCapturedStdout();
    std::string expected = "[0] 6 ";
    for (int slot = 1; slot < mirvan::PQRSTRow::SLOTS; ++slot)
        expected += "0 ";
    EXPECT_EQ(out, expected + "\n\n");
}

// --- cleaning after the delineator ---

TEST(MarkTableCleaning, GapsCountsWavesAndOrder)
{
    MarkTable t;
    t.complexes(3);
    Measurements& m = t.lead();
    // Complex 0: a P that lies after its N moves to complex 1.
    m.P0[0] = 210;
    m.P[0] = 220;
    m.P1[0] = 230;
    m.N[0] = 200;
    m.N[1] = 500;
    m.N[2] = 900;
    // Complex 1's T waves close the gap of complex 0 (each array on its own).
    m.T0[1] = 300;
    m.T[1] = 320;
    m.T1[1] = 340;
    m.T0[2] = 600;
    m.T[2] = 620;
    m.T1[2] = 640;
    // Complex 2: a P peak and end without an onset are dropped.
    m.P[2] = 850;
    m.P1[2] = 870;
    t.measurer.clean_and_order_pqrst_annotations(MarkTable::kLead, t.data, t.measurements);
    EXPECT_EQ(m.PQRST_number, 3);
    EXPECT_EQ((std::vector<int> { m.P0[0], m.P[0], m.P1[0] }), (std::vector<int> { 0, 0, 0 }));
    EXPECT_EQ((std::vector<int> { m.P0[1], m.P[1], m.P1[1] }), (std::vector<int> { 210, 220, 230 }));
    EXPECT_EQ((std::vector<int> { m.P0[2], m.P[2], m.P1[2] }), (std::vector<int> { 0, 0, 0 }));
    EXPECT_EQ((std::vector<int> { m.T0[0], m.T0[1], m.T0[2] }), (std::vector<int> { 300, 600, 0 }));
    EXPECT_EQ((std::vector<int> { m.T1[0], m.T1[1], m.T1[2] }), (std::vector<int> { 340, 640, 0 }));

    // A T before its complex's N is cleared together with the value shifted
    // into its place; the last entry keeps its value.
    MarkTable early;
    early.complexes(3);
    Measurements& e = early.lead();
    const int n[] = { 200, 500, 900 };
    for (std::size_t i = 0; i < 3; ++i) {
        e.N[i] = n[i];
        e.T0[i] = i == 0 ? 150 : 1000;
        e.T[i] = i == 0 ? 160 : 1020;
        e.T1[i] = i == 0 ? 170 : 1040;
    }
    e.T0[1] = 600;
    early.measurer.clean_and_order_pqrst_annotations(MarkTable::kLead, early.data, early.measurements);
    EXPECT_EQ((std::vector<int> { e.T0[0], e.T0[1], e.T0[2] }), (std::vector<int> { 0, 1000, 1000 }));
    EXPECT_EQ((std::vector<int> { e.T[0], e.T[1], e.T[2] }), (std::vector<int> { 0, 1020, 1020 }));

    // A P after the last complex's N is cleared.
    MarkTable last;
    last.complexes(1);
    last.lead().N[0] = 100;
    last.lead().P0[0] = 110;
    last.lead().P[0] = 120;
    last.lead().P1[0] = 130;
    last.measurer.clean_and_order_pqrst_annotations(MarkTable::kLead, last.data, last.measurements);
    EXPECT_EQ(last.lead().P0[0] + last.lead().P[0] + last.lead().P1[0], 0);

    // Gaps close per array; a zero moved into a gap is not looked at again.
    MarkTable gaps;
    gaps.complexes(4);
    for (int i : { 0, 3 })
        gaps.lead().N[static_cast<std::size_t>(i)] = 100 * (i + 1);
    gaps.lead().J[2] = 333;
    gaps.measurer.clean_and_order_pqrst_annotations(MarkTable::kLead, gaps.data, gaps.measurements);
    EXPECT_EQ((std::vector<int> { gaps.lead().N[0], gaps.lead().N[1], gaps.lead().N[2], gaps.lead().N[3] }),
              (std::vector<int> { 100, 0, 400, 0 }));
    EXPECT_EQ((std::vector<int> { gaps.lead().J[0], gaps.lead().J[1] }), (std::vector<int> { 0, 333 }));
    EXPECT_EQ(gaps.lead().PQRST_number, 3);

    // No complexes: nothing changes.
    MarkTable none;
    none.complexes(0);
    none.measurer.clean_and_order_pqrst_annotations(MarkTable::kLead, none.data, none.measurements);
    EXPECT_EQ(none.lead().PQRST_number, 0);
    none.lead().PQRST_number = -3;
    none.measurer.clean_and_order_pqrst_annotations(MarkTable::kLead, none.data, none.measurements);
    EXPECT_EQ(none.lead().PQRST_number, 0);
}

} // namespace
