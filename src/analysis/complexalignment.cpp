// Alignment of the complexes across leads: a member of Measurer.
#include "analysis/measurer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace mirvan {

namespace {

// A lead with allocated marks and at least one complex.
bool usable(const Measurements& record) noexcept
{
    return !record.marks_unallocated && record.PQRST_number > 0;
}

int onset(const Measurements& record, int complex) noexcept
{
    return record.N[static_cast<std::size_t>(complex)];
}

// Two onsets closer than 100 ms (both present).
bool same_complex(int a, int b, double frequency) noexcept
{
    // At 500 Hz, onsets 49 samples apart are 98 ms apart and match; 50 samples make 100 ms and do
    // not.
    return a != 0 && b != 0 && std::abs(static_cast<double>(a) - b) * 1000 / frequency < 100;
}

} // namespace

// Picks the lead whose onsets agree best with the others as reference, stores its complex count in
// record 0 and fills each lead's global_order. Entry k of that array is k when the lead is aligned
// with the reference and has a complex k in common with it, otherwise -1.
void Measurer::order_measurements_for_global_measurements(
    ECGData& data, MeasurementsByChannels& measurements)
{
    const unsigned leads = data.lead_count();
    auto& records = measurements.measurements;

    if (m_configuration.verbose) {
        m_log.debug(
            "Measurer::order_measurements_for_global_measurements: measurements.measurements-3-");
        for (unsigned j = 0; j < leads; ++j)
            m_log.debug("Measurer::order_measurements_for_global_measurements: "
                        "measurements.measurements[%d].KolR = %d\n",
                static_cast<int>(j), records[j].PQRST_number);
        if (m_log.error_enabled()) {
            std::printf("\n");
            for (unsigned j = 0; j < leads; ++j) {
                if (records[j].marks_unallocated)
                    continue;
                for (int i = 0; i < records[j].PQRST_number; ++i)
                    std::printf("%d ", onset(records[j], i));
                std::printf("\n");
            }
        }
    }

    // Votes: how many onsets of all usable leads each lead's onsets meet.
    long long votes[MeasurementsByChannels::LEAD_COUNT] = {};
    // A lead also meets its own onsets, so each present onset brings at least one vote. With three
    // leads that each mark the same two well separated beats, every lead gets 2 * 3 = 6 votes.
    for (unsigned p = 0; p < leads; ++p) {
        if (!usable(records[p]))
            continue;
        for (int k = 0; k < records[p].PQRST_number; ++k) {
            const int own = onset(records[p], k);
            if (own == 0)
                continue;
            for (unsigned j = 0; j < leads; ++j) {
                if (!usable(records[j]))
                    continue;
                for (int i = 0; i < records[j].PQRST_number; ++i)
                    votes[p] += same_complex(onset(records[j], i), own, data.frequency) ? 1 : 0;
            }
        }
    }

    // The lowest lead among those with the most votes.
    unsigned reference = 0;
    for (unsigned p = 1; p < leads; ++p)
        if (votes[p] > votes[reference])
            reference = p;
    // Without any vote this is lead 0, which may itself be unusable; its count is still stored,
    // but the alignment below is then skipped.
    const Measurements& ref = records[reference];
    records[0].KolQRS = ref.PQRST_number;

    // All leads get arrays of one length, that of the usable lead with the most complexes, so
    // shorter leads end in -1 entries.
    int slots = 0;
    for (unsigned j = 0; j < leads; ++j)
        if (usable(records[j]))
            slots = std::max(slots, records[j].PQRST_number);

    for (unsigned j = 0; j < leads; ++j) {
        utils::dynamic_array<int>& order = records[j].global_order;
        if (order.recreate(static_cast<std::size_t>(slots)))
            std::fill(order.begin(), order.end(), -1);
    }

    // Complex k of an aligned lead stands for all-lead complex k.
    if (usable(ref)) {
        for (unsigned j = 0; j < leads; ++j) {
            Measurements& record = records[j];
            if (!usable(record) || !record.global_order.usable())
                continue;
            // Complexes are compared index by index, and one matching pair is enough to align the
            // whole lead. If the lead has 5 complexes and the reference 4, entries 0 to 3 become 0
            // to 3 and entry 4 stays -1, whichever of the four pairs matched.
            const int common = std::min(record.PQRST_number, ref.PQRST_number);
            bool aligned = false;
            for (int i = 0; i < common && !aligned; ++i)
                aligned = same_complex(onset(record, i), onset(ref, i), data.frequency);
            if (!aligned)
                continue;
            for (int k = 0; k < common; ++k)
                record.global_order[static_cast<std::size_t>(k)] = k;
        }
    }

    if (m_configuration.verbose && m_log.error_enabled()) {
        for (unsigned j = 0; j < leads; ++j) {
            std::printf("[%d] ", static_cast<int>(j));
            for (const int entry : records[j].global_order)
                std::printf("%d ", entry);
            std::printf("\n");
        }
    }
}

} // namespace mirvan
