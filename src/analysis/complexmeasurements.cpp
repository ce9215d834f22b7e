// The 52 values of every complex of a lead, derived from its marks, its mark
// table and its unfiltered samples, and the removal of P (and T) marks from a
// lead in which too few complexes carry them.

#include "analysis/measurer.h"

#include "analysis/nint.h"
#include "analysis/qrsbounds.h"

#include <cmath>
#include <cstdlib>

namespace mirvan {

namespace {

namespace k = mark_kind;

// Indexes of the value arrays (the order of Measurements::value).
enum Value : std::size_t {
    RR, QT, QTc, dP, dP1, dP2, dQ, PQint, PQseg, QRS, ST, dT, dT1, dT2, dr, drh, dR, dR1, dR2, ds, dsh, dS, dS1,
    dS2, RPEAK, INTDEF, aIzol, aP, aP1, aP2, aN, aQ, ar, arh, aR, aR1, aR2, as, ash, aS, aS1, aS2, aJ, aST1,
    aST2, aST3, aST4, aT, aT1, aT2, aTp, aTm,
};

// A QRS wave kind with the value arrays of its amplitude and its duration.
struct Wave {
    int kind;
    Value amplitude;
    Value duration;
};

constexpr Wave kWaves[] = {
    { k::Q, aQ, dQ },   { k::r, ar, dr },    { k::rh, arh, drh }, { k::R, aR, dR },    { k::Rh, aR1, dR1 },
    { k::Rhh, aR2, dR2 }, { k::s, as, ds }, { k::sh, ash, dsh }, { k::S, aS, dS },    { k::Sh, aS1, dS1 },
    { k::Shh, aS2, dS2 },
};

// The null result for other kinds, such as P, T or J marks, is how the slot loop tells QRS waves
// from the rest.
const Wave* wave_of(int kind) noexcept
{
    for (const Wave& wave : kWaves)
        if (wave.kind == kind)
            return &wave;
    return nullptr;
}

// Below 10 units the P peak is taken for noise.
constexpr double kMinPAmplitude = 10.0;
// A lead keeps its P (T) marks only when more than this many complexes have
// a P (T) duration.
constexpr int kMinWaveComplexes = 3;

// Amplification after normalisation: at the rates this system passes the
// amplitudes stay in the caller's sample units.
double normalised_amplification(double amplification, double input_frequency) noexcept
{
    // The rates are compared exactly, so any other rate takes the scaling below: an amplification
    // of 800 becomes 0.8, while 400 is a special case and gives 0.625 instead of 0.4.
    if (input_frequency == 1000.0 || input_frequency == 500.0 || input_frequency == 800.0
        || input_frequency == 250.0)
        return 1.0;
    if (amplification == 400.0)
        return 0.625;
    return amplification / 1000.0;
}

// The marks, values and samples of one lead during one measurement.
class LeadView
{
public:
    // The view keeps a reference to the record and writes through it, so the record must outlive
    // the view.
    LeadView(Measurements& record, const utils::dynamic_array<int>& signal, int samples_number, double frequency,
             double amplification) noexcept
        : m_record(record)
        , m_samples(signal, samples_number)
        , m_frequency(frequency)
        , m_amplification(amplification)
    { }

