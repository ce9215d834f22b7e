/*
 * Registers a bundled font, settles on a family and style, and hands the result to a FontSource as
 * its default PDF font. The application's own font is only logged, not changed. The QApplication
 * must exist first, because Qt's font database depends on it.
 */
#include "app/applicationfont.h"

#include "settings/fontsource.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>

namespace {

const char kResource[] = ":/fonts/DroidSansMono";
const char kFamily[] = "Droid Sans Mono";
const char kStyle[] = "Thin";
constexpr int kPointSize = 12;

} // namespace

QFont ApplicationFont::install(FontSource* fonts)
{
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kResource));
    const QStringList registered = QFontDatabase::applicationFontFamilies(id);

    QFontDatabase database;
    QString family = QString::fromLatin1(kFamily);
    // The empty check protects first(); if nothing was registered, the missing family name stays
    // and Qt substitutes a font.
    if (!database.families().contains(family) && !registered.isEmpty())
        family = registered.first();

    QFont font(family, kPointSize);
    if (database.styles(family).contains(QString::fromLatin1(kStyle)))
        font = database.font(family, QString::fromLatin1(kStyle), kPointSize);
    if (id < 0)
        qDebug() << "cannot add the application font" << kResource << "\n";

    (fonts ? fonts : FontSource::instance())->setDefaultPDFFont(font);
    qDebug() << "main application font: " << QApplication::font() << QApplication::font().family()
             << "\n";
    return font;
}
