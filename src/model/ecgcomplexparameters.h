#pragma once

// All complex parameters of a record: the global complexes, the per-lead
// complexes, the statistics and the QTc formula number, each for the AUTO and
// the USER side. The value 1 (AUTO) of ECGParameterSource selects the AUTO
// side, every other value the USER side.

#include "model/documentcheckresult.h"
#include "model/ecgcomplexglobalparameters.h"
#include "model/ecgcomplexglobalstatistics.h"
#include "model/ecgcomplexlocalparameters.h"
#include "model/ecgenumerations.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <cstdint>

using ECGComplexGlobalList = QList<ECGComplexGlobalParameters>;
using ECGComplexLocalList = QList<ECGComplexLocalParameters>;
using ECGComplexLocalMap = QMap<ECGChannelNames, QList<ECGComplexLocalParameters>>;

class ECGComplexParameters
{
public:
    ECGComplexParameters();
    // Both sides get the same values.
    ECGComplexParameters(const ECGComplexGlobalList& globals, const ECGComplexLocalMap& locals,
                         const ECGComplexGlobalStatistics& statistics, int qtcFormula);
    ECGComplexParameters(const ECGComplexGlobalList& autoGlobals, const ECGComplexLocalMap& autoLocals,
                         const ECGComplexGlobalStatistics& autoStatistics, int autoQtcFormula,
                         const ECGComplexGlobalList& userGlobals, const ECGComplexLocalMap& userLocals,
                         const ECGComplexGlobalStatistics& userStatistics, int userQtcFormula);

    // --- Global complexes (index = position in the side's list) ---
    int complexCount(ECGParameterSource source) const;
    bool hasComplexParameters(ECGParameterSource source, int index) const;
    // A copy of the complex; an all-zero complex when the index is not valid.
    ECGComplexGlobalParameters getComplexParameters(ECGParameterSource source, int index) const;
    // Inserts before index; an index at or below 0 inserts at the front, one at
    // or beyond the count appends.
    void insertComplex(ECGParameterSource source, int index, const ECGComplexGlobalParameters& parameters);
    // Replaces the complex at a valid index; an invalid index changes nothing.
    void setComplexPrameters(ECGParameterSource source, int index, const ECGComplexGlobalParameters& parameters);
    void removeComplex(ECGParameterSource source, int index);
    void removeAllGlobalComplexes(ECGParameterSource source);
    void setParameter(ECGParameterSource source, int index, ECGComplexGlobalParameterTypes type, double value);
    void setParameter(ECGParameterSource source, int index, const QList<ECGComplexGlobalParameterTypes>& types,
                      double value);
    void setAutoComplexParameters(const ECGComplexGlobalList& globals);
    void setUserComplexParameters(const ECGComplexGlobalList& globals);
    void revertGlobalComlexesToAuto();
    void revertToAuto(int index);
    QList<double> getParameterArray(ECGParameterSource source, ECGComplexGlobalParameterTypes type) const;
    // Stores value i under the type in complex i, appending zeroed complexes
    // while there are fewer complexes than values; never shortens the list.
    void setParameterArray(ECGParameterSource source, ECGComplexGlobalParameterTypes type,
                           const QList<double>& values);

