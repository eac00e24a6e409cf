// Sources read ahead (see readahead.h).
#include "platform/readahead.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

ReadAhead::~ReadAhead() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(mu_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

bool ReadAhead::start() {
    if (thread_.joinable()) return true;
    for (Place& p : places_) p.host.reserve(PATH_MAX);
    // The thread takes none of the process's signals.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return thread_.joinable();
}

void ReadAhead::want(std::string_view host) {
    if (!thread_.joinable() || host.size() >= PATH_MAX) return;
    std::lock_guard<std::mutex> hold(mu_);
    Place* free = nullptr;
    for (Place& p : places_) {
        if (p.state != Free && p.host == host) return;  // asked for already
        if (p.state == Free && !free) free = &p;
    }
    if (!free) {
        // Both taken: one read but never asked for is given up (the
        // program went another way).
        for (Place& p : places_)
            if (p.state == Read || p.state == Failed) {
                free = &p;
                break;
            }
        if (!free) return;
    }
    free->host = host;
    free->state = Wanted;
    wake_.notify_one();
}

bool ReadAhead::take(std::string_view host, unsigned char* dst, size_t& n) {
    if (!thread_.joinable()) return false;
    std::unique_lock<std::mutex> hold(mu_);
    for (Place& p : places_) {
        if (p.state == Free || p.host != host) continue;
        if (p.state == Wanted) {  // not begun: the program reads it itself
            p.state = Free;
            return false;
        }
        done_.wait(hold, [&p] { return p.state != Reading; });
        bool whole = p.state == Read;
        if (whole) {
            std::memcpy(dst, p.bytes, p.n);
            n = p.n;
        }
        p.state = Free;
        return whole;
    }
    return false;
}

void ReadAhead::run() {
    std::unique_lock<std::mutex> hold(mu_);
    for (;;) {
        Place* next = nullptr;
        wake_.wait(hold, [&] {
            for (Place& p : places_)
                if (p.state == Wanted) next = &p;
            return stop_ || next;
        });
        if (stop_) return;
        next->state = Reading;
        hold.unlock();
        readInto(*next);
        hold.lock();
        done_.notify_all();
    }
}

// Opens, tests and reads the file of p whole; Read, or Failed for anything
// the program is to see for itself. Never waits on a FIFO or a device.
void ReadAhead::readInto(Place& p) {
    int fd;
    do {
        fd = ::open(p.host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    bool whole = false;
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= CAP) {
        size_t got = 0;
        for (;;) {
            ssize_t r = ::read(fd, p.bytes + got, CAP - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                whole = r == 0;
                break;
            }
            got += static_cast<size_t>(r);
            if (got == CAP) {  // full: whole only if nothing follows
                char more;
                ssize_t m;
                do {
                    m = ::read(fd, &more, 1);
                } while (m < 0 && errno == EINTR);
                whole = m == 0;
                break;
            }
        }
        p.n = got;
    }
    if (fd >= 0) ::close(fd);
    std::lock_guard<std::mutex> hold(mu_);
    p.state = whole ? Read : Failed;
}
