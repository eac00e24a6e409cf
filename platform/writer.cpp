// Files written behind the compiler's back (see writer.h).
#include "platform/writer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/hostio.h"

namespace {

constexpr uint64_t align8(uint64_t v) { return (v + 7) & ~uint64_t{7}; }
constexpr uint64_t NONE = ~uint64_t{0};

}  // namespace

Writer::Writer(int outFd, const char* program) : outFd_(outFd), program_(program) {}

Writer::~Writer() { stop(); }

// Wakes the thread from its wait (also from a signal handler).
void Writer::rouse() {
    uint64_t one = 1;
    ssize_t r = ::write(wakeFd_, &one, sizeof one);
    (void)r;  // a counter already set wakes it as well
}

void Writer::stop() {
    if (!thread_.joinable()) return;
    drain();
    stop_.store(true);
    rouse();
    thread_.join();
    ::close(wakeFd_);
    wakeFd_ = -1;
    delete[] ring_;
    ring_ = nullptr;
}

bool Writer::start() {
    if (thread_.joinable()) return true;
    ring_ = new char[RING];
    for (File& f : files_) {
        f.host.reserve(PATH_MAX);
        f.dosPath.reserve(256);
        f.action.reserve(64);
    }
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        delete[] ring_;
        ring_ = nullptr;
        return false;
    }
    held_.reserve(64 * 1024);
    row_.reserve(4 * 80 + 8);
    // The thread takes none of the process's signals (but the change
    // signals, which it lets in itself).
    thread_ = thread_without_signals([this] { run(); });
    if (!thread_.joinable()) {
        delete[] ring_;
        ring_ = nullptr;
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
    return thread_.joinable();
}

// --- the program's side ------------------------------------------------------

// Lays out the header of a new record of len bytes and returns where its
// bytes go; the open data record is sealed first.
char* Writer::reserve(Kind kind, uint8_t file, uint8_t flags, uint8_t fd, size_t len) {
    seal();
    uint64_t size = align8(sizeof(Rec) + len);
    uint64_t at = pos_ % RING;
    if (at + size > RING) {  // the record does not fit before the end: wrap
        waitRoom(RING - at);
        Rec w{Wrap, 0, 0, 0, 0};
        std::memcpy(ring_ + at, &w, sizeof w);
        pos_ += RING - at;
        at = 0;
    }
    waitRoom(size);
    Rec r{kind, file, flags, fd, static_cast<uint32_t>(len)};
    std::memcpy(ring_ + at, &r, sizeof r);
    pos_ += size;
    ++seq_;
    return ring_ + at + sizeof(Rec);
}

// Closes the open data record: its length is final.
void Writer::seal() {
    if (stage_ == NONE) return;
    pos_ = align8(pos_);
    stage_ = NONE;
    stageFile_ = -1;
}

void Writer::publish() {
    seal();
    head_.store(pos_, std::memory_order_seq_cst);
}

void Writer::wake() {
    publish();
    if (sleeping_.load(std::memory_order_seq_cst)) rouse();
}

// Waits until need bytes are free after pos_.
void Writer::waitRoom(size_t need) {
    if (RING - (pos_ - tailSeen_) >= need) return;
    tailSeen_ = tail_.load(std::memory_order_acquire);
    if (RING - (pos_ - tailSeen_) >= need) return;
    // Only what is published can be carried out: publish up to the record
    // being laid out (its bytes are complete).
    head_.store(pos_, std::memory_order_seq_cst);
    if (sleeping_.load(std::memory_order_seq_cst)) rouse();
    std::unique_lock<std::mutex> hold(mu_);
    wantTail_.store(pos_ + need - RING, std::memory_order_relaxed);
    wantDone_.store(0, std::memory_order_relaxed);
    waiting_.store(true, std::memory_order_seq_cst);
    while (RING - (pos_ - tail_.load(std::memory_order_seq_cst)) < need) done_cv_.wait_for(hold, LOOK_EVERY);
    waiting_.store(false);
    tailSeen_ = tail_.load(std::memory_order_acquire);
}

