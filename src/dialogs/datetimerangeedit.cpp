/*
 * Turns edits, enabling presses and resets of the two editors into rangeChanged. The enabled flag
 * of each editor is the one record of whether its end counts: endOf() reads it, the event filter
 * sets it and reset() clears it. The values themselves stay in the editors, so dateTimeRange() can
 * be asked at any time without a cached copy.
 */
#include "dialogs/datetimerangeedit.h"

#include "database/ecgdbstorageresponse.h"
#include "database/ecgdbtablemodel.h"

#include <QDateTimeEdit>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>

namespace {

// An invalid QDateTime stands for an open end.
QDateTime endOf(const QDateTimeEdit* edit)
{
    return edit->isEnabled() ? edit->dateTime() : QDateTime();
}

const char* yesNo(bool value)
{
    return value ? "true" : "false";
}

} // namespace

DateTimeRangeEdit::DateTimeRangeEdit(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_fromEdit(new QDateTimeEdit(this))
    , m_toEdit(new QDateTimeEdit(this))
{
    m_layout->addWidget(m_fromEdit, 1);
    m_layout->addWidget(m_toEdit, 1);
    for (QDateTimeEdit* edit : { m_fromEdit, m_toEdit }) {
        edit->setCalendarPopup(true);
        edit->setEnabled(false);
        // A disabled widget does not handle mouse presses itself, so the press that switches it on
        // is caught here, by a filter on the editor.
        edit->installEventFilter(this);
    }
    showWholeYears();
    // Connected last, so that setting up the editors announces no range.
    connect(m_fromEdit, &QDateTimeEdit::dateTimeChanged, this, &DateTimeRangeEdit::onFromChanged);
    connect(m_toEdit, &QDateTimeEdit::dateTimeChanged, this, &DateTimeRangeEdit::onToChanged);
}

DateTimeRange DateTimeRangeEdit::dateTimeRange() const
{
    qDebug().noquote().nospace() << "date time range: " << yesNo(m_fromEdit->isEnabled()) << " / "
                                 << yesNo(m_toEdit->isEnabled()) << "\n";
    return DateTimeRange(endOf(m_fromEdit), endOf(m_toEdit));
}

void DateTimeRangeEdit::reset()
{
    m_fromEdit->setEnabled(false);
    m_toEdit->setEnabled(false);
    emit rangeChanged(DateTimeRange());
}

// The changed end comes with the signal, the other one through endOf(): with the second editor
// off, a change to 10:00 announces a range from 10:00 with an open end.
void DateTimeRangeEdit::onFromChanged(const QDateTime& newdt)
{
    emit rangeChanged(DateTimeRange(newdt, endOf(m_toEdit)));
}

void DateTimeRangeEdit::onToChanged(const QDateTime& newdt)
{
    emit rangeChanged(DateTimeRange(endOf(m_fromEdit), newdt));
}

void DateTimeRangeEdit::showWholeYears()
{
    for (QDateTimeEdit* edit : { m_fromEdit, m_toEdit }) {
        // Keeps a change of format from reaching onFromChanged() or onToChanged() and announcing a
        // range nobody chose.
        const QSignalBlocker blocker(edit);
        edit->setDisplayFormat(ECGDBTableModel::dateTimeFormat());
    }
}

void DateTimeRangeEdit::changeEvent(QEvent* event)
{
    // The language sets the locale, and with it the form of the dates.
    if (event->type() == QEvent::LanguageChange)
        showWholeYears();
    QWidget::changeEvent(event);
}

bool DateTimeRangeEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress
        && (watched == m_fromEdit || watched == m_toEdit)) {
        auto* edit = static_cast<QDateTimeEdit*>(watched);
        if (!edit->isEnabled()) {
            edit->setEnabled(true);
            // Enabling an editor emits no dateTimeChanged, so the range is announced by hand, and
            // only after setEnabled(): dateTimeRange() would otherwise leave out the end just
            // switched on.
            emit rangeChanged(dateTimeRange());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
