/*
 * Turns a diagnosis code into a Russian text by using the code as an index into a constant table.
 * Gaps in the table and values outside it share one fallback text, so the caller gets a printable
 * string for every input.
 */
#include "analysis/diagnosistranslator.h"

#include <cstdint>

namespace mirvan::diagnosis_translator {

namespace {

const char* const kIncorrect = "Некорректный код диагноза";

// Index = code; null where the code has no text of its own.
const char* const kTexts[] = {
    nullptr,
    "Синусовый ритм",
    "Тахикардия",
    "Брадикардия",
    "Фибриляция, трепетание предсердий",
    "Предсердный ритм",
    "АВ-ритм, эпизод АВ-ритма",
    "Наджелудочковая тахикардия, эпизод Наджелудочковой тахикардии или ритма",
    "Желудочковая тахикардия, эпизод Желудочковая тахикардия или ритма",
    nullptr,
    nullptr,
    "Наджелудочковая экстрасистолия",
    " Желудочковая экстрасистолия, парасистолия",
    nullptr,
    "АВ-блокада 1 степени",
    "Синдром укорочения PQ",
    "АВ-блокада 2 степени",
    "Пауза за счет СА-блокад или остановки синусового узла",
    "Блокированная наджелудочковая экстрасистолия",
    "Пауза более 2 сек на фоне Фибриляции предсердий или Трепетания предсердий",
    "АВ-блокада 3 степени",
    "ДПП(Дополнительные пути проводимости)",
    "Полная Блокада правой ножки, в т.ч. переходящая",
    "Полная Блокада левой ножки, в т.ч. переходящая",
    "Полная Блокада передней ветви левой ножки",
    nullptr,
    "Удлинение QT",
    "Укорочение QT",
    "Острый коронарный синдром с подъемом или депрессией ST",
    "Подъём ST сегмента - подозрение ОКС",
    "Гипертрофия левого желудочка",
};

constexpr std::int64_t kTextCount = sizeof(kTexts) / sizeof(kTexts[0]);
// Adding or dropping a row shifts the texts after it to other codes; this check notices a changed
// count but not swapped rows.
static_assert(kTextCount == 31, "one entry per code 0-30");

} // namespace

const char* diagnosis_to_str(Diagnosis diagnosis) noexcept
{
    const auto code = static_cast<std::int64_t>(diagnosis);
    // The range tests must come before the null test, because they keep a code such as 31 or -1
    // from indexing outside the table.
    if (code < 0 || code >= kTextCount || kTexts[code] == nullptr)
        return kIncorrect;
    return kTexts[code];
}

} // namespace mirvan::diagnosis_translator
