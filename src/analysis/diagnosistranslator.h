#pragma once

#include "analysis/mirvanresult.h"

namespace mirvan::diagnosis_translator {

using Diagnosis = MirvanResult::AnalyzeResult::Diagnosis;

// The built-in Russian text of a diagnosis code, used by the interpretation's
// debug listing: a UTF-8 text with static lifetime. Codes without a text of
// their own (0, 9, 10, 13, 25) and every value outside 1-30 give
// "Некорректный код диагноза".
const char* diagnosis_to_str(Diagnosis diagnosis) noexcept;

} // namespace mirvan::diagnosis_translator
