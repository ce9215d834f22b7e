#pragma once

#include <QEvent>
#include <QString>

// Asks a device's state machine to run the command graph registered under
// `commandName()`. Posted to the machine, which owns and deletes it.
class StartNamedCommandEvent : public QEvent
{
public:
    // QEvent::User + 256.
    static constexpr QEvent::Type EventType = static_cast<QEvent::Type>(1256);

    explicit StartNamedCommandEvent(const QString& name);

    QString commandName() const;

private:
    const QString m_commandName;
};
