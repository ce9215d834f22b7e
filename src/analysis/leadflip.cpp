// Lead polarity flip: members of Measurer.
#include "analysis/measurer.h"
#include "analysis/qrsbounds.h"

#include <cstdlib>

namespace mirvan {

namespace {

// Codes of the QRS marks while a complex is relabelled.
enum FlipCode : int {
    // The codes index the fresh array in flip_channel, which has kJ + 1 entries, so kJ has to stay
    // the last one. Starting at 1 leaves entry 0 unused.
    kQ = 1, kN, kR0, kR, kR1, kR2, kRh, kRhh, kRhhh, kr, krh, kS0, kS, kS1, kS2, kSh, kShh, ks, ksh, kJ,
};

// The marks in the order their positions are gathered.
struct FlipMark
{
    utils::dynamic_array<int> Measurements::*array;
    int code;
};
// The order decides ties: marks on the same sample share one key in the position map, and the one
// gathered later replaces the code. With N and R0 both at sample 250, the entry ends up as kR0.
constexpr FlipMark kGathered[] = {
    { &Measurements::N, kN },       { &Measurements::Q, kQ },     { &Measurements::R0, kR0 },
    { &Measurements::R, kR },       { &Measurements::R1, kR1 },   { &Measurements::R2, kR2 },
    { &Measurements::Rh, kRh },     { &Measurements::Rhh, kRhh }, { &Measurements::Rhhh, kRhhh },
    { &Measurements::r, kr },       { &Measurements::rh, krh },   { &Measurements::S0, kS0 },
    { &Measurements::S, kS },       { &Measurements::S1, kS1 },   { &Measurements::S2, kS2 },
    { &Measurements::Sh, kSh },     { &Measurements::Shh, kShh }, { &Measurements::s, ks },
    { &Measurements::sh, ksh },     { &Measurements::J, kJ },
};
// The marks written back, with Rhhh cleared.
constexpr FlipMark kWritten[] = {
    { &Measurements::N, kN },   { &Measurements::Q, kQ },     { &Measurements::R0, kR0 },
    { &Measurements::R, kR },   { &Measurements::R1, kR1 },   { &Measurements::R2, kR2 },
    { &Measurements::Rh, kRh }, { &Measurements::Rhh, kRhh }, { &Measurements::r, kr },
    { &Measurements::rh, krh }, { &Measurements::S0, kS0 },   { &Measurements::S, kS },
    { &Measurements::S1, kS1 }, { &Measurements::S2, kS2 },   { &Measurements::Sh, kSh },
    { &Measurements::Shh, kShh }, { &Measurements::s, ks },   { &Measurements::sh, ksh },
    { &Measurements::J, kJ },   { &Measurements::Rhhh, kRhhh },
};
// The peaks of which the tallest is called R after the flip.
constexpr int kPeaks[] = { kR, kRh, kRhh, kr, krh };

// Value arrays that the relabelling makes wrong.
utils::dynamic_array<double> Measurements::*const kNullified[] = {
    &Measurements::dQ,   &Measurements::dr,   &Measurements::drh,  &Measurements::dR,   &Measurements::dR1,
    &Measurements::dR2,  &Measurements::ds,   &Measurements::dsh,  &Measurements::dS,   &Measurements::dS1,
    &Measurements::dS2,  &Measurements::aQ,   &Measurements::ar,   &Measurements::arh,  &Measurements::aR,
    &Measurements::aR1,  &Measurements::aR2,  &Measurements::as,   &Measurements::ash,  &Measurements::aS,
    &Measurements::aS1,  &Measurements::aS2,  &Measurements::aST1, &Measurements::aST2, &Measurements::aST3,
    &Measurements::aST4,
};

// A small ordered map with a fixed room: a key already present takes the
// new code, a new key beyond the room is ignored.
template <typename Key, int Room>
class SmallOrderedMap
{
public:
    void put(Key key, int code) noexcept
    {
        // Finds the first key that is not smaller, which is either the key itself or the place to
        // insert it, so the keys stay in ascending order.
        int i = 0;
        while (i < m_size && m_keys[i] < key)
            ++i;
        if (i < m_size && m_keys[i] == key) {
            m_codes[i] = code;
            return;
        }
        if (m_size == Room)
            return;
        // Shifts from the top down so that no entry is overwritten before it has been copied. The
        // room check above keeps index m_size within the arrays.
        for (int j = m_size; j > i; --j) {
            m_keys[j] = m_keys[j - 1];
            m_codes[j] = m_codes[j - 1];
        }
        m_keys[i] = key;
        m_codes[i] = code;
        ++m_size;
    }
    int size() const noexcept { return m_size; }
    Key key(int i) const noexcept { return m_keys[i]; }
    int code(int i) const noexcept { return m_codes[i]; }

private:
    Key m_keys[Room] = {};
    int m_codes[Room] = {};
    int m_size = 0;
};

} // namespace

// Relabels each complex in three steps: gather its marks in order of position, give each its
// opposite name in fresh, then write fresh back over the arrays. The arrays are both source and
// target, so nothing may be written until all marks are read; otherwise R and S would overwrite
// each other. PQRST_table is not touched; flip_channel_map gives the flipped names for a row.
void Measurer::flip_channel(unsigned char lead, ECGData& data, MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT)
        return;
    Measurements& record = measurements.measurements[lead];
    const LeadSamples filtered(data.filtered_signal[lead], data.samples_number);
    const LeadSamples unfiltered(data.signal[lead], data.samples_number);
    for (int j = 0; j < record.PQRST_number; ++j) {
        const auto index = static_cast<std::size_t>(j);
        SmallOrderedMap<int, 18> positions;
        bool hasQ = false;
        for (const FlipMark& mark : kGathered) {
            utils::dynamic_array<int>& array = record.*mark.array;
            // A position of 0 means the mark is absent in this complex, and an empty array means
            // the lead does not carry that mark.
            if (array.empty() || array[index] == 0)
                continue;
            positions.put(array[index], mark.code);
            if (mark.code == kQ)
                hasQ = true;
        }

        // A name that receives no position stays 0 and is written back as absent. If two marks get
        // the same new name, the later sample wins, since positions are visited in ascending
        // order.
        int fresh[kJ + 1] = {};
        bool first = true;
        for (int e = 0; e < positions.size(); ++e) {
            const int p = positions.key(e);
            switch (positions.code(e)) {
            case kQ:
                // The filtered value itself decides, not its distance from N: a Q at -499 becomes
                // r, one at -500 becomes R.
                fresh[std::abs(filtered(p)) <= 499 ? kr : kR] = p;
                break;
            case kN:
                fresh[kN] = p;
                // The upright wave that replaces a Q starts at N, so N serves as R0 too.
                fresh[kR0] = p;
                break;
            case kR0:
                // With a Q in front, the old R0 is the point where the flipped complex turns
                // downwards, hence S0. Without one, N moves onto it: N at 200 and R0 at 210 give
                // 210 for both.
                if (hasQ) {
                    fresh[kS0] = p;
                } else {
                    fresh[kN] = p;
                    fresh[kR0] = p;
                }
                break;
            case kR:
                // R becomes Q only if nothing but N comes before it and the complex has no Q. Any
                // other mark, R0 included, has already cleared first.
                fresh[first && !hasQ ? kQ : kS] = p;
                break;
            case kR1: fresh[kS1] = p; break;
            case kR2: fresh[kS2] = p; break;
            case kRh: fresh[kSh] = p; break;
            case kRhh: fresh[kShh] = p; break;
            case kRhhh: fresh[kS0] = p; break;
            case kr: fresh[ks] = p; break;
            case krh: fresh[ksh] = p; break;
            case kS0:
                // record.N still holds the old position here, because the write-back comes after
                // this loop.
                fresh[kR0] = hasQ ? record.N[index] : p;
                break;
            case kS: fresh[kR] = p; break;
            case kS1: fresh[kR1] = p; break;
            case kS2: fresh[kR2] = p; break;
            case kSh: fresh[kRh] = p; break;
            case kShh: fresh[kRhh] = p; break;
            case ks: fresh[kr] = p; break;
            case ksh: fresh[krh] = p; break;
            case kJ:
                fresh[kJ] = record.J[index];
                break;
            default:
                break;
            }
            if (positions.code(e) != kN)
                first = false;
        }

        // Clears the values of the whole lead, not just this complex, so repeating it for each
        // complex changes nothing further.
        nullificate_measurements(lead, data, measurements);

        // No mark is ever renamed to Rhhh, so its old position has to be cleared explicitly.
        for (const FlipMark& mark : kWritten) {
            utils::dynamic_array<int>& array = record.*mark.array;
            if (!array.empty())
                array[index] = mark.code == kRhhh ? 0 : fresh[mark.code];
        }

        // The tallest peak in the unfiltered samples is called R.
        SmallOrderedMap<int, 6> peaks;
        // Keys are sample values here, so the last entry is the highest peak. On equal values the
        // code later in kPeaks replaces the earlier one. The room of 6 holds all five candidates.
        for (int code : kPeaks)
            if (fresh[code] != 0)
                peaks.put(unfiltered(fresh[code]), code);
        if (peaks.size() > 0) {
            // With R at 300, Rh at 450 and r at 120, Rh is the tallest, and R and Rh exchange
            // positions.
            const int tallest = peaks.code(peaks.size() - 1);
            if (tallest != kR) {
                utils::dynamic_array<int>& R = record.R;
                utils::dynamic_array<int>& other = tallest == kRh ? record.Rh
                    : tallest == kRhh                            ? record.Rhh
                    : tallest == kr                              ? record.r
                                                                 : record.rh;
                // The exchange also covers a missing R: if a small r is the only peak, R takes its
                // position and r becomes 0.
                const int swapped = R[index];
                R[index] = other[index];
                other[index] = swapped;
            }
        }
    }
}

