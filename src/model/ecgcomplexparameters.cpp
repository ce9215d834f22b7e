/*
 * Keeps two parallel sets of measurements, an auto one and a user one, each with global complexes,
 * per-lead local complexes, statistics and a QTc formula number. The read accessors pick the set
 * through isAuto, so a source that is not auto reads the user set. List edits share a few small
 * templates: inserting clamps a bad index, while replacing and removing ignore it and reading
 * hands back a default record. The revert methods copy auto values over user ones, and the
 * checkCompare overloads build up from single lists to the whole record.
 */
#include "model/ecgcomplexparameters.h"

namespace {

// Shared by the global and the local comparison, so the same 0.1 serves times in milliseconds and
// amplitudes in microvolts. Durations of 80 and 80.05 count as agreeing, 80 and 80.2 do not.
constexpr double ComplexTolerance = 0.1;

// With three entries, index -2 puts the value first, 1 puts it before the second entry, and 7
// appends it as the fourth rather than leaving a gap.
template <typename List, typename Value>
void insertClamped(List& list, int index, const Value& value)
{
    if (index <= 0)
        list.prepend(value);
    else if (index >= list.size())
        list.append(value);
    else
        list.insert(index, value);
}

// The index one past the end is not valid here, so on an empty list every index is refused.
// Callers that replace, read or remove test this before at() or operator[], which require an index
// in range.
template <typename List>
bool isValidIndex(const List& list, int index)
{
    return index >= 0 && index < list.size();
}

template <typename List, typename Type>
void writeParameterArray(List& list, Type type, const QList<double>& values)
{
    using Complex = typename List::value_type;
    // Growing first gives each value a complex to land in; the new ones are default records apart
    // from this one type. Two complexes and four values end as four complexes.
    while (list.size() < values.size())
        list.append(Complex());
    // Complexes beyond the last value keep what they had: three values written to five complexes
    // leave the fourth and fifth unchanged, and an empty array changes no complex.
    for (int i = 0; i < values.size(); ++i)
        list[i].setParameter(type, values.at(i));
}

template <typename List, typename Type>
QList<double> readParameterArray(const List& list, Type type)
{
    QList<double> values;
    values.reserve(list.size());
    for (const auto& complex : list)
        values.append(complex.getParameter(type));
    return values;
}

} // namespace

ECGComplexParameters::ECGComplexParameters() = default;

// One set of measurements fills both sides, so the user side begins as a copy of the auto side,
// statistics and QTc formula included.
ECGComplexParameters::ECGComplexParameters(const ECGComplexGlobalList& globals, const ECGComplexLocalMap& locals,
                                           const ECGComplexGlobalStatistics& statistics, int qtcFormula)
    : m_autoGlobals(globals),
      m_autoQtcFormula(qtcFormula),
      m_userGlobals(globals),
      m_userQtcFormula(qtcFormula),
      m_autoLocals(locals),
      m_userLocals(locals),
      m_autoStatistics(statistics),
      m_userStatistics(statistics)
{
}

ECGComplexParameters::ECGComplexParameters(const ECGComplexGlobalList& autoGlobals,
                                           const ECGComplexLocalMap& autoLocals,
                                           const ECGComplexGlobalStatistics& autoStatistics, int autoQtcFormula,
                                           const ECGComplexGlobalList& userGlobals,
                                           const ECGComplexLocalMap& userLocals,
                                           const ECGComplexGlobalStatistics& userStatistics, int userQtcFormula)
    : m_autoGlobals(autoGlobals),
      m_autoQtcFormula(autoQtcFormula),
      m_userGlobals(userGlobals),
      m_userQtcFormula(userQtcFormula),
      m_autoLocals(autoLocals),
      m_userLocals(userLocals),
      m_autoStatistics(autoStatistics),
      m_userStatistics(userStatistics)
{
}

// ---------------------------------------------------------------- globals

int ECGComplexParameters::complexCount(ECGParameterSource source) const
{
    return globalComplexes(source).size();
}

bool ECGComplexParameters::hasComplexParameters(ECGParameterSource source, int index) const
{
    return isValidIndex(globalComplexes(source), index);
}

// A bad index yields a default record, which looks like a stored one that was never filled. Call
// hasComplexParameters first where the difference matters.
ECGComplexGlobalParameters ECGComplexParameters::getComplexParameters(ECGParameterSource source, int index) const
{
    const ECGComplexGlobalList& list = globalComplexes(source);
    if (!isValidIndex(list, index))
        return ECGComplexGlobalParameters();
    return list.at(index);
}

