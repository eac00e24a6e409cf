// The real DOS world on Linux: drives, paths, search, screen, keyboard, clock.
#include "platform/linux_dos.h"

#include "platform/files.h"
#include "platform/hostio.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

namespace {

LinuxDos* g_active = nullptr;

// Terminal state of standard input while keys are read raw.
struct termios g_savedTerm;
int g_termFd = -1;
bool g_rawActive = false;
bool g_hooksInstalled = false;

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

void signal_handler(int sig) {
    // Nothing half-written stays behind, the run log keeps what it holds and
    // the terminal is put right; the signal then ends the program as usual.
    if (g_active) g_active->writer_onSignal();
    files_on_signal();
    if (g_rawActive && g_termFd >= 0) tcsetattr(g_termFd, TCSANOW, &g_savedTerm);
    g_rawActive = false;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void install_hooks() {
    if (g_hooksInstalled) return;
    g_hooksInstalled = true;
    std::atexit(at_exit_handler);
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
        std::signal(sig, signal_handler);
    }
}

bool is_sep(char c) { return c == '\\' || c == '/'; }
bool is_latin(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowcase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool ieq_latin(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowcase(a[i]) != lowcase(b[i])) return false;
    return true;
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

// The 8.3 shape, counted in code page 866 characters.
bool shape_83(std::string_view n) {
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < n.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(n[i]);
        if (c <= 0x20 || c == '*' || c == '?' || c == '\\' || c == '/' || c == ':') return false;
        if (c == '.') {
            if (dot != std::string_view::npos) return false;
            dot = i;
        }
    }
    if (dot == std::string_view::npos) return n.size() >= 1 && n.size() <= 8;
    size_t ext = n.size() - dot - 1;
    return dot >= 1 && dot <= 8 && ext >= 1 && ext <= 3;
}

// One part (name or extension) against its DOS pattern part.
bool match_part(std::string_view pat, std::string_view s) {
    size_t j = 0;
    for (size_t i = 0; i < pat.size(); ++i) {
        char p = pat[i];
        if (p == '*') return true;
        if (p == '?') {
            if (j < s.size()) ++j;
            continue;
        }
        if (j >= s.size() || lowcase(p) != lowcase(s[j])) return false;
        ++j;
    }
    return j == s.size();
}

void split_name(std::string_view n, std::string_view& base, std::string_view& ext) {
    size_t dot = n.find('.');
    if (dot == std::string_view::npos) {
        base = n;
        ext = {};
    } else {
        base = n.substr(0, dot);
        ext = n.substr(dot + 1);
    }
}

uint32_t pack_time(time_t t) {
    struct tm tm;
    if (!localtime_r(&t, &tm)) return 0;
    int year = tm.tm_year + 1900;
    if (year < 1980) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
    if (year > 2107) {
        uint32_t date = (127u << 9) | (12u << 5) | 31u;
        uint32_t tim = (23u << 11) | (59u << 5) | 29u;
        return date << 16 | tim;
    }
    uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) | (static_cast<uint32_t>(tm.tm_mon + 1) << 5) |
                    static_cast<uint32_t>(tm.tm_mday);
    uint32_t tim = (static_cast<uint32_t>(tm.tm_hour) << 11) | (static_cast<uint32_t>(tm.tm_min) << 5) |
                   static_cast<uint32_t>(tm.tm_sec / 2);
    return date << 16 | tim;
}

}  // namespace

void linux_dos_flush_active() {
    if (g_active) g_active->flush();
}

