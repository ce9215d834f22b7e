#include "analysis/qt/mirvanlibutilities.h"

#include "analysis/axisangle.h"

#include <cmath>
#include <cstdint>

namespace mirvanlibutilities {

// Reordering or shortening this list would attach measurements to the wrong lead or leave some
// out.
const QList<ECGChannelNames> _standardLeads = {
    ECGChannelNames::I,   ECGChannelNames::II,  ECGChannelNames::III, ECGChannelNames::aVR,
    ECGChannelNames::aVL, ECGChannelNames::aVF, ECGChannelNames::V1,  ECGChannelNames::V2,
    ECGChannelNames::V3,  ECGChannelNames::V4,  ECGChannelNames::V5,  ECGChannelNames::V6,
};

namespace {

using Block = mirvan::MirvanResult::Measurements;

// Global marks are numbered on from nP, so the enum values after it must follow the result's order
// without gaps.
constexpr int kFirstGlobalMark = static_cast<int>(ECGGlobalMarks::nP);

// The result's value place of each record-model complex value: QTc (type 2)
// stands at place 25 of the result, types 3-25 at places 2-24.
std::size_t resultPlace(int type)
{
    if (type == static_cast<int>(ECGComplexLocalParameterTypes::QTc))
        return Block::QTC_PLACE;
    // Closes the gap left by moving QTc away: type 3 reads place 2 and type 25 reads place 24.
    // Types 0 and 1 keep their own number.
    if (type > static_cast<int>(ECGComplexLocalParameterTypes::QTc)
        && type <= static_cast<int>(ECGComplexLocalParameterTypes::INTDEF))
        return static_cast<std::size_t>(type - 1);
    return static_cast<std::size_t>(type);
}

template <typename T>
T entryOrZero(const std::vector<T>& values, std::size_t index)
{
    // A value vector may be shorter than the list of complexes; its missing entries come out as 0,
    // which looks the same as a measured 0.
    return index < values.size() ? values[index] : T {};
}

// Whole degrees towards zero, then the low 16 bits.
qint16 wholeDegrees(double angle)
{
    // Converting NaN, an infinity or a value outside the 32-bit range to an integer is undefined
    // in C++, so these give 0.
    if (!std::isfinite(angle) || std::fabs(angle) >= 2147483648.0)
        return 0;
    // The cast cuts the fraction: -30.7 becomes -30, whose low 16 bits read back as -30.
    return static_cast<qint16>(static_cast<std::uint16_t>(static_cast<std::int32_t>(angle) & 0xFFFF));
}

} // namespace

ECGComplexParameters getEcgComplexParameters(const mirvan::MirvanResult& result)
{
    ECGComplexLocalMap locals;
    for (int place = 0; place < _standardLeads.size(); ++place) {
        const Block& block = result.measurements[static_cast<std::size_t>(place)];
        QList<ECGComplexLocalParameters> complexes;
        // The length of RR sets how many complexes the lead gets, whatever the length of its other
        // vectors. A lead with an empty RR still enters the map, with an empty list.
        for (std::size_t j = 0; j < block.RR.size(); ++j) {
            ECGComplexLocalParameters complex;
            for (int type = 0; type < ECGComplexLocalParameters::TypeCount; ++type)
                complex.setParameter(static_cast<ECGComplexLocalParameterTypes>(type),
                                     entryOrZero(block.value(resultPlace(type)), j));
            complexes.append(complex);
        }
        locals.insert(_standardLeads.at(place), complexes);
    }

    ECGComplexGlobalList globals;
    // GRR plays the same part for the global values, so the global count can differ from that of a
    // lead.
    for (std::size_t j = 0; j < result.GRR.size(); ++j) {
        ECGComplexGlobalParameters complex;
        for (int type = 0; type < ECGComplexGlobalParameters::TypeCount; ++type)
            complex.setParameter(static_cast<ECGComplexGlobalParameterTypes>(type),
                                 entryOrZero(result.global_value(static_cast<std::size_t>(type)), j));
        globals.append(complex);
    }

    ECGComplexGlobalStatistics statistics;
    for (int type = 0; type < ECGComplexGlobalStatistics::TypeCount; ++type)
        statistics.setParameter(static_cast<ECGComplexGlobalStatisticsTypes>(type),
                                result.global_count(static_cast<std::size_t>(type)));

    return ECGComplexParameters(globals, locals, statistics, result.flag_QTc);
}

QList<ECGGlobalMarkEntry> getGlobalMarks(const mirvan::MirvanResult& result, bool automatic, bool user)
{
    QList<ECGGlobalMarkEntry> marks;
    for (std::size_t g = 0; g < mirvan::MirvanResult::GLOBAL_MARK_COUNT; ++g) {
        const auto type = static_cast<ECGGlobalMarks>(kFirstGlobalMark + static_cast<int>(g));
        // The result does not record a source. With both flags set, every position is listed
        // twice, once as AUTO and once as USER; with neither, the list is empty.
        if (automatic)
            copyMarks(result.global_mark(g), marks, ECGParameterSource::AUTO, type);
        if (user)
            copyMarks(result.global_mark(g), marks, ECGParameterSource::USER, type);
    }
    return marks;
}

QList<ECGLocalMarkEntry> getLocalMarks(const mirvan::MirvanResult& result, bool automatic, bool user)
{
    QList<ECGLocalMarkEntry> marks;
    for (int place = 0; place < _standardLeads.size(); ++place) {
        const Block& block = result.measurements[static_cast<std::size_t>(place)];
        const ECGChannelNames lead = _standardLeads.at(place);
        for (std::size_t k = 0; k < Block::MARK_KINDS; ++k) {
            // The record model numbers local marks from 1 while the result counts from 0, so k = 0
            // becomes kind 1.
            const auto kind = static_cast<ECGLocalMarks>(static_cast<int>(k) + 1);
            if (automatic)
                copyMarks(block.mark(k), marks, ECGParameterSource::AUTO, lead, kind);
            if (user)
                copyMarks(block.mark(k), marks, ECGParameterSource::USER, lead, kind);
        }
    }
    return marks;
}

int getGlobalNumQRS(const mirvan::MirvanResult& result)
{
    return static_cast<int>(result.nR.size());
}

AutoGlobalEcgParameters getAutoGlobalECGParameters(const mirvan::MirvanResult& result)
{
    // The library's own angles: those its axis class and interpretation
    // used (an angle from mean aR alone would differ from them).
    return AutoGlobalEcgParameters(wholeDegrees(result.angle_P), wholeDegrees(result.angle_QRS),
                                   wholeDegrees(result.angle_T));
}

QList<unsigned short> getDiagnoses(const mirvan::MirvanResult& result)
{
    QList<unsigned short> codes;
    // Keeps the order and any repeats; only the low 16 bits of each code survive.
    for (const auto diagnosis : result.diagnoses)
        codes.append(static_cast<unsigned short>(static_cast<std::int32_t>(diagnosis)));
    return codes;
}

// Counts RR entries, not R marks, so each number equals the complexes getEcgComplexParameters
// builds for that lead.
QMap<ECGChannelNames, int> getLocalNumR(const mirvan::MirvanResult& result)
{
    QMap<ECGChannelNames, int> counts;
    for (int place = 0; place < _standardLeads.size(); ++place)
        counts.insert(_standardLeads.at(place),
                      static_cast<int>(result.measurements[static_cast<std::size_t>(place)].RR.size()));
    return counts;
}

// Appends without clearing, which lets the callers gather several kinds and sources in one list.
void copyMarks(const std::vector<int>& positions, QList<ECGGlobalMarkEntry>& list, ECGParameterSource source,
               ECGGlobalMarks markType)
{
    for (const int position : positions)
        list.append(ECGGlobalMarkEntry(position, source, markType));
}

void copyMarks(const std::vector<int>& positions, QList<ECGLocalMarkEntry>& list, ECGParameterSource source,
               ECGChannelNames lead, ECGLocalMarks markType)
{
    for (const int position : positions)
        list.append(ECGLocalMarkEntry(position, source, lead, markType));
}

double getAverageInterval(const std::vector<double>& values)
{
    // Avoids 0 / 0, which would give NaN and carry on into the angle.
    if (values.empty())
        return 0.0;
    double sum = 0.0;
    for (const double value : values)
        sum += value;
    return sum / static_cast<double>(values.size());
}

double getAngleAVF(double leadI, double aVF)
{
    return mirvan::axis_angle(leadI, aVF);
}

// Averages each lead first and takes one angle of the two means, which is not the mean of the
// single angles. An empty vector counts as amplitude 0.
double getAngleAVF(const std::vector<double>& leadI, const std::vector<double>& aVF)
{
    return getAngleAVF(getAverageInterval(leadI), getAverageInterval(aVF));
}

} // namespace mirvanlibutilities