void Writer::waitDone(uint64_t seq) {
    if (done_.load(std::memory_order_acquire) >= seq) return;
    wake();
    std::unique_lock<std::mutex> hold(mu_);
    wantTail_.store(0, std::memory_order_relaxed);
    wantDone_.store(seq, std::memory_order_relaxed);
    waiting_.store(true, std::memory_order_seq_cst);
    while (done_.load(std::memory_order_seq_cst) < seq) done_cv_.wait_for(hold, LOOK_EVERY);
    waiting_.store(false);
}

void Writer::drain() {
    if (!thread_.joinable()) return;
    seal();
    waitDone(seq_);
}

void Writer::ownFiles(int delta) {
    ownOpen_ += delta;
    handOver_.store(ownOpen_ > 0, std::memory_order_release);
}

// While the program has files of its own open, each change is carried out
// before it goes on, and a failure is thrown here, where it asked for it.
void Writer::settle() {
    if (ownOpen_ == 0) return;
    drain();
    if (!failed_.load(std::memory_order_acquire)) return;
    failed_.store(false);
    throw FatalIo(std::move(failure_));
}

void Writer::beforeChange() {
    if (hook_) hook_(hookCtx_);
}

void Writer::putWatch(char*& p, int wd) {
    int32_t w = wd;
    std::memcpy(p, &w, sizeof w);
    p += sizeof w;
}

// After a change of ours the kernel reports: the queue is read at once (a
// report of someone else's change behind it is handed on now).
void Writer::reported() { watcher_->handOn(); }

void Writer::putField(char*& p, std::string_view s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    std::memcpy(p, &n, sizeof n);
    std::memcpy(p + sizeof n, s.data(), s.size());
    p += sizeof n + s.size();
}

// The places of a path and of its directory in the tables of named paths.
void Writer::placesOf(std::string_view host, uint32_t& path, uint32_t& dir) {
    size_t slash = host.rfind('/');
    std::string_view d = slash == std::string_view::npos ? std::string_view() : host.substr(0, slash == 0 ? 1 : slash);
    path = static_cast<uint32_t>(fnv1a(host) % PLACES);
    dir = static_cast<uint32_t>(fnv1a(d) % PLACES);
}

