/*
 * Decides whether an event starts the graph of one named command: eventTest() accepts it by type,
 * then by exact name, and the transition itself adds no action.
 */
#include "devices/namedcommandtransition.h"

#include "devices/startnamedcommandevent.h"

#include <QDebug>

NamedCommandTransition::NamedCommandTransition(const QString& name)
    : m_commandName(name)
{ }

bool NamedCommandTransition::eventTest(QEvent* event)
{
    qDebug().noquote().nospace() << "event test for named command transition " << m_commandName
                                 << " : " << static_cast<const void*>(event) << "\n";
    if (event == nullptr || event->type() != StartNamedCommandEvent::EventType)
        return false;
    // The cast is unchecked, so it is valid only after the type test above.
    const auto* command = static_cast<const StartNamedCommandEvent*>(event);
    if (command->commandName() != m_commandName)
        return false;
    qDebug().noquote().nospace() << "non-buffered command success!\n";
    return true;
}

void NamedCommandTransition::onTransition(QEvent*) { }
