/*
 * Runs the reading, checking and filter steps over a set of leads, and makes such sets from
 * synthetic beats, saw teeth or recordings. The builders return leads with their rate, sample
 * count and presence flags, which run() passes on to the reader. The steps of run() share one data
 * record and one program state, and a state other than the default ends the run early, leaving the
 * later results unset.
 */
#include "analysisinputstages.h"

#include "delineatorfixtures.h"

#include "analysis/rateconverter.h"

#include <cmath>
#include <utility>

void InputStages::run(const wfdbtest::LibraryLeads& leads, int rate, int gain, unsigned char leadCount)
{
    const std::vector<const int*> pointers = leads.pointers();
    reader.read(rate, gain, leadCount, leads.samples, pointers.data(), data);
    if (state.is_not_default_state())
        return;
    preparer.check_max_min_values(data);
    preparer.check_for_calibration_info(data);
    if (state.is_not_default_state())
        return;
    // The copy is taken after the checks and before the filter. With keepInput off the loop does
    // not start and the list stays empty; an early return above leaves the list of the previous
    // run.
    before.clear();
    for (unsigned lead = 0; keepInput && lead < data.lead_count(); ++lead)
        before.emplace_back(data.signal[lead].begin(), data.signal[lead].begin() + data.samples_number);
    filter.finite_impulse_response_500hz(data);
    preparer.calculate_signal_padding_from_virtual_baseline(data);
    preparer.calculate_max_min_average_values(data);
}

wfdbtest::LibraryLeads syntheticTwelveLeads(int rate, int seconds, int beatsPerMinute, std::vector<int>* peaks)
{
    // I, II, III, aVR, aVL, aVF, V1 .. V6: a normal axis.
    static const double kScale[12] = { 1.0, 1.4, 0.6, -1.2, 0.5, 1.0, -0.8, -0.6, 0.9, 1.3, 1.5, 1.2 };
    const int samples = seconds * rate;
    delineatortest::SyntheticBeats beats;
    // At 500 samples per second and 60 beats per minute the interval is 500, so the peaks lie at
    // 250, 750 and so on. The division drops fractions: 70 beats per minute give 428. The loop
    // stops a tenth of a second before the end.
    const int rr = 60 * rate / beatsPerMinute;
    for (int r = rr / 2; r < samples - rate / 10; r += rr)
        beats.peaks.push_back(r);
    if (peaks != nullptr)
        *peaks = beats.peaks;
    wfdbtest::LibraryLeads out;
    out.rate = rate;
    out.samples = samples;
    out.present.fill(true);
    for (const double scale : kScale) {
        delineatortest::SyntheticBeats lead = beats;
        // Scaling all three heights alike keeps the shape, and a negative factor turns the whole
        // complex over.
        lead.qrs *= scale;
        lead.p *= scale;
        lead.t *= scale;
        out.leads.push_back(delineatortest::synthetic_lead(samples, rate, lead));
    }
    return out;
}

wfdbtest::LibraryLeads convertedLeads(const wfdbtest::LibraryLeads& source, int rate)
{
    wfdbtest::LibraryLeads converted;
    converted.rate = rate;
    converted.present = source.present;
    const std::size_t length = mirvan::converted_length(static_cast<std::size_t>(source.samples), source.rate, rate);
    converted.samples = static_cast<int>(length);
    for (std::size_t k = 0; k < source.leads.size(); ++k) {
        std::vector<int> out(length);
        // Slots beyond the presence flags count as present. An absent one still gets a full-length
        // list, so lead indexes do not shift.
        if (k >= source.present.size() || source.present[k])
            mirvan::convert_rate(source.leads[k].data(), source.leads[k].size(), source.rate, rate, out.data());
        converted.leads.push_back(std::move(out));
    }
    return converted;
}

wfdbtest::LibraryLeads sawtoothLeads(int samples, int rate)
{
    wfdbtest::LibraryLeads out;
    out.rate = rate;
    out.samples = samples;
    out.present.fill(true);
    out.leads.assign(12, std::vector<int>(static_cast<std::size_t>(samples), 0));
    // Lead 0 climbs by 3 per sample: -100 at t = 0, 98 at t = 66, then it wraps to -99 at t = 67.
    // Values stay within -100 ... 99.
    for (std::size_t lead = 0; lead < out.leads.size(); ++lead)
        for (std::size_t t = 0; t < out.leads[lead].size(); ++t)
            out.leads[lead][t] = static_cast<int>((t * (lead + 3)) % 200) - 100;
    return out;
}

void subtractMean(std::vector<int>& lead)
{
    double sum = 0;
    for (const int v : lead)
        sum += v;
    // Rounding keeps the samples whole, so up to half a unit of offset remains: 1 and 2 have the
    // mean 1.5, rounded to 2, and become -1 and 0.
    const int mean = static_cast<int>(std::lround(sum / static_cast<double>(lead.size())));
    for (int& v : lead)
        v -= mean;
}

wfdbtest::LibraryLeads windowLessMean(const wfdbtest::LibraryLeads& leads, long long start, long long length)
{
    wfdbtest::LibraryLeads window;
    window.rate = leads.rate;
    window.samples = static_cast<int>(length);
    window.present = leads.present;
    for (const auto& lead : leads.leads) {
        window.leads.emplace_back(lead.begin() + start, lead.begin() + start + length);
        subtractMean(window.leads.back());
    }
    return window;
}

bool recordingWindow(const QString& header, int rate, bool lessMean, wfdbtest::LibraryLeads& out, QString& error,
                     int seconds)
{
    wfdbtest::LibraryLeads source;
    if (!wfdbtest::loadLibraryLeads(header, source, error, -1))
        return false;
    // The window is counted at the recording's own rate, since the cut and the mean come before
    // the conversion: ten seconds at 360 are 3600 samples. On failure out is left untouched.
    const qint64 length = static_cast<qint64>(seconds) * source.rate;
    if (source.samples < length) {
        error = QStringLiteral("shorter than the window");
        return false;
    }
    for (auto& lead : source.leads) {
        lead.resize(static_cast<std::size_t>(length));
        if (lessMean)
            subtractMean(lead);
    }
    source.samples = static_cast<int>(length);
    out = rate == source.rate ? source : convertedLeads(source, rate);
    return true;
}
