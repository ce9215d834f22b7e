/*
 * Stamps a new study with the clock and compares studies by instant and exact text.
 */
#include "model/ecgstudy.h"

ECGStudy::ECGStudy() : m_acquired(QDateTime::currentDateTime())
{
}

ECGStudy::ECGStudy(const QDateTime& acquired, const QString& conclusion)
    : m_acquired(acquired), m_conclusion(conclusion)
{
}

bool ECGStudy::operator==(const ECGStudy& other) const
{
    return m_acquired == other.m_acquired && m_conclusion == other.m_conclusion;
}
