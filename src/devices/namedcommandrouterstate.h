#pragma once

#include <QState>
#include <QString>

class QStateMachine;

// The idle state of a device's state machine. Each command graph is
// registered here under its name; a StartNamedCommandEvent posted while the
// router is active starts that graph. Nothing is queued: a command posted
// while another runs is dropped by the machine.
class NamedCommandRouterState : public QState
{
    Q_OBJECT

public:
    explicit NamedCommandRouterState(QStateMachine* machine);

    // `target` is the first state of the command's graph, in the same machine.
    void addState(const QString& name, QState* target);
    // Registers nothing: a command added only this way never starts.
    void addStateWithBuffer(const QString& name, QState* target);

protected:
    void onEntry(QEvent* event) override;
    void onExit(QEvent* event) override;
};
