/*
 * Formats a failure's text by printf rules into a fixed-size store, through one helper that both
 * variadic setters share, and prints the stored code and text on standard output.
 */
#include "analysis/programstate.h"

#include <cstdio>

namespace mirvan {

void ProgramState::set_text_va(const char* format, va_list arguments) noexcept
{
    // Room beyond the capacity, so that a longer text is seen and cut.
    char buffer[TEXT_CAPACITY * 4 + 1];
    const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    // A negative count means that formatting failed and the buffer's content cannot be relied on,
    // so the text becomes empty.
    if (written < 0)
        buffer[0] = '\0';
    m_text.assign(buffer);
}

void ProgramState::set_text_format(const char* format, ...) noexcept
{
    va_list arguments;
    va_start(arguments, format);
    set_text_va(format, arguments);
    va_end(arguments);
}

void ProgramState::report(StateCode code, const char* format, ...) noexcept
{
    set_state(code);
    va_list arguments;
    va_start(arguments, format);
    set_text_va(format, arguments);
    va_end(arguments);
}

void ProgramState::print() const noexcept
{
    const auto code = static_cast<std::uint32_t>(m_code);
    if (code <= 1)
        return;
    std::printf("ProgramState::print: Have error! Code: %u, Text: %s\n", code & 0xFFu, m_text.c_str());
}

} // namespace mirvan
