/*
 * Constructs the holder with no command view model set yet.
 */
#include "viewmodels/mainapplicationvm.h"

MainApplicationVM::MainApplicationVM(QObject* parent)
    : QObject(parent)
{
}