void ECGComplexParameters::insertComplex(ECGParameterSource source, int index,
                                         const ECGComplexGlobalParameters& parameters)
{
    insertClamped(globals(source), index, parameters);
}

void ECGComplexParameters::setComplexPrameters(ECGParameterSource source, int index,
                                               const ECGComplexGlobalParameters& parameters)
{
    ECGComplexGlobalList& list = globals(source);
    if (isValidIndex(list, index))
        list[index] = parameters;
}

// Later complexes move down by one, so indices held by a caller go stale: after removing 1 of
// three, the former 2 is 1. The local lists are not touched and keep their own counts.
void ECGComplexParameters::removeComplex(ECGParameterSource source, int index)
{
    ECGComplexGlobalList& list = globals(source);
    if (isValidIndex(list, index))
        list.removeAt(index);
}

void ECGComplexParameters::removeAllGlobalComplexes(ECGParameterSource source)
{
    globals(source).clear();
}

void ECGComplexParameters::setParameter(ECGParameterSource source, int index, ECGComplexGlobalParameterTypes type,
                                        double value)
{
    ECGComplexGlobalList& list = globals(source);
    if (isValidIndex(list, index))
        list[index].setParameter(type, value);
}

void ECGComplexParameters::setParameter(ECGParameterSource source, int index,
                                        const QList<ECGComplexGlobalParameterTypes>& types, double value)
{
    ECGComplexGlobalList& list = globals(source);
    if (isValidIndex(list, index))
        list[index].setParameter(types, value);
}

void ECGComplexParameters::setAutoComplexParameters(const ECGComplexGlobalList& globals)
{
    m_autoGlobals = globals;
}

void ECGComplexParameters::setUserComplexParameters(const ECGComplexGlobalList& globals)
{
    m_userGlobals = globals;
}

// Replaces the list as a whole, so it also works when the counts differ and drops complexes that
// only the user list had. The user statistics and QTc formula stay as they are.
void ECGComplexParameters::revertGlobalComlexesToAuto()
{
    m_userGlobals = m_autoGlobals;
}

void ECGComplexParameters::revertToAuto(int index)
{
    // An index can be matched between the two sides only while the counts agree. With three auto
    // and four user complexes, index 2 may point at different beats, so nothing is copied.
    if (m_userGlobals.size() == m_autoGlobals.size() && isValidIndex(m_autoGlobals, index))
        m_userGlobals[index] = m_autoGlobals.at(index);
}

QList<double> ECGComplexParameters::getParameterArray(ECGParameterSource source,
                                                      ECGComplexGlobalParameterTypes type) const
{
    return readParameterArray(globalComplexes(source), type);
}

void ECGComplexParameters::setParameterArray(ECGParameterSource source, ECGComplexGlobalParameterTypes type,
                                             const QList<double>& values)
{
    writeParameterArray(globals(source), type, values);
}

// ----------------------------------------------------------------- locals

QList<ECGChannelNames> ECGComplexParameters::getChannelList(ECGParameterSource source) const
{
    // Lists leads by key, so a lead whose last complex was removed by index still appears, with a
    // count of 0.
    return localComplexes(source).keys();
}

int ECGComplexParameters::complexCount(ECGParameterSource source, ECGChannelNames lead) const
{
    const ECGComplexLocalMap& map = localComplexes(source);
    const auto it = map.constFind(lead);
    return it == map.constEnd() ? 0 : it->size();
}

bool ECGComplexParameters::hasComplexParameters(ECGParameterSource source, ECGChannelNames lead, int index) const
{
    const ECGComplexLocalMap& map = localComplexes(source);
    const auto it = map.constFind(lead);
    return it != map.constEnd() && isValidIndex(*it, index);
}

ECGComplexLocalParameters ECGComplexParameters::getComplexParameters(ECGParameterSource source,
                                                                     ECGChannelNames lead, int index) const
{
    const ECGComplexLocalMap& map = localComplexes(source);
    const auto it = map.constFind(lead);
    if (it == map.constEnd() || !isValidIndex(*it, index))
        return ECGComplexLocalParameters();
    return it->at(index);
}

