// System calls on host paths and descriptors used by LinuxDos.
#pragma once

#include <cstddef>

// Creates (replaces) the file at host for writing; exclusive: the name is
// known to be free, so it is made with O_EXCL (then it is a new regular
// file), falling back to the usual way when it was taken meanwhile. Never
// waits on a FIFO or a device: a FIFO without a reader is refused. -1 with
// errno when it cannot be created (EISDIR for a directory, errNotRegular
// for a FIFO without a reader); regular tells whether a regular file was
// opened, made whether it was made exclusively.
int host_create(const char* host, bool exclusive, bool& regular, bool* made = nullptr);

// Writes all of count bytes; false (with errno set) when that fails or
// stops (ENOSPC when the system takes nothing).
bool host_write_all(int fd, const void* bytes, size_t count);

// Sends count bytes to a screen or a pipe, waiting while it takes nothing
// at once. 0, or the error number of the write that failed (what it could
// not take is dropped).
int host_send_all(int fd, const void* bytes, size_t count);
