/*
 * Adds a row of filter inputs under the sections of a horizontal table header and reports their
 * values by column through filterValueChanged. setFilters() builds the inputs, and each one
 * carries its column as a property, which the layout, the reset and the event filter read back.
 * The space comes in two steps: sizeHint() asks the table for a taller header, then
 * updateGeometries() keeps the lower part free and adjustInputs() places the inputs there.
 * Resizing a section or scrolling the table runs the placement again.
 */
#include "dialogs/dbheaderview.h"

#include "database/databasemetatypes.h"
#include "database/datetimerange.h"
#include "dialogs/datetimerangeedit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

namespace {

const char kColumnProperty[] = "column";

} // namespace

DBHeaderView::DBHeaderView(QTableView* view)
    : QHeaderView(Qt::Horizontal, view)
{
    registerDatabaseMetaTypes();
    // The inputs are children of the header and not part of its painted sections, so they do not
    // move with them; every change of position or width has to place them anew.
    connect(this, &QHeaderView::sectionResized, this, &DBHeaderView::adjustInputs);
    connect(this, &QHeaderView::sectionClicked, this, &DBHeaderView::adjustInputs);
    if (view) {
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &DBHeaderView::adjustInputs);
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DBHeaderView::adjustInputs);
    }
    // A header made by hand is not clickable by default, and without this sectionClicked would not
    // be emitted.
    setSectionsClickable(true);
}

// Gives -1 for an object without the property or with one that is no number; callers take a
// negative column as "no column".
int DBHeaderView::columnOf(const QObject* input)
{
    const QVariant column = input->property(kColumnProperty);
    bool ok = false;
    const int value = column.toInt(&ok);
    return column.isValid() && ok ? value : -1;
}

void DBHeaderView::setFilters(const QVector<DBFilterDescriptor>& filters)
{
    for (QWidget* input : qAsConst(m_inputs)) {
        // Gone from the list at once, and silent until it is deleted.
        input->disconnect(this);
        input->removeEventFilter(this);
        input->hide();
        // Deletion waits for the event loop, so the filters can be replaced even from a handler of
        // one of these inputs.
        input->deleteLater();
    }
    m_inputs.clear();

    for (const DBFilterDescriptor& filter : filters) {
        switch (filter.filterType()) {
        case DBFilterType::Text:
            addLineEdit(filter.column(), filter.description());
            break;
        case DBFilterType::Date:
            addDateEdit(filter.column());
            break;
        case DBFilterType::DateTimeRange:
            addDateRangeEdit(filter.column());
            break;
        default:
            break;
        }
    }
    // The table takes the header's new height from its size hint.
    emit geometriesChanged();
    updateGeometries();
}

// Changes the placeholders in place, so typed text and chosen dates survive, unlike with
// setFilters(), which makes new inputs.
void DBHeaderView::setFilterDescriptions(const QVector<DBFilterDescriptor>& filters)
{
    for (QWidget* input : qAsConst(m_inputs)) {
        auto* edit = qobject_cast<QLineEdit*>(input);
        if (!edit)
            continue;
        for (const DBFilterDescriptor& filter : filters) {
            if (filter.column() == columnOf(edit) && filter.filterType() == DBFilterType::Text)
                edit->setPlaceholderText(filter.description());
        }
    }
}

void DBHeaderView::addInput(QWidget* input, int column)
{
    input->setProperty(kColumnProperty, column);
    m_inputs.append(input);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    input->show();
}

void DBHeaderView::addLineEdit(int column, const QString& description)
{
    auto* edit = new QLineEdit(this);
    if (!description.isEmpty())
        edit->setPlaceholderText(description);
    addInput(edit, column);
    connect(edit, &QLineEdit::textChanged, this,
        [this, column](const QString& text) { emit filterValueChanged(column, text); });
    // A new input holds no value, and receivers are told so at once instead of at the first edit.
    emit filterValueChanged(column, QString());
}

