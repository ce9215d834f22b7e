#pragma once

#include "analysis/principal.h"

#include <array>
#include <cstddef>

namespace mirvan {

class ECGData;

// The wave bounds of one lead: list m holds mark m of every complex, complex
// k standing for beat k of the record's beat list. Positions are sample
// indices of the padded lead, 0 when absent.
struct ecgpures
{
    static constexpr std::size_t LIST_COUNT = 9;
    static constexpr int CAPACITY = 1000;
    enum List : std::size_t {
        P_ON = 0,
        P_PEAK = 1,
        P_END = 2,
        QRS_ON = 3,
        QRS_END = 4,
        T_ON = 5,
        T_PEAK = 6,
        T_END = 7,
        // Never written.
        UNUSED = 8,
    };

    // CAPACITY entries each once allocated (empty when memory was short).
    std::array<utils::dynamic_array<int>, LIST_COUNT> lists;
    // Complexes.
    int number = 0;
    // Set when the delineator's storage could not be allocated: the lists
    // hold what was gathered before, and the lead is not delineated.
    bool allocation_failed = false;
};

// The derived signals of one block, indexed from 1.
struct DelineatorSignals
{
    DelineatorSignal ecg_raw, ecg_raw_der, ecg_hp, ecg_bp, ecg_bp_der, ecg_sq, ecg_int, ecg_int_der;
};

// Normalisation factors, computed on the first block and reused after it.
struct NormalisationFactors
{
    double f[7] = {};
};

// Wave delineation of one lead over the beats in data's beat list. The
// record name and the last flag are not used. With read_beats false nothing
// is delineated. full_chain also computes the squared, integrated and
// integral-derivative signals, which no later step reads. Storage that cannot
// be allocated ends the delineation with allocation_failed set.
ecgpures ecgpuwave(const char* record, bool read_beats, int lead, bool unused, ECGData& data,
                   bool full_chain = false);

// Fills raw[1 .. N] with samples s + 1 .. s + N of the lead, less the virtual
// base line, over the amplification, limited to -10 .. 10; samples beyond the
// signal are 0. True when the block reaches the end (it is the last one).
bool ecgpuwave_block(ECGData& data, unsigned char lead, long long s, int N, DelineatorSignal& raw);
// Adds one complex per beat of the record from a block that starts at s:
// positions closer than half a second to the previous complex's are dropped
// (not for 250 Hz input); the lists end at their 1000th complex.
void ecgpuwave_merge(ecgpures& result, const BeatMarks& beats, int beat_count, int s, const ECGData& data);

// Copies the first fiducial_points_number entries (at most the arrays' size)
// of the beat list.
void getannf_file(utils::dynamic_array<int>& time, utils::dynamic_array<int>& type, utils::dynamic_array<int>& lead,
                  utils::dynamic_array<int>& number, ECGData& data);

// Sample of a lead as the delineator reads it (see the scaling rule).
double sig_ne(unsigned char lead, int index, int max, int min, ECGData& data, double average);

// Derived signals of one block of N samples; first = 0 computes the factors.
void procesar(int first, NormalisationFactors& factors, int fs_int, DelineatorSignals& signals, int N,
              bool full_chain = true);
// The same chain with the factors given and returned (nothing calls it).
NormalisationFactors procesar_all(NormalisationFactors factors, bool first, int fs_int, DelineatorSignals& signals,
                                  int N);

// The filters, over indices 1 .. N - 1 of 1-based arrays.
void der(const DelineatorSignal& x, DelineatorSignal& y, int N, int fs);
// Low pass: delay line of nint(fs / c) samples; returns the delay (0).
int fpb(const DelineatorSignal& x, DelineatorSignal& y, int N, int fs, int c);
// High pass: d * d * x minus the low pass; returns the delay d - 1.
int fpa(const DelineatorSignal& x, DelineatorSignal& y, int N, int fs, int c);
void quad(const DelineatorSignal& x, DelineatorSignal& y, int N);
// Moving-window integral over 5500 samples.
void mwint(const DelineatorSignal& x, DelineatorSignal& y, int N);
// Weighted moving-window integral over nint(0.305 * fs) samples (nothing
// calls it).
void mwint_p(const DelineatorSignal& x, DelineatorSignal& y, int N, int fs);
// Scales x to peak b; stores the factor.
void normaliz_i(DelineatorSignal& x, int N, int fs, double b, double& factor);
// Scales x with a stored factor.
void normaliz_c(DelineatorSignal& x, int N, double b, double factor);
// Scales x to peak b with the factor over the first 2 * fs samples (nothing
// calls it).
void normaliz(DelineatorSignal& x, int N, int fs, double b);
// Negates entries 1 .. n (nothing calls it).
void invertir(DelineatorSignal& x, int n);
// Zeroes entries 1 .. 8000 of a per-beat array.
void inicializa_cero(utils::dynamic_array<int>& x);

} // namespace mirvan