LinuxDos::LinuxDos(int outFd, int inFd, bool watch)
    : writer_(outFd, "usmc"), dirs_(watch), texts_(dirs_), outFd_(outFd), inFd_(inFd) {
    std::memset(row_, ' ', sizeof row_);
    // Screen output is sent in blocks of SCREEN_BLOCK bytes. What one call
    // adds on top (a text of up to 255 characters, four rows, up to three
    // UTF-8 bytes a character) fits in the room reserved here.
    outBuf_.reserve(SCREEN_BLOCK + 4 * (3 * 80 + 1));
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
    }

    char* wd = getcwd(nullptr, 0);
    char buf[PATH_MAX];
    std::string cwd = real_path(wd ? wd : "/", buf);
    free(wd);
    if (hostToDos(cwd, res_)) {
        curDrive_ = res_.drive;
        curDir_[res_.drive] = res_.comps;
    } else {
        drives_[2] = cwd;
        driveReal_[2] = cwd;
        curDrive_ = 2;
        curDir_[2].clear();
    }

    const char* con = std::getenv("USMC_CONSOLE");
    rawConsole_ = con && ieq_latin(con, "cp866");
    int64_t v;
    bool ticksFixed = env_int("USMC_TICKS", v);
    if (ticksFixed) ticks_.store(static_cast<uint32_t>(v), std::memory_order_relaxed);
    if (env_int("SOURCE_DATE_EPOCH", v)) {
        epochSet_ = true;
        epoch_ = v;
    }
    if (env_int("USMC_FREE_BYTES", v)) {
        freeSet_ = true;
        freeBytes_ = v;
    }

    outTty_ = isatty(outFd_) == 1;
    inTty_ = isatty(inFd_) == 1;
    g_active = this;
    install_hooks();
    install_signal_hooks(false);
    if (inTty_) rawOn();
    if (!ticksFixed) {
        ticks_.store(ticksNow(), std::memory_order_relaxed);
        // The ticker takes none of the process's signals: they stay with
        // the program's own thread, as before.
        ticker_ = thread_without_signals([this] { advanceTicks(); });
        ticksByClock_ = !ticker_.joinable();
    }
}

LinuxDos::~LinuxDos() {
    if (ticker_.joinable()) {
        {
            std::lock_guard<std::mutex> hold(tickerMu_);
            tickerStop_ = true;
        }
        tickerWake_.notify_one();
        ticker_.join();
    }
    flush();
    // The writer's thread ends here, while the watcher it hands the
    // signals back to still stands.
    writer_.stop();
    behind_ = false;
    if (inTty_ && g_termFd == inFd_) restore_terminal();
    if (g_active == this) g_active = nullptr;
}

std::string LinuxDos::driveRoot(char drive) const {
    drive = upcase(drive);
    if (drive < 'A' || drive > 'Z') return {};
    return drives_[drive - 'A'];
}

// --- paths -----------------------------------------------------------------

void LinuxDos::Comps::upperLatin() {
    for (char& c : text_) c = upcase(c);
}

bool LinuxDos::resolve(std::string_view p, Resolved& r) const {
    r.drive = -1;
    r.comps.clear();
    r.trailingSep = false;
    bool absolute = false;
    if (p.size() >= 2 && p[1] == ':' && is_latin(p[0])) {
        r.drive = upcase(p[0]) - 'A';
        p.remove_prefix(2);
        absolute = !p.empty() && is_sep(p[0]);
    } else if (!p.empty() && p[0] == '/') {
        r.drive = -1;
        absolute = true;
    } else {
        r.drive = curDrive_;
        absolute = !p.empty() && is_sep(p[0]);
    }
    if (r.drive >= 0) {
        if (drives_[r.drive].empty()) return false;
        if (!absolute) r.comps = curDir_[r.drive];
    } else if (!absolute) {
        r.comps = hostDir_;  // the current directory lies on no drive
    }
    size_t i = 0;
    while (i < p.size()) {
        while (i < p.size() && is_sep(p[i])) ++i;
        size_t j = i;
        while (j < p.size() && !is_sep(p[j])) ++j;
        if (j == i) break;
        std::string_view c = p.substr(i, j - i);
        i = j;
        if (c == ".") continue;
        if (c == "..") {
            if (!r.comps.empty()) r.comps.pop();
            continue;
        }
        while (!c.empty() && c.back() == '.') c.remove_suffix(1);  // "NAME." is NAME
        if (c.empty()) continue;  // "...": never above the root
        r.comps.push(c);
    }
    r.trailingSep = !p.empty() && is_sep(p.back()) && !r.comps.empty();
    return true;
}

