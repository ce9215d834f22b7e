/*
 * Builds the state that the mark-correcting steps work on: signals, base line, mark arrays and
 * table rows of a lead. The constructor sets the rates and adds the main lead, and tests then fill
 * samples and set complexes before they call a step. The accessors without a lead argument work on
 * the main lead; leads added later are reached through the measurements and data records. Marks
 * and table rows are separate stores, and setComplex() writes both so that they agree.
 */
#pragma once

#include "measurerrig.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

// One lead of a run built by hand: samples, marks and mark-table rows, for
// the steps that correct and name the marks of a lead.
struct MarkFixture : MeasurerRig {
    // Kind and position of one mark.
    using Mark = std::pair<int, int>;

    explicit MarkFixture(unsigned char leadIndex = 1, int samples = 400, int complexes = 1)
        : lead(leadIndex)
    {
        // Must be set before addLead(), which sizes the signals from it.
        data.samples_number = samples;
        data.frequency = 500;
        data.input_frequency = 500;
        data.koef = 1;
        data.front_ecg_offset = 500;
        addLead(lead, complexes);
    }

    // Samples, marks, values and table rows of one more lead, all zero.
    void addLead(unsigned char other, int complexes)
    {
        data.amplification[other] = 1000;
        data.max_values[other] = 1000;
        data.min_values[other] = -1000;
        const auto n = static_cast<std::size_t>(data.samples_number);
        data.filtered_signal[other] = mirvan::utils::create_array<int>(n);
        data.signal[other] = mirvan::utils::create_array<int>(n);
        data.base_line[other] = mirvan::utils::create_array<int>(n);
        for (int& value : data.base_line[other])
            value = -1;
        mirvan::Measurements& m = measurements.measurements[other];
        m.PQRST_number = complexes;
        // The mark and value lists have 50 elements beyond the complexes, while the table below
        // has exactly one row per complex.
        for (std::size_t k = 0; k < mirvan::Measurements::MARK_KINDS; ++k)
            m.mark(k) = mirvan::utils::create_array<int>(static_cast<std::size_t>(complexes) + 50);
        for (std::size_t p = 0; p < mirvan::Measurements::VALUE_COUNT; ++p)
            m.value(p) = mirvan::utils::create_array<double>(static_cast<std::size_t>(complexes) + 50);
        m.PQRST_table = mirvan::utils::create_array<mirvan::PQRSTRow>(static_cast<std::size_t>(complexes));
        m.PQRST_rows = complexes;
        m.PQRST_allocated = true;
        // The arrays exist now, so the flags that mark them as missing are cleared.
        m.marks_unallocated = false;
        m.extended_marks_unallocated = false;
    }

    mirvan::Measurements& record() { return measurements.measurements[lead]; }
    // Kinds count from 1 and the arrays from 0: kind 6 is held in array 5. The result is a
    // reference, so a test can both read and set a mark.
    int& mark(int kind, int complex = 0) { return record().mark(static_cast<std::size_t>(kind - 1))[static_cast<std::size_t>(complex)]; }
    int& filtered(int i) { return data.filtered_signal[lead][static_cast<std::size_t>(i)]; }
    int& unfiltered(int i) { return data.signal[lead][static_cast<std::size_t>(i)]; }
    int& baseLine(int i) { return data.base_line[lead][static_cast<std::size_t>(i)]; }

    // Both signals from a function of the position.
    template <typename F>
    void fill(F f)
    {
        // f is called once per position, and both signals get the same value.
        for (int i = 0; i < data.samples_number; ++i)
            filtered(i) = unfiltered(i) = f(i);
    }

    // Sets the marks of a complex and its table row (kinds in time order).
    void setComplex(int complex, std::initializer_list<Mark> marks)
    {
        std::vector<Mark> sorted(marks);
        // Only the listed kinds are written; marks set earlier for other kinds of this complex
        // keep their positions.
        for (const Mark& m : sorted)
            mark(m.first, complex) = m.second;
        // The marks may be listed in any order: kind 25 at 140 and kind 6 at 100 give a row of 6,
        // 25 and then zeros. Marks at the same position keep the order of the list.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Mark& a, const Mark& b) { return a.second < b.second; });
        setRow(complex, {});
        int slot = 0;
        for (const Mark& m : sorted)
            row(complex)[slot++] = m.first;
    }
    void setRow(int complex, std::initializer_list<int> kinds)
    {
        mirvan::PQRSTRow& r = row(complex);
        // Clearing all slots first leaves no kinds of a longer, earlier row behind. At most SLOTS
        // kinds fit, and the mark positions are not touched.
        for (int slot = 0; slot < mirvan::PQRSTRow::SLOTS; ++slot)
            r[slot] = 0;
        int slot = 0;
        for (int kind : kinds)
            r[slot++] = kind;
    }
    mirvan::PQRSTRow& row(int complex) { return record().PQRST_table[static_cast<std::size_t>(complex)]; }

    unsigned char lead;
};
