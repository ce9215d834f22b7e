#pragma once

#include <QObject>
#include <QString>

// Answers whether the program runs with administrator rights and runs a
// command with those rights. The base class can do neither.
class PrivilegedProcessLauncher : public QObject
{
    Q_OBJECT
public:
    explicit PrivilegedProcessLauncher(QObject* parent = nullptr);

    virtual bool isPrivileged();
    // Runs `command` with administrator rights; true when it ran successfully.
    virtual bool launchProcess(const QString& command, const QString& directory);
};
