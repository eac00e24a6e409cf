// The real DOS world on Linux: drives, paths, files, search, screen,
// keyboard, clock, and the fatal report that sends its screen first.
#include "platform/linux_dos.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/hostio.h"
#include "platform/search.h"

namespace {

LinuxDos* g_active = nullptr;

// Terminal state of standard input while keys are read raw.
struct termios g_savedTerm;
int g_termFd = -1;
bool g_rawActive = false;

void restore_terminal() {
    if (g_rawActive && g_termFd >= 0) {
        tcsetattr(g_termFd, TCSANOW, &g_savedTerm);
        g_rawActive = false;
    }
}

void at_exit_handler() {
    if (g_active) g_active->flush();
    restore_terminal();
}

// The signal that is to end the run, recorded by the handler; the layer
// looks at it at every call and ends the run in ordinary code
// (LinuxDos::endBySignal). A call waiting in the kernel is interrupted
// (the handler is installed without SA_RESTART) and looks at it too.
volatile sig_atomic_t g_signal = 0;

void signal_handler(int sig) {
    if (g_active == nullptr) {
        // No run to end: the terminal is put right and the signal does
        // what it does by default.
        if (g_rawActive && g_termFd >= 0) tcsetattr(g_termFd, TCSANOW, &g_savedTerm);
        g_rawActive = false;
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    if (g_signal == 0) g_signal = sig;
}

inline void check_signal() {
    if (g_signal != 0 && g_active) g_active->endBySignal(g_signal);
}

// poll() that cannot miss the run's signals: they are held from the look at
// the flag until the wait begins, and ppoll lets them in as it starts to
// wait, so one that comes in between interrupts the wait (EINTR) instead of
// arriving just before it and leaving it waiting.
int poll_or_signal(struct pollfd& pf, int timeoutMs) {
    if (timeoutMs == 0) return poll(&pf, 1, 0);  // a look that does not wait misses nothing
    sigset_t held, old;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &old);
    if (g_signal != 0) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        check_signal();
        errno = EINTR;
        return -1;
    }
    struct timespec ts = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    int pr = ppoll(&pf, 1, timeoutMs < 0 ? nullptr : &ts, &old);
    int err = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return pr;
}

// The signals that end a run: hooked from the start (unless the program was
// started with them ignored); SIGQUIT too once the terminal is raw.
void install_signal_hooks(bool quit) {
    static bool done[2] = {false, false};
    if (done[quit]) return;
    done[quit] = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        if ((sig == SIGQUIT) != quit) continue;
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = signal_handler;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no SA_RESTART: a waiting call comes back to look at the signal
        sigaction(sig, &sa, nullptr);
    }
}

// The real path of p into buf (PATH_MAX bytes), or p itself when it cannot
// be resolved.
const char* real_path(const char* p, char* buf) { return realpath(p, buf) ? buf : p; }

bool env_int(const char* name, int64_t& v) {
    const char* s = std::getenv(name);
    if (!s || !*s) return false;
    char* end = nullptr;
    errno = 0;
    long long x = std::strtoll(s, &end, 10);
    if (errno != 0 || end == s) return false;
    while (*end == ' ') ++end;
    if (*end != '\0') return false;
    v = x;
    return true;
}

// A setting that holds a whole number: decimal digits, blanks around them
// allowed, at most max.
bool setting_number(const char* s, uint64_t max, uint64_t& v) {
    while (*s == ' ') ++s;
    if (*s < '0' || *s > '9') return false;
    v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        uint64_t d = static_cast<uint64_t>(*s - '0');
        if (v > (max - d) / 10) return false;
        v = v * 10 + d;
    }
    while (*s == ' ') ++s;
    return *s == '\0';
}

// The temporary name a Whole file is written under: beside its own name,
// never in the 8.3 shape (a search does not show it), and with the process
// number, so that two runs never share one. The next run that writes the
// name removes what an ended run left (kill -9).
constexpr std::string_view TEMP_MARK = ".~usmc";

}  // namespace

void linux_dos_flush_active() {
    if (g_active) g_active->flush();
}

int report_fatal(const char* program, const FatalIo& e) {
    linux_dos_flush_active();
    write_error_line(fatal_line(program, e));
    return e.code != 0 ? e.code : 1;
}

