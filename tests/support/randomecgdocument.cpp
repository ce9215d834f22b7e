/*
 * Builds a whole record from one seeded generator. makeDocument() draws the samples with their
 * marks first, then the complex parameters, then the patient, device, study and remaining values,
 * handing the same Generator by reference to its helpers. A value therefore depends on the draws
 * made before it: adding, removing or moving one changes what follows for the same seed.
 */
#include "support/randomecgdocument.h"

#include "model/ecgcomplexparameters.h"
#include "model/recordedsamplearray.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <array>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace randomrecord {

namespace {

// Holds the engine that all draws of a record advance. Pass it by reference: a copy would repeat
// the same values and leave the original where it was.
class Generator
{
public:
    explicit Generator(quint32 seed)
        : m_engine(seed)
    {
    }

    // Both bounds can be drawn, and low must not be greater than high.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
    // The draw is from 1 to 100, so 0 percent never succeeds and 100 percent always does.
    bool chance(int percent) { return between(1, 100) <= percent; }

    QString text(int minLength, int maxLength)
    {
        // Mixes Latin, Cyrillic, digits, a space and a hyphen, so a text may begin or end with a
        // space or consist of spaces alone.
        static const QString letters = QStringLiteral("abcXYZ019 -АБВгдеЁжЯя");
        // For length 0 this stays a null QString, which compares equal to an empty one.
        QString result;
        const int length = between(minLength, maxLength);
        for (int i = 0; i < length; ++i)
            result.append(letters.at(between(0, letters.size() - 1)));
        return result;
    }

    // A duration in steps of 1/8 ms, stored exactly in thousandths.
    double duration() { return between(-800, 16000) / 8.0; }
    double amplitude() { return between(-5000, 5000); }

