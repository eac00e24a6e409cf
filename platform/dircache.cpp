// Listings of host directories, kept for the case-insensitive name match.
#include "platform/dircache.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>

#include "common/str.h"

namespace {

// Latin letters lowered, every other byte as it is.
constexpr auto kFold = [] {
    struct Table {
        char to[256] = {};
    } t;
    for (int c = 0; c < 256; ++c) t.to[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return t;
}();

void append_folded(std::string& out, std::string_view name) {
    size_t at = out.size();
    out.resize(at + name.size());
    for (size_t i = 0; i < name.size(); ++i) out[at + i] = kFold.to[static_cast<unsigned char>(name[i])];
}

int64_t nanos(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A clock that only goes forward, for the checks of watched paths.
int64_t mono_now() {
    struct timespec t;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) != 0) return 0;
    return nanos(t);
}

// The clock the kernel stamps files with.
struct timespec fs_now() {
    struct timespec t;
    // A clock that cannot be read counts as the epoch: a listing read then
    // is never trusted by its age.
    if (clock_gettime(CLOCK_REALTIME_COARSE, &t) != 0) t = {0, 0};
    return t;
}

// The directory part of a host path and its last name, a trailing '/' left
// out; false when there is no name.
bool split_host(std::string_view p, std::string_view& dir, std::string_view& name) {
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    size_t slash = p.rfind('/');
    if (slash == std::string_view::npos || slash + 1 == p.size()) return false;
    dir = slash == 0 ? p.substr(0, 1) : p.substr(0, slash);
    name = p.substr(slash + 1);
    return true;
}

}  // namespace

DirCache::DirCache(bool watch) : watch_(watch), buf_(32768) {
    // Room for directories of a thousand entries, taken once.
    for (Slot& s : slots_) {
        s.index.reserve(1024);
        s.names.reserve(16384);
        s.lowered.reserve(16384);
    }
    if (clock_getres(CLOCK_REALTIME_COARSE, &step_) != 0 || nanos(step_) <= 0) {
        step_.tv_sec = 0;
        step_.tv_nsec = 10000000;  // 10 ms: coarser than any kernel tick
    }
}

// Times in whole milliseconds come from a file system that keeps no finer
// times (whole seconds, 2 s, 10 ms) or from an archive: there a step is
// taken to be 2 seconds.
static int64_t step_for(const struct timespec& mtime, const struct timespec& tick) {
    int64_t s = nanos(tick);
    return mtime.tv_nsec % 1000000 == 0 ? std::max<int64_t>(s, 2000000000) : s;
}

bool DirCache::trusted(const Slot& s, const struct stat& st) const {
    if (st.st_dev != s.dev || st.st_ino != s.ino || !same_time(st.st_mtim, s.mtime)) return false;
    int64_t step = step_for(s.mtime, step_);
    if (nanos(s.readAt) - nanos(s.mtime) >= step) return true;
    return s.ownStep && nanos(fs_now()) - nanos(s.ownFrom) < std::max<int64_t>(step, OWN_WINDOW_NS);
}

bool DirCache::read(Slot& s) {
    ++reads_;
    s.names.clear();
    s.lowered.clear();
    s.index.clear();
    s.garbage = 0;
    s.ownStep = false;
    if (writer_) writer_->waitForDir(s.dir);
    s.readAt = fs_now();  // before the read: what changes after it gets a later time
    int fd;
    do {
        fd = ::open(s.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok) watchDir(s, fd, st);
    while (ok) {
        ssize_t n = getdents64(fd, buf_.data(), buf_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t off = 0; off < n;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buf_.data() + off);
            off += d->d_reclen;
            std::string_view nm(d->d_name);
            if (nm == "." || nm == "..") continue;
            s.index.push_back(Entry{static_cast<uint32_t>(s.names.size()), static_cast<uint32_t>(nm.size())});
            s.names.append(nm);
            append_folded(s.lowered, nm);
        }
    }
    ::close(fd);
    s.version = ++versions_;
    if (!ok) return false;
    // Room for the names this program adds before the next read.
    if (s.index.capacity() < s.index.size() + 16) s.index.reserve(2 * s.index.size() + 64);
    if (s.names.capacity() < s.names.size() + 256) {
        s.names.reserve(2 * s.names.size() + 1024);
        s.lowered.reserve(s.names.capacity());
    }
    std::sort(s.index.begin(), s.index.end(), [&s](Entry a, Entry b) { return before(s, a, b); });
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.mtime = st.st_mtim;
    // Read within a step of a change of our own: as after that change, the
    // listing is used for OWN_WINDOW_NS and then read again.
    if (same_time(s.mtime, s.ownMtime) && nanos(s.readAt) - nanos(s.mtime) < step_for(s.mtime, step_)) {
        s.ownStep = true;
        s.ownFrom = s.readAt;
    }
    return true;
}