uint64_t Writer::fnv1a(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// The queue names host up to record until (a deletion), or while open.
void Writer::name(std::string_view host, uint64_t until, bool open, uint32_t& path, uint32_t& dir) {
    placesOf(host, path, dir);
    Place* both[2] = {&paths_[path], &dirs_[dir]};
    for (Place* p : both) {
        if (open) ++p->open;
        else if (until > p->until) p->until = until;
    }
}

int Writer::open(std::string_view host, std::string_view dosPath, std::string_view action, bool exclusive, bool text,
                 bool keep, int wd) {
    if (!ring_) return -1;  // stopped
    Busy busy(busy_);
    int file = 0;
    while (file < FILES && used_[file]) ++file;
    if (file == FILES) return -1;
    used_[file] = true;
    beforeChange();
    size_t len = sizeof(int32_t) + 3 * sizeof(uint32_t) + host.size() + dosPath.size() + action.size();
    uint8_t flags = static_cast<uint8_t>((exclusive ? fExclusive : 0) | (text ? fText : 0) | (keep ? fKeep : 0));
    char* p = reserve(Open, static_cast<uint8_t>(file), flags, 0, len);
    putWatch(p, wd);
    putField(p, host);
    putField(p, dosPath);
    putField(p, action);
    name(host, 0, true, pathAt_[file], dirAt_[file]);  // named until its close is carried out
    try {
        settle();
    } catch (const FatalIo&) {
        forget(file);
        throw;
    }
    return file;
}

void Writer::data(int file, const void* bytes, size_t count) {
    if (!ring_) return;  // stopped
    Busy busy(busy_);
    const char* src = static_cast<const char*>(bytes);
    queuedBytes_ += static_cast<int64_t>(count);
    while (count > 0) {
        beforeChange();  // what the screen shows first: a new record follows it
        if (stage_ != NONE && stageFile_ == file) {
            // The open record of this file grows while the ring has room
            // behind it, up to a fourth of the ring.
            Rec r;
            std::memcpy(&r, ring_ + stage_ % RING, sizeof r);
            size_t room = RING - stage_ % RING - sizeof(Rec) - r.len;  // the record lies in one piece
            if (RING - (pos_ - tailSeen_) < count) tailSeen_ = tail_.load(std::memory_order_acquire);
            size_t free = RING - (pos_ - tailSeen_);
            size_t n = std::min({count, room, free, RING / 4 - r.len});
            if (n > 0) {
                std::memcpy(ring_ + pos_ % RING, src, n);
                r.len += static_cast<uint32_t>(n);
                std::memcpy(ring_ + stage_ % RING, &r, sizeof r);
                pos_ += n;
                src += n;
                count -= n;
                continue;
            }
        }
        size_t n = std::min(count, RING / 4);
        char* p = reserve(Data, static_cast<uint8_t>(file), 0, 0, n);
        std::memcpy(p, src, n);
        // The record stays open: the next bytes of this file join it.
        stage_ = pos_ - align8(sizeof(Rec) + n);
        pos_ = stage_ + sizeof(Rec) + n;
        stageFile_ = file;
        src += n;
        count -= n;
    }
    if (pos_ - head_.load(std::memory_order_relaxed) > RING / 4) wake();
    settle();
}

void Writer::flush(int file) { endOf(Flush, file); }

void Writer::close(int file) { endOf(Close, file); }

// A file's block written or the file closed: the thread takes it as soon
// as it can, so that both sides keep busy.
void Writer::endOf(Kind kind, int file) {
    if (!ring_) return;  // stopped
    Busy busy(busy_);
    beforeChange();
    reserve(kind, static_cast<uint8_t>(file), 0, 0, 0);
    if (kind == Close) forget(file);
    wake();
    settle();
}

// The file's number is free again; its path stays named up to the last
// record laid out.
void Writer::forget(int file) {
    used_[file] = false;
    for (Place* p : {&paths_[pathAt_[file]], &dirs_[dirAt_[file]]}) {
        --p->open;
        if (seq_ > p->until) p->until = seq_;
    }
}

void Writer::unlink(std::string_view host, std::string_view dosPath, std::string_view action, int wd) {
    if (!ring_) return;  // stopped
    Busy busy(busy_);
    beforeChange();
    size_t len = sizeof(int32_t) + 3 * sizeof(uint32_t) + host.size() + dosPath.size() + action.size();
    char* p = reserve(Unlink, 0, 0, 0, len);
    putWatch(p, wd);
    putField(p, host);
    putField(p, dosPath);
    putField(p, action);
    uint32_t path, dir;
    name(host, seq_, false, path, dir);
    settle();
}

void Writer::send(int fd, std::string_view bytes) {
    if (!ring_) return;  // stopped
    Busy busy(busy_);
    do {  // an empty record too: the screen's held bytes go with it
        size_t n = std::min(bytes.size(), RING / 4);
        std::memcpy(reserve(Send, 0, 0, static_cast<uint8_t>(fd), n), bytes.data(), n);
        bytes.remove_prefix(n);
    } while (!bytes.empty());
}

void Writer::held(std::string_view bytes) {
    if (!ring_) return;  // stopped
    Busy busy(busy_);
    while (!bytes.empty()) {
        size_t n = std::min(bytes.size(), RING / 4);
        std::memcpy(reserve(Held, 0, 0, 0, n), bytes.data(), n);
        bytes.remove_prefix(n);
    }
}

void Writer::row(std::string_view bytes) {
    if (!ring_) return;  // stopped
    Busy busy(busy_);
    char* p = reserve(Row, 0, 0, 0, bytes.size());
    std::memcpy(p, bytes.data(), bytes.size());
}

// A path (or a directory) is named while a file at it is open or a record
// naming it is not carried out yet. Paths that share a place are taken
// together: at worst the program waits without need.
bool Writer::named(const Place& p) const {
    return p.open > 0 || p.until > done_.load(std::memory_order_acquire);
}

void Writer::waitFor(std::string_view host) {
    if (!thread_.joinable()) return;
    uint32_t path, dir;
    placesOf(host, path, dir);
    if (named(paths_[path])) drain();
}

void Writer::waitForDir(std::string_view dir) {
    if (!thread_.joinable()) return;
    if (named(dirs_[fnv1a(dir) % PLACES])) drain();
}

// --- the writer's side -----------------------------------------------------

void Writer::run() {
    // The kernel's reports of changes are read here (relayed): the changes
    // made here raise no signal, and the program's thread is not
    // interrupted while it compiles. Where that cannot be had, their
    // signals are counted here.
    relaying_ = watcher_ && watcher_->relayOn();
    if (watcher_ && !relaying_) {
        sigset_t taken;
        watcher_->signalsHere(taken);
        pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
    }
    struct Back {
        Watcher* w;
        bool relaying;
        ~Back() {
            if (w && relaying) w->relayOff();
            else if (w) w->signalsBack();
        }
    } back{watcher_, relaying_};
    uint64_t tail = 0;
    for (;;) {
        uint64_t head = head_.load(std::memory_order_seq_cst);
        if (tail != head && !parked_.load(std::memory_order_relaxed)) {
            carryUpTo(tail, head);
            continue;
        }
        if (signalled_.load(std::memory_order_acquire)) parked_.store(true, std::memory_order_release);
        sleeping_.store(true, std::memory_order_seq_cst);
        if (head_.load(std::memory_order_seq_cst) == tail && !stop_.load()) {
            // Woken by the program, by a report of someone else's change,
            // or to look now and then.
            struct pollfd p[2] = {{wakeFd_, POLLIN, 0}, {relaying_ ? watcher_->fd() : -1, POLLIN, 0}};
            poll(p, 2, static_cast<int>(LOOK_EVERY.count()));
            uint64_t v;
            if (p[0].revents & POLLIN) {
                ssize_t r = ::read(wakeFd_, &v, sizeof v);
                (void)r;
            }
        }
        sleeping_.store(false, std::memory_order_seq_cst);
        if (relaying_) watcher_->handOn();
        if (stop_.load() && head_.load() == tail) return;
    }
}

void Writer::carryUpTo(uint64_t& tail, uint64_t head) {
    while (tail != head) {
        Rec r;
        std::memcpy(&r, ring_ + tail % RING, sizeof r);
        if (r.kind == Wrap) {
            tail += RING - tail % RING;
            tail_.store(tail, std::memory_order_release);
            continue;
        }
        carry(r, ring_ + tail % RING + sizeof(Rec));
        tail += align8(sizeof(Rec) + r.len);
        tail_.store(tail, std::memory_order_seq_cst);
        uint64_t done = done_.fetch_add(1, std::memory_order_seq_cst) + 1;
        // The program's side waits for this record, or for this much room.
        if (waiting_.load(std::memory_order_seq_cst) && done >= wantDone_.load(std::memory_order_relaxed) &&
            tail >= wantTail_.load(std::memory_order_relaxed)) {
            {
                std::lock_guard<std::mutex> hold(mu_);
            }
            done_cv_.notify_all();
        }
    }
}

std::string_view Writer::field(const char*& p) {
    uint32_t n;
    std::memcpy(&n, p, sizeof n);
    std::string_view s(p + sizeof n, n);
    p += sizeof n + n;
    return s;
}

void Writer::carry(const Rec& r, const char* p) {
    switch (r.kind) {
    case Open: {
        File& f = files_[r.file];
        int32_t wd;
        std::memcpy(&wd, p, sizeof wd);
        p += sizeof wd;
        f.host = field(p);
        f.dosPath = field(p);
        f.action = field(p);
        f.text = r.flags & fText;
        f.keep = r.flags & fKeep;
        f.fill = 0;
        bool announce = wd >= 0 && watcher_ && !relaying_;
        if (announce) watcher_->announced()->fetch_add(1, std::memory_order_acq_rel);
        bool made = false;
        int fd = host_create(f.host.c_str(), r.flags & fExclusive, f.regular, &made);
        f.fd = fd;
        if (fd < 0) return fail(nullptr, f.dosPath, f.host, f.action, errno, IoStep::Create);
        if (announce && !made) watcher_->resync();  // taken meanwhile: no report of a new name
        if (wd >= 0 && relaying_) reported();
        return;
    }
    case Data: {
        File& f = files_[r.file];
        const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
        writtenBytes_.fetch_add(r.len, std::memory_order_acq_rel);
        if (f.fd < 0) return;  // failed before: its failure was handed over
        if (!f.text) {
            if (!host_write_all(f.fd, b, r.len)) return fail(&f, f.dosPath, f.host, "cannot write", errno, IoStep::Write);
            return;
        }
        size_t n = r.len;
        while (n > 0) {
            size_t k = std::min(n, TEXT_BLOCK - f.fill);
            std::memcpy(f.buf + f.fill, b, k);
            f.fill += k;
            b += k;
            n -= k;
            if (f.fill == TEXT_BLOCK && !writeBlock(f))
                return fail(&f, f.dosPath, f.host, "cannot write", errno, IoStep::Write);
        }
        return;
    }
    case Flush: {
        File& f = files_[r.file];
        if (f.fd >= 0 && !writeBlock(f)) return fail(&f, f.dosPath, f.host, "cannot write", errno, IoStep::Write);
        return;
    }
    case Close: {
        File& f = files_[r.file];
        if (f.fd < 0) return;
        if (!writeBlock(f)) return fail(&f, f.dosPath, f.host, "cannot write", errno, IoStep::Write);
        int fd = f.fd;
        f.fd = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            int err = errno;
            if (f.regular) ::unlink(f.host.c_str());
            return fail(nullptr, f.dosPath, f.host, "cannot write", err, IoStep::Write);
        }
        return;
    }
    case Unlink: {
        int32_t wd;
        std::memcpy(&wd, p, sizeof wd);
        p += sizeof wd;
        std::string_view host = field(p), dosPath = field(p), action = field(p);
        if (wd >= 0 && watcher_ && !relaying_) watcher_->announced()->fetch_add(1, std::memory_order_acq_rel);
        char path[PATH_MAX];
        if (host.size() >= sizeof path) return fail(nullptr, dosPath, host, action, ENAMETOOLONG, IoStep::Create);
        std::memcpy(path, host.data(), host.size());
        path[host.size()] = '\0';
        if (::unlink(path) != 0) return fail(nullptr, dosPath, host, action, errno, IoStep::Create);
        if (wd >= 0 && relaying_) reported();
        return;
    }
    case Send:
        if (r.fd == outFd_ && !held_.empty()) {
            held_.append(p, r.len);
            host_send_all(r.fd, held_.data(), held_.size());
            held_.clear();
        } else {
            host_send_all(r.fd, p, r.len);
        }
        return;
    case Held: held_.append(p, r.len); return;
    case Row: row_.assign(p, r.len); return;
    default: return;
    }
}

