/*
 * Pins the numeric codes of the diagnosis and axis class enumerators and the Russian texts
 * diagnosis_to_str gives for diagnoses. Codes are cast to the enumeration, so values without an
 * enumerator can be tried too. One fallback text marks a code as having no text, and the tests
 * share it as their yardstick.
 */
#include "analysis/diagnosistranslator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using mirvan::diagnosis_translator::Diagnosis;
using mirvan::diagnosis_translator::diagnosis_to_str;

// Being a std::string, it makes the == and EXPECT_EQ below compare characters rather than pointer
// addresses.
const std::string kIncorrect = "Некорректный код диагноза";

TEST(DiagnosisTexts, CodesWithoutTextAndOutOfRangeGiveTheIncorrectCodeText)
{
    // Covers the gaps inside 1 to 30, both neighbours of that range, and values far above and
    // below it.
    for (int code : { 0, 9, 10, 13, 25, 31, 1000, -1 }) {
        SCOPED_TRACE(code);
        EXPECT_EQ(diagnosis_to_str(static_cast<Diagnosis>(code)), kIncorrect);
    }
}

TEST(DiagnosisTexts, TextsAndEnumeratorsAsTheTable)
{
    const struct {
        Diagnosis diagnosis;
        int code;
        const char* text;
    } cases[] = {
        { Diagnosis::SINUS_RHYTHM, 1, "Синусовый ритм" },
        { Diagnosis::VENTRICULAR_TACHYCARDIA, 8,
          "Желудочковая тахикардия, эпизод Желудочковая тахикардия или ритма" },
        { Diagnosis::VENTRICULAR_EXTRASYSTOLE_PARASYSTOLE, 12, " Желудочковая экстрасистолия, парасистолия" },
        { Diagnosis::BLOCKED_SUPRAVENTICULAR_EXTRASYSTOLE, 18, "Блокированная наджелудочковая экстрасистолия" },
        { Diagnosis::PAUSE_BY_AF, 19,
          "Пауза более 2 сек на фоне Фибриляции предсердий или Трепетания предсердий" },
        { Diagnosis::COMPLETE_BLOCKADE_FROMT_BRANCH_OF_LEFT_LEG, 24, "Полная Блокада передней ветви левой ножки" },
        { Diagnosis::QT_PROLONGATION, 26, "Удлинение QT" },
        { Diagnosis::HEART_ATTACK, 29, "Подъём ST сегмента - подозрение ОКС" },
        { Diagnosis::LEFT_VETRICULAR_HYPERTROPHY, 30, "Гипертрофия левого желудочка" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(static_cast<int>(c.diagnosis), c.code);
        // The match is exact, so the leading space in the text of code 12 counts.
        EXPECT_STREQ(diagnosis_to_str(c.diagnosis), c.text);
    }
    // Every used code has a text of its own.
    for (int code = 1; code <= 30; ++code) {
        // The same four gaps are listed in the test above; giving one of them a text means
        // changing both places.
        const bool unused = code == 9 || code == 10 || code == 13 || code == 25;
        SCOPED_TRACE(code);
        // Checks both directions: a gap must give the fallback, and a used code must not.
        EXPECT_EQ(diagnosis_to_str(static_cast<Diagnosis>(code)) == kIncorrect, unused);
    }
}

TEST(DiagnosisTexts, AxisClassValues)
{
    using State = mirvan::MirvanResult::AnalyzeResult::EAH_state;
    EXPECT_EQ(static_cast<int>(State::NONE), 0);
    EXPECT_EQ(static_cast<int>(State::NORMAL), 1);
    EXPECT_EQ(static_cast<int>(State::NORMAL_LEFT), 2);
    EXPECT_EQ(static_cast<int>(State::STRONG_DEVIATION), 3);
    EXPECT_EQ(static_cast<int>(State::DEVIATION_TO_RIGHT), 4);
    EXPECT_EQ(static_cast<int>(State::DEVIATION_TO_LEFT), 5);
}

} // namespace
