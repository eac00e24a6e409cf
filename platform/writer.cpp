// Writing behind: the queue and the thread that carries it out.
#include "platform/writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/hostio.h"

#ifdef USMC_WRITER_DELAY_MS
#include <chrono>
#endif

uint64_t Writer::keyOf(std::string_view host) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : host) h = (h ^ c) * 1099511628211ull;
    return h;
}

bool Writer::start() {
    if (running()) return true;
    free_.reserve(JOBS);
    for (size_t i = JOBS; i-- > 0;) free_.push_back(static_cast<uint16_t>(i));
    for (Held& h : held_) h.bytes.reserve(2 * BLOCK);
    // Room taken once: a job's bytes trade places with a file's, so every
    // buffer that circulates has the same room from the start.
    for (Job& j : jobs_) {
        j.bytes.reserve(FILE_ROOM);
        j.host.reserve(PATH_MAX);
        j.temp.reserve(PATH_MAX);
        j.row.reserve(4 * 80 + 8);
    }
    // The thread takes none of the process's signals: they stay with the
    // program's thread, whose next call of the layer acts on them. SIGPIPE
    // is the thread's own (a screen whose reader went away): it ends the
    // program as it would end a program writing there itself.
    sigset_t all, old;
    sigfillset(&all);
    sigdelset(&all, SIGPIPE);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return running();
}

void Writer::stop() {
    if (!running()) return;
    {
        std::lock_guard<std::mutex> hold(mu_);
        stop_ = true;
        if (spare_) free_.push_back(static_cast<uint16_t>(spare_ - jobs_.data()));
        spare_ = nullptr;
    }
    wake_.notify_one();
    thread_.join();
}

// What the program waits for, checked by the thread after each batch (it
// wakes the program only when that holds: every wake is a system call).
bool Writer::ready() const {
    if (failed_.load(std::memory_order_relaxed)) return true;
    switch (need_) {
    case Need::Room: return free_.size() >= JOBS / 2;
    case Need::Drain: return count_ == 0 && busy_ == 0;
    case Need::Key: return keys_[needKey_ % keys_.size()].load(std::memory_order_relaxed) == 0;
    case Need::Nothing: break;
    }
    return true;
}

void Writer::await(std::unique_lock<std::mutex>& hold, Need need, uint64_t key) {
    need_ = need;
    needKey_ = key;
    if (ready()) {
        need_ = Need::Nothing;
        return;
    }
    if (sleeping_) {  // the thread must be at work for what the program waits for
        hold.unlock();
        wake_.notify_one();
        hold.lock();
    }
    done_.wait(hold, [this] { return ready(); });
    need_ = Need::Nothing;
}

Writer::Job& Writer::take() {
    if (!spare_) {
        std::unique_lock<std::mutex> hold(mu_);
        if (free_.empty()) await(hold, Need::Room, 0);
        spare_ = &jobs_[free_.back()];
        free_.pop_back();
    }
    Job& j = *spare_;
    j.bytes.clear();
    j.row.clear();
    j.host.clear();
    j.hold = j.replacing = j.afterScreen = false;
    return j;
}

void Writer::push(Job& j) {
    if (&j != spare_) std::abort();  // a job is pushed once, right after it was taken
    bool wake;
    {
        std::lock_guard<std::mutex> hold(mu_);
        if (failed_.load(std::memory_order_relaxed)) {
            // The run ends at the failure: a change asked for after it is
            // never carried out, and its job is free again at once.
            return;
        }
        ring_[(head_ + count_) % JOBS] = static_cast<uint16_t>(&j - jobs_.data());
        ++count_;
        if (j.kind == Kind::Whole || j.kind == Kind::Remove) ++keys_[j.key % keys_.size()];
        if (j.kind == Kind::Whole) pendingBytes_ += static_cast<int64_t>(j.bytes.size());
        // The next job is taken under the same lock.
        spare_ = nullptr;
        if (!free_.empty()) {
            spare_ = &jobs_[free_.back()];
            free_.pop_back();
        }
        // A sleeping thread is woken for a batch of changes, not for each;
        // bytes for a terminal go at once.
        wake = sleeping_ && (count_ >= WAKE_AT || (j.kind == Kind::Send && !j.hold));
    }
    if (wake) wake_.notify_one();
}