    // --- Local complexes (per lead) ---
    QList<ECGChannelNames> getChannelList(ECGParameterSource source) const;
    int complexCount(ECGParameterSource source, ECGChannelNames lead) const;
    bool hasComplexParameters(ECGParameterSource source, ECGChannelNames lead, int index) const;
    // A copy of the complex; an all-zero complex when lead or index is not valid.
    ECGComplexLocalParameters getComplexParameters(ECGParameterSource source, ECGChannelNames lead,
                                                   int index) const;
    // Creates the lead when absent; the index is clamped as for global complexes.
    void insertComplex(ECGParameterSource source, ECGChannelNames lead, int index,
                       const ECGComplexLocalParameters& parameters);
    // Replaces the complex at a valid lead and index; otherwise changes nothing.
    void setComplexPrameters(ECGParameterSource source, ECGChannelNames lead, int index,
                             const ECGComplexLocalParameters& parameters);
    void removeComplex(ECGParameterSource source, ECGChannelNames lead, int index);
    void removeComplex(ECGParameterSource source, ECGChannelNames lead);
    void removeAllLocalComplexes(ECGParameterSource source);
    void setParameter(ECGParameterSource source, ECGChannelNames lead, int index,
                      ECGComplexLocalParameterTypes type, double value);
    void setParameter(ECGParameterSource source, ECGChannelNames lead, int index,
                      const QList<ECGComplexLocalParameterTypes>& types, double value);
    void setAutoComplexParameters(const ECGComplexLocalMap& locals);
    void setUserComplexParameters(const ECGComplexLocalMap& locals);
    void revertLocalComplexesToAuto();
    void revertToAuto(ECGChannelNames lead);
    void revertToAuto(ECGChannelNames lead, int index);
    QList<double> getParameterArray(ECGParameterSource source, ECGChannelNames lead,
                                    ECGComplexLocalParameterTypes type) const;
    // As the global form; the lead is added (with an empty list) when absent,
    // even for an empty value list.
    void setParameterArray(ECGParameterSource source, ECGChannelNames lead, ECGComplexLocalParameterTypes type,
                           const QList<double>& values);

    // --- Statistics and QTc formula ---
    ECGComplexGlobalStatistics getComplexGlobalStatistics(ECGParameterSource source) const;
    // Replaces the statistics of the named side only.
    void setComplexGlobalStatistics(ECGParameterSource source, const ECGComplexGlobalStatistics& statistics);
    int getStatisticParameter(ECGParameterSource source, ECGComplexGlobalStatisticsTypes type) const;
    // AUTO sets the AUTO and the USER value; any other source the USER value.
    void setStatisticParameter(ECGParameterSource source, ECGComplexGlobalStatisticsTypes type, int value);
    int getGlobalQtcFormula(ECGParameterSource source) const;
    // AUTO sets both formula numbers; any other source the USER one.
    void setGlobalQtcFormula(ECGParameterSource source, int value);

    // Read access without copies, for callers that only read.
    const ECGComplexGlobalList& globalComplexes(ECGParameterSource source) const;
    const ECGComplexLocalMap& localComplexes(ECGParameterSource source) const;

    // --- Comparison ---
    DocumentCheckResult checkCompare(const ECGComplexParameters& other) const;
    static DocumentCheckResult checkCompare(const QString& prefix, const ECGComplexGlobalList& own,
                                            const ECGComplexGlobalList& other);
    static DocumentCheckResult checkCompare(const QString& prefix, const ECGComplexLocalList& own,
                                            const ECGComplexLocalList& other);
    static DocumentCheckResult checkCompare(const QString& prefix, const ECGComplexLocalMap& own,
                                            const ECGComplexLocalMap& other);

    // Exact equality of every member of both sides.
    bool operator==(const ECGComplexParameters& other) const;
    bool operator!=(const ECGComplexParameters& other) const { return !(*this == other); }

private:
    static bool isAuto(ECGParameterSource source) { return source == ECGParameterSource::AUTO; }
    ECGComplexGlobalList& globals(ECGParameterSource source) { return isAuto(source) ? m_autoGlobals : m_userGlobals; }
    ECGComplexLocalMap& locals(ECGParameterSource source) { return isAuto(source) ? m_autoLocals : m_userLocals; }

    ECGComplexGlobalList m_autoGlobals;
    std::int32_t m_autoQtcFormula = -1;
    ECGComplexGlobalList m_userGlobals;
    std::int32_t m_userQtcFormula = -1;
    ECGComplexLocalMap m_autoLocals;
    ECGComplexLocalMap m_userLocals;
    ECGComplexGlobalStatistics m_autoStatistics;
    ECGComplexGlobalStatistics m_userStatistics;
};

Q_DECLARE_METATYPE(ECGComplexParameters)
