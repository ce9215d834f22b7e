#pragma once

// A disk that fills, for the code linked into this program: while a folder
// is filled, the writes of write(2) into regular files under it may add a
// given number of bytes in all; the write that reaches the limit is cut short
// there, and every later one answers ENOSPC, as the system answers when the
// disk is full. The program's own definition of write(2) takes the place of
// the C library's; it forwards to the system call for every other file, and
// for all while nothing is filled.

#include <QByteArray>

namespace fulldisk {

void fill(const QByteArray& folder, qint64 bytes);
void clear();
// The writes answered ENOSPC since the last fill().
int refusals();

} // namespace fulldisk
