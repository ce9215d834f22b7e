#pragma once

#include "database/datetimerange.h"

#include <QWidget>

class QDateTimeEdit;
class QHBoxLayout;

// Two date-time editors, from and to, for the received-time filter of the
// database browser. Each end is optional: a disabled editor sets no end. Both
// start disabled; a mouse press on a disabled one switches it on (and is
// consumed, so the calendar does not open), a reset switches both off. Every
// change of the range is announced by rangeChanged. The date-times read in
// the short form of the interface language with the whole year, as the
// browser's cells.
class DateTimeRangeEdit : public QWidget
{
    Q_OBJECT
public:
    explicit DateTimeRangeEdit(QWidget* parent = nullptr);

    // The ends of the enabled editors; a disabled editor's end is invalid.
    DateTimeRange dateTimeRange() const;

    QDateTimeEdit* fromEdit() const { return m_fromEdit; }
    QDateTimeEdit* toEdit() const { return m_toEdit; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void rangeChanged(const DateTimeRange& newRange);

public slots:
    // Switches both ends off (they keep showing their date-times) and
    // announces the empty range.
    void reset();
    void onFromChanged(const QDateTime& newdt);
    void onToChanged(const QDateTime& newdt);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showWholeYears();

    QHBoxLayout* m_layout = nullptr;
    QDateTimeEdit* m_fromEdit = nullptr;
    QDateTimeEdit* m_toEdit = nullptr;
};
