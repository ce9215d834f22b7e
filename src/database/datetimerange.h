#pragma once

#include <QDateTime>
#include <QMetaType>

// A range of date-times, used for the received time of a search. The ends are
// kept as given (no ordering, no check); a search applies each valid end by
// itself.
class DateTimeRange
{
public:
    DateTimeRange() = default;
    DateTimeRange(const QDateTime& from, const QDateTime& to);

    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    void setDateTimeFrom(const QDateTime& from) { m_from = from; }
    void setDateTimeTo(const QDateTime& to) { m_to = to; }

    // True only when both ends are valid.
    bool isValid() const;

private:
    QDateTime m_from;
    QDateTime m_to;
};

Q_DECLARE_METATYPE(DateTimeRange)