void ECGComplexParameters::insertComplex(ECGParameterSource source, ECGChannelNames lead, int index,
                                         const ECGComplexLocalParameters& parameters)
{
    // operator[] creates an empty list for an absent lead, so the first insert also adds the lead
    // to the map; insertClamped then puts the complex at position 0 whatever the index.
    insertClamped(locals(source)[lead], index, parameters);
}

void ECGComplexParameters::setComplexPrameters(ECGParameterSource source, ECGChannelNames lead, int index,
                                               const ECGComplexLocalParameters& parameters)
{
    // find is used instead of operator[] so that a write to an absent lead does not create it.
    ECGComplexLocalMap& map = locals(source);
    const auto it = map.find(lead);
    if (it != map.end() && isValidIndex(*it, index))
        (*it)[index] = parameters;
}

// Taking out the only remaining complex leaves the lead in the map with an empty list, which
// checkCompare still counts as present. The overload without an index drops the lead itself.
void ECGComplexParameters::removeComplex(ECGParameterSource source, ECGChannelNames lead, int index)
{
    ECGComplexLocalMap& map = locals(source);
    const auto it = map.find(lead);
    if (it != map.end() && isValidIndex(*it, index))
        it->removeAt(index);
}

void ECGComplexParameters::removeComplex(ECGParameterSource source, ECGChannelNames lead)
{
    locals(source).remove(lead);
}

void ECGComplexParameters::removeAllLocalComplexes(ECGParameterSource source)
{
    locals(source).clear();
}

void ECGComplexParameters::setParameter(ECGParameterSource source, ECGChannelNames lead, int index,
                                        ECGComplexLocalParameterTypes type, double value)
{
    ECGComplexLocalMap& map = locals(source);
    const auto it = map.find(lead);
    if (it != map.end() && isValidIndex(*it, index))
        (*it)[index].setParameter(type, value);
}

void ECGComplexParameters::setParameter(ECGParameterSource source, ECGChannelNames lead, int index,
                                        const QList<ECGComplexLocalParameterTypes>& types, double value)
{
    ECGComplexLocalMap& map = locals(source);
    const auto it = map.find(lead);
    if (it != map.end() && isValidIndex(*it, index))
        (*it)[index].setParameter(types, value);
}

void ECGComplexParameters::setAutoComplexParameters(const ECGComplexLocalMap& locals)
{
    m_autoLocals = locals;
}

void ECGComplexParameters::setUserComplexParameters(const ECGComplexLocalMap& locals)
{
    m_userLocals = locals;
}

// Unlike the per-lead reverts, this brings back leads the user side has lost and drops leads only
// it had.
void ECGComplexParameters::revertLocalComplexesToAuto()
{
    m_userLocals = m_autoLocals;
}

void ECGComplexParameters::revertToAuto(ECGChannelNames lead)
{
    const auto autoIt = m_autoLocals.constFind(lead);
    // The non-const find may detach the user map from data it shares with the auto map; autoIt
    // stays valid because it points into the data the auto map still holds.
    const auto userIt = m_userLocals.find(lead);
    // The whole list is copied, so the counts need not match, but a lead missing on either side is
    // left as it is.
    if (autoIt != m_autoLocals.constEnd() && userIt != m_userLocals.end())
        *userIt = *autoIt;
}

void ECGComplexParameters::revertToAuto(ECGChannelNames lead, int index)
{
    const auto autoIt = m_autoLocals.constFind(lead);
    const auto userIt = m_userLocals.find(lead);
    if (autoIt == m_autoLocals.constEnd() || userIt == m_userLocals.end())
        return;
    // Same rule as for the globals, applied per lead: user V1 with five complexes against four
    // auto ones stays unchanged, even at index 0.
    if (autoIt->size() == userIt->size() && isValidIndex(*autoIt, index))
        (*userIt)[index] = autoIt->at(index);
}

QList<double> ECGComplexParameters::getParameterArray(ECGParameterSource source, ECGChannelNames lead,
                                                      ECGComplexLocalParameterTypes type) const
{
    const ECGComplexLocalMap& map = localComplexes(source);
    const auto it = map.constFind(lead);
    // Reading an absent lead gives an empty array and does not add the lead.
    if (it == map.constEnd())
        return QList<double>();
    return readParameterArray(*it, type);
}

void ECGComplexParameters::setParameterArray(ECGParameterSource source, ECGChannelNames lead,
                                             ECGComplexLocalParameterTypes type, const QList<double>& values)
{
    // Adds the lead when it is absent, even for an empty array, which then leaves a lead with no
    // complexes.
    writeParameterArray(locals(source)[lead], type, values);
}

