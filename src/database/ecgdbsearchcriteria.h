#pragma once

#include "database/databaseenumerations.h"
#include "database/datetimerange.h"
#include "model/ecgenumerations.h"

#include <QString>

// The ECG part of a database search. The ident is compared exactly (empty
// means any); each valid end of the received range bounds the received time;
// cable type and lead system 0 mean any; a tristate Any adds no condition.
class ECGDBSearchCriteria
{
public:
    ECGDBSearchCriteria() = default;
    ECGDBSearchCriteria(const QString& ident, const DateTimeRange& received,
                        ECGCableTypes cableType, ECGLeadSystems leadSystem, TristateType hasRheo,
                        TristateType hasPM, TristateType hasBreaks);

    QString ident() const { return m_ident; }
    DateTimeRange received() const { return m_received; }
    ECGCableTypes cableType() const { return m_cableType; }
    ECGLeadSystems leadSystem() const { return m_leadSystem; }
    TristateType hasRheo() const { return m_hasRheo; }
    TristateType hasPM() const { return m_hasPM; }
    TristateType hasBreaks() const { return m_hasBreaks; }
    void setIdent(const QString& ident) { m_ident = ident; }
    void setReceived(const DateTimeRange& received) { m_received = received; }
    void setCableType(ECGCableTypes cableType) { m_cableType = cableType; }
    void setLeadSystem(ECGLeadSystems leadSystem) { m_leadSystem = leadSystem; }
    void setHasRheo(TristateType hasRheo) { m_hasRheo = hasRheo; }
    void setHasPM(TristateType hasPM) { m_hasPM = hasPM; }
    void setHasBreaks(TristateType hasBreaks) { m_hasBreaks = hasBreaks; }

private:
    QString m_ident;
    DateTimeRange m_received;
    ECGCableTypes m_cableType = ECGCableTypes::NotGiven;
    ECGLeadSystems m_leadSystem = ECGLeadSystems::Unknown;
    TristateType m_hasRheo = TristateType::Any;
    TristateType m_hasPM = TristateType::Any;
    TristateType m_hasBreaks = TristateType::Any;
};
