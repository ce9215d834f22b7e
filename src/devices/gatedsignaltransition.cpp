/*
 * Puts a guard behind Qt's own signal test.
 */
#include "devices/gatedsignaltransition.h"

#include <utility>

GatedSignalTransition::GatedSignalTransition(std::function<bool()> guard, QState* source)
    : QSignalTransition(source)
    , m_guard(std::move(guard))
{ }

GatedSignalTransition::GatedSignalTransition(
    std::function<bool()> guard, const QObject* sender, const char* signal, QState* source)
    : QSignalTransition(sender, signal, source)
    , m_guard(std::move(guard))
{ }

bool GatedSignalTransition::eventTest(QEvent* event)
{
    // Tested first, so the guard is not asked about events other than the watched signal.
    if (!QSignalTransition::eventTest(event))
        return false;
    // An empty guard refuses; calling an empty std::function would throw.
    return m_guard ? m_guard() : false;
}