    // Gives up to four indexes in the order drawn: they are not sorted and may repeat, and the
    // list may be empty.
    QList<int> markIndexes(int sampleCount)
    {
        QList<int> indexes;
        const int count = between(0, 4);
        for (int i = 0; i < count; ++i)
            indexes.append(between(0, sampleCount - 1));
        return indexes;
    }

private:
    std::mt19937 m_engine;
};

// These leads receive the AUTO per-lead values whatever channels the conversion has.
constexpr std::array<ECGChannelNames, 12> kStandardLeads{
    ECGChannelNames::I,  ECGChannelNames::II, ECGChannelNames::III, ECGChannelNames::aVR,
    ECGChannelNames::aVL, ECGChannelNames::aVF, ECGChannelNames::V1, ECGChannelNames::V2,
    ECGChannelNames::V3, ECGChannelNames::V4, ECGChannelNames::V5, ECGChannelNames::V6,
};

constexpr std::array<ECGGlobalMarks, 5> kStoredGlobalMarks{
    ECGGlobalMarks::nP, ECGGlobalMarks::eP, ECGGlobalMarks::nQRS, ECGGlobalMarks::eQRS, ECGGlobalMarks::eT,
};

// The raw channels a record file stores: those of the conversion's leads
// that have a sample record (none for S1..S4, and Ant, Dor and Inf only in
// the Nab system).
std::set<ECGChannelNames> storedRawChannels(const LeadSystemConversion& conversion)
{
    // A raw channel that several leads map to is kept once. The set is also ordered by enum value,
    // so makeSamples() draws for the channels in a fixed order.
    std::set<ECGChannelNames> raws;
    const ECGLeadSystems system = conversion.leadSystemType();
    for (const ECGChannelNames lead : conversion.channelTypes()) {
        const auto value = static_cast<int>(lead);
        // Both ranges are numeric values of the enum, so renumbering ECGChannelNames changes which
        // leads count as stored.
        const bool standardLead = value >= 1 && value <= 13;
        const bool nehbLead = value >= 18 && value <= 20;
        // Nab takes only values 18 to 20, the other systems only 1 to 13: value 5 is passed over
        // in Nab, and value 19 in Standard.
        if ((system == ECGLeadSystems::Nab && nehbLead)
            || (system != ECGLeadSystems::Nab && standardLead)) {
            // A standard lead that the system shows in another form (aVR
            // in Cabrera) has no record of its own.
            if (system == ECGLeadSystems::Cabrera && lead == ECGChannelNames::aVR)
                continue;
            if (system == ECGLeadSystems::Standard && lead == ECGChannelNames::invAVR)
                continue;
            raws.insert(conversion.rawChannel(lead));
        }
    }
    return raws;
}

RecordedSampleArray makeSamples(Generator& random, const LeadSystemConversion& conversion, int sampleCount)
{
    const std::set<ECGChannelNames> raws = storedRawChannels(conversion);
    std::vector<RecordedSample> samples(static_cast<std::size_t>(sampleCount));
    for (int i = 0; i < sampleCount; ++i) {
        RecordedSample& sample = samples[static_cast<std::size_t>(i)];
        // Covers the full range of a short, both extremes included. Channels outside the set get
        // no value here.
        for (const ECGChannelNames raw : raws)
            sample.ecgSample.setValue(raw, static_cast<short>(random.between(-32768, 32767)));
        // Hardware marks 1..4; mark 4 is not kept by record files.
        for (int mark = 1; mark <= 4; ++mark) {
            // Each mark has its own draw for each sample; with 160 samples that makes about 160 *
            // 0.06 = 9.6 settings per mark.
            if (random.chance(6))
                sample.ecgSample.setHWGlobalMark(static_cast<ECGGlobalMarks>(mark));
        }
        // Samples 0, 8, 16 and so on get a value, in step with the 8 passed to the array below;
        // 160 samples give 20 values.
        if (conversion.hasResp() && i % 8 == 0)
            sample.rheoSample.SetValue(random.between(std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
    }
    static constexpr std::array<int, 3> frequencies{250, 500, 1000};
    RecordedSampleArray array(conversion, samples, frequencies[static_cast<std::size_t>(random.between(0, 2))], 8);

    const QList<ECGChannelNames> channels = conversion.channelTypes();
    for (const ECGParameterSource source : {ECGParameterSource::AUTO, ECGParameterSource::USER}) {
        for (const ECGGlobalMarks type : kStoredGlobalMarks)
            array.setMarkArray(source, type, random.markIndexes(sampleCount));
        QList<ECGChannelNames> leads;
        if (source == ECGParameterSource::AUTO) {
            leads = QList<ECGChannelNames>(kStandardLeads.begin(), kStandardLeads.end());
        } else {
            // mid() returns what there is when the conversion has fewer than 12 channels.
            leads = channels.mid(0, 12);
        }
        for (const ECGChannelNames lead : leads) {
            // About one lead in five gets no count, so records with unset counts occur too.
            if (random.chance(80))
                array.setNumR(source, lead, random.between(0, 300));
            for (int type = 1; type <= 30; ++type) {
                // On average 30 * 0.15 = 4.5 types are chosen per lead and source, and a chosen
                // type may still get an empty list.
                if (random.chance(15))
                    array.setMarkArray(source, lead, static_cast<ECGLocalMarks>(type),
                                       random.markIndexes(sampleCount));
            }
        }
    }
    array.setNumQRS(ECGParameterSource::AUTO, random.between(0, 300));
    if (random.chance(70))
        array.setNumQRS(ECGParameterSource::USER, random.between(0, 300));
    return array;
}

ECGComplexLocalParameters localComplex(Generator& random)
{
    ECGComplexLocalParameters complex;
    for (int t = 0; t < ECGComplexLocalParameters::TypeCount; ++t) {
        const auto type = static_cast<ECGComplexLocalParameterTypes>(t);
        // Types 0 to 25 get durations and the rest amplitudes, so a type added to the enum before
        // that border shifts the split. A duration draw of 9 becomes 9 / 8.0 = 1.125, which a
        // double holds exactly.
        complex.setParameter(type, t <= 25 ? random.duration() : random.amplitude());
    }
    return complex;
}

ECGComplexGlobalParameters globalComplex(Generator& random)
{
    ECGComplexGlobalParameters complex;
    // Types 1 to 3 are not kept by record files and stay 0.
    for (const auto type : {ECGComplexGlobalParameterTypes::GdP, ECGComplexGlobalParameterTypes::GdPQ,
                            ECGComplexGlobalParameterTypes::GdQRS, ECGComplexGlobalParameterTypes::GdQT,
                            ECGComplexGlobalParameterTypes::GRR, ECGComplexGlobalParameterTypes::GdQTc})
        complex.setParameter(type, random.duration());
    return complex;
}

ECGComplexParameters makeComplexParameters(Generator& random, const LeadSystemConversion& conversion)
{
    ECGComplexParameters parameters;
    const QList<ECGChannelNames> userLeads = conversion.channelTypes().mid(0, 12);
    for (const ECGParameterSource source : {ECGParameterSource::AUTO, ECGParameterSource::USER}) {
        const int globalCount = random.between(0, 4);
        // Indexes count up from 0 without gaps; a count of 0 leaves this source without global
        // complexes.
        for (int i = 0; i < globalCount; ++i)
            parameters.insertComplex(source, i, globalComplex(random));

        const QList<ECGChannelNames> leads = source == ECGParameterSource::AUTO
            ? QList<ECGChannelNames>(kStandardLeads.begin(), kStandardLeads.end())
            : userLeads;
        for (const ECGChannelNames lead : leads) {
            // About half of the leads stay without complexes; a lead that passes gets one to
            // three.
            if (!random.chance(50))
                continue;
            const int count = random.between(1, 3);
            for (int i = 0; i < count; ++i)
                parameters.insertComplex(source, lead, i, localComplex(random));
        }
    }
    // AUTO first: setting an AUTO number also sets the USER one.
    for (const auto type : {ECGComplexGlobalStatisticsTypes::global_P_number,
                            ECGComplexGlobalStatisticsTypes::global_PQ_number,
                            ECGComplexGlobalStatisticsTypes::global_QRS_number,
                            ECGComplexGlobalStatisticsTypes::global_QT_number}) {
        // The range takes in -1 and 0 as well as positive numbers.
        parameters.setStatisticParameter(ECGParameterSource::AUTO, type, random.between(-1, 400));
        if (random.chance(50))
            parameters.setStatisticParameter(ECGParameterSource::USER, type, random.between(-1, 400));
    }
    parameters.setGlobalQtcFormula(ECGParameterSource::AUTO, random.between(-1, 6));
    if (random.chance(50))
        parameters.setGlobalQtcFormula(ECGParameterSource::USER, random.between(-1, 6));
    return parameters;
}

QDate randomDate(Generator& random)
{
    // Stopping at day 28 makes the date valid in any month, February included.
    return QDate(random.between(1900, 2099), random.between(1, 12), random.between(1, 28));
}

} // namespace

// The sample count must be at least 1, because mark indexes are drawn from 0 to sampleCount - 1.
ECGDocument makeDocument(quint32 seed, const LeadSystemConversion& conversion, int sampleCount)
{
    Generator random(seed);
    const RecordedSampleArray samples = makeSamples(random, conversion, sampleCount);
    const ECGComplexParameters parameters = makeComplexParameters(random, conversion);

    // The second text has at least one character, while the others may be empty. The fifth
    // argument covers the range of a signed byte.
    const PatientRecord patient(random.text(0, 12), random.text(1, 16), random.text(0, 12), random.text(0, 10),
                                random.between(-128, 127), randomDate(random), random.between(0, 230),
                                random.between(0, 200), random.text(0, 40));
    const DoctorRecord doctor(random.text(0, 20), random.text(0, 20));

    static constexpr std::array<MainsFilterMode, 3> mains{MainsFilterMode::MDisabled, MainsFilterMode::M50Hz,
                                                          MainsFilterMode::M60Hz};
    static constexpr std::array<AntiDriftFilterMode, 3> drift{
        AntiDriftFilterMode::ADDisabled, AntiDriftFilterMode::AD005, AntiDriftFilterMode::AD050};
    // The middle mode is cast from a number from 0 to 5 and so relies on the enum's numbering; the
    // other two are picked from lists of named values.
    const DeviceFilterState filters(mains[static_cast<std::size_t>(random.between(0, 2))],
                                    static_cast<AntiTremorFilterMode>(random.between(0, 5)),
                                    drift[static_cast<std::size_t>(random.between(0, 2))]);
    // Record files do not keep the device version.
    const DeviceRecord device(random.text(0, 12), random.text(0, 12), QString(), filters);

    const QDateTime acquired(randomDate(random),
                             QTime(random.between(0, 23), random.between(0, 59), random.between(0, 59)));
    const ECGStudy study(acquired, random.text(0, 60));

    // Angles from -180 to 180 fit a qint16, so the casts lose nothing.
    const AutoGlobalEcgParameters axes(static_cast<qint16>(random.between(-180, 180)),
                                       static_cast<qint16>(random.between(-180, 180)),
                                       static_cast<qint16>(random.between(-180, 180)));
    const AutoGlobalRheoParameters respiration(random.between(0, 60));

    QList<unsigned short> codes;
    // Codes span the whole range of an unsigned short and may repeat; the list may be empty.
    const int codeCount = random.between(0, 6);
    for (int i = 0; i < codeCount; ++i)
        codes.append(static_cast<unsigned short>(random.between(0, 65535)));

    // The number 42 and the text abc give K42-abc. The letters in text() include no percent sign,
    // so a drawn text cannot look like a place marker.
    const QString ident = QStringLiteral("K%1-%2").arg(random.between(0, 999)).arg(random.text(0, 8));
    // The index is made from the same ident that is stored beside it, which is also how
    // expectSameRecord() works out the index it expects.
    return ECGDocument(samples, doctor, patient, device, study, axes, respiration, parameters,
                       ECGIndex::createFromIdent(ident), QString(), codes, ident);
}

} // namespace randomrecord
