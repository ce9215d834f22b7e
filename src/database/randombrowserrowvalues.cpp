/*
 * Holds three fixed name pools and builds a full name by drawing one entry from each with the
 * caller's generator.
 */
#include "database/randombrowserrowvalues.h"

namespace {

// The pool must not be empty. bounded(n) gives 0 to n - 1, so a pool of 8 yields the indexes 0 to
// 7.
QString pick(const QStringList& pool, QRandomGenerator* generator)
{
    return pool.at(static_cast<int>(generator->bounded(static_cast<quint32>(pool.size()))));
}

} // namespace

const QStringList& RandomBrowserRowValues::familyNames()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // until the program ends.
    static const QStringList names {
        QStringLiteral("Воронов"), QStringLiteral("Гусев"),   QStringLiteral("Дроздов"),
        QStringLiteral("Журавлёв"), QStringLiteral("Зайцев"), QStringLiteral("Лебедев"),
        QStringLiteral("Соколов"), QStringLiteral("Тетерин"),
    };
    return names;
}

const QStringList& RandomBrowserRowValues::givenNames()
{
    static const QStringList names {
        QStringLiteral("Алексей"), QStringLiteral("Борис"),   QStringLiteral("Василий"),
        QStringLiteral("Григорий"), QStringLiteral("Дмитрий"), QStringLiteral("Евгений"),
        QStringLiteral("Иван"),    QStringLiteral("Константин"), QStringLiteral("Леонид"),
        QStringLiteral("Михаил"),  QStringLiteral("Николай"), QStringLiteral("Олег"),
    };
    return names;
}

const QStringList& RandomBrowserRowValues::middleNames()
{
    static const QStringList names {
        QStringLiteral("Алексеевич"), QStringLiteral("Борисович"),
        QStringLiteral("Васильевич"), QStringLiteral("Григорьевич"),
        QStringLiteral("Дмитриевич"), QStringLiteral("Евгеньевич"),
        QStringLiteral("Иванович"),   QStringLiteral("Константинович"),
        QStringLiteral("Леонидович"), QStringLiteral("Михайлович"),
        QStringLiteral("Николаевич"), QStringLiteral("Олегович"),
    };
    return names;
}

QString RandomBrowserRowValues::fullName(QRandomGenerator* generator)
{
    // Separate statements fix the order of the draws; inside one expression C++ would leave it
    // open, and a seeded generator could give other names. The pools allow 8 * 12 * 12 = 1152
    // names.
    const QString family = pick(familyNames(), generator);
    const QString given = pick(givenNames(), generator);
    const QString middle = pick(middleNames(), generator);
    return family + QLatin1Char(' ') + given + QLatin1Char(' ') + middle;
}