void Writer::drain() {
    if (!running()) return;
    std::unique_lock<std::mutex> hold(mu_);
    await(hold, Need::Drain, 0);
}

void Writer::waitFor(uint64_t key) {
    if (!pending(key)) return;
    std::unique_lock<std::mutex> hold(mu_);
    await(hold, Need::Key, key);
}

bool Writer::pending(uint64_t key) {
    return running() && keys_[key % keys_.size()].load(std::memory_order_acquire) != 0;
}

int64_t Writer::pendingBytes() {
    if (!running()) return 0;
    std::lock_guard<std::mutex> hold(mu_);
    return pendingBytes_;
}

bool Writer::failed() { return running() && failed_.load(std::memory_order_acquire); }

// The thread: takes every job queued at once, carries them out in order
// without the lock, then gives them back together.
void Writer::run() {
    std::unique_lock<std::mutex> hold(mu_);
    for (;;) {
        if (count_ == 0 || failed_.load(std::memory_order_relaxed)) {
            if (stop_) break;
            sleeping_ = true;
            wake_.wait(hold);
            sleeping_ = false;
            continue;
        }
        size_t first = head_, n = count_;
        head_ = (head_ + n) % JOBS;
        count_ = 0;
        busy_ = n;
        hold.unlock();
        bool ok = true;
        for (size_t i = 0; i < n && ok; ++i) {
#ifdef USMC_WRITER_DELAY_MS
            // A build for tests: every change waits, so that the program
            // runs far ahead of the thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(USMC_WRITER_DELAY_MS));
#endif
            ok = doJob(jobs_[ring_[(first + i) % JOBS]]);
        }
        hold.lock();
        for (size_t i = 0; i < n; ++i) {
            Job& j = jobs_[ring_[(first + i) % JOBS]];
            if (j.kind == Kind::Whole || j.kind == Kind::Remove) --keys_[j.key % keys_.size()];
            if (j.kind == Kind::Whole) pendingBytes_ -= static_cast<int64_t>(j.bytes.size());
            free_.push_back(ring_[(first + i) % JOBS]);
        }
        busy_ = 0;
        if (!ok) {
            // Nothing queued after the failed change is carried out.
            failed_.store(true, std::memory_order_release);
            while (count_ > 0) {
                free_.push_back(ring_[head_]);
                head_ = (head_ + 1) % JOBS;
                --count_;
            }
            for (auto& k : keys_) k.store(0, std::memory_order_relaxed);
            pendingBytes_ = 0;
        }
        if (need_ != Need::Nothing && ready()) done_.notify_one();
    }
    // At the end what is still held is written out.
    if (!failed_.load(std::memory_order_relaxed)) {
        hold.unlock();
        for (Held& h : held_)
            if (h.fd >= 0) writeHeld(h.fd);
    }
}

std::string& Writer::held(int fd) {
    for (Held& h : held_)
        if (h.fd == fd) return h.bytes;
    for (Held& h : held_)
        if (h.fd < 0 || h.bytes.empty()) {
            if (h.fd >= 0 && h.fd != fd) writeHeld(h.fd);
            h.fd = fd;
            return h.bytes;
        }
    writeHeld(held_[0].fd);
    held_[0].fd = fd;
    return held_[0].bytes;
}

int Writer::writeHeld(int fd) {
    std::string& b = held(fd);
    if (b.empty()) return 0;
    int err = host_send_all(fd, b.data(), b.size());
    b.clear();
    return err;
}