bool LinuxDos::toHost(const Resolved& r, std::string& out) {
    std::string_view root = r.drive >= 0 ? std::string_view(drives_[r.drive]) : std::string_view("/");
    // Most paths name directories in their host spelling: then only the
    // last name needs matching, in the listing of its directory.
    // A host path string takes room for the longest path at its first use:
    // the heap is touched once per string, whatever the lengths of the paths.
    if (out.capacity() < PATH_MAX) out.reserve(PATH_MAX);
    out.assign(root);
    size_t lastAt = 0;
    for (size_t i = 0; i < r.comps.size(); ++i) {
        if (out.empty() || out.back() != '/') out += '/';
        lastAt = out.size();
        append_host(out, r.comps[i]);
    }
    bool found;
    if (r.comps.empty() || !dirs_.matchLast(out, lastAt, found)) {
        out.assign(root);
        bool missing = false;
        for (size_t i = 0; i < r.comps.size(); ++i) {
            if (out.empty() || out.back() != '/') out += '/';
            size_t nameAt = out.size();
            append_host(out, r.comps[i]);
            if (!missing && !matchEntry(out, nameAt)) missing = true;
        }
    }
    if (r.trailingSep) out += '/';
    return true;
}

// path is a host directory, '/' and a name from nameAt on. The name is put in
// the spelling of the entry of that directory that equals it ignoring the case
// of Latin letters: the exact spelling wins, else the smallest in byte order
// of those that match. False (the name unchanged) when there is none.
bool LinuxDos::matchEntry(std::string& path, size_t nameAt) { return dirs_.match(path, nameAt); }

bool LinuxDos::hostToDos(std::string_view hostAbs, Resolved& r) {
    int best = -1;
    size_t bestLen = 0;
    for (int d = 0; d < 26; ++d) {
        const std::string& m = driveReal_[d];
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
    rest.remove_prefix(driveReal_[best] == "/" ? 0 : bestLen);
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

bool LinuxDos::hostPath(std::string_view dosPath, std::string& out) {
    if (recalled(dosPath, out)) return true;
    out.clear();
    if (!resolve(dosPath, res_)) return false;
    if (!toHost(res_, out)) return false;
    remember(dosPath, out);
    return true;
}

namespace {

// The last 8 bytes of a path (fewer for a shorter one) and its length as a
// number: the paths of one directory differ there.
uint64_t tail_key(std::string_view p) {
    uint64_t k = 0;
    size_t n = std::min<size_t>(p.size(), 8);
    std::memcpy(&k, p.data() + p.size() - n, n);
    return k ^ p.size();
}

// The place of a key among 2^bits: its bits mixed, the top ones taken.
size_t place_of(uint64_t key, int bits) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits)); }

}  // namespace

// The same DOS path resolved again (an INCLUDE of a macro file): the host
// path found before, while the listing that answered it holds.
bool LinuxDos::recalled(std::string_view dosPath, std::string& out) {
    uint64_t key = tail_key(dosPath);
    Recent& r = recent_[place_of(key, RECENT_BITS)];
    if (r.version == 0 || r.key != key || r.dirsGen != dirsGen_ || std::string_view(r.dos, r.dosLen) != dosPath)
        return false;
    if (dirs_.watchedVersion(std::string_view(r.host, r.dirLen)) != r.version) {
        r.version = 0;
        return false;
    }
    out.assign(r.host, r.hostLen);
    dirs_.recall(out, r.missing);
    return true;
}

void LinuxDos::remember(std::string_view dosPath, const std::string& host) {
    uint64_t version = dirs_.answeredBy();
    if (version == 0 || host.empty() || host.back() == '/') return;
    Recent& r = recent_[place_of(tail_key(dosPath), RECENT_BITS)];
    size_t slash = host.rfind('/');
    if (dosPath.size() > sizeof r.dos || host.size() > sizeof r.host || slash == std::string::npos) return;
    r.key = tail_key(dosPath);
    r.version = version;
    r.dirsGen = dirsGen_;
    r.dosLen = static_cast<uint16_t>(dosPath.size());
    r.hostLen = static_cast<uint16_t>(host.size());
    r.dirLen = static_cast<uint16_t>(slash == 0 ? 1 : slash);
    r.missing = dirs_.answeredMissing();
    std::memcpy(r.dos, dosPath.data(), dosPath.size());
    std::memcpy(r.host, host.data(), host.size());
}

Text LinuxDos::getDir() {
    Text t;
    if (curDrive_ < 0) {
        // A host directory on no drive is shown as a host path.
        for (size_t i = 0; i < hostDir_.size(); ++i) {
            t.append('/');
            t.append(hostDir_[i]);
        }
        if (t.empty()) t.append('/');
        return t;
    }
    t.append(static_cast<char>('A' + curDrive_));
    t.append(":\\");
    const Comps& dir = curDir_[curDrive_];
    for (size_t i = 0; i < dir.size(); ++i) {
        if (i > 0) t.append('\\');
        t.append(dir[i]);
    }
    return t;
}