    int& at(int kind, int complex) noexcept
    {
        // Kinds count from 1 and mark arrays from 0. Neither index is checked here, so callers
        // pass a valid kind and a complex below PQRST_number.
        return m_record.mark(static_cast<std::size_t>(kind - 1))[static_cast<std::size_t>(complex)];
    }
    // Position 0 means that the mark is absent, so clearing a mark is the same as writing 0.
    bool present(int kind, int complex) noexcept { return at(kind, complex) != 0; }
    double& value(Value p, int complex) noexcept
    {
        return m_record.value(p)[static_cast<std::size_t>(complex)];
    }
    // The duration in ms from mark b to mark a.
    double delta(int a, int b, int complex) noexcept { return ms(at(a, complex), at(b, complex)); }
    double ms(long long to, long long from) const noexcept
    {
        // At 500 Hz, 50 samples give 100 ms. The result is negative when the first position lies
        // before the second.
        return static_cast<double>(to - from) * 1000.0 / m_frequency;
    }
    // The level of a sample position; a position outside the lead reads 0.
    double level_at(long long position) const noexcept
    {
        return m_amplification != 0.0 ? m_samples(position) / m_amplification : 0.0;
    }
    double level(int kind, int complex) noexcept { return level_at(at(kind, complex)); }

private:
    Measurements& m_record;
    LeadSamples m_samples;
    double m_frequency;
    double m_amplification;
};

// QT corrected for the heart rate; 0 without a positive RR.
double corrected_qt(double qt, double rr, int formula) noexcept
{
    // Written as a negation so that a NaN is refused as well.
    if (!(rr > 0.0))
        return 0.0;
    // Both formulas take RR in ms. The factor 10 in the second is the cube root of 1000, which
    // turns ms into seconds. A QT of 400 at RR 640 gives 400 / 0.8 = 500 by the first; at RR 1000
    // both give about 400, so formula 2 changes over there without a visible jump.
    const auto bazett = [&] { return qt / std::sqrt(rr / 1000.0); };
    const auto fridericia = [&] { return 10.0 * qt / std::pow(rr, 0.333333); };
    switch (formula) {
    case 0:
        return bazett();
    case 1:
        return fridericia();
    case 2:
        return rr < 1000.0 ? bazett() : fridericia();
    default:
        return 0.0;
    }
}

} // namespace

// Works through each complex in two passes: the slots of its table row give wave amplitudes and
// durations, then the marks give the intervals that start at the QRS onset. The second pass uses
// results of the first, such as aN and QT. Besides filling values, it removes P and T marks that
// fail a check, so the record's marks and table can change too.
void Measurer::calculate_measurements(unsigned char lead, bool /*flag*/, ECGData& data,
                                      MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT || lead >= ECGData::MAX_LEADS)
        return;
    Measurements& record = measurements.measurements[lead];
    Measurements& allLeads = measurements.measurements[0];

    // 1-3.
    allLeads.flag_QTc = 0;
    // Kept because the scaled factor replaces it in data while the lead is measured.
    const double entered = data.amplification[lead];
    InitIzmer(lead, measurements, m_state);
    if (m_state.is_not_default_state())
        return;

    // 4.
    const double amplification = normalised_amplification(entered, data.input_frequency);
    data.amplification[lead] = amplification;

    LeadView m(record, data.signal[lead], data.samples_number, data.frequency, amplification);
    const bool calibration = m_configuration.calibration_mode != 0;
    const int frequency = nint(data.frequency);
    // Bounds of the last QRS wave found in this call.
    int bounds[2] = { 0, 0 };

