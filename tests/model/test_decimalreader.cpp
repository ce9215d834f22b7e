/*
 * Table test for turning text into a number: a point or a comma serves as decimal mark,
 * surrounding blanks are ignored, and text that is no finite number gives an empty optional.
 */
#include "model/decimalreader.h"

#include <gtest/gtest.h>

#include <optional>

TEST(DecimalReader, TakesEitherDecimalPointAndRefusesWhatIsNoNumber)
{
    struct Row
    {
        const char* text;
        std::optional<double> value;
    };
    const Row rows[] = {
        {"12.5", 12.5},
        {"12,5", 12.5},
        {"-45,9", -45.9},
        {" 0.15 ", 0.15},
        {"12.", 12.0},
        {",5", 0.5},
        {"1e5", 1e5},
        {"1,2e-3", 1.2e-3},
        {"96", 96.0},
        // Two separators: neither a grouped number nor a decimal one.
        {"1.2.3", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1,234.5", std::nullopt},
        {"1.234,5", std::nullopt},
        // Nothing, a sign alone, letters.
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"12a", std::nullopt},
        {"abc", std::nullopt},
        // Not finite.
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const Row& row : rows) {
        const std::optional<double> read = DecimalReader::read(QString::fromUtf8(row.text));
        // Compares presence first and stops on a mismatch, because dereferencing an empty optional
        // is undefined: a row such as 1e999, too large for a double, has no value to compare.
        ASSERT_EQ(read.has_value(), row.value.has_value()) << row.text;
        if (read) {
            EXPECT_DOUBLE_EQ(*read, *row.value) << row.text;
        }
    }
}
