/*
 * Turns the calling thread's opaque handle into hexadecimal text through an integer.
 */
#include "model/threadidtext.h"

#include <QThread>

QString currentThreadIdText()
{
    const auto id = reinterpret_cast<quintptr>(QThread::currentThreadId());
    return QStringLiteral("0x") + QString::number(id, 16);
}
