// The kernel's reports of changes in the directories and files kept.
#include "platform/watch.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace {

// Signals raised by the watch descriptors of the process: a descriptor
// whose count has moved other than by its own announced reports since it
// was last asked may hold reports of others' changes. A real-time signal
// queues (one for each report); SIGIO, sent instead when that queue is
// full or when no real-time signal could be had, does not.
std::atomic<uint32_t> g_signals{0};
std::atomic<uint32_t> g_plain{0};

void on_report(int) { g_signals.fetch_add(1, std::memory_order_relaxed); }
void on_sigio(int) { g_plain.fetch_add(1, std::memory_order_relaxed); }

// The real-time signal of the reports.
int report_signal() { return SIGRTMAX - 3; }

// Puts the handler in for sig when sig is free for it (not blocked, not
// handled by anyone else); false when it is not.
bool take_signal(int sig, void (*handler)(int)) {
    sigset_t blocked;
    if (sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, sig) == 1) return false;
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0) return false;
    if (old.sa_handler == handler && !(old.sa_flags & SA_SIGINFO)) return true;
    bool plain = (old.sa_flags & SA_SIGINFO) == 0 && (old.sa_handler == SIG_DFL || old.sa_handler == SIG_IGN);
    if (!plain) return false;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;  // a call the signal falls into goes on
    sigemptyset(&sa.sa_mask);
    return sigaction(sig, &sa, nullptr) == 0;
}

// Taken once per process: SIGIO is needed in any case (it stands in for a
// real-time signal that cannot be queued).
bool sigio_taken() {
    static const bool ok = take_signal(SIGIO, on_sigio);
    return ok;
}
bool report_signal_taken() {
    static const bool ok = sigio_taken() && take_signal(report_signal(), on_report);
    return ok;
}

// The signals of fd go to thread tid.
bool signal_to_thread(int fd, pid_t tid) {
    struct f_owner_ex owner;
    owner.type = F_OWNER_TID;
    owner.pid = tid;
    return fcntl(fd, F_SETOWN_EX, &owner) == 0 || fcntl(fd, F_SETOWN, getpid()) == 0;
}

pid_t this_thread() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// The signals of fd go to the calling thread (the one that asks), as sig.
bool signal_to_this_thread(int fd, int sig) {
    if (!signal_to_thread(fd, this_thread())) return false;
    return fcntl(fd, F_SETSIG, sig) == 0 && fcntl(fd, F_SETFL, O_NONBLOCK | O_ASYNC) == 0;
}

// The largest event a read can return.
constexpr size_t MAX_EVENT = sizeof(struct inotify_event) + NAME_MAX + 1;

}  // namespace

Watcher::Watcher(bool enabled) {
    if (!enabled) return;
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    seen_ = g_signals.load(std::memory_order_relaxed);
    seenPlain_ = g_plain.load(std::memory_order_relaxed);
    owner_ = this_thread();
    if (report_signal_taken() && signal_to_this_thread(fd_, report_signal())) {
        signalled_ = exact_ = true;
    } else if (sigio_taken() && signal_to_this_thread(fd_, 0)) {
        signalled_ = true;
    }
}

void Watcher::signalsHere(sigset_t& taken) {
    sigemptyset(&taken);
    if (!signalled_) return;
    sigaddset(&taken, SIGIO);
    if (exact_) sigaddset(&taken, report_signal());
    signal_to_thread(fd_, this_thread());
}

void Watcher::signalsBack() {
    if (signalled_) signal_to_thread(fd_, owner_);
}

Watcher::~Watcher() {
    if (fd_ >= 0) ::close(fd_);
}

