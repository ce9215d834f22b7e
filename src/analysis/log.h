#pragma once

#include "analysis/configuration.h"

namespace mirvan {

// Debug and error lines of a run, on standard output. A debug line is
// "DEBUG::" and the message, printed only when log_level is above 2; an error
// line is "ERROR::" and the message, printed when log_level is not 0.
class Log
{
public:
    explicit Log(const Configuration& configuration) noexcept
        : m_configuration(configuration)
    { }

    bool debug_enabled() const noexcept { return m_configuration.log_level > 2; }
    bool error_enabled() const noexcept { return m_configuration.log_level != 0; }

    void debug(const char* format, ...) const noexcept __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) const noexcept __attribute__((format(printf, 2, 3)));

private:
    const Configuration& m_configuration;
};

} // namespace mirvan
