#pragma once

// When a record was made and what the doctor concluded.

#include <QDateTime>
#include <QMetaType>
#include <QString>

class ECGStudy
{
public:
    // Stamped with the current local date-time, no conclusion.
    ECGStudy();
    ECGStudy(const QDateTime& acquired, const QString& conclusion);

    QDateTime acquired() const { return m_acquired; }
    void setAcquired(const QDateTime& acquired) { m_acquired = acquired; }

    QString conclusion() const { return m_conclusion; }
    void setConclusion(const QString& conclusion) { m_conclusion = conclusion; }

    bool operator==(const ECGStudy& other) const;
    bool operator!=(const ECGStudy& other) const { return !(*this == other); }

private:
    QDateTime m_acquired;
    QString m_conclusion;
};

Q_DECLARE_METATYPE(ECGStudy)
