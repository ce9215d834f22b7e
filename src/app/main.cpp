// The workstation program: the application object, then the shell that
// builds the system, runs it and takes it down.
#include "app/applicationshell.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ApplicationShell shell(application);
    shell.startUp(QApplication::arguments());
    return shell.shutDown(shell.run());
}
