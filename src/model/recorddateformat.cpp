/*
 * Takes the short formats of the default locale and widens their year in one left-to-right scan.
 */
#include "model/recorddateformat.h"

#include <QLocale>

QString RecordDateFormat::date()
{
    return withWholeYear(QLocale().dateFormat(QLocale::ShortFormat));
}

QString RecordDateFormat::dateTime()
{
    return withWholeYear(QLocale().dateTimeFormat(QLocale::ShortFormat));
}

QString RecordDateFormat::withWholeYear(const QString& format)
{
    QString result;
    bool quoted = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        // A doubled quote flips the state twice and so leaves it unchanged.
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result += c;
            ++i;
            continue;
        }
        if (quoted || c != QLatin1Char('y')) {
            result += c;
            ++i;
            continue;
        }
        int run = 0;
        while (i + run < format.size() && format.at(i + run) == QLatin1Char('y'))
            ++run;
        // Runs of other lengths are copied: "dd.MM.yy" becomes "dd.MM.yyyy", while "yyyy" stays as
        // it is.
        result += run == 2 ? QStringLiteral("yyyy") : format.mid(i, run);
        i += run;
    }
    return result;
}
