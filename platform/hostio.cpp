// System calls on host paths and descriptors used by LinuxDos.
#include "platform/hostio.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"

// Opens host files for output and pushes bytes to descriptors, hiding partial writes from the
// caller. On success host_create hands over an open descriptor that the caller must close. The two
// write loops differ in how they fail: host_write_all leaves the reason in errno, while
// host_send_all returns it and also waits out a non-blocking descriptor. An open or write
// interrupted by a signal is repeated.
int host_create(const char* host, bool exclusive, bool& regular, bool* made) {
    regular = false;
    if (made) *made = false;
    int fd;
    if (exclusive) {
        do {
            fd = ::open(host, O_WRONLY | O_CREAT | O_TRUNC | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            regular = true;
            if (made) *made = true;
            return fd;
        }
        // Only a taken name goes on to the plain open, where made stays false even if that open
        // creates the file.
        if (errno != EEXIST) return -1;
    }
    do {
        fd = ::open(host, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        struct stat st;
        if (errno == ENXIO && ::stat(host, &st) == 0 && !S_ISREG(st.st_mode)) errno = errNotRegular;
        return -1;
    }
    struct stat st;
    // Holds the reason across close, which may overwrite errno.
    int err = 0;
    if (fstat(fd, &st) != 0) err = errno;
    else if (S_ISDIR(st.st_mode)) err = EISDIR;
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    // Writes wait as usual (a regular file never waits: its flags are left
    // as they are, which saves two calls per file).
    if (!S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    regular = S_ISREG(st.st_mode);
    return fd;
}

bool host_write_all(int fd, const void* bytes, size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        ssize_t w = ::write(fd, p, count);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return false;
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        // A short write is continued: if 4 of 10 bytes are taken, the next pass offers the
        // remaining 6.
        p += w;
        count -= static_cast<size_t>(w);
    }
    return true;
}

int host_send_all(int fd, const void* bytes, size_t count) {
    const char* p = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < count) {
        ssize_t w = ::write(fd, p + done, count - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd pf = {fd, POLLOUT, 0};
            // The result is not needed: the next write makes progress or reports the error.
            poll(&pf, 1, -1);
            continue;
        }
        return w < 0 ? errno : ENOSPC;  // what could not be written is dropped
    }
    return 0;
}