// Sends what the block of a text file holds.
bool Writer::writeBlock(File& f) {
    if (f.fill == 0) return true;
    bool ok = host_write_all(f.fd, f.buf, f.fill);
    f.fill = 0;
    return ok;
}

// The end of the run at a failed change, as the program would have ended
// there itself; or, while the program writes files of its own, the failure
// handed to it (it waits for every change then, and ends the run itself).
void Writer::fail(File* f, std::string_view dosPath, std::string_view host, std::string_view action, int err,
                  IoStep step) {
    FatalIo e{std::string(dosPath), dos_status(err, step, host), io_reason(err), std::string(host),
              std::string(action)};
    if (f && f->fd >= 0) {  // the file that failed is removed
        ::close(f->fd);
        f->fd = -1;
        if (f->regular) ::unlink(f->host.c_str());
    }
    if (handOver_.load(std::memory_order_acquire)) {
        failure_ = std::move(e);
        failed_.store(true, std::memory_order_release);
        return;
    }
    for (File& o : files_) {  // every other file keeps what it was given
        if (o.fd < 0) continue;
        writeBlock(o);
        ::close(o.fd);
        o.fd = -1;
    }
    held_ += row_;
    host_send_all(outFd_, held_.data(), held_.size());
    write_error_line(fatal_line(program_, e));
    if (endHook_) endHook_();
    _exit(e.code != 0 ? e.code : 1);
}

void Writer::onSignal() {
    if (!thread_.joinable()) return;
    if (!busy_) {  // between two changes: what the open record holds counts too
        seal();
        head_.store(pos_, std::memory_order_seq_cst);
    }
    signalled_.store(true, std::memory_order_release);
    rouse();
    // The thread carries out what is queued, then parks; it looks at least
    // every 20 ms. A thread held up (a screen that takes nothing) is waited
    // for two seconds at most.
    struct timespec ms = {0, 1000000};
    for (int i = 0; i < 2000 && !parked_.load(std::memory_order_acquire); ++i) nanosleep(&ms, nullptr);
    for (File& f : files_) {
        if (f.fd < 0) continue;
        if (f.keep) host_write_all(f.fd, f.buf, f.fill);
        else if (f.regular) ::unlink(f.host.c_str());
        ::close(f.fd);
        f.fd = -1;
    }
}
