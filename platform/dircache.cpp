// Listings of host directories, kept for the run.
#include "platform/dircache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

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

std::string_view trimmed(std::string_view dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    return dir;
}

}  // namespace

DirCache::DirCache() : buf_(32768) {
    // Room for directories of a thousand entries, taken once.
    for (Slot& s : slots_) {
        s.index.reserve(1024);
        s.names.reserve(16384);
        s.lowered.reserve(16384);
    }
}

DirCache::Slot* DirCache::find(std::string_view dir) {
    dir = trimmed(dir);
    for (Slot& x : slots_)
        if (!x.dir.empty() && x.dir == dir) {
            x.used = ++clock_;
            return &x;
        }
    return nullptr;
}

// A free slot, else the least recently used one, emptied for dir.
DirCache::Slot* DirCache::take(std::string_view dir) {
    Slot* s = nullptr;
    for (Slot& x : slots_) {
        if (x.dir.empty()) {
            s = &x;
            break;
        }
        if (!s || x.used < s->used) s = &x;
    }
    if (s->dir.capacity() < PATH_MAX) s->dir.reserve(PATH_MAX);  // room once, for any path
    s->dir.assign(trimmed(dir));
    s->names.clear();
    s->lowered.clear();
    s->index.clear();
    s->garbage = 0;
    s->access = -1;
    s->used = ++clock_;
    return s;
}

// The listing of dir, read now if it is not kept; nullptr (errno set) when
// the directory cannot be read.
DirCache::Slot* DirCache::use(std::string_view dir) {
    if (Slot* s = find(dir)) return s;
    Slot* s = take(dir);
    if (read(*s)) return s;
    int err = errno;
    s->dir.clear();
    errno = err;
    return nullptr;
}

bool DirCache::read(Slot& s) {
    ++reads_;
    int fd;
    do {
        fd = ::open(s.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    bool ok = true;
    for (;;) {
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
    int err = errno;
    ::close(fd);
    if (!ok) {
        errno = err;
        return false;
    }
    // Room for the names this program adds later.
    if (s.index.capacity() < s.index.size() + 16) s.index.reserve(2 * s.index.size() + 64);
    if (s.names.capacity() < s.names.size() + 256) {
        s.names.reserve(2 * s.names.size() + 1024);
        s.lowered.reserve(s.names.capacity());
    }
    std::sort(s.index.begin(), s.index.end(), [&s](Entry a, Entry b) { return before(s, a, b); });
    return true;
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

DirCache::Look DirCache::match(std::string& path, size_t nameAt) {
    std::string_view dir = nameAt <= 1 ? std::string_view("/") : std::string_view(path).substr(0, nameAt - 1);
    Slot* s = use(dir);
    if (!s) return Look::Unknown;  // searchable but not readable: the exact spelling only
    return lookup(*s, path, nameAt) ? Look::Found : Look::Missing;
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

void DirCache::created(std::string_view hostPath) {
    std::string_view dir, name;
    if (!split_host(hostPath, dir, name)) return;
    if (Slot* s = find(dir)) add(*s, name);
}

void DirCache::removed(std::string_view hostPath) {
    std::string_view dir, name;
    if (!split_host(hostPath, dir, name)) return;
    if (Slot* s = find(dir)) drop(*s, name);
}

void DirCache::madeDir(std::string_view hostPath) {
    created(hostPath);
    if (!find(hostPath)) take(hostPath);
}

void DirCache::withPrefix(std::string_view dir, std::string_view prefix, std::vector<std::string>& out) {
    Slot* s = find(dir);
    if (!s) return;
    name_.clear();
    append_folded(name_, prefix);
    for (size_t i = lowerBound(*s, name_, {}); i < s->index.size(); ++i) {
        std::string_view f = s->folded(s->index[i]);
        if (f.substr(0, name_.size()) != name_) break;
        std::string_view n = s->name(s->index[i]);
        if (n.substr(0, prefix.size()) == prefix) out.emplace_back(n);
    }
}

int DirCache::dirAccess(std::string_view hostPath) {
    std::string_view dir, name;
    if (!split_host(hostPath, dir, name)) return 0;
    Slot* s = find(dir);
    if (s && s->access >= 0) return s->access;
    name_.assign(dir);
    int err = faccessat(AT_FDCWD, name_.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
    if (s) s->access = err;
    return err;
}
