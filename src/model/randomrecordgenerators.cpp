#include "model/randomrecordgenerators.h"

QString generateRandomDeviceSerial(QRandomGenerator* generator)
{
    return QStringLiteral("C02%1").arg(1000000 + generator->bounded(2000000U));
}

QString generatePatientRandomIdent(QRandomGenerator* generator)
{
    return QStringLiteral("%1").arg(generator->bounded(246800000U));
}

QDate generatePatientRandomDate(QRandomGenerator* generator)
{
    const int year = 1940 + static_cast<int>(generator->bounded(90U));
    const int month = 1 + static_cast<int>(generator->bounded(11U));
    const int day = 1 + static_cast<int>(generator->bounded(27U));
    return QDate(year, month, day);
}
