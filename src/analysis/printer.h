#pragma once

#include "analysis/configuration.h"
#include "analysis/log.h"
#include "analysis/programstate.h"

namespace mirvan {

// The debug printer of results and dumps. The pipeline never calls it.
class Printer
{
public:
    Printer(Configuration& configuration, ProgramState& state, Log& log) noexcept;

private:
    Configuration& m_configuration;
    ProgramState& m_state;
    Log& m_log;
};

} // namespace mirvan
