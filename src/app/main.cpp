// The workstation program: the application object, then the shell that
// builds the system, runs it and takes it down.
#include "app/applicationshell.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ApplicationShell shell(application);
    shell.startUp(QApplication::arguments());
    const int code = shell.shutDown(shell.run());
    // A database thread that never ended, or a thread still writing into a
    // folder that gave no answer, may still use what the process's teardown
    // would destroy: the process ends here (the log is flushed line by line,
    // the unsaved records are written).
    if (shell.threadsLeftBehind())
        ::_exit(code);
    return code;
}
