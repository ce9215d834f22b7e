/*
 * Gives a default record its placeholder texts instead of empty ones.
 */
#include "model/doctorrecord.h"

DoctorRecord::DoctorRecord()
    : m_organizationName(QStringLiteral("неизв."))
    , m_userName(QStringLiteral("неизв."))
{ }
