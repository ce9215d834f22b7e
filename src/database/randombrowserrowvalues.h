#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// Random names for the test rows of the database browser, from pools of
// their own: 8 family names, 12 given names and the 12 patronymics formed
// from those given names, in the same order. Dates, idents and serials come
// from the record model's generators (model/randomrecordgenerators.h).
class RandomBrowserRowValues
{
public:
    static const QStringList& familyNames();
    static const QStringList& givenNames();
    static const QStringList& middleNames();

    // Family name, given name and patronymic, each drawn by itself (in this
    // order), joined with single blanks.
    static QString fullName(QRandomGenerator* generator = QRandomGenerator::global());
};