// Writes 0.0 over the stale values and keeps the arrays at their size, so they can still be
// indexed by complex. Arrays that were never filled are skipped.
void Measurer::nullificate_measurements(unsigned char lead, const ECGData& /*data*/,
                                        MeasurementsByChannels& measurements)
{
    if (lead >= MeasurementsByChannels::LEAD_COUNT)
        return;
    Measurements& record = measurements.measurements[lead];
    for (int j = 0; j < record.PQRST_number; ++j)
        for (auto array : kNullified)
            if (!(record.*array).empty())
                (record.*array)[static_cast<std::size_t>(j)] = 0.0;
}

// Translates the names in one table row without changing the record. It works from slot order
// alone, so unlike flip_channel it has no amplitude test for Q and no search for the tallest peak.
// The row N, Q, R, S, J comes out as N, R, S, R, J. The complex must be a valid row of
// PQRST_table, which correct_J_bound checks before calling.
void Measurer::flip_channel_map(unsigned char lead, int complex, ECGData& /*data*/,
                                MeasurementsByChannels& measurements, int (&out)[PQRSTRow::SLOTS])
{
    // Cleared before the lead check, so a lead out of range gives the caller a row of zeros.
    for (int& kind : out)
        kind = 0;
    if (lead >= MeasurementsByChannels::LEAD_COUNT)
        return;
    const Measurements& record = measurements.measurements[lead];
    const PQRSTRow& row = record.PQRST_table[static_cast<std::size_t>(complex)];
    bool first = true;
    // Set only once a Q has been passed, whereas hasQ in flip_channel covers the whole complex.
    bool hadQ = false;
    for (int slot = 0; slot < PQRSTRow::SLOTS; ++slot) {
        const int kind = row[slot];
        int flipped = kind;
        switch (kind) {
        case mark_kind::Q:
            flipped = mark_kind::R;
            hadQ = true;
            break;
        case mark_kind::R0: flipped = hadQ ? mark_kind::S0 : mark_kind::N; break;
        case mark_kind::r: flipped = mark_kind::s; break;
        case mark_kind::rh: flipped = mark_kind::sh; break;
        case mark_kind::R:
            if (first && !hadQ) {
                flipped = mark_kind::Q;
                hadQ = false;
            } else {
                flipped = mark_kind::S;
            }
            break;
        case mark_kind::R1: flipped = mark_kind::S1; break;
        case mark_kind::Rh: flipped = mark_kind::Sh; break;
        case mark_kind::Rhh: flipped = mark_kind::Shh; break;
        case mark_kind::Rhhh: flipped = mark_kind::S0; break;
        case mark_kind::R2: flipped = mark_kind::S2; break;
        case mark_kind::S0: flipped = mark_kind::R0; break;
        case mark_kind::s: flipped = mark_kind::r; break;
        case mark_kind::sh: flipped = mark_kind::rh; break;
        case mark_kind::S: flipped = mark_kind::R; break;
        case mark_kind::S1: flipped = mark_kind::R1; break;
        case mark_kind::S2: flipped = mark_kind::R2; break;
        case mark_kind::Sh: flipped = mark_kind::Rh; break;
        case mark_kind::Shh: flipped = mark_kind::Rhh; break;
        // N, J and the other kinds not listed keep their code, so J stays in the same slot after
        // the flip.
        default: break;
        }
        out[slot] = flipped;
        // Any value but N ends the initial stretch, so R turns into Q only when every slot before
        // it holds N: N, R, S, J becomes N, Q, R, J.
        if (kind != mark_kind::N)
            first = false;
    }
}

} // namespace mirvan