LinuxDos::LinuxDos(int outFd, int inFd)
    : writer_(outFd), outFd_(outFd), inFd_(inFd), screen_(*this, isatty(outFd) == 1, [] {
          const char* con = std::getenv("USMC_CONSOLE");
          return con && ieq_latin(con, "cp866");
      }()) {
    for (int d = 0; d < 26; ++d) {
        char name[] = "USMC_DRIVE_X";
        name[11] = static_cast<char>('A' + d);
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        std::string p(v);
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        char buf[PATH_MAX];
        std::string real = real_path(p.c_str(), buf);
        if (p[0] != '/') p = real;  // a relative mapping is taken from the start directory
        drives_[d] = p;
        driveReal_[d] = real;
        dirs_.mapped[d] = true;
    }

    char* wd = getcwd(nullptr, 0);
    char buf[PATH_MAX];
    std::string cwd = real_path(wd ? wd : "/", buf);
    free(wd);
    if (hostToDos(cwd, res_)) {
        dirs_.setCurrent(res_);
    } else {
        drives_[2] = cwd;
        driveReal_[2] = cwd;
        dirs_.mapped[2] = true;
        res_.drive = 2;
        res_.comps.clear();
        dirs_.setCurrent(res_);
    }

    int64_t v;
    if (env_int("USMC_TICKS", v)) {
        ticksFixed_ = true;
        ticksValue_ = static_cast<uint32_t>(v);
    }
    if (env_int("SOURCE_DATE_EPOCH", v)) {
        epochSet_ = true;
        epoch_ = v;
    }
    if (env_int("USMC_FREE_BYTES", v)) {
        freeSet_ = true;
        freeBytes_ = v;
    }

    inTty_ = isatty(inFd_) == 1;
    pid_ = std::to_string(static_cast<long>(getpid()));
    // Files made without a name are linked through /proc.
    unnamed_ = ::access("/proc/self/fd", X_OK) == 0;
    files_.reserve(16);
    stale_.reserve(4);
    g_active = this;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        std::atexit(at_exit_handler);
    }
    install_signal_hooks(false);
    if (inTty_) rawOn();
}

LinuxDos::~LinuxDos() {
    flush();
    for (File& f : files_)
        if (f.open) giveUp(f);
    writer_.stop();
    behind_ = false;
    if (inTty_ && g_termFd == inFd_) restore_terminal();
    check_signal();
    if (g_active == this) g_active = nullptr;
}

std::string LinuxDos::driveRoot(char drive) const {
    drive = upcase(drive);
    if (drive < 'A' || drive > 'Z') return {};
    return drives_[static_cast<size_t>(drive - 'A')];
}

void LinuxDos::endBySignal(int sig) {
    g_active = nullptr;  // from now on the signal acts as by default
    // What was queued before the signal is carried out (the run log
    // receives all it was given), then the files still being written are
    // given up.
    if (behind_) {
        for (File& f : files_)
            if (f.open && f.writing && f.how == Publish::InPlace && !writer_.failed()) sendBuffered(f, false);
        writer_.stop();
        behind_ = false;
    }
    for (File& f : files_)
        if (f.open) giveUp(f);
    restore_terminal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    std::_Exit(128 + sig);  // not reached: the signal ends the program
}

// --- paths -----------------------------------------------------------------

// Builds the host path of r: every component matched in the listing of its
// directory (the exact spelling wins); the result tells what is known of
// the last one.
LinuxDos::Known LinuxDos::toHost(const Resolved& r, std::string& out) {
    std::string_view root = r.drive >= 0 ? std::string_view(drives_[static_cast<size_t>(r.drive)]) : "/";
    // A host path string takes room for the longest path at its first use:
    // the heap is touched once per string, whatever the lengths of the paths.
    if (out.capacity() < PATH_MAX) out.reserve(PATH_MAX);
    out.assign(root);
    Known known = Known::Found;
    for (size_t i = 0; i < r.comps.size(); ++i) {
        if (out.empty() || out.back() != '/') out += '/';
        size_t nameAt = out.size();
        append_host(out, r.comps[i]);
        if (known == Known::Missing || known == Known::NoDir) {
            known = Known::NoDir;  // below a missing directory
            continue;
        }
        switch (listings_.match(out, nameAt)) {
        case DirCache::Look::Found: known = Known::Found; break;
        case DirCache::Look::Missing: known = Known::Missing; break;
        case DirCache::Look::Unknown: known = Known::Unknown; break;
        }
    }
    if (r.trailingSep) out += '/';
    return known;
}

bool LinuxDos::resolveHost(std::string_view dosPath, std::string& out, Known& known) {
    out.clear();
    if (!dirs_.resolve(dosPath, res_)) return false;
    known = toHost(res_, out);
    return true;
}

bool LinuxDos::hostPath(std::string_view dosPath, std::string& out) {
    Known known;
    return resolveHost(dosPath, out, known);
}

// The error of a name that does not exist: ENOENT, or errNoDir when the
// directory that would hold it is missing too.
int LinuxDos::noEntry(const std::string& host, Known known) const {
    if (known == Known::NoDir) return errNoDir;
    std::string_view p(host);
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    size_t slash = p.rfind('/');
    std::string_view d = slash == std::string_view::npos ? std::string_view(".") : p.substr(0, slash == 0 ? 1 : slash);
    // The directory as a C string on the stack: a failed lookup allocates nothing.
    char dir[PATH_MAX];
    if (d.size() >= sizeof dir) return ENAMETOOLONG;
    std::memcpy(dir, d.data(), d.size());
    dir[d.size()] = '\0';
    struct stat st;
    return ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) ? ENOENT : errNoDir;
}

