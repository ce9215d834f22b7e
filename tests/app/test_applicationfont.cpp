/*
 * Checks that installing the application font gives the font source a 12-point, fixed-pitch
 * default PDF font whose family the font database lists.
 */
#include "app/applicationfont.h"

#include "settings/fontsource.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

// Q_INIT_RESOURCE declares a function where it is expanded, so it must stand outside any
// namespace.
static void initFontResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

TEST(ApplicationFont, DefaultPdfFontIsAMonospaceFamilyOfTheDatabase)
{
    initFontResources();
    FontSource fonts;
    const QFont font = ApplicationFont::install(&fonts);
    const QFont pdf = fonts.defaultPDFFont();
    EXPECT_EQ(pdf, font);
    EXPECT_EQ(pdf.pointSize(), 12);
    QFontDatabase database;
    EXPECT_TRUE(database.families().contains(pdf.family())) << pdf.family().toStdString();
    EXPECT_TRUE(database.isFixedPitch(pdf.family())) << pdf.family().toStdString();
    if (!database.styles(pdf.family()).contains(QStringLiteral("Thin"))) {
        EXPECT_NE(pdf.styleName(), QStringLiteral("Thin"));
    }
}

} // namespace
