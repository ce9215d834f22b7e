#pragma once

#include <QString>

// The current thread's id as the device layer writes it into its log lines
// ("0x" and hexadecimal digits).
QString currentThreadIdText();