DirCache::Slot* DirCache::find(std::string_view dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    for (Slot& x : slots_)
        if (!x.dir.empty() && x.dir == dir) return &x;
    return nullptr;
}

DirCache::Slot* DirCache::use(std::string_view dir) {
    sync();
    while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    Slot* s = find(dir);
    if (s) {
        s->used = ++clock_;
        if (s->wd >= 0) {
            if (pathHolds(*s)) return s;
        } else {
            struct stat st;
            bool gone = ::stat(s->dir.c_str(), &st) != 0;
            if (gone || !S_ISDIR(st.st_mode)) {
                int err = gone ? errno : ENOTDIR;
                free(*s);
                errno = err;
                return nullptr;
            }
            if (trusted(*s, st)) return s;
        }
        // read again below, in the same slot
    } else {
        for (Slot& x : slots_) {  // a free slot, else the least recently used
            if (x.dir.empty()) {
                s = &x;
                break;
            }
            if (!s || x.used < s->used) s = &x;
        }
        free(*s);
        if (s->dir.capacity() < PATH_MAX) s->dir.reserve(PATH_MAX);  // room once, for any path
        s->dir.assign(dir);
        s->ownMtime = {};
        s->used = ++clock_;
    }
    if (read(*s)) return s;
    int err = errno;  // why the directory could not be read
    free(*s);
    errno = err;
    return nullptr;
}

