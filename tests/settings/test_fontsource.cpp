#include "settings/fontsource.h"

#include <gtest/gtest.h>

namespace {

TEST(FontSource, DefaultPdfFontIsHandedOutAsACopy)
{
    FontSource source;
    QFont font(QStringLiteral("Droid Sans Mono"), 12);
    font.setStyleName(QStringLiteral("Thin"));
    source.setDefaultPDFFont(font);

    QFont copy = source.defaultPDFFont();
    EXPECT_EQ(copy.family(), QStringLiteral("Droid Sans Mono"));
    copy.setPointSize(30);
    copy.setBold(true);

    const QFont again = source.defaultPDFFont();
    EXPECT_EQ(again.pointSize(), 12);
    EXPECT_FALSE(again.bold());
    EXPECT_EQ(again.styleName(), QStringLiteral("Thin"));

    // Changing the font given to the setter afterwards does not reach the source either.
    font.setPointSize(8);
    EXPECT_EQ(source.defaultPDFFont().pointSize(), 12);
}

} // namespace
