// System calls on host paths shared by the file objects and the writer's
// thread: they touch nothing of the DOS layer.
#pragma once

#include <pthread.h>

#include <csignal>
#include <cstddef>
#include <system_error>
#include <thread>

// Creates (replaces) the file at host for writing; exclusive: the name is
// known to be free, so it is made with O_EXCL (then it is a new regular
// file), falling back to the usual way when it was taken meanwhile. Never
// waits on a FIFO or a device: a FIFO without a reader is refused. -1 with
// errno when it cannot be created (EISDIR for a directory, errNotRegular
// for a FIFO without a reader); regular tells
// whether a regular file was opened.
// made: set when the file was made exclusively.
int host_create(const char* host, bool exclusive, bool& regular, bool* made = nullptr);

// Writes all of count bytes; false (with errno set) when that fails or
// stops (ENOSPC when the system takes nothing).
bool host_write_all(int fd, const void* bytes, size_t count);

// Sends count bytes to a screen or a pipe, waiting while it takes nothing
// at once; what a closed output cannot take is dropped.
void host_send_all(int fd, const void* bytes, size_t count);

// Starts fn on a thread of the program's own that takes none of the
// process's signals (they stay with the threads that want them); a thread
// that is not joinable when none can be had.
template <typename F>
std::thread thread_without_signals(F fn) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    std::thread t;
    try {
        t = std::thread(std::move(fn));
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return t;
}
