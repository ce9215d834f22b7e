#include "analysis/printer.h"

namespace mirvan {

Printer::Printer(Configuration& configuration, ProgramState& state, Log& log) noexcept
    : m_configuration(configuration)
    , m_state(state)
    , m_log(log)
{ }

} // namespace mirvan
