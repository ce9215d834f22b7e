// The window's date forms: every two-digit year of a locale's short form
// becomes a whole one, and nothing else of the form changes.

#include "model/recorddateformat.h"

#include <gtest/gtest.h>

TEST(RecordDateFormatTest, TwoDigitYearsBecomeWholeAndTheRestStays)
{
    const struct
    {
        const char* format;
        const char* expected;
    } cases[] = {
        { "dd.MM.yy", "dd.MM.yyyy" },
        { "M/d/yy h:mm AP", "M/d/yyyy h:mm AP" },
        { "yyyy-MM-dd", "yyyy-MM-dd" },
        { "d MMM y", "d MMM y" },
        { "yyy", "yyy" },
        { "yy 'yy' yy", "yyyy 'yy' yyyy" },
        { "'it''s' yy", "'it''s' yyyy" },
        { "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordDateFormat::withWholeYear(QString::fromLatin1(c.format)),
            QString::fromLatin1(c.expected))
            << c.format;
    }
}