// Every false of chDir, mkDir and erase leaves errno saying why: ENOENT for a
// path that does not resolve (an unmapped drive).
bool LinuxDos::chDir(std::string_view dosPath) {
    errno = ENOENT;
    if (dosPath.empty()) return false;
    if (!resolve(dosPath, res_) || !toHost(res_, host_)) return false;
    struct stat st;
    if (stat(host_.c_str(), &st) != 0) return false;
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
            curDrive_ = -1;
            hostDir_ = res_.comps;
            hostCur_ = real;
            ++dirsGen_;
            return true;
        }
    } else {
        res_.comps.upperLatin();
    }
    curDrive_ = res_.drive;
    curDir_[res_.drive] = res_.comps;
    ++dirsGen_;
    return true;
}

void LinuxDos::writeBehind() {
    if (behind_) return;
    rowPart_.reserve(4 * 80 + 8);  // an open row as sent, UTF-8
    writer_.setScreenHook(&LinuxDos::handOver, this);
    writer_.setWatcher(&dirs_.watcher());
    writer_.setEndHook(&restore_terminal);
    if (!writer_.start()) return;
    behind_ = true;
    dirs_.setWriter(&writer_);
}

void LinuxDos::writer_onSignal() {
    if (behind_) writer_.onSignal();
}

// Before a file change is queued: what the screen holds and has not sent,
// and what ending now would send of its open row, go to the writer first,
// so that a failure of the change shows the screen of that moment.
void LinuxDos::handOver(void* self) {
    LinuxDos& d = *static_cast<LinuxDos*>(self);
    if (d.handedGen_ == d.screenGen_) return;
    d.handedGen_ = d.screenGen_;
    if (!d.outBuf_.empty()) {
        d.writer_.held(d.outBuf_);
        d.handed_ += d.outBuf_.size();
        d.outBuf_.clear();
    }
    d.rowPart_.clear();
    std::string_view part;
    if (d.dirty_ && d.outTty_) {
        d.rowPart_ = "\r";
        part = std::string_view(d.row_, static_cast<size_t>(d.rowLen_));
    } else if (d.rowLen_ > d.sent_) {
        part = std::string_view(d.row_ + d.sent_, static_cast<size_t>(d.rowLen_ - d.sent_));
    }
    if (d.rawConsole_) d.rowPart_.append(part);
    else append_host(d.rowPart_, part);
    d.writer_.row(d.rowPart_);
}

bool LinuxDos::mkDir(std::string_view dosPath) {
    errno = ENOENT;
    if (dosPath.empty()) return false;
    if (behind_) writer_.drain();  // made after the queued changes
    if (!hostPath(dosPath, host_)) return false;
    if (::mkdir(host_.c_str(), 0777) != 0) return false;
    dirs_.created(host_, true);
    return true;
}