// A watched directory is still the one its path names: checked by status
// at most every RECHECK_NS (a parent renamed or replaced gives no report).
bool DirCache::pathHolds(Slot& s) {
    int64_t now = mono_now();
    if (now - s.checkedAt < RECHECK_NS && now >= s.checkedAt) return true;
    struct stat st;
    if (::stat(s.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != s.dev || st.st_ino != s.ino)
        return false;
    s.checkedAt = now;
    return true;
}

// Watches the directory open at fd before its names are read, when its file
// system reports every change; the path must still name it after the watch
// is in place.
void DirCache::watchDir(Slot& s, int fd, const struct stat& st) {
    release(s);  // a slot read again gets its watch anew
    if (!watch_.on() || !reportsChanges(fd, st.st_dev)) return;
    int wd = watch_.watch(fd, Watcher::DIR_EVENTS);
    if (wd < 0) return;
    struct stat now;
    if (::stat(s.dir.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        s.wd = wd;
        release(s);
        return;
    }
    s.wd = wd;
    s.checkedAt = mono_now();
}

bool DirCache::reportsChanges(int fd, dev_t dev) {
    for (const Device& d : devices_)
        if (d.known && d.dev == dev) return d.reports;
    Device& d = devices_[nextDevice_];
    nextDevice_ = (nextDevice_ + 1) % devices_.size();
    d.dev = dev;
    d.known = true;
    d.reports = Watcher::reportsChanges(fd);
    return d.reports;
}

// The slot gives up its watch (unless another slot holds the same
// directory under another path).
void DirCache::release(Slot& s) {
    if (s.wd >= 0) {
        bool shared = false;
        for (const Slot& x : slots_)
            if (&x != &s && !x.dir.empty() && x.wd == s.wd) shared = true;
        if (!shared) watch_.unwatch(s.wd);
    }
    s.wd = -1;
}

// The slot gives up its listing and its watch.
void DirCache::free(Slot& s) {
    release(s);
    s.dir.clear();
    s.version = 0;
}

// What the kernel reported since the last time goes into the listings.
void DirCache::sync() {
    if (!watch_.pending()) return;
    Watcher::Event e;
    while (watch_.next(e)) apply(e);
}

void DirCache::apply(const Watcher::Event& e) {
    if (e.mask & IN_Q_OVERFLOW) {
        forgetAll();
        return;
    }
    bool forDir = false;
    for (Slot& s : slots_) {
        if (s.dir.empty() || s.wd != e.wd) continue;
        forDir = true;
        if (e.mask & IN_IGNORED) s.wd = -1;  // the watch is gone already
        if ((e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) ||
            ((e.mask & IN_ATTRIB) && e.name.empty())) {
            free(s);
            continue;
        }
        if (e.name.empty() || !(e.mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM))) continue;
        if (e.mask & (IN_CREATE | IN_MOVED_TO)) add(s, e.name);
        else drop(s, e.name);
        s.version = ++versions_;
    }
    if (forDir) return;
    for (FileWatch& f : files_) {
        if (f.wd != e.wd || f.wd < 0) continue;
        if (f.intact && !(e.mask & IN_IGNORED)) watch_.unwatch(f.wd);
        f.intact = false;
    }
}

// Reports were lost: no listing and no watched file can be trusted.
void DirCache::forgetAll() {
    for (Slot& s : slots_) free(s);
    for (FileWatch& f : files_) {
        if (f.wd >= 0 && f.intact) watch_.unwatch(f.wd);
        f.intact = false;
    }
}

uint64_t DirCache::watchedVersion(std::string_view dir) {
    sync();
    Slot* s = find(dir);
    if (!s || s->wd < 0) return 0;
    if (!pathHolds(*s)) {
        free(*s);
        return 0;
    }
    return s->version;
}

uint64_t DirCache::versionNow(std::string_view dir) const {
    while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    for (const Slot& x : slots_)
        if (!x.dir.empty() && x.dir == dir) return x.wd >= 0 ? x.version : 0;
    return 0;
}

int DirCache::watchFile(int fd) {
    int wd = watch_.watch(fd, Watcher::FILE_EVENTS);
    if (wd < 0) return -1;
    FileWatch* free = nullptr;
    for (FileWatch& f : files_) {
        if (f.wd == wd && f.intact) {
            ++f.refs;  // another path of the same file
            return wd;
        }
        if (f.wd < 0 && !free) free = &f;
    }
    if (!free) {
        watch_.unwatch(wd);
        return -1;
    }
    *free = FileWatch{wd, 1, true};
    return wd;
}

bool DirCache::fileIntact(int wd) const {
    for (const FileWatch& f : files_)
        if (f.wd == wd && wd >= 0) return f.intact;
    return false;
}

void DirCache::unwatchFile(int wd) {
    if (wd < 0) return;
    for (FileWatch& f : files_) {
        if (f.wd != wd) continue;
        if (--f.refs > 0) return;
        if (f.intact) watch_.unwatch(wd);
        f = FileWatch{};
        return;
    }
}

// The order of the index: ignoring case, then the bytes, so that of several
// spellings of one name the smallest comes first.
bool DirCache::before(const Slot& s, Entry a, Entry b) {
    int c = compare_bytes(s.folded(a), s.folded(b));
    return c != 0 ? c < 0 : compare_bytes(s.name(a), s.name(b)) < 0;
}

// The first entry not before folded (a name with its letters lowered)
// ignoring case; with name, the first not before name itself.
size_t DirCache::lowerBound(const Slot& s, std::string_view folded, std::string_view name) const {
    auto it = std::lower_bound(s.index.begin(), s.index.end(), folded, [&s, name](Entry e, std::string_view f) {
        int c = compare_bytes(s.folded(e), f);
        return c != 0 ? c < 0 : !name.empty() && compare_bytes(s.name(e), name) < 0;
    });
    return static_cast<size_t>(it - s.index.begin());
}

bool DirCache::match(std::string& path, size_t nameAt) {
    lastOk_ = missingOk_ = false;
    answered_ = 0;
    Slot* s = use(dirOf(path, nameAt));
    if (!s) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
    bool found = lookup(*s, path, nameAt);
    if (!found && s->wd >= 0) {
        missingOk_ = true;
        missingPath_.assign(path);
    }
    return found;
}

bool DirCache::matchLast(std::string& path, size_t nameAt, bool& found) {
    lastOk_ = missingOk_ = false;
    answered_ = 0;
    sync();
    std::string_view dir = dirOf(path, nameAt);
    Slot* s = find(dir);
    if (watch_.on() && (!s || s->wd >= 0)) {
        // A watched listing is exact: it answers without asking the kernel.
        if (!s || !pathHolds(*s)) s = use(dir);
        if (s && s->wd >= 0) {
            s->used = ++clock_;
            found = lookup(*s, path, nameAt);
            if (!found) {
                missingOk_ = true;
                missingPath_.assign(path);
            }
            answered_ = s->version;
            return true;
        }
        if (!s) {  // a directory that cannot be listed: the exact spelling only
            lastOk_ = lstat(path.c_str(), &last_) == 0;
            if (lastOk_) lastPath_.assign(path);
            found = lastOk_;
            return lastOk_;
        }
    }
    lastOk_ = lstat(path.c_str(), &last_) == 0;
    if (lastOk_) {
        lastPath_.assign(path);
        found = true;  // every name in the spelling given: that spelling wins
        return true;
    }
    s = use(dir);
    if (!s) return false;
    found = lookup(*s, path, nameAt);
    return true;
}

std::string_view DirCache::dirOf(const std::string& path, size_t nameAt) {
    return nameAt <= 1 ? std::string_view("/") : std::string_view(path).substr(0, nameAt - 1);
}

bool DirCache::lookup(const Slot& s, std::string& path, size_t nameAt) {
    std::string_view name = std::string_view(path).substr(nameAt);
    name_.clear();
    append_folded(name_, name);
    size_t i = lowerBound(s, name_, {});
    if (i == s.index.size() || s.folded(s.index[i]) != name_) return false;
    // The entries equal ignoring case, smallest first: the exact one wins.
    std::string_view best = s.name(s.index[i]);
    for (size_t j = i; j < s.index.size() && s.folded(s.index[j]) == name_; ++j)
        if (s.name(s.index[j]) == name) return true;
    path.resize(nameAt);
    path.append(best);
    return true;
}

DirCache::Names DirCache::list(std::string_view dir) {
    Names n;
    n.slot_ = use(dir);
    return n;
}

void DirCache::add(Slot& s, std::string_view name) {
    name_.clear();
    append_folded(name_, name);
    auto it = s.index.begin() + static_cast<std::ptrdiff_t>(lowerBound(s, name_, name));
    if (it != s.index.end() && s.name(*it) == name) return;
    Entry e{static_cast<uint32_t>(s.names.size()), static_cast<uint32_t>(name.size())};
    s.names.append(name);
    s.lowered.append(name_);
    s.index.insert(it, e);
}

void DirCache::drop(Slot& s, std::string_view name) {
    name_.clear();
    append_folded(name_, name);
    auto it = s.index.begin() + static_cast<std::ptrdiff_t>(lowerBound(s, name_, name));
    if (it == s.index.end() || s.name(*it) != name) return;
    s.garbage += it->len;
    s.index.erase(it);
    if (s.garbage > 4096 && s.garbage * 2 > s.names.size()) compact(s);
}

// Copies the names still indexed together; the spare buffers and the
// slot's trade places, so all keep their capacity.
void DirCache::compact(Slot& s) {
    spare_.clear();
    spareFolded_.clear();
    for (Entry& e : s.index) {
        std::string_view n = s.name(e), f = s.folded(e);
        e.at = static_cast<uint32_t>(spare_.size());
        spare_.append(n);
        spareFolded_.append(f);
    }
    s.names.swap(spare_);
    s.lowered.swap(spareFolded_);
    s.garbage = 0;
}

bool DirCache::watchedDirOf(std::string_view hostPath) {
    std::string_view dir, name;
    if (!split_host(hostPath, dir, name)) return false;
    Slot* s = find(dir);
    return s && s->wd >= 0;
}

int DirCache::changedLater(std::string_view hostPath, bool exists, bool reported) {
    return changed(hostPath, exists, reported, true);
}

// later: the change is still to be made; the listing shows it already, and
// an unwatched directory is read again once it has changed. The watch that
// will report a later change, else -1.
int DirCache::changed(std::string_view hostPath, bool exists, bool reported, bool later) {
    std::string_view dir, name;
    if (!split_host(hostPath, dir, name)) return -1;
    Slot* s = find(dir);
    if (!s) return -1;
    if (exists) add(*s, name);
    else drop(*s, name);
    s->version = ++versions_;
    if (s->wd >= 0) {  // the kernel reports it too; nothing to check
        if (reported && later) return s->wd;
        if (reported) watch_.expect();
        return -1;
    }
    if (later) return -1;
    struct stat st;
    if (::stat(s->dir.c_str(), &st) != 0 || st.st_dev != s->dev || st.st_ino != s->ino) {
        free(*s);
        return -1;
    }
    if (!s->ownStep) {
        s->ownStep = true;
        s->ownFrom = fs_now();
    }
    s->mtime = st.st_mtim;
    s->ownMtime = st.st_mtim;
    return -1;
}
