#pragma once

#include <QSignalTransition>

#include <functional>

// A signal transition that fires only when its guard agrees. The guard is
// asked each time the watched signal arrives while the source state is
// active, so a refused emission can be followed by an accepted one.
class GatedSignalTransition : public QSignalTransition
{
    Q_OBJECT

public:
    GatedSignalTransition(std::function<bool()> guard, QState* source);
    GatedSignalTransition(
        std::function<bool()> guard, const QObject* sender, const char* signal, QState* source);

protected:
    bool eventTest(QEvent* event) override;

private:
    std::function<bool()> m_guard;
};
