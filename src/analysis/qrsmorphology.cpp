// QRS refinement and morphology: members of Measurer.
#include "analysis/measurer.h"
#include "analysis/qrsbounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mirvan {

namespace {

// Constants of the morphology (levels in millivolts, times in ms).
namespace morphology {
// Bounds the extrema kept for one complex, since the search loop stops at this count. labels has
// one slot more than list because the compaction reads labels[j + 1] up to index found, which can
// be 200.
constexpr int kMaxExtrema = 200;
constexpr double kLevelWithN = 0.001;   // a first extremum this close to N's level carries no mark
constexpr double kNearLevel = 0.03;     // Q near N, r/rh/sh/S0 near J
constexpr double kSmallSNearJ = 0.05;   // a last s this close to J's level is dropped
constexpr double kTallWave = 0.5;       // R and S bands
constexpr double kSmallWave = 0.03;
constexpr double kNearJMs = 12.0;
constexpr int kRAfterN = 5;             // an r at most this many samples after N is dropped
constexpr double kFilteredLevel = 0.08; // listing thresholds of the filtered variant
constexpr double kFilteredMs = 12.0;
constexpr int kBaseLineSwing = 5;       // raw units around the last base-line sample
constexpr double kJLinearAngle = 65.0;
constexpr double kJLinearDistance = 10.0;
} // namespace morphology

// Reads and writes entry i of a mark array; outside it reads 0 and writes nowhere.
struct MarkAt
{
    // A reference, so a MarkAt is a live view: set() through one view is seen at once by another
    // view of the same entry. The mark array must outlive it.
    utils::dynamic_array<int>& marks;
    long long i;

    int get() const noexcept
    {
        const int* e = mark_entry(marks, i);
        return e != nullptr ? *e : 0;
    }
    void set(int value) const noexcept
    {
        if (int* e = mark_entry(marks, i))
            *e = value;
    }
};

} // namespace

// Runs init_extended_qrs on every call before classifying the raw signal. The classification looks
// for free slots by testing for 0, so a leftover mark would push a new wave on to the next name of
// its family.
void Measurer::refine_qrs_and_extract_morphology(unsigned char lead, bool first_pass, bool& /*unused*/,
                                                 ECGData& data, MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT)
        return;
    init_extended_qrs(lead, measurements);
    extract_morphology(lead, first_pass, false, data, measurements);
}

// Classifies filtered_signal with stricter listing rules than the raw variant. marks_ready is only
// read here: passing true skips init_extended_qrs, so the marks already in the record then decide
// which slots count as free.
void Measurer::refine_qrs_and_extract_morphology_on_filtered(unsigned char lead, bool first_pass,
                                                             bool& marks_ready, ECGData& data,
                                                             MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT)
        return;
    if (!marks_ready)
        init_extended_qrs(lead, measurements);
    extract_morphology(lead, first_pass, true, data, measurements);
}

