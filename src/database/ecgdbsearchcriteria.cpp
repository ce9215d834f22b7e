/*
 * Builds the ECG part of a search from all seven conditions at once, kept as given and unchecked;
 * an "any" value switches its condition off.
 */
#include "database/ecgdbsearchcriteria.h"

ECGDBSearchCriteria::ECGDBSearchCriteria(const QString& ident, const DateTimeRange& received,
                                         ECGCableTypes cableType, ECGLeadSystems leadSystem,
                                         TristateType hasRheo, TristateType hasPM,
                                         TristateType hasBreaks)
    : m_ident(ident)
    , m_received(received)
    , m_cableType(cableType)
    , m_leadSystem(leadSystem)
    , m_hasRheo(hasRheo)
    , m_hasPM(hasPM)
    , m_hasBreaks(hasBreaks)
{
}