    // 5, 6.
    for (int i = 0; i < record.PQRST_number; ++i) {
        // A complex without a table row skips the slot pass but still gets the intervals derived
        // from its marks.
        if (static_cast<std::size_t>(i) < record.PQRST_table.size() && i < record.PQRST_rows) {
            PQRSTRow& row = record.PQRST_table.data()[i];
            for (int slot = 0; slot < PQRSTRow::SLOTS; ++slot) {
                // Slots are handled in table order, and later ones use what earlier ones stored: P
                // needs the level from P0, P1 needs the amplitude from P, and T and the QRS waves
                // need aN from N. The kind is copied because a case may clear the slot.
                const int kind = row[slot];
                if (kind == 0)
                    continue;
                // P and T waves.
                switch (kind) {
                case k::P0:
                    // The level at the P onset is the zero line for the P amplitudes that follow.
                    m.value(aIzol, i) = m.level(k::P0, i);
                    if (m.present(k::N, i))
                        m.value(PQint, i) = m.delta(k::N, k::P0, i);
                    if (m.present(k::R, i))
                        m.value(RPEAK, i) = m.delta(k::R, k::P0, i);
                    break;
                case k::P:
                    m.value(aP, i) = m.level(k::P, i) - m.value(aIzol, i);
                    break;
                case k::P1:
                    // With the onset at level 50 and the peak at 58 the amplitude is 8, so the
                    // wave goes. The absolute value lets an inverted P of -15 stay.
                    if (std::fabs(m.value(aP, i)) < kMinPAmplitude) {
                        m.value(aP, i) = 0;
                        m.value(PQint, i) = 0;
                        for (int wave : { k::P0, k::P, k::P1, k::Ph, k::P2 })
                            m.at(wave, i) = 0;
                        // Every slot of the wave goes, wherever it lies: a
                        // slot left behind would be read at position 0 by
                        // the next measurement (a P onset without a peak is
                        // one slot before its end, not two).
                        for (int other = 0; other < PQRSTRow::SLOTS; ++other)
                            if (row[other] >= k::P0 && row[other] <= k::P2)
                                row[other] = 0;
                    } else {
                        m.value(dP, i) = m.delta(k::P1, k::P0, i);
                    }
                    break;
                case k::Ph:
                    // A second peak makes the P biphasic: what was stored as the single wave
                    // becomes phase 1, and the single-wave values return to 0. With aIzol 0, a
                    // first peak of 30 and a second of -20 end as aP1 30, aP2 -20 and aP 0.
                    if (m.value(aP, i) != 0) {
                        m.value(aP2, i) = m.level(k::Ph, i) - m.value(aIzol, i);
                        m.value(aP1, i) = m.value(aP, i);
                        m.value(aP, i) = 0;
                        m.value(dP1, i) = m.delta(k::P1, k::P0, i);
                        m.value(dP, i) = 0;
                    }
                    break;
                case k::P2:
                    m.value(dP2, i) = m.delta(k::P2, k::P1, i);
                    if (m.present(k::N, i))
                        m.value(PQseg, i) = m.delta(k::N, k::P2, i);
                    break;
                case k::T:
                    m.value(aT, i) = m.level(k::T, i) - m.value(aN, i);
                    break;
                case k::T1:
                    if (m.present(k::T0, i))
                        m.value(dT, i) = m.delta(k::T1, k::T0, i);
                    // A T end needs an onset before it. Otherwise both the mark and its slot are
                    // cleared, and the check after the switch then skips the rest of this slot.
                    if (!m.present(k::N, i) || m.at(k::N, i) >= m.at(k::T1, i)) {
                        m.at(k::T1, i) = 0;
                        row[slot] = 0;
                    } else {
                        m.value(QT, i) = m.delta(k::T1, k::N, i);
                    }
                    break;
                case k::Th:
                    m.value(aT2, i) = m.level(k::Th, i) - m.value(aN, i);
                    // The first phase must be saved before aT is cleared; the order of these lines
                    // matters.
                    m.value(aT1, i) = m.value(aT, i);
                    m.value(aT, i) = 0;
                    m.value(dT1, i) = m.delta(k::T1, k::T0, i);
                    m.value(dT, i) = 0;
                    break;
                case k::T2:
                    m.value(dT2, i) = m.delta(k::T2, k::T1, i);
                    // Replaces the QT stored at T1, so that the interval runs to the end of the
                    // second phase.
                    if (m.present(k::N, i))
                        m.value(QT, i) = m.delta(k::T2, k::N, i);
                    break;
                default:
                    break;
                }
                // The slot was cleared in the switch, so its wave no longer exists for the steps
                // below.
                if (row[slot] == 0)
                    continue;

                // The two phases of a biphasic T.
                if (m.value(aT1, i) != 0 && m.value(aT2, i) != 0) {
                    // The comparison is signed, not by size: phases of 40 and -120 give aTp 40 and
                    // aTm -120. It runs again for later slots with the same outcome while aT1 and
                    // aT2 stay unchanged.
                    const bool firstLarger = m.value(aT1, i) > m.value(aT2, i);
                    m.value(aTp, i) = firstLarger ? m.value(aT1, i) : m.value(aT2, i);
                    m.value(aTm, i) = firstLarger ? m.value(aT2, i) : m.value(aT1, i);
                }

                // QRS onset and waves.
                if (kind == k::N) {
                    // In calibration mode the reference is zero, so QRS, J, ST and T amplitudes
                    // are absolute levels rather than heights above the onset.
                    m.value(aN, i) = calibration ? 0.0 : m.level(k::N, i);
                } else if (const Wave* wave = wave_of(kind)) {
                    m.value(wave->amplitude, i) = m.level(kind, i) - m.value(aN, i);
                    // The wave's duration runs from bounds[0] to bounds[1], both sample positions.
                    find_bounds(i, static_cast<unsigned char>(slot), bounds, lead, measurements);
                    m.value(wave->duration, i) = m.ms(bounds[1], bounds[0]);
                }
            }
        }

        // Everything below depends on the onset, so a complex without one gets no QRS, ST, RR or
        // QTc here.
        if (!m.present(k::N, i))
            continue;
        if (m.present(k::J, i)) {
            m.value(QRS, i) = m.delta(k::J, k::N, i);
            m.value(aJ, i) = m.level(k::J, i) - m.value(aN, i);
            if (m.present(k::T0, i)) {
                m.value(ST, i) = m.delta(k::T0, k::J, i);
                const Value levels[] = { aST1, aST2, aST3, aST4 };
                for (int step = 1; step <= 4; ++step) {
                    // The levels lie 20, 40, 60 and 80 ms after J and are read only if the ST
                    // segment reaches that far. An ST of 50 ms sets aST1 and aST2 alone.
                    if (m.value(ST, i) < 20.0 * step)
                        continue;
                    // The cast drops any fraction of a sample; at 250 Hz the first step is 5
                    // samples.
                    const int offset = static_cast<int>(frequency * (0.02 * step));
                    m.value(levels[step - 1], i) =
                        m.level_at(static_cast<long long>(m.at(k::J, i)) + offset) - m.value(aN, i);
                }
            }
        }
        // Measured to the R peak, or to S when the complex has no R.
        if (m.present(k::R, i))
            m.value(INTDEF, i) = m.delta(k::R, k::N, i);
        else if (m.present(k::S, i))
            m.value(INTDEF, i) = m.delta(k::S, k::N, i);
        if (i >= 1) {
            // RR needs the same kind of wave in both complexes, since the distance from an R to an
            // S would add the width of the QRS. The first shared kind in this order wins: R at
            // 1000 and 1400 at 500 Hz gives 800 ms. The first complex has no predecessor and so
            // gets neither RR nor QTc here.
            for (int kind : { k::R, k::S, k::r, k::s }) {
                if (m.present(kind, i - 1) && m.present(kind, i)) {
                    m.value(RR, i) = m.ms(m.at(kind, i), m.at(kind, i - 1));
                    break;
                }
            }
            // Must follow the search above, because the correction divides by a term made from RR.
            m.value(QTc, i) = corrected_qt(m.value(QT, i), m.value(RR, i), allLeads.flag_QTc);
        }
    }

