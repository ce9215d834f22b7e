/*
 * Registers two pointer types by name once per process: the static's initialiser runs on the first
 * call.
 */
#include "session/sessionmetatypes.h"

#include "session/ecgdocumenteditor.h"

#include <QMetaType>

void registerSessionMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<ECGDocument*>("ECGDocument*");
        qRegisterMetaType<ECGDocumentEditor*>("ECGDocumentEditor*");
        return true;
    }();
    Q_UNUSED(registered)
}