bool LinuxDos::hostToDos(std::string_view hostAbs, Resolved& r) {
    int best = -1;
    size_t bestLen = 0;
    for (int d = 0; d < 26; ++d) {
        const std::string& m = driveReal_[static_cast<size_t>(d)];
        if (m.empty()) continue;
        bool inside = hostAbs == m || m == "/" ||
                      (hostAbs.size() > m.size() && hostAbs.compare(0, m.size(), m) == 0 && hostAbs[m.size()] == '/');
        if (inside && (best < 0 || m.size() > bestLen)) {
            best = d;
            bestLen = m.size();
        }
    }
    if (best < 0) return false;
    r.drive = best;
    std::string_view rest(hostAbs);
    rest.remove_prefix(driveReal_[static_cast<size_t>(best)] == "/" ? 0 : bestLen);
    return hostComps(rest, r);
}

// The names of a host path after its drive's directory, as components in
// code page 866 with their Latin letters upper-cased.
bool LinuxDos::hostComps(std::string_view rest, Resolved& r) {
    r.comps.clear();
    r.trailingSep = false;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && rest[i] == '/') ++i;
        size_t j = i;
        while (j < rest.size() && rest[j] != '/') ++j;
        if (j == i) break;
        if (!from_host_exact(rest.substr(i, j - i), c866_)) return false;
        r.comps.push(c866_);
        i = j;
    }
    r.comps.upperLatin();
    return true;
}

