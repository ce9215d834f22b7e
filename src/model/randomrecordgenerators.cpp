/*
 * Draws pseudo-random test values from the generator the caller passes in: a device serial, a
 * patient ident, a date and entries of fixed string pools. No state is kept here besides the
 * constant pools, so a generator with a given seed yields the same values as long as the calls
 * come in the same order.
 */
#include "model/randomrecordgenerators.h"

QString generateRandomDeviceSerial(QRandomGenerator* generator)
{
    // The offset 1000000 keeps the number at seven digits: a draw of 0 gives "C021000000" and the
    // highest draw, 1999999, gives "C022999999".
    return QStringLiteral("C02%1").arg(1000000 + generator->bounded(2000000U));
}

QString generatePatientRandomIdent(QRandomGenerator* generator)
{
    // The length varies with the draw, so 57 becomes just "57", and nothing prevents two draws
    // from giving the same ident.
    return QStringLiteral("%1").arg(generator->bounded(246800000U));
}

QDate generatePatientRandomDate(QRandomGenerator* generator)
{
    // Each draw has its own statement because C++ leaves the evaluation order of function
    // arguments open; drawn inside the QDate call, one seed could give different dates.
    const int year = 1940 + static_cast<int>(generator->bounded(90U));
    const int month = 1 + static_cast<int>(generator->bounded(11U));
    // The highest day is 1 + 26 = 27, which exists in each month, so the date is valid without a
    // look at month lengths or leap years.
    const int day = 1 + static_cast<int>(generator->bounded(27U));
    return QDate(year, month, day);
}

namespace randompools {

const QStringList& randomNames()
{
    static const QStringList pool { QStringLiteral("Зелк"), QStringLiteral("Паскер"),
        QStringLiteral("Квоникс"), QStringLiteral("Дравел") };
    return pool;
}

const QStringList& familyNames()
{
    static const QStringList pool { QStringLiteral("Иванов"), QStringLiteral("Петров"),
        QStringLiteral("Сидоров"), QStringLiteral("Смирнов"), QStringLiteral("Кузнецов"),
        QStringLiteral("Попов"), QStringLiteral("Васильев"), QStringLiteral("Соколов"),
        QStringLiteral("Михайлов"), QStringLiteral("Новиков"), QStringLiteral("Фёдоров"),
        QStringLiteral("Морозов"), QStringLiteral("Волков"), QStringLiteral("Алексеев") };
    return pool;
}

const QStringList& givenNames()
{
    static const QStringList pool { QStringLiteral("Иван"), QStringLiteral("Пётр"),
        QStringLiteral("Сергей"), QStringLiteral("Алексей"), QStringLiteral("Андрей"),
        QStringLiteral("Дмитрий"), QStringLiteral("Михаил"), QStringLiteral("Николай"),
        QStringLiteral("Владимир"), QStringLiteral("Александр"), QStringLiteral("Евгений"),
        QStringLiteral("Игорь"), QStringLiteral("Олег"), QStringLiteral("Павел"),
        QStringLiteral("Роман"), QStringLiteral("Юрий") };
    return pool;
}

const QStringList& middleNames()
{
    static const QStringList pool { QStringLiteral("Иванович"), QStringLiteral("Петрович"),
        QStringLiteral("Сергеевич"), QStringLiteral("Алексеевич"), QStringLiteral("Андреевич"),
        QStringLiteral("Дмитриевич"), QStringLiteral("Михайлович"), QStringLiteral("Николаевич"),
        QStringLiteral("Владимирович"), QStringLiteral("Александрович"),
        QStringLiteral("Евгеньевич"), QStringLiteral("Игоревич"), QStringLiteral("Олегович"),
        QStringLiteral("Павлович"), QStringLiteral("Романович"), QStringLiteral("Юрьевич"),
        QStringLiteral("Борисович") };
    return pool;
}

const QStringList& substances()
{
    static const QStringList pool { QStringLiteral("Аспирин"), QStringLiteral("Бисопролол"),
        QStringLiteral("Эналаприл"), QStringLiteral("Аторвастатин"), QStringLiteral("Амлодипин"),
        QStringLiteral("Метопролол"), QStringLiteral("Лозартан"), QStringLiteral("Варфарин"),
        QStringLiteral("Клопидогрел"), QStringLiteral("Дигоксин"), QStringLiteral("Фуросемид"),
        QStringLiteral("Нитроглицерин"), QStringLiteral("Периндоприл") };
    return pool;
}

// Takes one draw per call and remembers nothing, so successive picks may repeat an entry. The pool
// must not be empty, since at(0) would then be out of range. The draw is scaled by the pool's
// size: 3000000000 gives index 2 of four entries but index 3 of five, so adding or reordering
// entries changes what a seeded generator picks.
QString pick(const QStringList& pool, QRandomGenerator* generator)
{
    return pool.at(static_cast<int>(generator->bounded(static_cast<quint32>(pool.size()))));
}

} // namespace randompools
