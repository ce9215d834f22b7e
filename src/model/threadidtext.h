#pragma once

#include <QString>

// The current thread's id as the worker threads' log lines show it ("0x" and
// hexadecimal digits).
QString currentThreadIdText();