int Watcher::watch(int fd, uint32_t events) {
    if (fd_ < 0 || fd < 0) return -1;
    // The inode the descriptor has open, not whatever its path names now.
    char p[32] = "/proc/self/fd/";
    char digits[12];
    int n = 0;
    for (unsigned v = static_cast<unsigned>(fd); n == 0 || v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    size_t at = std::strlen(p);
    while (n > 0) p[at++] = digits[--n];
    p[at] = '\0';
    return inotify_add_watch(fd_, p, events);
}

void Watcher::unwatch(int wd) {
    if (fd_ >= 0 && wd >= 0) inotify_rm_watch(fd_, wd);
}

bool Watcher::pending() {
    if (fd_ < 0) return false;
    bool handedOn = relayIn_.load(std::memory_order_acquire) != relayOut_.load(std::memory_order_relaxed) ||
                    relayLost_.load(std::memory_order_acquire);
    if (handedOn || relay_.load(std::memory_order_acquire)) {
        more_ = handedOn;
        return handedOn;  // another thread reads the queue: nothing else to ask
    }
    if (announced_.load(std::memory_order_relaxed) != 0)
        expected_ += announced_.exchange(0, std::memory_order_acq_rel);
    bool forced = resync_.load(std::memory_order_relaxed) && resync_.exchange(false, std::memory_order_acq_rel);
    if (signalled_) {
        uint32_t now = g_signals.load(std::memory_order_relaxed);
        uint32_t plain = g_plain.load(std::memory_order_relaxed);
        uint32_t news = now - seen_;
        // Reports announced by the writer may still be on their way (it
        // announces a change just before it makes it): fewer signals than
        // announced reports are ours so far; another's change shows once
        // they have all come.
        bool others = forced || plain != seenPlain_ || (exact_ ? news > expected_ : news != 0);
        if (!others && unread_ + news < UNREAD_MAX) {
            // Nothing, or the reports of our own changes only: read later.
            seen_ = now;
            unread_ += news;
            expected_ -= news;
            return false;
        }
        // Before the read: a later report raises the count again.
        seen_ = now;
        seenPlain_ = plain;
    }
    expected_ = unread_ = 0;
    more_ = true;
    return true;
}

bool Watcher::next(Event& e) {
    while (pos_ >= len_) {
        pos_ = len_ = 0;
        if (!more_) return false;
        if (relay_.load(std::memory_order_acquire) ||
            relayIn_.load(std::memory_order_acquire) != relayOut_.load(std::memory_order_relaxed)) {
            if (relayLost_.exchange(false, std::memory_order_acq_rel)) {
                e.wd = -1;  // as the kernel says when its queue overflowed
                e.mask = IN_Q_OVERFLOW;
                e.name = {};
                return true;
            }
            len_ = relayTake(buf_, sizeof buf_);
            if (len_ == 0) more_ = false;
            continue;
        }
        ssize_t n = ::read(fd_, buf_, sizeof buf_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // EAGAIN: nothing more
            more_ = false;
            return false;
        }
        len_ = static_cast<size_t>(n);
        // A read that left room for the largest event took all there was.
        more_ = sizeof buf_ - len_ < MAX_EVENT;
    }
    struct inotify_event ev;
    std::memcpy(&ev, buf_ + pos_, sizeof ev);
    const char* name = buf_ + pos_ + sizeof ev;
    pos_ += sizeof ev + ev.len;
    e.wd = ev.wd;
    e.mask = ev.mask;
    e.name = ev.len > 0 ? std::string_view(name, strnlen(name, ev.len)) : std::string_view();
    return true;
}

// --- reports read by the writer's thread --------------------------------------

bool Watcher::relayOn() {
    if (fd_ < 0) return false;
    // No signal from now on: the thread reads the queue.
    if (fcntl(fd_, F_SETFL, O_NONBLOCK) != 0) return false;
    relay_.store(true, std::memory_order_release);
    return true;
}

void Watcher::relayOff() {
    if (!relay_.load(std::memory_order_acquire)) return;
    handOn();
    if (signalled_) {
        signal_to_thread(fd_, owner_);
        fcntl(fd_, F_SETFL, O_NONBLOCK | O_ASYNC);
    }
    // What comes now raises signals again; the count starts afresh.
    seen_ = g_signals.load(std::memory_order_relaxed);
    seenPlain_ = g_plain.load(std::memory_order_relaxed);
    expected_ = unread_ = 0;
    relay_.store(false, std::memory_order_release);
}

// Reads what the queue holds and hands every report on, in its order: the
// program applies the reports of its own changes again (which changes
// nothing) as it did when it read the queue itself, and so the reports of
// its own and others' changes to one name stay in their order.
void Watcher::handOn() {
    for (;;) {
        ssize_t n = ::read(fd_, readBuf_, sizeof readBuf_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        relayPut(readBuf_, static_cast<size_t>(n));
        // A read that left room for the largest event took all there was.
        if (sizeof readBuf_ - static_cast<size_t>(n) >= MAX_EVENT) return;
    }
}

void Watcher::relayPut(const char* ev, size_t n) {
    uint64_t in = relayIn_.load(std::memory_order_relaxed);
    if (RELAY - (in - relayOut_.load(std::memory_order_acquire)) < n) {
        relayLost_.store(true, std::memory_order_release);
        return;
    }
    size_t at = static_cast<size_t>(in % RELAY), first = std::min(n, RELAY - at);
    std::memcpy(relayRing_ + at, ev, first);
    std::memcpy(relayRing_, ev + first, n - first);
    relayIn_.store(in + n, std::memory_order_release);
}

// Copies whole events, as many as fit in cap bytes; their size.
size_t Watcher::relayTake(char* dst, size_t cap) {
    uint64_t out = relayOut_.load(std::memory_order_relaxed);
    uint64_t in = relayIn_.load(std::memory_order_acquire);
    size_t got = 0;
    while (in - out >= sizeof(struct inotify_event)) {
        struct inotify_event ev;
        for (size_t i = 0; i < sizeof ev; ++i) reinterpret_cast<char*>(&ev)[i] = relayRing_[(out + i) % RELAY];
        size_t size = sizeof ev + ev.len;
        if (got + size > cap) break;
        for (size_t i = 0; i < size; ++i) dst[got + i] = relayRing_[(out + i) % RELAY];
        got += size;
        out += size;
    }
    relayOut_.store(out, std::memory_order_release);
    return got;
}

bool Watcher::reportsChanges(int fd) {
    struct statfs sf;
    if (fstatfs(fd, &sf) != 0) return false;
    // Local file systems; network ones (NFS, SMB), FUSE, 9p, overlays (whose
    // layers can be changed underneath) and the like are left out.
    switch (static_cast<unsigned long>(sf.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0xF2F52010:  // f2fs
    case 0x3153464A:  // jfs
    case 0x52654973:  // reiserfs
    case 0xCA451A4E:  // bcachefs
    case 0x3434:      // nilfs2
    case 0x4D44:      // vfat, msdos
    case 0x2011BAB0:  // exfat
    case 0x7366746E:  // ntfs3
    case 0x482B:      // hfsplus
        return true;
    default:
        return false;
    }
}