// Handles each complex in a fixed order: check N and J, adjust them on a first pass, choose a
// reference level, list the extrema, name them by height and direction, settle Q against S, then
// place the boundaries. Each step relies on the one before, because the later ones read the
// positions and labels left in list and labels. Raw and filtered runs share this body and differ
// only where filtered is tested.
void Measurer::extract_morphology(unsigned char lead, bool first_pass, bool filtered, ECGData& data,
                                  MeasurementsByChannels& measurements)
{
    Measurements& record = measurements.measurements[lead];
    const LeadSamples A(filtered ? data.filtered_signal[lead] : data.signal[lead], data.samples_number);
    const LeadSamples b(data.base_line[lead], data.samples_number);
    const double amplification = data.amplification[lead];
    const double frequency = data.frequency;
    // Zero amplification gives level 0 everywhere instead of a division by zero.
    auto lv = [&](long long p) { return amplification != 0.0 ? A(p) / amplification : 0.0; };
    auto ms = [&](long long x, long long y) {
        return frequency > 0.0 ? static_cast<double>(x - y) * 1000.0 / frequency : 0.0;
    };

    int list[morphology::kMaxExtrema];
    int labels[morphology::kMaxExtrema + 1];

    for (int i = 0; i < record.PQRST_number; ++i) {
        auto at = [&](utils::dynamic_array<int>& marks) { return MarkAt { marks, i }; };
        const MarkAt N = at(record.N), J = at(record.J);
        // Validity.
        if (N.get() > data.samples_number || N.get() < 0)
            N.set(0);
        if (J.get() > data.samples_number || J.get() < 0)
            J.set(0);
        // Position 0 stands for no mark. A complex needs both ends, so losing one clears the other
        // and the complex is skipped.
        if (N.get() == 0 || J.get() == 0) {
            N.set(0);
            J.set(0);
            continue;
        }

        // First pass: straight ST start and the last isoelectric sample.
        if (first_pass) {
            if (m_configuration.calibration_mode == 0)
                correct_J_point_linear(i, lead, morphology::kJLinearAngle, morphology::kJLinearDistance, data,
                                       measurements);
            if (J.get() >= N.get()) {
                // first takes the first base-line sample that is not -1 and last takes the later
                // ones, so last stays -1 unless the stretch holds at least two such samples, and N
                // is then left alone.
                long long first = -1;
                long long last = -1;
                for (long long p = N.get(); p <= J.get(); ++p) {
                    if (b.inside(p) && b(p) != -1) {
                        if (first < 0)
                            first = p;
                        else
                            last = p;
                    }
                }
                if (last >= 0) {
                    bool below = false;
                    bool above = false;
                    // N moves up to last only when the signal swings both ways after it. With
                    // A(last) = 100, some sample before J must be below 95 and another above 105;
                    // a one-sided drift changes nothing.
                    for (long long p = last; p < J.get(); ++p) {
                        below = below || A(p) < A(last) - morphology::kBaseLineSwing;
                        above = above || A(p) > A(last) + morphology::kBaseLineSwing;
                    }
                    if (below && above)
                        N.set(static_cast<int>(last));
                }
            }
        }
        // Read only now, because the first pass may have moved both marks.
        const long long n0 = N.get();
        const long long j0 = J.get();

        // Reference level: the lower of P0 and N.
        double ref = lv(at(record.P0).get());
        double h = lv(n0) - ref;
        // N lies below P0, so it becomes the reference and h, the height of N above the reference,
        // never goes negative. With P0 at 0.10 mV and N at 0.04 mV, ref becomes 0.04 and h becomes
        // 0.
        if (h < 0) {
            ref = lv(n0);
            h = 0;
        }

        // Extrema between N and J.
        int found = 0;
        bool rising = A(n0) <= A(n0 + 1);
        for (long long m = n0 + 1; m < j0 && found < morphology::kMaxExtrema; ++m) {
            bool confirmed = false;
            // A peak must fall at the next sample and stay above the two after that. In 10, 14,
            // 12, 13, 11 the 14 is confirmed; in 10, 14, 12, 15 it is passed over as a notch and
            // the search goes on rising. Because the fall is strict, a flat top is marked at its
            // last sample.
            if (rising && A(m) > A(m + 1)) {
                if (std::max(A(m + 2), A(m + 3)) < A(m)) {
                    confirmed = true;
                    rising = false;
                }
            } else if (!rising && A(m) < A(m + 1)) {
                // Mirror of the peak test for a trough. The direction flips only on a confirmed
                // extremum, so peaks and troughs alternate.
                if (std::min(A(m + 2), A(m + 3)) > A(m)) {
                    confirmed = true;
                    rising = true;
                }
            }
            if (!confirmed)
                continue;
            // The filtered run lists an extremum only if it differs from both the reference and J
            // by more than 0.08 mV and lies far enough from N. The distance counts two extra
            // samples: at 500 Hz, m - n0 = 4 gives 6 samples or 12 ms and is rejected, while 5
            // gives 14 ms and passes. The direction has already flipped, so skipped extrema can
            // leave two peaks adjacent in list.
            if (filtered
                && !(std::fabs(lv(m) - ref) > morphology::kFilteredLevel
                     && std::fabs(lv(m) - lv(j0)) > morphology::kFilteredLevel
                     && std::fabs(static_cast<double>(n0 - m - 2)) * 1000.0 / frequency > morphology::kFilteredMs))
                continue;
            list[found++] = static_cast<int>(m);
        }

        // Classification.
        int count = found;
        // Lets an extremum after a dropped one still become Q in the raw run, as if it were the
        // first.
        bool afterDrop = false;
        bool noS = true;
        std::fill(labels, labels + found + 1, 0);
        for (int e = 0; e < found; ++e) {
            if (filtered && e >= count)
                break;
            const long long m = list[e];
            const double v = lv(m) - ref;
            // The first extremum has no predecessor and is compared with itself, so v <= vp holds
            // and it takes the S or R side of the tests below, not the S0 or R0 side.
            const double vp = e == 0 ? v : lv(list[e - 1]) - ref;
            const bool nearJ = std::fabs(lv(m) - lv(j0)) < morphology::kNearLevel;
            const bool closeToJ = ms(j0, m) < morphology::kNearJMs;
            // Stores position and label together and returns the mark, so that a later test can
            // still drop it.
            auto give = [&](utils::dynamic_array<int>& marks, int kind) {
                at(marks).set(static_cast<int>(m));
                labels[e] = kind;
                return at(marks);
            };
            // Takes the first slot of the family that is still 0. When all are taken, the loop
            // ends on the last one and overwrites it.
            auto firstFree = [&](std::initializer_list<std::pair<utils::dynamic_array<int>*, int>> family) {
                auto chosen = family.begin();
                for (auto it = family.begin(); it != family.end(); ++it) {
                    chosen = it;
                    if (at(*it->first).get() == 0)
                        break;
                }
                return give(*chosen->first, chosen->second);
            };
            auto drop = [&](const MarkAt& mark) {
                mark.set(0);
                labels[e] = 0;
                --count;
            };

            // A first extremum level with N is no wave of its own; skipping it leaves the next one
            // eligible as Q.
            if (!filtered && e == 0 && std::fabs(h - v) <= morphology::kLevelWithN) {
                labels[e] = 0;
                --count;
                afterDrop = true;
                continue;
            }
            // Q is judged against N's level h, not the reference: with h = 0.10 mV, a trough at
            // 0.02 mV is still a Q. The raw run then drops a Q within 0.03 mV of N and lets the
            // next extremum try.
            if (filtered ? (e == 0 && v < h) : (v < h && (e == 0 || afterDrop))) {
                const MarkAt q = give(record.Q, mark_kind::Q);
                if (!filtered) {
                    afterDrop = std::fabs(lv(m) - lv(n0)) < morphology::kNearLevel;
                    if (afterDrop)
                        drop(q);
                }
                continue;
            }
            // Compared with count, not found, so earlier drops bring the last place forward: with
            // 4 listed and 1 dropped, e = 2 counts as last.
            const bool last = e == count - 1;
            bool keepAfterDrop = false;
            // Direction separates the two families in the deep band. A level of -0.8 mV after 0.9
            // is an S, while -0.6 after -0.9 is a high point between two troughs and goes to the
            // S0 family.
            if (v < -morphology::kTallWave) {
                if (v <= vp) {
                    firstFree({ { &record.S, mark_kind::S }, { &record.Sh, mark_kind::Sh }, { &record.Shh, mark_kind::Shh } });
                    noS = false;
                } else {
                    firstFree({ { &record.S0, mark_kind::S0 }, { &record.S1, mark_kind::S1 }, { &record.S2, mark_kind::S2 } });
                }
            } else if (v <= -morphology::kSmallWave) {
                if (vp < v) {
                    // Read before firstFree fills the slot; afterwards S0 would not be 0 and the
                    // drop below could not tell which slot was used.
                    const bool toS0 = at(record.S0).get() == 0;
                    const MarkAt mark = firstFree(
                        { { &record.S0, mark_kind::S0 }, { &record.S1, mark_kind::S1 }, { &record.S2, mark_kind::S2 } });
                    if (toS0 && last && nearJ && closeToJ)
                        drop(mark);
                } else if (at(record.s).get() == 0) {
                    const MarkAt mark = give(record.s, mark_kind::s);
                    // A first s is dropped on level alone, with the wider 0.05 mV limit. An sh
                    // needs 0.03 mV and less than 12 ms to J.
                    const bool dropped = last && std::fabs(lv(m) - lv(j0)) < morphology::kSmallSNearJ;
                    if (dropped)
                        drop(mark);
                    // In the raw run a dropped s does not count as an S wave, so Q may still be
                    // turned into S or s further down. The filtered run counts it.
                    if (filtered || !dropped)
                        noS = false;
                } else {
                    const MarkAt mark = give(record.sh, mark_kind::sh);
                    const bool dropped = last && nearJ && closeToJ;
                    if (dropped)
                        drop(mark);
                    if (filtered || !dropped)
                        noS = false;
                }
            } else if (v < morphology::kSmallWave) {
                // Level with the reference: no mark.
            } else if (v <= morphology::kTallWave) {
                if (v < vp) {
                    firstFree({ { &record.R0, mark_kind::R0 }, { &record.R1, mark_kind::R1 }, { &record.R2, mark_kind::R2 } });
                } else if (at(record.r).get() == 0) {
                    const MarkAt mark = give(record.r, mark_kind::r);
                    // With N at 200, the raw run drops an r at 205 but keeps one at 206 unless it
                    // is level with J. Keeping afterDrop set then lets the next trough become Q.
                    const bool dropped = nearJ || (!filtered && m - n0 <= morphology::kRAfterN);
                    if (dropped) {
                        drop(mark);
                        keepAfterDrop = true;
                    }
                } else {
                    const MarkAt mark = give(record.rh, mark_kind::rh);
                    if (last && nearJ && closeToJ)
                        drop(mark);
                }
            } else {
                if (v < vp)
                    firstFree({ { &record.R0, mark_kind::R0 }, { &record.R1, mark_kind::R1 }, { &record.R2, mark_kind::R2 } });
                else
                    firstFree({ { &record.R, mark_kind::R }, { &record.Rh, mark_kind::Rh }, { &record.Rhh, mark_kind::Rhh },
                                { &record.Rhhh, mark_kind::Rhhh } });
            }
            // The Q branch and the skipped first extremum leave the loop body earlier, so their
            // own afterDrop values survive; of the waves that get here, only a dropped r passes it
            // on.
            afterDrop = keepAfterDrop;
        }

        // A complex without R.
        const MarkAt Q = at(record.Q), S = at(record.S), s = at(record.s), R = at(record.R);
        if (filtered) {
            // Without an S wave, the trough named Q is the main downward wave and takes the S
            // slot. Otherwise it replaces S only if its filtered magnitude is larger.
            if (noS) {
                S.set(Q.get());
                Q.set(0);
            } else if (Q.get() != 0 && std::abs(A(Q.get())) > std::abs(A(S.get()))) {
                S.set(Q.get());
                Q.set(0);
            }
        } else if (noS && Q.get() != 0 && S.get() == 0 && s.get() == 0 && R.get() == 0) {
            (A(Q.get()) < 0 ? S : s).set(Q.get());
            // Cleared only after its position was copied, so a lone downward wave is held once, as
            // S for a negative sample and as s otherwise.
            Q.set(0);
        } else if (Q.get() != 0 && R.get() == 0 && at(record.r).get() == 0
                   && ((S.get() != 0 && std::abs(A(S.get())) < std::abs(A(Q.get())))
                       || (s.get() != 0 && std::abs(A(s.get())) < std::abs(A(Q.get()))))) {
            if (A(Q.get()) >= 0) {
                if (s.get() != 0)
                    at(record.sh).set(s.get());
                s.set(Q.get());
            } else {
                if (S.get() != 0) {
                    // The names shift from the far end, Sh to Shh before S to Sh, so no position
                    // is overwritten before it has been copied.
                    if (at(record.Sh).get() != 0)
                        at(record.Shh).set(at(record.Sh).get());
                    at(record.Sh).set(S.get());
                }
                S.set(Q.get());
            }
        }

        // Label compaction (positions stay).
        if (!filtered) {
            // Runs from the end so that a shift never moves an unchecked label past k. Labels Q,
            // 0, R, S become Q, R, S, 0. The label at index 0 stays even when it is 0, which is
            // harmless because the boundary loop starts at 1.
            for (int k = found - 1; k >= 1; --k) {
                if (labels[k] != 0)
                    continue;
                for (int j = k; j < found; ++j)
                    labels[j] = labels[j + 1];
                labels[found] = 0;
            }
        }

        // Boundary marks where the signal crosses the reference level.
        for (int k = 1; k < count && k < found; ++k) {
            const long long a = list[k - 1];
            const long long bb = list[k];
            const double va = lv(a) - ref;
            const double vb = lv(bb) - ref;
            // The raw run also accepts an extremum lying exactly on the reference; the filtered
            // run wants a true change of sign.
            const bool crossing = filtered ? ((va > 0 && vb < 0) || (va < 0 && vb > 0))
                                           : ((va >= 0 && vb <= 0) || (va <= 0 && vb >= 0));
            if (!crossing)
                continue;
            long long z = a;
            if (a < bb) {
                z = bb;
                // Walks on while the signal gets no farther from the reference and stops at the
                // closest sample before it moves away. For offsets 0.4, 0.1, -0.05, -0.3 it stops
                // at the third. If the distance never grows, the boundary is the second extremum.
                for (long long p = a; p < bb; ++p) {
                    if (std::fabs(lv(p) - ref) < std::fabs(lv(p + 1) - ref)) {
                        z = p;
                        break;
                    }
                }
            }
            const int label = labels[k];
            // The R0 and S0 families may already hold turning points from the classification, so
            // the boundary takes the next free slot, or the last one when none is free.
            const auto place = [&](std::initializer_list<utils::dynamic_array<int>*> family) {
                utils::dynamic_array<int>* chosen = *family.begin();
                for (utils::dynamic_array<int>* marks : family) {
                    chosen = marks;
                    if (at(*marks).get() == 0)
                        break;
                }
                at(*chosen).set(static_cast<int>(z));
            };
            switch (label) {
            case mark_kind::r:
            case mark_kind::rh:
            case mark_kind::R:
            case mark_kind::Rh:
            case mark_kind::Rhh:
            case mark_kind::Rhhh:
                place({ &record.R0, &record.R1, &record.R2 });
                break;
            case mark_kind::s:
            case mark_kind::sh:
            case mark_kind::S:
            case mark_kind::Sh:
            case mark_kind::Shh:
                place({ &record.S0, &record.S1, &record.S2 });
                break;
            // Q and the R0 and S0 families get no boundary of their own.
            default:
                break;
            }
        }

        // Two-peak T wave: T1 marks the middle between the peaks.
        const MarkAt T = at(record.T), T1 = at(record.T1), Th = at(record.Th);
        if (Th.get() != 0) {
            // T1 must be saved to T2 before it is overwritten. The halving is whole-number: T =
            // 400 and Th = 421 give T1 = 410.
            at(record.T2).set(T1.get());
            T1.set(T.get() + (Th.get() - T.get()) / 2);
        }
    }
}

} // namespace mirvan
