#pragma once

#include "measurerrig.h"

#include <initializer_list>
#include <vector>

// Several leads of a run built by hand, with their complexes' marks, for the
// steps that align the leads and measure over all of them. Every lead set up
// here is present, in global_channels and has its mark arrays allocated.
struct AllLeadFixture : MeasurerRig {
    explicit AllLeadFixture(int samples = 3000, double rate = 500)
    {
        data.samples_number = samples;
        data.frequency = rate;
        data.input_frequency = rate;
        data.koef = 1;
        data.front_ecg_offset = static_cast<int>(rate);
        for (unsigned lead = 0; lead < mirvan::ECGData::MAX_LEADS; ++lead) {
            data.amplification[lead] = 1000;
            data.max_values[lead] = 1000;
            data.min_values[lead] = -1000;
            const auto n = static_cast<std::size_t>(samples);
            data.filtered_signal[lead] = mirvan::utils::create_array<int>(n);
            data.signal[lead] = mirvan::utils::create_array<int>(n);
            data.base_line[lead] = mirvan::utils::create_array<int>(n);
            for (int& value : data.base_line[lead])
                value = -1;
        }
    }

    // A lead with the given QRS onsets (N), J 40 samples after each non-zero N.
    mirvan::Measurements& lead(unsigned index, std::initializer_list<int> onsets)
    {
        mirvan::Measurements& m = setUp(index, static_cast<int>(onsets.size()));
        int k = 0;
        for (int n : onsets) {
            mark(index, 6, k) = n;
            mark(index, 25, k) = n == 0 ? 0 : n + 40;
            ++k;
        }
        return m;
    }

    // A lead of count complexes without marks.
    mirvan::Measurements& setUp(unsigned index, int count)
    {
        mirvan::Measurements& m = measurements.measurements[index];
        m.PQRST_number = count;
        for (std::size_t k = 0; k < mirvan::Measurements::MARK_KINDS; ++k)
            m.mark(k) = mirvan::utils::create_array<int>(static_cast<std::size_t>(count) + 50);
        m.marks_unallocated = false;
        data.channel_present.set(index);
        data.global_channels.set(index);
        return m;
    }

    int& mark(unsigned index, int kind, int complex)
    {
        return measurements.measurements[index].mark(static_cast<std::size_t>(kind - 1))[static_cast<std::size_t>(complex)];
    }

    std::vector<int> order(unsigned index) const
    {
        const auto& order = measurements.measurements[index].global_order;
        return std::vector<int>(order.begin(), order.end());
    }

    mirvan::Measurements& all() { return measurements.measurements[0]; }

    // The alignment and the all-lead arrays, as the driver runs them.
    void alignAndAllocate()
    {
        measurer.order_measurements_for_global_measurements(data, measurements);
        preparer.allocate_structs_for_global_measurements(measurements);
    }
};
