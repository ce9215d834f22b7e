/*
 * A state that is left by named commands: addState gives it one transition per name, leading to
 * that command's target state, and entry and exit are logged.
 */
#include "devices/namedcommandrouterstate.h"

#include "devices/namedcommandtransition.h"

#include <QDebug>
#include <QStateMachine>

NamedCommandRouterState::NamedCommandRouterState(QStateMachine* machine)
    : QState(machine)
{ }

void NamedCommandRouterState::addState(const QString& name, QState* target)
{
    auto* transition = new NamedCommandTransition(name);
    transition->setTargetState(target);
    // The state takes ownership of the transition here, so it must not be deleted separately.
    addTransition(transition);
}

void NamedCommandRouterState::addStateWithBuffer(const QString&, QState*) { }

void NamedCommandRouterState::onEntry(QEvent* event)
{
    QState::onEntry(event);
    qDebug().noquote().nospace() << "entering command router\n";
}

void NamedCommandRouterState::onExit(QEvent* event)
{
    QState::onExit(event);
    qDebug().noquote().nospace() << "exiting command router\n";
}
