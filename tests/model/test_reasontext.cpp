// A failure text with its reason: the storage keeps the reason as it
// stands, the window's boxes drop the spaces around it.

#include "model/reasontext.h"

#include <gtest/gtest.h>

TEST(ReasonTextTest, TheReasonFollowsOnALineOfItsOwn)
{
    const QString text = QStringLiteral("Не удалось сохранить ЭКГ!");
    const struct
    {
        const char* reason;
        ReasonSpaces spaces;
        const char* expectedTail;
    } cases[] = {
        { "", ReasonSpaces::Kept, "" },
        { "", ReasonSpaces::Trimmed, "" },
        { "disk full", ReasonSpaces::Kept, "\ndisk full" },
        { "disk full", ReasonSpaces::Trimmed, "\ndisk full" },
        { " disk full \n", ReasonSpaces::Kept, "\n disk full \n" },
        { " disk full \n", ReasonSpaces::Trimmed, "\ndisk full" },
        { " \n", ReasonSpaces::Kept, "\n \n" },
        { " \n", ReasonSpaces::Trimmed, "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withReason(text, QString::fromUtf8(c.reason), c.spaces),
            text + QString::fromUtf8(c.expectedTail))
            << '[' << c.reason << "] " << int(c.spaces);
    }
    EXPECT_EQ(withReason(text, QStringLiteral(" x ")), text + QStringLiteral("\n x "))
        << "kept unless asked";
}