bool LinuxDos::erase(std::string_view dosPath) {
    errno = ENOENT;
    if (dosPath.empty()) return false;
    if (behind_) writer_.drain();
    if (!hostPath(dosPath, host_)) return false;
    struct stat st;
    if (lstat(host_.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (::unlink(host_.c_str()) != 0) return false;
    dirs_.removed(host_);
    return true;
}

void LinuxDos::noteCreated(std::string_view hostPath, bool isNew) { dirs_.created(hostPath, isNew); }

void LinuxDos::noteRemoved(std::string_view hostPath) { dirs_.removed(hostPath); }

int LinuxDos::noteCreatedLater(std::string_view hostPath, bool isNew) {
    return dirs_.changedLater(hostPath, true, isNew);
}

int LinuxDos::noteRemovedLater(std::string_view hostPath) { return dirs_.changedLater(hostPath, false, true); }

bool LinuxDos::knownMissing(const std::string& hostPath) { return dirs_.knownMissing(hostPath); }

std::string_view LinuxDos::keptText(const std::string& hostPath) { return texts_.find(hostPath); }

bool LinuxDos::willKeep(const std::string& hostPath, int fd, const struct stat& st) {
    return texts_.wanted(hostPath, fd, st);
}

void LinuxDos::keepText(const std::string& hostPath, const struct stat& st, const struct timespec& readAt,
                        std::string_view bytes) {
    texts_.offer(hostPath, st, readAt, bytes);
}

bool LinuxDos::findAll(std::string_view pattern, uint8_t attrMask, std::vector<SearchRec>& out) {
    out.clear();
    size_t cut = std::string_view::npos;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (is_sep(pattern[i])) cut = i;
    std::string_view dirPart, last;
    if (cut != std::string_view::npos) {
        dirPart = pattern.substr(0, cut + 1);
        last = pattern.substr(cut + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':' && is_latin(pattern[0])) {
        dirPart = pattern.substr(0, 2);
        last = pattern.substr(2);
    } else {
        last = pattern;
    }
    if (last.empty() || last == "." || last == "..") return true;
    if (!resolve(dirPart, res_) || !toHost(res_, host_)) return false;

    std::string_view patBase, patExt;
    split_name(last, patBase, patExt);
    if (patBase.size() > 8) patBase = patBase.substr(0, 8);
    if (patExt.size() > 3) patExt = patExt.substr(0, 3);

    found_.clear();
    foundHosts_.clear();
    DirCache::Names names = dirs_.list(host_);
    if (!names.read()) return false;
    for (size_t i = 0; i < names.count(); ++i) {
        std::string_view hn = names[i];
        if (!from_host_exact(hn, c866_) || !shape_83(c866_)) continue;
        std::string_view b, x;
        split_name(c866_, b, x);
        if (!match_part(patBase, b) || !match_part(patExt, x)) continue;
        entry_.assign(host_);
        if (entry_.back() != '/') entry_ += '/';
        entry_.append(hn);
        if (behind_) writer_.waitFor(entry_);  // its size and time are those the queued changes leave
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
    const char* dir = curDrive_ >= 0 ? drives_[curDrive_].c_str() : hostCur_.c_str();
    if (statvfs(dir, &sv) != 0) return -1;
    int64_t free = static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
    if (!behind_) return free;
    // With bytes still queued the figure is the disk's less them; where the
    // disk runs short, they are written first and the disk asked again.
    int64_t queued = writer_.pendingBytes();
    if (queued == 0) return free;
    if (free - queued >= FREE_EXACT_BELOW) return free - queued;
    writer_.drain();
    if (statvfs(dir, &sv) != 0) return -1;
    return static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
}

// --- screen ----------------------------------------------------------------

void LinuxDos::emit(std::string_view cp866) {
    if (cp866.empty()) return;
    if (rawConsole_) outBuf_.append(cp866);
    else append_host(outBuf_, cp866);
}

void LinuxDos::sendOut() {
    ++screenGen_;
    if (behind_) {
        writer_.send(outFd_, outBuf_);  // after what was handed over: one block, as without the writer
        outBuf_.clear();
        handed_ = 0;
        return;
    }
    host_send_all(outFd_, outBuf_.data(), outBuf_.size());  // a closed output: what it cannot take is dropped
    outBuf_.clear();
}

void LinuxDos::sendRowPart() {
    if (dirty_ && outTty_) {
        emit("\r");
        emit(std::string_view(row_, static_cast<size_t>(rowLen_)));
    } else if (rowLen_ > sent_) {
        emit(std::string_view(row_ + sent_, static_cast<size_t>(rowLen_ - sent_)));
    }
    sent_ = rowLen_;
    dirty_ = false;
}

void LinuxDos::endRow() {
    sendRowPart();
    emit("\n");
    std::memset(row_, ' ', sizeof row_);
    rowLen_ = cur_ = sent_ = 0;
    dirty_ = false;
}

void LinuxDos::putChar(char c) {
    switch (c) {
    case '\r': cur_ = 0; return;
    case '\n': endRow(); return;
    case '\b': if (cur_ > 0) --cur_; return;
    case '\a':
        if (outTty_) {  // the bell rings; it takes no column
            sendRowPart();
            emit("\a");
        }
        return;
    default:
        // Any other control byte (ESC above all) is shown, never sent: a
        // text from an input file cannot act on the terminal.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        break;
    }
    if (cur_ >= 80) endRow();  // the row wraps
    if (cur_ < sent_) dirty_ = true;
    row_[cur_++] = c;
    if (cur_ > rowLen_) rowLen_ = cur_;
}

void LinuxDos::afterOutput() {
    if (outTty_) {
        sendRowPart();
        sendOut();
    } else if (outBuf_.size() + handed_ >= SCREEN_BLOCK) {
        sendOut();
    }
}

void LinuxDos::write(std::string_view text) {
    ++screenGen_;
    for (char c : text) putChar(c);
    afterOutput();
}

void LinuxDos::writeln(std::string_view text) {
    ++screenGen_;
    for (char c : text) putChar(c);
    endRow();
    afterOutput();
}

int LinuxDos::whereX() { return cur_ >= 80 ? 1 : cur_ + 1; }

void LinuxDos::gotoX(int col) {
    ++screenGen_;
    if (cur_ >= 80) endRow();  // the cursor already stands on the next row
    if (col < 1) col = 1;
    if (col > 80) col = 80;
    cur_ = col - 1;
}

void LinuxDos::clrScr() {
    ++screenGen_;
    if (outTty_) {
        emit("\033[2J\033[H");
        std::memset(row_, ' ', sizeof row_);
        rowLen_ = cur_ = sent_ = 0;
        dirty_ = false;
        sendOut();
    } else if (rowLen_ > 0) {
        endRow();  // nothing is cleared; the open row is kept as a row
    } else {
        cur_ = 0;
    }
}

void LinuxDos::out(std::string_view text) {
    ++screenGen_;
    emit(text);
    afterOutput();
}

void LinuxDos::flush() {
    sendRowPart();
    sendOut();
    if (behind_) writer_.drain();
}

void LinuxDos::sendTo(int fd, std::string_view bytes) {
    if (behind_) writer_.send(fd, bytes);
    else Dos::sendTo(fd, bytes);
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
        struct pollfd pf = {inFd_, POLLIN, 0};
        int pr = poll(&pf, 1, timeoutMs);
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
    if (outTty_) flush();
    int b = readByte(0);
    if (b < 0) return false;
    pushback_ = b;
    return true;
}

uint8_t LinuxDos::readKey() {
    flush();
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

// The counter now, from the clock.
uint32_t LinuxDos::ticksNow() {
    struct timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return 0;
    int64_t toNextUs;
    return ticksAt(ts, toNextUs);
}

// The ticker: sets the counter at every tick until the LinuxDos goes. It
// wakes at least once a tick, so a step of the clock shows within one.
void LinuxDos::advanceTicks() {
    std::unique_lock<std::mutex> hold(tickerMu_);
    while (!tickerStop_) {
        struct timespec ts;
        int64_t toNextUs = 1000;
        if (clock_gettime(CLOCK_REALTIME, &ts) == 0)
            ticks_.store(ticksAt(ts, toNextUs), std::memory_order_relaxed);
        tickerWake_.wait_for(hold, std::chrono::microseconds(toNextUs), [this] { return tickerStop_; });
    }
}

// The counter at the moment ts of the clock: 1193180/65536 ticks a second
// since local midnight; toNextUs: the microseconds until it moves on.
uint32_t LinuxDos::ticksAt(const struct timespec& ts, int64_t& toNextUs) {
    // The local time of day is worked out once a minute (the clock's offset
    // changes only on a minute).
    time_t t = ts.tv_sec;
    int64_t minute = static_cast<int64_t>(t) / 60;
    if (minute != tickMinute_) {
        struct tm tm;
        toNextUs = 1000;
        if (!localtime_r(&t, &tm)) return 0;
        tickMinute_ = minute;
        tickMinuteSecs_ = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec - static_cast<int64_t>(t) % 60;
    }
    constexpr int64_t DAY_US = INT64_C(86400) * 1000000;
    constexpr int64_t TICK_NUM = 1193180, TICK_DEN = INT64_C(65536) * 1000000;
    int64_t secs = tickMinuteSecs_ + static_cast<int64_t>(t) % 60;
    if (secs >= 86400) secs -= 86400;
    if (secs < 0) secs += 86400;
    int64_t us = secs * 1000000 + ts.tv_nsec / 1000;
    int64_t n = us * TICK_NUM / TICK_DEN;
    int64_t next = std::min(((n + 1) * TICK_DEN + TICK_NUM - 1) / TICK_NUM, DAY_US);  // at midnight: 0
    toNextUs = std::max<int64_t>(next - us, 1);
    return static_cast<uint32_t>(n);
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
