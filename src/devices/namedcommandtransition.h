#pragma once

#include <QAbstractTransition>
#include <QString>

// Leaves the command router for one command's graph when a
// StartNamedCommandEvent with exactly this name arrives.
class NamedCommandTransition : public QAbstractTransition
{
public:
    explicit NamedCommandTransition(const QString& name);

    QString commandName() const { return m_commandName; }

protected:
    bool eventTest(QEvent* event) override;
    void onTransition(QEvent* event) override;

private:
    const QString m_commandName;
};
