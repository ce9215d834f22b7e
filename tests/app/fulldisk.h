#pragma once

// A disk that fills, for the code linked into this program: while a folder
// is filled, the writes of write(2) into regular files under it may add a
// given number of bytes in all; the write that reaches the limit is cut short
// there, and every later one answers ENOSPC, as the system answers when the
// disk is full. The program's own definition of write(2) (in heldsync.cpp,
// which holds the program's writes too) takes the place of the C library's
// and ends in write() below; it forwards to the system call for every other
// file, and for all while nothing is filled.

#include <QByteArray>

#include <sys/types.h>

namespace fulldisk {

void fill(const QByteArray& folder, qint64 bytes);
void clear();
// The writes answered ENOSPC since the last fill().
int refusals();
// write(2) as a disk that fills answers it.
ssize_t write(int fd, const void* bytes, size_t count);

} // namespace fulldisk
