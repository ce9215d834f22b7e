#include "reports/texthelpers.h"
#include "support/logcapture.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <limits>

TEST(TextHelpers, SplitTextForWidth)
{
    const struct
    {
        QString text;
        int width;
        QStringList lines;
    } cases[] = {
        // The punctuation mark at the break belongs to neither line.
        {"alpha,beta", 8, {"alpha", "beta"}},
        // Two blanks at the break: the first line keeps one.
        {"ab  cd", 3, {"ab ", "cd"}},
        // A text of exactly the width is trimmed; a shorter one is not.
        {"  abc", 5, {"abc"}},
        {"  ab", 5, {"  ab"}},
        // Width 0: one word a line; an empty text is one empty line.
        {"one two  three", 0, {"one", "two", "three"}},
        {"", 0, {""}},
        // No break within width + 1 characters: the first blank, or nothing.
        {"abcdefghij", 4, {"abcdefghij"}},
        {"abcdefgh ij", 4, {"abcdefgh", "ij"}},
        // A mark at index 0 is not a break; the first blank is.
        {",abc def", 2, {",abc", "def"}},
        // The break may fall on index width itself.
        {"abc def", 3, {"abc", "def"}},
        // Any Unicode space or punctuation breaks.
        {QString("ab") + QChar(0x00A0) + "cd", 3, {"ab", "cd"}},
        {QString("ab") + QChar(0x0085) + "cd", 3, {"ab", "cd"}},
        {QString::fromUtf8("один«два"), 5, {QString::fromUtf8("один"), QString::fromUtf8("два")}},
        // A negative width seeks no break and falls back to blanks.
        {"a b", -1, {"a", "b"}},
        {"a, b,c d", 3, {"a,", "b,c", "d"}},
    };
    for (const auto& c : cases) {
        const QStringList lines = TextHelpers::splitTextForWidth(c.text, c.width);
        EXPECT_EQ(lines, c.lines) << c.text.toStdString() << " at " << c.width << ": "
                                  << lines.join('|').toStdString();
    }
}

TEST(TextHelpers, SplitLinesAfterTheFirstNeverStartWithWhiteSpace)
{
    const QString text = QStringLiteral("Ритм синусовый,  правильный.\tЭОС\u00a0отклонена влево;  "
                                        "блокада передней ветви левой ножки пучка Гиса");
    for (int width = 0; width <= text.size(); ++width) {
        const QStringList lines = TextHelpers::splitTextForWidth(text, width);
        ASSERT_FALSE(lines.isEmpty());
        for (int i = 1; i < lines.size(); ++i) {
            ASSERT_FALSE(lines.at(i).isEmpty()) << width;
            EXPECT_FALSE(lines.at(i).front().isSpace()) << width;
        }
    }
}

TEST(TextHelpers, ParseStringBetween)
{
    const struct
    {
        const char* source;
        const char* start;
        const char* end;
        const char* result;
    } cases[] = {
        {"a[x]b[y]", "[", "]", "x"},
        {"a|one|two|", "|", "|", "one"},
        {"]a[b", "[", "]", ""},
        {"a[]b", "[", "]", ""},
        {"no markers", "[", "]", ""},
        {"A<tag>x</tag>", "<TAG>", "</tag>", ""},
        {"<gain>10.5</gain>", "<gain>", "</gain>", "10.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextHelpers::parseStringBetween(c.source, c.start, c.end), c.result) << c.source;
}

TEST(TextHelpers, HumanSize)
{
    const struct
    {
        quint64 size;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1024, "1024 B"},
        {1025, "1 Kb"},
        {1535, "1 Kb"},
        {1536, "2 Kb"},
        {quint64(1) << 20, "1024 Kb"},
        // Rounded before the next comparison: 1024.499 stays, 1024.5 goes on.
        {(quint64(1) << 20) + 511, "1024 Kb"},
        {(quint64(1) << 20) + 512, "1 Mb"},
        {quint64(1) << 30, "1024 Mb"},
        {quint64(1) << 40, "1024 Gb"},
        {quint64(1) << 50, "1024 Tb"},
        {quint64(1) << 60, "1048576 Tb"},
        {std::numeric_limits<quint64>::max(), "16777216 Tb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextHelpers::getHumanSize(c.size), c.text) << c.size;
}

TEST(TextHelpers, WidthJustifyCountsAverageCharacters)
{
    for (const QFont& font : {QFont("DejaVu Sans Mono", 12), QFont("DejaVu Sans", 9)}) {
        const QFontMetrics metrics(font);
        const QString left = QStringLiteral("ЧСС:");
        const QString right = QStringLiteral("72 уд/мин");
        const int average = metrics.averageCharWidth();
        ASSERT_GT(average, 0);
        const int both = metrics.horizontalAdvance(left) + metrics.horizontalAdvance(right);

        LogCapture log;
        EXPECT_EQ(TextHelpers::widthJustify(left, right, both + average, font), left + " " + right);
        EXPECT_FALSE(log.contains("long string"));
        EXPECT_EQ(TextHelpers::widthJustify(left, right, both + 7 * average + average - 1, font),
                  left + QString(7, ' ') + right);
        EXPECT_FALSE(log.contains("long string"));

        EXPECT_EQ(TextHelpers::widthJustify(left, right, both + average - 1, font), left + " " + right);
        EXPECT_TRUE(log.contains("TextHelpers::widthJustify long string"));
        log.clear();
        EXPECT_EQ(TextHelpers::widthJustify(left, right, 0, font), left + " " + right);
        EXPECT_EQ(log.lines().size(), 1);

        EXPECT_EQ(TextHelpers::widthJustify(QString(), QString(), 10 * average + average / 2, font),
                  QString(10, ' '));
    }
}