void DBHeaderView::addDateEdit(int column)
{
    auto* edit = new QDateEdit(this);
    edit->setEnabled(false);
    edit->setCalendarPopup(true);
    addInput(edit, column);
    connect(edit, &QDateEdit::dateChanged, this,
        [this, column](const QDate& date) { emit filterValueChanged(column, date); });
    // The header watches the date editor itself, as a disabled one ignores presses; a range editor
    // brings its own filter and needs none here.
    edit->installEventFilter(this);
    emit filterValueChanged(column, QDate());
}

void DBHeaderView::addDateRangeEdit(int column)
{
    auto* edit = new DateTimeRangeEdit(this);
    addInput(edit, column);
    connect(edit, &DateTimeRangeEdit::rangeChanged, this,
        [this, column](const DateTimeRange& range) {
            // DateTimeRange is not a type QVariant knows by itself, so it is wrapped with
            // fromValue().
            emit filterValueChanged(column, QVariant::fromValue(range));
        });
    emit filterValueChanged(column, QVariant::fromValue(DateTimeRange()));
}

void DBHeaderView::addComboBox(int column)
{
    auto* combo = new QComboBox(this);
    addInput(combo, column);
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this, column](int index) { emit filterValueChanged(column, index); });
}

// Is 0 without inputs, which leaves the header at its plain height and with no margin.
int DBHeaderView::inputMaxHeight() const
{
    int height = 0;
    for (const QWidget* input : m_inputs)
        height = qMax(height, input->sizeHint().height());
    return height;
}

QSize DBHeaderView::sizeHint() const
{
    QSize hint = QHeaderView::sizeHint();
    const int inputs = inputMaxHeight();
    // With sections 24 pixels high and inputs of 22, the header asks for 24 + 22 + 4 = 50.
    if (inputs > 0)
        hint.setHeight(hint.height() + inputs + 4);
    return hint;
}

void DBHeaderView::updateGeometries()
{
    // The sections are painted above the input row.
    setViewportMargins(0, 0, 0, inputMaxHeight());
    QHeaderView::updateGeometries();
    adjustInputs();
}

void DBHeaderView::adjustInputs()
{
    const int band = inputMaxHeight();
    // Asks the base class, because this class's own hint already includes the input row and would
    // put the inputs below the header.
    const int top = QHeaderView::sizeHint().height();
    for (QWidget* input : qAsConst(m_inputs)) {
        // Under the section of its own column: a descriptor that made no
        // input cannot shift the inputs after it.
        const int column = columnOf(input);
        if (column < 0 || column >= count()) {
            input->hide();
            continue;
        }
        const int height = input->sizeHint().height();
        // Section positions count from the start of the content, so the scroll offset is taken
        // off: a section at 300 scrolled by 120 puts its input at 181. A lower input is centred in
        // the band: one of 18 pixels in a band of 22 starts 2 pixels down.
        input->move(sectionPosition(column) - offset() + 1, top + (band - height) / 2);
        // A section 100 wide gets an input of 96, leaving 1 pixel free on the left and 3 on the
        // right.
        input->resize(sectionSize(column) - 4, height);
    }
}

// Announces the empty value of each column explicitly, since disabling a date editor or clearing
// an empty text emits nothing. Receivers have to accept the same empty value twice: range->reset()
// and the clearing of a filled text announce it too.
void DBHeaderView::resetFilterValues()
{
    for (QWidget* input : qAsConst(m_inputs)) {
        const int column = columnOf(input);
        if (auto* date = qobject_cast<QDateEdit*>(input)) {
            if (column >= 0)
                emit filterValueChanged(column, QDate());
            date->setEnabled(false);
        } else if (auto* range = qobject_cast<DateTimeRangeEdit*>(input)) {
            if (column >= 0)
                emit filterValueChanged(column, QVariant::fromValue(DateTimeRange()));
            range->reset();
        } else if (auto* text = qobject_cast<QLineEdit*>(input)) {
            text->clear();
            if (column >= 0)
                emit filterValueChanged(column, QString());
        }
    }
}

bool DBHeaderView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* date = qobject_cast<QDateEdit*>(watched);
        if (date && !date->isEnabled()) {
            date->setEnabled(true);
            const int column = columnOf(date);
            if (column >= 0)
                emit filterValueChanged(column, date->date());
            return true;
        }
    }
    return QHeaderView::eventFilter(watched, event);
}
