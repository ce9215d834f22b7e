#pragma once

#include "analysis/fixed_text.h"

#include <cstdarg>
#include <cstdint>
#include <string>

namespace mirvan {

// The outcome of a run. Values 1 to 4 are never set.
enum class StateCode : std::uint32_t {
    NO_ERROR = 0,
    FILE_ERROR = 5,
    MEMORY_ERROR = 6,
    NO_CHANNELS = 7,
    DATA_ERROR = 8,
};

// The run state: a code that moves once from NO_ERROR to a failure and the
// failure's text (at most 256 characters). Stages report failures only here.
class ProgramState
{
public:
    static constexpr std::size_t TEXT_CAPACITY = 256;

    void set_state(StateCode code) noexcept { m_code = code; }
    StateCode get_code() const noexcept { return m_code; }
    bool is_not_default_state() const noexcept { return m_code != StateCode::NO_ERROR; }

    // Keeps at most 256 characters; a longer text is cut and flagged.
    void set_text(const char* text) noexcept { m_text.assign(text); }
    // printf-style form of set_text.
    void set_text_format(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));
    std::string get_text() const { return m_text.str(); }
    bool text_truncated() const noexcept { return m_text.truncated(); }

    // Sets the code and the formatted text in one call.
    void report(StateCode code, const char* format, ...) noexcept __attribute__((format(printf, 3, 4)));

    // Prints "ProgramState::print: Have error! ..." for codes above 1.
    void print() const noexcept;

private:
    void set_text_va(const char* format, va_list arguments) noexcept;

    StateCode m_code = StateCode::NO_ERROR;
    utils::fixed_text<TEXT_CAPACITY> m_text;
};

} // namespace mirvan