// ------------------------------------------------ statistics, QTc formula

ECGComplexGlobalStatistics ECGComplexParameters::getComplexGlobalStatistics(ECGParameterSource source) const
{
    return isAuto(source) ? m_autoStatistics : m_userStatistics;
}

void ECGComplexParameters::setComplexGlobalStatistics(ECGParameterSource source,
                                                      const ECGComplexGlobalStatistics& statistics)
{
    (isAuto(source) ? m_autoStatistics : m_userStatistics) = statistics;
}

int ECGComplexParameters::getStatisticParameter(ECGParameterSource source,
                                                ECGComplexGlobalStatisticsTypes type) const
{
    return (isAuto(source) ? m_autoStatistics : m_userStatistics).parameter(type);
}

void ECGComplexParameters::setStatisticParameter(ECGParameterSource source, ECGComplexGlobalStatisticsTypes type,
                                                 int value)
{
    if (isAuto(source))
        m_autoStatistics.setParameter(type, value);
    m_userStatistics.setParameter(type, value);
}

int ECGComplexParameters::getGlobalQtcFormula(ECGParameterSource source) const
{
    return isAuto(source) ? m_autoQtcFormula : m_userQtcFormula;
}

void ECGComplexParameters::setGlobalQtcFormula(ECGParameterSource source, int value)
{
    if (isAuto(source))
        m_autoQtcFormula = value;
    m_userQtcFormula = value;
}

// Hands out a reference to the member itself, so it must not outlive this object, and later edits
// to the list show through it.
const ECGComplexGlobalList& ECGComplexParameters::globalComplexes(ECGParameterSource source) const
{
    return isAuto(source) ? m_autoGlobals : m_userGlobals;
}

const ECGComplexLocalMap& ECGComplexParameters::localComplexes(ECGParameterSource source) const
{
    return isAuto(source) ? m_autoLocals : m_userLocals;
}

// Stricter than an empty checkCompare result: two records that differ only in a reserved
// statistic, or in a lead outside the compared table, are unequal here yet yield no difference
// there.
bool ECGComplexParameters::operator==(const ECGComplexParameters& other) const
{
    return m_autoGlobals == other.m_autoGlobals && m_autoQtcFormula == other.m_autoQtcFormula
        && m_userGlobals == other.m_userGlobals && m_userQtcFormula == other.m_userQtcFormula
        && m_autoLocals == other.m_autoLocals && m_userLocals == other.m_userLocals
        && m_autoStatistics == other.m_autoStatistics && m_userStatistics == other.m_userStatistics;
}

// ------------------------------------------------------------- comparison

DocumentCheckResult ECGComplexParameters::checkCompare(const QString& prefix, const ECGComplexGlobalList& own,
                                                       const ECGComplexGlobalList& other)
{
    DocumentCheckResult result;
    // Complexes are paired by index, so unequal counts would run past the shorter list or pair up
    // the wrong complexes. Counts of 3 and 2 yield a single code 1 entry ending in 3 / 2, and no
    // values are compared.
    if (own.size() != other.size()) {
        result.add(DocumentCheckResult::GlobalArraySizeDiffers,
                   prefix + QStringLiteral(" Global parameter arrays sizes differ: %1 / %2")
                                .arg(own.size())
                                .arg(other.size()));
        return result;
    }
    // arg is applied to the bracket text alone, so a percent sign in the prefix is never taken for
    // a marker.
    for (int i = 0; i < own.size(); ++i)
        result.add(own.at(i).checkCompare(prefix + QStringLiteral(" [%1]").arg(i), other.at(i), ComplexTolerance));
    return result;
}

DocumentCheckResult ECGComplexParameters::checkCompare(const QString& prefix, const ECGComplexLocalList& own,
                                                       const ECGComplexLocalList& other)
{
    DocumentCheckResult result;
    if (own.size() != other.size()) {
        result.add(DocumentCheckResult::LocalArraySizeDiffers,
                   prefix + QStringLiteral(" array sizes differ: %1 / %2").arg(own.size()).arg(other.size()));
        return result;
    }
    for (int i = 0; i < own.size(); ++i)
        result.add(own.at(i).checkCompare(prefix + QStringLiteral(" [%1]").arg(i), other.at(i), ComplexTolerance));
    return result;
}

