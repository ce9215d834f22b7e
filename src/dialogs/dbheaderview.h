#pragma once

#include "database/dbfilterdescriptor.h"

#include <QHeaderView>
#include <QList>
#include <QVector>

class QTableView;

// The horizontal header of the database browser's table, with one filter
// input per filtered column below the section titles: a line edit for text,
// a date editor for a date, a DateTimeRangeEdit for a date-time range. Each
// input sits under the section of its column (its "column" property) and
// follows resizing and scrolling. Every change of an input is announced by
// filterValueChanged(column, value); the header keeps no filter state of its
// own. A date filter starts switched off (disabled, no criterion); a press
// switches it on and announces the date it shows, a reset switches it off.
class DBHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit DBHeaderView(QTableView* view);

    void addLineEdit(int column, const QString& description);
    void addDateEdit(int column);
    void addDateRangeEdit(int column);
    // Announces its current index; no filter type creates it.
    void addComboBox(int column);

    // The tallest input's size-hint height; 0 without inputs.
    int inputMaxHeight() const;
    // The inputs in the order they were made.
    QList<QWidget*> inputs() const { return m_inputs; }

    // The plain header's height plus the input row (tallest input + 4).
    QSize sizeHint() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void filterValueChanged(int column, const QVariant& value);

public slots:
    // Replaces every input; each new one announces its empty value.
    void setFilters(const QVector<DBFilterDescriptor>& filters);
    // Gives the text filters the hints of the list (a new language), keeping
    // their values.
    void setFilterDescriptions(const QVector<DBFilterDescriptor>& filters);
    // Puts every input back to no criterion and announces it.
    void resetFilterValues();
    // Places the inputs under their sections.
    void adjustInputs();

protected:
    void updateGeometries() override;

private:
    void addInput(QWidget* input, int column);
    // The input's "column" property; -1 without one.
    static int columnOf(const QObject* input);

    QList<QWidget*> m_inputs;
};
