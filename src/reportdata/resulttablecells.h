#pragma once

// Cells of the fixed-width text tables of a result set: every cell is padded
// with blanks on the left, so that columns line up in a fixed-width font.

#include <QString>
#include <QStringList>
#include <QVector>

namespace resulttable {

constexpr int LeadCount = 12;
using LeadLists = QVector<double>[LeadCount];

// The value rounded to the nearest integer, halves upward (2.5 gives 3,
// -2.5 gives -2).
double roundHalfUp(double value);

// The text with blanks added on the left up to the width; a longer text is
// returned whole.
QString printSpan(const QString& text, int width);
// The value as a whole number (halves upward), padded. A value of exactly 0,
// a value that is not a number and one that rounds beyond +-99999 give a
// blank cell; 0.3 prints "0".
QString printSpan(double value, int width);
// The mean of the values that are present: the analysis gives 0 for a value
// it did not find in a cycle, so zeros are left out. 0 when none is present.
double presentMean(const QVector<double>& values);

// The present mean of the list as printSpan; a cell of blanks for a list
// without a present value.
QString vectorSpan(const QVector<double>& values, int width);

// One row: the label, then each lead's present mean (blanks for a lead
// without one), all at the width; appended only when some value of some lead
// is not 0.
void addValueToColumn(const QString& label, const LeadLists& lists, int width, QStringList& lines);
// One column of width 6 of a transposed table: the label goes onto the
// header, each lead's present mean onto that lead's line (the first 12 lines); added
// only when some value is not 0 and there are 12 lines.
void addValueToTable(const QString& label, const LeadLists& lists, QString& header, QStringList& lines);
// The label at 10, a blank, then each lead's present mean at 8.
QString printLine(const QString& label, const LeadLists& lists);

} // namespace resulttable