// Every false of chDir and mkDir leaves errno saying why: ENOENT for a path
// that does not resolve (an unmapped drive).
bool LinuxDos::chDir(std::string_view dosPath) {
    check_signal();
    errno = ENOENT;
    Known known;
    if (dosPath.empty() || !resolveHost(dosPath, host_, known)) return false;
    if (known == Known::Missing || known == Known::NoDir) {
        errno = noEntry(host_, known);
        return false;
    }
    struct stat st;
    if (::stat(host_.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    if (res_.drive < 0) {
        // A host absolute path: on the drive whose directory holds it, else
        // current as a host directory of its own.
        char buf[PATH_MAX];
        std::string_view real = real_path(host_.c_str(), buf);
        if (!hostToDos(real, res_)) {
            if (!hostComps(real, res_)) return false;
            res_.drive = -1;
            hostCur_ = real;
        }
    }
    dirs_.setCurrent(res_);
    return true;
}

bool LinuxDos::mkDir(std::string_view dosPath) {
    check_signal();
    checkWriter();
    if (behind_) writer_.drain();  // made after the queued changes
    checkWriter();
    errno = ENOENT;
    Known known;
    if (dosPath.empty() || !resolveHost(dosPath, host_, known)) return false;
    if (known == Known::NoDir) {
        errno = errNoDir;
        return false;
    }
    if (known == Known::Found) {
        errno = EEXIST;
        return false;
    }
    if (::mkdir(host_.c_str(), 0777) != 0) return false;
    listings_.madeDir(host_);
    return true;
}

EntryKind LinuxDos::entryOf(std::string_view dosPath) {
    check_signal();
    Known known;
    if (dosPath.empty() || !resolveHost(dosPath, host_, known)) return EntryKind::None;
    if (known == Known::Missing || known == Known::NoDir) return EntryKind::None;
    settlePath(host_);
    struct stat st;
    if (::lstat(host_.c_str(), &st) != 0) return EntryKind::None;
    if (S_ISREG(st.st_mode)) return EntryKind::File;
    if (S_ISDIR(st.st_mode)) return EntryKind::Dir;
    return EntryKind::Other;
}

int LinuxDos::eraseRegular(std::string_view dosPath, std::string_view action) {
    check_signal();
    checkWriter();
    Known known;
    if (dosPath.empty() || !resolveHost(dosPath, host_, known)) return 0;
    if (known == Known::Missing || known == Known::NoDir) return 0;
    settlePath(host_);
    struct stat st;
    if (::lstat(host_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    // What would keep the file from being deleted is found now: a directory
    // the run may not write in.
    if (int err = listings_.dirAccess(host_); err != 0) return err;
    listings_.removed(host_);
    texts_.drop(host_);
    if (behind_) {
        Writer::Job& j = changeJob();
        j.kind = Writer::Kind::Remove;
        j.key = Writer::keyOf(host_);
        j.host = host_;
        j.dosPath = dosPath;
        j.createAction = action;
        writer_.push(j);
        return 0;
    }
    // A file someone else deleted meanwhile has been deleted all the same.
    if (::unlink(host_.c_str()) != 0 && errno != ENOENT) return errno;
    return 0;
}

// --- files -----------------------------------------------------------------

LinuxDos::File* LinuxDos::fileOf(int file) {
    if (file < 0 || static_cast<size_t>(file) >= files_.size()) return nullptr;
    return &files_[static_cast<size_t>(file)];
}

// A free entry of the file table, its number in file.
LinuxDos::File& LinuxDos::takeFile(int& file) {
    for (size_t i = 0; i < files_.size(); ++i)
        if (!files_[i].open) {
            file = static_cast<int>(i);
            return files_[i];
        }
    files_.emplace_back();
    file = static_cast<int>(files_.size() - 1);
    return files_.back();
}

std::string_view LinuxDos::fileHost(int file) {
    File* f = fileOf(file);
    return f ? std::string_view(f->host) : std::string_view();
}

// A failure of a change the writer carried out ends the run at the next
// call that would show or change anything.
void LinuxDos::checkWriter() {
    if (behind_ && writer_.failed()) throw writer_.failure();
}

// Before the program reads or tests a path, the changes queued for it are
// carried out.
void LinuxDos::settlePath(const std::string& host) {
    if (behind_) writer_.waitFor(Writer::keyOf(host));
}

int LinuxDos::fileOpen(std::string_view dosPath, int& file) {
    check_signal();
    File& f = takeFile(file);
    Known known;
    if (!resolveHost(dosPath, f.host, known)) return ENOENT;
    if (known == Known::Missing || known == Known::NoDir) return noEntry(f.host, known);
    f.writing = f.fromCopy = false;
    f.at = 0;
    // A macro file read before comes from its kept copy.
    std::string_view kept;
    if (texts_.find(f.host, kept)) {
        f.bytes.assign(kept);
        f.fromCopy = f.open = true;
        return 0;
    }
    settlePath(f.host);
    int fd;
    do {
        fd = ::open(f.host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int err = errno;
        struct stat st;
        if (err == ENXIO && ::stat(f.host.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return errNotRegular;
        return err == ENOENT ? noEntry(f.host, Known::Unknown) : err;
    }
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0) err = errno;
    else if (S_ISDIR(st.st_mode)) err = EISDIR;
    else if (!S_ISREG(st.st_mode)) err = errNotRegular;
    if (err != 0) {
        ::close(fd);
        return err;
    }
    // A small file read whole a second time is kept (its reads then come
    // from memory for the rest of the run).
    if (st.st_size > 0 && static_cast<size_t>(st.st_size) <= TextCache::MAX_BYTES && texts_.wanted(f.host)) {
        f.bytes.resize(TextCache::MAX_BYTES);
        ssize_t n;
        do {
            n = ::read(fd, f.bytes.data(), f.bytes.size());
        } while (n < 0 && errno == EINTR);
        int rerr = n < 0 ? errno : 0;
        ::close(fd);
        if (n < 0) return rerr;
        f.bytes.resize(static_cast<size_t>(n));
        if (n == st.st_size) texts_.keep(f.host, f.bytes);
        f.fromCopy = f.open = true;
        return 0;
    }
    f.fd = fd;
    f.open = true;
    return 0;
}

int LinuxDos::fileRead(int file, void* dst, size_t count, size_t& got) {
    check_signal();
    got = 0;
    File* f = fileOf(file);
    if (!f || !f->open || f->writing) return EBADF;
    if (f->fromCopy) {
        got = std::min(count, f->bytes.size() - f->at);
        std::memcpy(dst, f->bytes.data() + f->at, got);
        f->at += got;
        return 0;
    }
    // A regular file gives fewer bytes than asked only at its end: one
    // read, no second one to see the end.
    for (;;) {
        ssize_t n = ::read(f->fd, dst, count);
        if (n >= 0) {
            got = static_cast<size_t>(n);
            return 0;
        }
        if (errno != EINTR) return errno;
        check_signal();
    }
}

int LinuxDos::fileSize(int file, int64_t& size) {
    size = 0;
    File* f = fileOf(file);
    if (!f || !f->open) return EBADF;
    if (f->writing) {
        size = f->written;
        return 0;
    }
    if (f->fromCopy) {
        size = static_cast<int64_t>(f->bytes.size());
        return 0;
    }
    struct stat st;
    if (fstat(f->fd, &st) != 0) return errno;
    size = static_cast<int64_t>(st.st_size);
    return 0;
}

// Removes what ended runs left of temporaries of host: those of a process
// that no longer runs (or of this one's number, left by an earlier run).
void LinuxDos::sweepTemps(const std::string& host) {
    size_t slash = host.rfind('/');
    if (slash == std::string::npos) return;
    std::string_view dir = std::string_view(host).substr(0, slash == 0 ? 1 : slash);
    std::string_view name = std::string_view(host).substr(slash + 1);
    stale_.clear();
    entry_.assign(name);
    entry_.append(TEMP_MARK);
    listings_.withPrefix(dir, entry_, stale_);
    for (const std::string& t : stale_) {
        std::string_view num = std::string_view(t).substr(entry_.size());
        long pid = 0;
        bool digits = !num.empty() && num.size() < 10;
        for (char c : num) {
            digits = digits && c >= '0' && c <= '9';
            pid = pid * 10 + (c - '0');
        }
        if (!digits) continue;
        if (pid != getpid() && (pid <= 0 || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
        std::string path(dir);
        path += '/';
        path += t;
        if (::unlink(path.c_str()) == 0) listings_.removed(path);
    }
}

// A Whole file is kept in memory and put in place when it is closed
// complete: written under a temporary beside its name and renamed, where the
// name is free or holds a regular file the run may write. Anything else (a
// device, a FIFO, a link, a directory) is opened as it is, and fails or
// takes the bytes as it would.
int LinuxDos::createWhole(File& f, Known known) {
    struct stat st;
    if (known == Known::Found || known == Known::Unknown) {
        settlePath(f.host);
        if (::lstat(f.host.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode)) {
                if (behind_) writer_.drain();  // a change made here comes after the queued ones
                bool made = false;
                f.fd = host_create(f.host.c_str(), false, f.regular, &made);
                return f.fd < 0 ? errno : 0;
            }
            if (faccessat(AT_FDCWD, f.host.c_str(), W_OK, AT_EACCESS) != 0) return errno;
            f.replacing = true;
            f.mode = st.st_mode & 07777;
        } else if (errno != ENOENT) {
            return errno;
        }
    }
    // What would keep the file from being made is found now, not when the
    // writer gets to it: a directory the run may not write in.
    if (int err = listings_.dirAccess(f.host); err != 0) return err == ENOENT ? errNoDir : err;
    sweepTemps(f.host);
    f.temp.assign(f.host);
    f.temp.append(TEMP_MARK);
    f.temp.append(pid_);
    f.renamed = true;
    return 0;
}

int LinuxDos::fileCreate(std::string_view dosPath, Publish how, std::string_view action, int& file) {
    check_signal();
    checkWriter();
    File& f = takeFile(file);
    Known known;
    if (!resolveHost(dosPath, f.host, known)) return ENOENT;
    if (known == Known::NoDir) return errNoDir;
    f.how = how;
    f.regular = f.renamed = f.replacing = f.fromCopy = false;
    f.fd = -1;
    f.dosPath = dosPath;
    f.action = action;
    f.bytes.clear();
    f.written = 0;
    if (f.bytes.capacity() < Writer::FILE_ROOM) f.bytes.reserve(Writer::FILE_ROOM);
    int err;
    if (how == Publish::Whole) {
        err = createWhole(f, known);
    } else {
        if (behind_) writer_.drain();
        bool made = false;
        f.fd = host_create(f.host.c_str(), known == Known::Missing, f.regular, &made);
        err = f.fd < 0 ? (errno == ENOENT ? noEntry(f.host, known) : errno) : 0;
        if (err == 0) listings_.created(f.host);
    }
    if (err != 0) {
        f.fd = -1;
        return err;
    }
    texts_.drop(f.host);
    f.open = f.writing = true;
    return 0;
}

// The bytes an InPlace or a device file holds: to its descriptor, through
// the writer while it runs (hold: kept there with the rest until a block is
// full).
int LinuxDos::sendBuffered(File& f, bool hold) {
    if (f.bytes.empty()) return 0;
    if (behind_ && f.how == Publish::InPlace) {
        Writer::Job& j = writer_.take();
        j.kind = Writer::Kind::Send;
        j.fd = f.fd;
        j.hold = hold;
        j.host = f.host;
        j.dosPath = f.dosPath;
        j.action = "cannot write";
        j.bytes.swap(f.bytes);
        writer_.push(j);
        f.bytes.clear();
        return 0;
    }
    if (!host_write_all(f.fd, f.bytes.data(), f.bytes.size())) return errno;
    f.bytes.clear();
    return 0;
}

int LinuxDos::fileWrite(int file, const void* src, size_t count) {
    check_signal();
    File* f = fileOf(file);
    if (!f || !f->open || !f->writing) return EBADF;
    f->written += static_cast<int64_t>(count);
    // A Whole file is kept whole until it is closed; any other is sent in
    // blocks.
    if (!f->renamed && f->bytes.size() + count > BLOCK) {
        checkWriter();
        if (int err = sendBuffered(*f, false); err != 0) return err;
        if (count >= BLOCK && !behind_) return host_write_all(f->fd, src, count) ? 0 : errno;
    }
    f->bytes.append(static_cast<const char*>(src), count);
    return 0;
}

int LinuxDos::fileFlush(int file) {
    check_signal();
    checkWriter();
    File* f = fileOf(file);
    if (!f || !f->open || !f->writing) return EBADF;
    if (f->renamed) return 0;  // a Whole file is written when it is closed
    return sendBuffered(*f, false);
}

// Gives up an open file: an output being written leaves nothing (nor the
// old file it was to replace); the run log keeps every byte it was given.
void LinuxDos::giveUp(File& f) {
    if (f.writing && f.how == Publish::InPlace && !(behind_ && writer_.failed())) {
        sendBuffered(f, false);
        if (behind_) writer_.drain();
    }
    if (f.fd >= 0) ::close(f.fd);
    if (f.writing && f.how == Publish::Whole) {
        if (f.replacing && !(behind_ && writer_.failed())) {
            if (behind_) writer_.drain();
            if (::unlink(f.host.c_str()) == 0) listings_.removed(f.host);
        } else if (!f.renamed && f.regular) {
            ::unlink(f.host.c_str());
        }
    }
    f.fd = -1;
    f.open = f.writing = f.fromCopy = false;
    f.bytes.clear();
}

// A change for the writer: the screen's unsent bytes and the run log's go
// to it first, and the change takes the screen's open row as it stands, so
// that a failure of the change shows the screen of this moment.
Writer::Job& LinuxDos::changeJob() {
    screen_.sendBlock();
    for (File& f : files_)
        if (f.open && f.writing && f.how == Publish::InPlace) sendBuffered(f, true);
    Writer::Job& j = writer_.take();
    screen_.rowAsSent(j.row);
    return j;
}

// The change that puts the Whole file f in place; its bytes move to it.
void LinuxDos::wholeJob(File& f, Writer::Job& j) {
    j.kind = Writer::Kind::Whole;
    j.key = Writer::keyOf(f.host);
    j.host = f.host;
    j.temp = f.temp;
    j.bytes.swap(f.bytes);
    j.replacing = f.replacing;
    j.unnamed = unnamed_;
    j.mode = f.mode;
    j.dosPath = f.dosPath;
    j.createAction = f.action;
    j.action = "cannot write";
}

int LinuxDos::fileClose(int file, IoStep& step) {
    check_signal();
    step = IoStep::Write;
    File* f = fileOf(file);
    if (!f || !f->open) return EBADF;
    if (!f->writing) {
        if (f->fd >= 0) ::close(f->fd);
        f->fd = -1;
        f->open = f->fromCopy = false;
        return 0;
    }
    checkWriter();
    if (!f->renamed) {
        int err = sendBuffered(*f, false);
        if (behind_) writer_.drain();
        if (err == 0 && ::close(f->fd) != 0 && errno != EINTR) err = errno;
        f->fd = -1;
        if (err != 0) {
            giveUp(*f);
            return err;
        }
        f->open = f->writing = false;
        checkWriter();
        return 0;
    }
    // A Whole file: put in place by the writer, or now.
    listings_.created(f->host);
    texts_.drop(f->host);
    f->open = f->writing = false;
    if (behind_) {
        Writer::Job& j = changeJob();
        wholeJob(*f, j);
        writer_.push(j);
        f->bytes.clear();
        return 0;
    }
    Writer::Job& j = direct_;
    wholeJob(*f, j);
    int err = Writer::carryOut(j, step);
    f->bytes.swap(j.bytes);
    f->bytes.clear();
    if (err != 0) listings_.removed(f->host);
    return err;
}

void LinuxDos::fileDiscard(int file) {
    File* f = fileOf(file);
    if (f && f->open) giveUp(*f);
}

// --- search ----------------------------------------------------------------

bool LinuxDos::findAll(std::string_view pattern, uint8_t attrMask, std::vector<SearchRec>& out) {
    check_signal();
    checkWriter();
    out.clear();
    SearchPattern pat(pattern);
    if (pat.empty) return true;
    Known known;
    if (!resolveHost(pat.dir, host_, known)) return false;
    found_.clear();
    foundHosts_.clear();
    DirCache::Names names = listings_.list(host_);
    if (!names.read()) return false;
    for (size_t i = 0; i < names.count(); ++i) {
        std::string_view hn = names[i];
        if (!from_host_exact(hn, c866_) || !shape_83(c866_) || !pat.matches(c866_)) continue;
        entry_.assign(host_);
        if (entry_.back() != '/') entry_ += '/';
        entry_.append(hn);
        settlePath(entry_);  // its size and time are those the queued changes leave
        struct stat st;
        if (::stat(entry_.c_str(), &st) != 0) continue;
        bool isDir = S_ISDIR(st.st_mode);
        if (!isDir && !S_ISREG(st.st_mode)) continue;
        if (isDir && !(attrMask & faDirectory)) continue;
        Found f;
        f.rec.Name = upcased(c866_);  // 8.3: it fits
        f.rec.Attr = isDir ? faDirectory : faArchive;
        f.rec.Time = pack_time(st.st_mtime);
        f.rec.Size = isDir ? 0 : static_cast<int32_t>(std::min<int64_t>(st.st_size, INT32_MAX));
        f.exact = f.rec.Name == c866_;
        f.hostAt = foundHosts_.size();
        f.hostLen = hn.size();
        foundHosts_.append(hn);
        found_.push_back(f);
    }
    // Several host spellings of one DOS name: the one that opening the name
    // reaches is listed (exact spelling, else the smallest).
    auto host = [this](const Found& f) { return std::string_view(foundHosts_).substr(f.hostAt, f.hostLen); };
    std::sort(found_.begin(), found_.end(), [&host](const Found& a, const Found& b) {
        int c = compare_bytes(a.rec.Name, b.rec.Name);
        if (c != 0) return c < 0;
        if (a.exact != b.exact) return a.exact;
        return compare_bytes(host(a), host(b)) < 0;
    });
    for (size_t i = 0; i < found_.size(); ++i) {
        if (i > 0 && found_[i].rec.Name == found_[i - 1].rec.Name) continue;
        out.push_back(found_[i].rec);
    }
    return true;
}

int64_t LinuxDos::diskFree() {
    if (freeSet_) return freeBytes_;
    struct statvfs sv;
    const char* dir = dirs_.drive() >= 0 ? drives_[static_cast<size_t>(dirs_.drive())].c_str() : hostCur_.c_str();
    if (statvfs(dir, &sv) != 0) return -1;
    int64_t free = static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
    // With files still queued the figure is the disk's less their bytes;
    // where the disk runs short, they are written first and it is asked again.
    int64_t queued = behind_ ? writer_.pendingBytes() : 0;
    if (queued == 0) return free;
    if (free - queued >= FREE_EXACT_BELOW) return free - queued;
    writer_.drain();
    if (statvfs(dir, &sv) != 0) return -1;
    return static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
}

// --- screen ----------------------------------------------------------------

void LinuxDos::sendScreen(std::string_view bytes) {
    check_signal();
    if (behind_) {
        if (writer_.failed()) return;  // the run ends at the failure: nothing later is shown
        Writer::Job& j = writer_.take();
        j.kind = Writer::Kind::Send;
        j.fd = outFd_;
        j.hold = !screen_.tty();
        j.bytes.assign(bytes);
        j.dosPath = "standard output";
        j.action = "cannot write";
        writer_.push(j);
        return;
    }
    int e = host_send_all(outFd_, bytes.data(), bytes.size());
    if (e != 0 && e != EPIPE && screenErr_ == 0) screenErr_ = e;
}

// A write to the screen that failed (a full disk, an input/output error;
// a closed pipe is left to SIGPIPE) ends the program with the write error.
void LinuxDos::checkScreen() {
    if (screenErr_ == 0) return;
    int err = screenErr_;
    screenErr_ = 0;
    throw FatalIo{"standard output", dosWriteError, io_reason(err), {}, "cannot write"};
}

void LinuxDos::write(std::string_view text) {
    screen_.write(text);
    checkScreen();
}

void LinuxDos::writeln(std::string_view text) {
    screen_.writeln(text);
    checkScreen();
}

void LinuxDos::clrScr() {
    screen_.clrScr();
    checkScreen();
}

void LinuxDos::out(std::string_view text) {
    screen_.out(text);
    checkScreen();
}

void LinuxDos::flush() {
    if (behind_ && writer_.failed()) {
        screen_.discard();  // the writer showed the screen as it stood at the failure
        return;
    }
    screen_.flush();
    if (!behind_) return;
    Writer::Job& j = writer_.take();
    j.kind = Writer::Kind::Flush;
    j.fd = outFd_;
    j.dosPath = "standard output";
    j.action = "cannot write";
    writer_.push(j);
    writer_.drain();
}

void LinuxDos::sendTo(int fd, std::string_view bytes) {
    if (behind_ && writer_.failed()) return;
    screen_.flush();
    if (behind_) {
        Writer::Job& j = writer_.take();
        j.kind = Writer::Kind::Send;
        j.fd = fd;
        j.bytes.assign(bytes);
        j.afterScreen = true;
        j.dosPath = "standard error";
        j.action = "cannot write";
        writer_.push(j);
        return;
    }
    host_send_all(fd, bytes.data(), bytes.size());
}

void LinuxDos::writeBehind() {
    if (behind_) return;
    behind_ = writer_.start();
}

void LinuxDos::finish() {
    flush();
    checkWriter();
    checkScreen();
}

FatalIo LinuxDos::settle(const FatalIo& e) {
    if (!behind_) return e;
    writer_.drain();
    return writer_.failed() ? writer_.failure() : e;
}

// --- keyboard --------------------------------------------------------------

void LinuxDos::rawOn() {
    struct termios t;
    if (tcgetattr(inFd_, &t) != 0) {
        inTty_ = false;
        return;
    }
    if (!g_rawActive) {
        g_savedTerm = t;
        g_termFd = inFd_;
    }
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));  // CR arrives as CR
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(inFd_, TCSANOW, &t) == 0) {
        g_rawActive = true;
        install_signal_hooks(true);
    }
}

int LinuxDos::readByte(int timeoutMs) {
    bool wait = timeoutMs < 0;
    if (pushback_ >= 0) {
        int b = pushback_;
        pushback_ = -1;
        return b;
    }
    if (inEnd_) return -1;
    for (;;) {
        check_signal();
        struct pollfd pf = {inFd_, POLLIN, 0};
        int pr = poll_or_signal(pf, timeoutMs);
        if (pr < 0) {
            if (errno == EINTR) continue;
            inEnd_ = true;
            return -1;
        }
        if (pr == 0) return -1;
        if (pf.revents & POLLNVAL) {
            inEnd_ = true;
            return -1;
        }
        unsigned char b;
        ssize_t n = ::read(inFd_, &b, 1);
        if (n == 1) return b;
        if (n == 0) {
            inEnd_ = true;
            return -1;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait) return -1;
            continue;
        }
        inEnd_ = true;
        return -1;
    }
}

bool LinuxDos::keyPressed() {
    checkWriter();
    if (screen_.tty()) flush();
    int b = readByte(0);
    if (b < 0) return false;
    pushback_ = b;
    return true;
}

uint8_t LinuxDos::readKey() {
    flush();
    checkWriter();
    int b = readByte(-1);
    if (b < 0) return 13;
    if (!inTty_) return b == '\n' ? 13 : static_cast<uint8_t>(b);
    if (b == '\r') {
        int n = readByte(0);
        if (n >= 0 && n != '\n') pushback_ = n;
        return 13;
    }
    if (b == '\n') return 13;
    if (b == 27) {
        // An escape sequence (arrow or function key) is one key, not Esc.
        // Its bytes come together; a short grace lets a slow line deliver them.
        const int grace = 25;
        int n = readByte(grace);
        if (n < 0) return 27;
        if (n == '[') {
            for (;;) {
                int c = readByte(grace);
                if (c < 0 || (c >= 0x40 && c <= 0x7E)) break;
            }
        } else if (n == 'O') {
            readByte(grace);
        }
        return 0;
    }
    return static_cast<uint8_t>(b);
}

void LinuxDos::readLine() {
    flush();
    checkWriter();
    bool canon = inTty_ && g_rawActive && g_termFd == inFd_;
    if (canon) tcsetattr(inFd_, TCSANOW, &g_savedTerm);
    for (;;) {
        int b = readByte(-1);
        if (b < 0 || b == '\n') break;
        if (inTty_ && b == '\r') {
            int n = readByte(0);
            if (n >= 0 && n != '\n') pushback_ = n;
            break;
        }
    }
    if (canon) rawOn();
}

// --- clock -----------------------------------------------------------------

// The counter: 1193180/65536 ticks a second since local midnight, worked
// out from the clock when it is read (the coarse clock is fine enough for
// ticks of 55 ms).
uint32_t LinuxDos::ticks() {
    if (ticksFixed_) return ticksValue_;
    struct timespec ts;
    if (clock_gettime(CLOCK_REALTIME_COARSE, &ts) != 0) return 0;
    // The coarse clock moves every few milliseconds, and the phase timers
    // read the counter around every line: a reading of the same moment
    // gives the same count without working it out again.
    if (ts.tv_sec == tickAt_.tv_sec && ts.tv_nsec == tickAt_.tv_nsec) return tickValue_;
    tickAt_ = ts;
    tickValue_ = ticksAt(ts);
    return tickValue_;
}

// The counter at the moment ts of the clock.
uint32_t LinuxDos::ticksAt(const struct timespec& ts) {
    // The local time of day is worked out once a minute (the clock's offset
    // changes only on a minute).
    time_t t = ts.tv_sec;
    int64_t minute = static_cast<int64_t>(t) / 60;
    if (minute != tickMinute_) {
        struct tm tm;
        if (!localtime_r(&t, &tm)) return 0;
        tickMinute_ = minute;
        tickMinuteSecs_ = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec - static_cast<int64_t>(t) % 60;
    }
    constexpr int64_t TICK_NUM = 1193180, TICK_DEN = INT64_C(65536) * 1000000;
    int64_t secs = tickMinuteSecs_ + static_cast<int64_t>(t) % 60;
    if (secs >= 86400) secs -= 86400;
    if (secs < 0) secs += 86400;
    int64_t us = secs * 1000000 + ts.tv_nsec / 1000;
    return static_cast<uint32_t>(us * TICK_NUM / TICK_DEN);
}

DateTime LinuxDos::now() {
    struct tm tm;
    time_t t = epochSet_ ? static_cast<time_t>(epoch_) : time(nullptr);
    DateTime d;
    // A clock that cannot be read shows the earliest DOS date.
    if (t == static_cast<time_t>(-1)) return d;
    if (!(epochSet_ ? gmtime_r(&t, &tm) : localtime_r(&t, &tm))) return d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    return d;
}

bool check_settings(std::string& problem) {
    auto bad = [&problem](std::string_view name, const char* value, std::string_view want) {
        problem.assign(name);
        problem += '=';
        for (const char* p = value; *p; ++p) {
            unsigned char b = static_cast<unsigned char>(*p);
            problem += b < 0x20 || b == 0x7F ? '?' : *p;  // a value may hold terminal controls
        }
        problem += ": ";
        problem += want;
        return false;
    };
    auto set = [](const char* name) -> const char* {
        const char* v = std::getenv(name);
        return v && *v ? v : nullptr;  // empty means unset
    };
    uint64_t v;
    // 1980-01-01 00:00:00 to 2107-12-31 23:59:59 UTC: the dates a DOS clock holds.
    if (const char* e = set("SOURCE_DATE_EPOCH"); e && (!setting_number(e, 4354819199u, v) || v < 315532800u))
        return bad("SOURCE_DATE_EPOCH", e, "not a moment from 1980-01-01 to 2107-12-31 (seconds since 1970, UTC)");
    if (const char* e = set("USMC_TICKS"); e && !setting_number(e, UINT32_MAX, v))
        return bad("USMC_TICKS", e, "not a tick count from 0 to 4294967295");
    if (const char* e = set("USMC_FREE_BYTES"); e && !setting_number(e, INT64_MAX, v))
        return bad("USMC_FREE_BYTES", e, "not a byte count from 0 to 9223372036854775807");
    if (const char* e = set("USMC_CONSOLE"); e && !ieq_latin(e, "cp866"))
        return bad("USMC_CONSOLE", e, "only cp866 is known (unset: UTF-8)");
    for (char d = 'A'; d <= 'Z'; ++d) {
        char name[] = "USMC_DRIVE_X";
        name[11] = d;
        struct stat st;
        if (const char* e = set(name); e && (::stat(e, &st) != 0 || !S_ISDIR(st.st_mode)))
            return bad(name, e, "not an existing directory");
    }
    return true;
}
