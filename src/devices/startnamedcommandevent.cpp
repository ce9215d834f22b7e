/*
 * Carries a command's name in a custom event whose type number, 1256, is checked at compile time
 * against QEvent::User (1000) + 256.
 */
#include "devices/startnamedcommandevent.h"

static_assert(StartNamedCommandEvent::EventType == QEvent::User + 256,
    "the command event keeps its number");

StartNamedCommandEvent::StartNamedCommandEvent(const QString& name)
    : QEvent(EventType)
    , m_commandName(name)
{ }

QString StartNamedCommandEvent::commandName() const
{
    return m_commandName;
}
