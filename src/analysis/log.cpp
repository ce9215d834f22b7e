/*
 * Both printers test their level first, so a suppressed call formats nothing, then write prefix
 * and message in separate calls; no newline is added, so the format must bring its own.
 */
#include "analysis/log.h"

#include <cstdarg>
#include <cstdio>

namespace mirvan {

void Log::debug(const char* format, ...) const noexcept
{
    if (!debug_enabled())
        return;
    std::printf("%s", "DEBUG::");
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
}

void Log::error(const char* format, ...) const noexcept
{
    if (!error_enabled())
        return;
    std::printf("%s", "ERROR::");
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
}

} // namespace mirvan