DocumentCheckResult ECGComplexParameters::checkCompare(const QString& prefix, const ECGComplexLocalMap& own,
                                                       const ECGComplexLocalMap& other)
{
    // The leads looked at when two local maps are compared; the S1-S4 and
    // respiration leads are not among them.
    const QMap<ECGChannelNames, QString> leads{
        {ECGChannelNames::I, QStringLiteral("I")},       {ECGChannelNames::II, QStringLiteral("II")},
        {ECGChannelNames::III, QStringLiteral("III")},   {ECGChannelNames::aVR, QStringLiteral("aVR")},
        {ECGChannelNames::aVL, QStringLiteral("aVL")},   {ECGChannelNames::aVF, QStringLiteral("aVF")},
        {ECGChannelNames::V1, QStringLiteral("V1")},     {ECGChannelNames::V2, QStringLiteral("V2")},
        {ECGChannelNames::V3, QStringLiteral("V3")},     {ECGChannelNames::V4, QStringLiteral("V4")},
        {ECGChannelNames::V5, QStringLiteral("V5")},     {ECGChannelNames::V6, QStringLiteral("V6")},
        {ECGChannelNames::invAVR, QStringLiteral("-aVR")}, {ECGChannelNames::Ant, QStringLiteral("Ant")},
        {ECGChannelNames::Dor, QStringLiteral("Dor")},   {ECGChannelNames::Inf, QStringLiteral("Inf")},
    };

    DocumentCheckResult result;
    // Walks the table rather than either map, so differences come in ascending order of the
    // channel enumeration and a lead absent from both sides is passed over in silence.
    for (auto lead = leads.constBegin(); lead != leads.constEnd(); ++lead) {
        const auto ownIt = own.constFind(lead.key());
        const auto otherIt = other.constFind(lead.key());
        const bool inOwn = ownIt != own.constEnd();
        const bool inOther = otherIt != other.constEnd();
        // A lead held with an empty list counts as present, so against an absent lead it is
        // reported as missing.
        if (inOwn && !inOther) {
            result.add(DocumentCheckResult::LocalLeadMissing,
                       QStringLiteral("OTHER local parameters do not contain lead %1").arg(lead.value()));
        } else if (!inOwn && inOther) {
            result.add(DocumentCheckResult::LocalLeadMissing,
                       QStringLiteral("OWN local parameters do not contain lead %1").arg(lead.value()));
        } else if (inOwn && inOther) {
            result.add(checkCompare(prefix + QLatin1Char(' ') + lead.value(), *ownIt, *otherIt));
        }
    }
    return result;
}

DocumentCheckResult ECGComplexParameters::checkCompare(const ECGComplexParameters& other) const
{
    // No part stops the others: a size mismatch in the globals still lets locals, statistics and
    // formulas be compared, and differences are listed in this order.
    DocumentCheckResult result;
    result.add(checkCompare(QStringLiteral("AUTO GLOBAL"), m_autoGlobals, other.m_autoGlobals));
    result.add(checkCompare(QStringLiteral("USER GLOBAL"), m_userGlobals, other.m_userGlobals));
    result.add(checkCompare(QStringLiteral("AUTO LOCAL"), m_autoLocals, other.m_autoLocals));
    result.add(checkCompare(QStringLiteral("USER LOCAL"), m_userLocals, other.m_userLocals));
    // The trailing space is needed because the statistics comparison joins prefix and name
    // directly, giving AUTO GLOBAL STATISTICS global_P_number.
    result.add(m_autoStatistics.checkCompare(QStringLiteral("AUTO GLOBAL STATISTICS "), other.m_autoStatistics));
    result.add(m_userStatistics.checkCompare(QStringLiteral("USER GLOBAL STATISTICS "), other.m_userStatistics));
    if (m_autoQtcFormula != other.m_autoQtcFormula) {
        result.add(DocumentCheckResult::QtcFormulaDiffers,
                   QStringLiteral("GLOBAL AUTO FORMULA values are not equal: %1 / %2")
                       .arg(m_autoQtcFormula)
                       .arg(other.m_autoQtcFormula));
    }
    if (m_userQtcFormula != other.m_userQtcFormula) {
        result.add(DocumentCheckResult::QtcFormulaDiffers,
                   QStringLiteral("GLOBAL USER FORMULA values are not equal: %1 / %2")
                       .arg(m_userQtcFormula)
                       .arg(other.m_userQtcFormula));
    }
    return result;
}
