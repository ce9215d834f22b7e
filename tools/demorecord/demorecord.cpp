#include "demorecord/demorecord.h"

#include "files/nelvofileformat.h"
#include "model/devicefilterstate.h"
#include "model/leadsystemconversion.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <array>
#include <cstdint>
#include <vector>

namespace demorecord {

namespace {

// One wave of a beat: centre and half-width in samples relative to the R
// peak; the amplitude comes per lead.
struct Wave
{
    int centre;
    int halfWidth;
};

// P, Q, R, S, T.
constexpr std::array<Wave, 5> waves { {
    { -80, 25 },
    { -12, 6 },
    { 0, 11 },
    { 13, 7 },
    { 150, 55 },
} };

// Amplitudes in microvolts of P, Q, R, S and T of the leads that are not
// derived from I and II.
struct LeadShape
{
    ECGChannelNames lead;
    std::array<int, 5> amplitude;
};

constexpr LeadShape leadI { ECGChannelNames::I, { 80, -60, 750, -120, 220 } };
constexpr LeadShape leadII { ECGChannelNames::II, { 140, -90, 1150, -220, 330 } };
constexpr std::array<LeadShape, 6> chestLeads { {
    { ECGChannelNames::V1, { 70, 0, 220, -950, -90 } },
    { ECGChannelNames::V2, { 90, 0, 450, -1150, 260 } },
    { ECGChannelNames::V3, { 100, -40, 800, -850, 420 } },
    { ECGChannelNames::V4, { 110, -70, 1250, -500, 460 } },
    { ECGChannelNames::V5, { 100, -90, 1400, -280, 380 } },
    { ECGChannelNames::V6, { 90, -80, 1150, -140, 280 } },
} };

// A smooth bump: 1 at the centre, 0 from one half-width away on, with a
// continuous slope and curvature.
double bump(int offset, int halfWidth)
{
    const double t = static_cast<double>(offset) / halfWidth;
    if (t <= -1.0 || t >= 1.0)
        return 0.0;
    const double u = 1.0 - t * t;
    return u * u * u;
}

// Microvolts of a lead at a sample, noise left out.
double beatValue(const LeadShape& shape, int sample)
{
    // The nearest R peak, also across the end of the record, so the loop has
    // no seam.
    double value = 0.0;
    for (int beat = -1; beat <= BeatCount; ++beat) {
        const int peak = FirstBeat + beat * BeatSpacing;
        const int offset = sample - peak;
        if (offset < -BeatSpacing || offset > BeatSpacing)
            continue;
        for (std::size_t w = 0; w < waves.size(); ++w)
            value += shape.amplitude[w] * bump(offset - waves[w].centre, waves[w].halfWidth);
    }
    return value;
}

int rounded(double value)
{
    return value < 0 ? -static_cast<int>(-value + 0.5) : static_cast<int>(value + 0.5);
}

// A small fixed-seed generator of our own (a 32-bit xorshift), so the noise
// is the same with every standard library.
class Noise
{
public:
    // -8 to 8 microvolts.
    int next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<int>(m_state % 17U) - 8;
    }

private:
    std::uint32_t m_state = 0x2545F491U;
};

// Respiration in arbitrary units: one smooth rise and fall per breath,
// 2000 samples (4 s) per breath, so 15 breaths per minute.
int respirationValue(int sample)
{
    constexpr int breath = 2000;
    const double u = 2.0 * (sample % breath) / breath - 1.0;
    const double v = 1.0 - u * u;
    return rounded(1000.0 * v * v);
}

short clampShort(int value)
{
    return static_cast<short>(qBound(-32768, value, 32767));
}

} // namespace

ECGDocument makeDocument()
{
    Noise noise;
    std::vector<RecordedSample> samples(SampleCount);
    for (int i = 0; i < SampleCount; ++i) {
        RecordedSample& sample = samples[static_cast<std::size_t>(i)];
        ECGSample& ecg = sample.ecgSample;

        const int one = rounded(beatValue(leadI, i)) + noise.next();
        const int two = rounded(beatValue(leadII, i)) + noise.next();
        ecg.setValue(ECGChannelNames::I, clampShort(one));
        ecg.setValue(ECGChannelNames::II, clampShort(two));
        ecg.setValue(ECGChannelNames::III, clampShort(two - one));
        ecg.setValue(ECGChannelNames::aVR, clampShort(-(one + two) / 2));
        ecg.setValue(ECGChannelNames::aVL, clampShort(one - two / 2));
        ecg.setValue(ECGChannelNames::aVF, clampShort(two - one / 2));
        for (const LeadShape& chest : chestLeads)
            ecg.setValue(chest.lead, clampShort(rounded(beatValue(chest, i)) + noise.next()));

        if (i >= FirstBeat && (i - FirstBeat) % BeatSpacing == 0)
            ecg.setHWGlobalMark(ECGGlobalMarks::HWBeat);
        sample.cableFlags = ECGCableFlags(true, true, true, true, true, true, true, true, true);
        if (i % RespirationStep == 0)
            sample.rheoSample.SetValue(respirationValue(i));
    }

    const RecordedSampleArray array(LeadSystemConversion(ECGLeadSystems::Standard, true), samples,
        SamplingFrequency, RespirationStep);
    const DeviceRecord device(QStringLiteral("D00000001"), QStringLiteral("Демо"),
        QStringLiteral("1.0.0"), DeviceFilterState());
    const QDate studyDate(2024, 1, 15);
    const ECGStudy study(QDateTime(studyDate, QTime(10, 30, 0)), QString());
    // A patient without data, born on the day of the study (a new patient's
    // birth date is the day it is made, which would put the day of the build
    // into the record).
    PatientRecord patient;
    patient.setBirthDate(studyDate);
    return ECGDocument(array, DoctorRecord(), patient, device, study,
        AutoGlobalEcgParameters(), AutoGlobalRheoParameters(), ECGComplexParameters(), ECGIndex(),
        QString(), {}, QString());
}

QByteArray makeFileBytes()
{
    NelvoFileFormat format;
    return format.SerializeDocument(makeDocument());
}

} // namespace demorecord