// One job; false when it failed (failure_ then tells how).
bool Writer::doJob(Job& j) {
    switch (j.kind) {
    case Kind::Send: {
        // Standard error comes after what the screen holds (the run log,
        // a file, needs no such order).
        if (j.afterScreen) writeHeld(screenFd_);
        std::string& b = held(j.fd);
        b.append(j.bytes);
        if (j.hold && b.size() < BLOCK) return true;
        int err = writeHeld(j.fd);
        if (err == 0 || err == EPIPE) return true;
        fail(j, err, IoStep::Write);
        return false;
    }
    case Kind::Flush: {
        int err = writeHeld(j.fd);
        if (err == 0 || err == EPIPE) return true;
        fail(j, err, IoStep::Write);
        return false;
    }
    case Kind::Whole:
    case Kind::Remove: {
        IoStep step = IoStep::Write;
        int err = carryOut(j, step);
        if (err == 0) return true;
        fail(j, err, step);
        return false;
    }
    }
    return true;
}

// The run stops at the failed change: the screen shows what it held then,
// its open row of that moment included, and the run log keeps every byte
// given to it before; the program reports the failure.
void Writer::fail(Job& j, int err, IoStep step) {
    std::string_view action = step == IoStep::Create ? j.createAction : j.action;
    failure_ = FatalIo{std::string(j.dosPath.view()), dos_status(err, step), io_reason(err), j.host,
                       std::string(action)};
    for (Held& h : held_)
        if (h.fd >= 0 && h.fd != j.fd) writeHeld(h.fd);
    if (!j.row.empty()) host_send_all(screenFd_, j.row.data(), j.row.size());
}

// Gives the file open at fd (made without a name) the name path. Linking
// the descriptor itself needs a privilege (CAP_DAC_READ_SEARCH) that most
// runs lack; then it is linked through its name under /proc.
static int link_open(int fd, const char* path) {
    static std::atomic<bool> byFd{true};
    if (byFd.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0) return 0;
        if (errno != EPERM && errno != EACCES && errno != ENOENT && errno != EINVAL) return -1;
        byFd.store(false, std::memory_order_relaxed);
    }
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW);
}

int Writer::carryOut(Job& j, IoStep& step) {
    step = IoStep::Create;
    if (j.kind == Kind::Remove) {
        struct stat st;
        if (::lstat(j.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
        // A file someone else deleted meanwhile has been deleted all the same.
        if (::unlink(j.host.c_str()) != 0 && errno != ENOENT) return errno;
        return 0;
    }
    // The file is made without a name (O_TMPFILE) and linked under its
    // name once written: until then nothing shows, and a process killed
    // meanwhile leaves nothing. Where the file system cannot, it is written
    // under its temporary name and renamed.
    thread_local std::string dir;
    size_t slash = j.host.rfind('/');
    dir.assign(j.host, 0, slash == 0 ? 1 : slash);
    int fd = -1;
    if (j.unnamed) {
        do {
            fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno == ENOENT ? errNoDir : errno;  // its directory is gone
    }
    bool named = fd < 0;
    if (named) {
        do {
            fd = ::open(j.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return errno == ENOENT ? errNoDir : errno;
    }
    if (j.replacing) fchmod(fd, j.mode);  // the new file keeps the old one's permissions
    int err = 0;
    step = IoStep::Write;
    if (!host_write_all(fd, j.bytes.data(), j.bytes.size())) err = errno;
    if (err == 0 && !named) {
        // Onto a free name at once; onto an old file through the temporary
        // name, so that the name always holds a whole file.
        bool linked = !j.replacing && link_open(fd, j.host.c_str()) == 0;
        if (!linked && (j.replacing || errno == EEXIST)) {
            ::unlink(j.temp.c_str());
            if (link_open(fd, j.temp.c_str()) == 0) {
                named = true;
            } else {
                err = errno;
                step = IoStep::Create;
            }
        } else if (!linked) {
            err = errno;
            step = IoStep::Create;
        }
    }
    if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err == 0 && named && ::rename(j.temp.c_str(), j.host.c_str()) != 0) {
        err = errno;
        step = IoStep::Create;
    }
    if (err != 0) {
        // Nothing of it stays, nor the old file it was to replace.
        if (named) ::unlink(j.temp.c_str());
        if (j.replacing) ::unlink(j.host.c_str());
    }
    return err;
}