    // 7.
    if (entered != 400.0 && amplification != 1.0)
        data.amplification[lead] = entered;
}

// Judges the lead as a whole by counting nonzero durations, so it has to run after
// calculate_measurements has filled dP and dT.
void Measurer::check_measurements(unsigned char lead, bool check_p, bool check_t, ECGData& /*data*/,
                                  MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT)
        return;
    Measurements& record = measurements.measurements[lead];
    // A negative count would turn into a huge unsigned number and run the loops past the arrays.
    const auto n = static_cast<std::size_t>(record.PQRST_number > 0 ? record.PQRST_number : 0);
    int withP = 0;
    int withT = 0;
    for (std::size_t i = 0; i < n; ++i) {
        withP += record.dP[i] != 0 ? 1 : 0;
        withT += record.dT[i] != 0 ? 1 : 0;
    }
    // Three complexes with a P duration are still too few and lose it along with their marks; from
    // four on, every complex keeps its own.
    if (check_p && withP <= kMinWaveComplexes) {
        for (std::size_t i = 0; i < n; ++i) {
            record.P0[i] = record.P[i] = record.P1[i] = 0;
            record.dP[i] = 0;
        }
    }
    if (check_t && withT <= kMinWaveComplexes) {
        for (std::size_t i = 0; i < n; ++i) {
            record.T0[i] = record.T[i] = record.T1[i] = record.T2[i] = 0;
            record.dT[i] = 0;
        }
    }
}

// Leads are finished one at a time, each checked right after its values exist. An error state ends
// the run at once, so later leads are left unmeasured and the failing one unchecked. T marks are
// not judged here, since check_t is false.
void Measurer::measure(ECGData& data, MeasurementsByChannels& measurements)
{
    for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
        calculate_measurements(static_cast<unsigned char>(lead), false, data, measurements);
        if (m_state.is_not_default_state())
            return;
        check_measurements(static_cast<unsigned char>(lead), true, false, data, measurements);
    }
}

// The same two steps for a single lead. The flag is handed on by value, so the caller's variable
// does not change.
void Measurer::measure(unsigned char lead, bool& flag, ECGData& data, MeasurementsByChannels& measurements)
{
    calculate_measurements(lead, flag, data, measurements);
    if (m_state.is_not_default_state())
        return;
    check_measurements(lead, true, false, data, measurements);
}

} // namespace mirvan
