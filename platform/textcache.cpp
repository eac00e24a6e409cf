// Copies of small text files that a run reads again and again.
#include "platform/textcache.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

int64_t nanos(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// One timestamp step of the file system: its clock's tick, or 2 seconds
// where times are whole milliseconds (a file system with coarser times).
int64_t step_after(const struct timespec& t) {
    static const int64_t tick = [] {
        struct timespec r;
        return clock_getres(CLOCK_REALTIME_COARSE, &r) == 0 && nanos(r) > 0 ? nanos(r) : 10000000;
    }();
    return t.tv_nsec % 1000000 == 0 ? std::max<int64_t>(tick, 2000000000) : tick;
}

// The directory part of a host path ("/" for a name at the root).
size_t dir_length(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : (slash == 0 ? 1 : slash);
}

// The last 8 bytes of a path (fewer for a shorter one) as a number: paths
// of one directory differ there, so most places are passed over by it.
uint64_t tail_key(const std::string& path) {
    uint64_t k = 0;
    size_t n = std::min<size_t>(path.size(), 8);
    std::memcpy(&k, path.data() + path.size() - n, n);
    return k ^ path.size();
}

// The hint slot of a key.
size_t hint_slot(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 58); }

}  // namespace

TextCache::~TextCache() {
    for (Place& p : places_) clear(p);
    dirs_.unwatchFile(pendingWd_);
}

void TextCache::clear(Place& p) {
    dirs_.unwatchFile(p.wd);
    p.wd = -1;
    p.path.clear();
}

bool TextCache::holds(const Place& p, const struct stat& st) const {
    if (p.dev != st.st_dev || p.ino != st.st_ino || p.size != st.st_size) return false;
    if (!same_time(p.mtime, st.st_mtim) || !same_time(p.ctime, st.st_ctim)) return false;
    int64_t last = std::max(nanos(p.mtime), nanos(p.ctime));
    return nanos(p.readAt) - last >= std::max(step_after(p.mtime), step_after(p.ctime));
}

// Nothing reported of the file or of the names of its directory since the
// file was read.
bool TextCache::watchedHolds(const Place& p) {
    std::string_view dir = std::string_view(p.path).substr(0, p.dirLen);
    return dirs_.watchedVersion(dir) == p.version && dirs_.fileIntact(p.wd);
}

// The place that holds hostPath (a path has one place at most), PLACES when
// none does.
size_t TextCache::placeOf(const std::string& hostPath, uint64_t key) const {
    auto holdsPath = [&](const Place& p) { return p.key == key && !p.path.empty() && p.path == hostPath; };
    const size_t h = hint_[hint_slot(key)];
    if (holdsPath(places_[h])) return h;
    for (size_t i = 0; i < PLACES; ++i)
        if (holdsPath(places_[i])) return i;
    return PLACES;
}

std::string_view TextCache::find(const std::string& hostPath) {
    const uint64_t key = tail_key(hostPath);
    const size_t i = placeOf(hostPath, key);
    if (i == PLACES) return {};
    Place& p = places_[i];
    hint_[hint_slot(key)] = static_cast<uint8_t>(i);
    bool ok;
    if (p.wd >= 0) {
        ok = watchedHolds(p);
    } else {
        const struct stat* st = dirs_.lastStat(hostPath);
        struct stat own;
        if (!st && lstat(hostPath.c_str(), &own) == 0) st = &own;
        ok = st && S_ISREG(st->st_mode) && holds(p, *st);
    }
    if (!ok) {
        clear(p);
        return {};
    }
    p.used = ++clock_;
    ++given_;
    return std::string_view(bytes_.data() + i * MAX_BYTES, static_cast<size_t>(p.size));
}

bool TextCache::wanted(const std::string& hostPath, int fd, const struct stat& st) {
    if (!S_ISREG(st.st_mode) || st.st_size <= 0 || static_cast<size_t>(st.st_size) > MAX_BYTES) return false;
    Seen& seen = seen_[static_cast<size_t>(st.st_ino) % seen_.size()];
    if (seen.dev != st.st_dev || seen.ino != st.st_ino || st.st_ino == 0) {
        seen = Seen{st.st_dev, st.st_ino};
        return false;
    }
    // The listing as it stood when the name was looked up, before the file
    // was opened; the file watched before a byte of it is read.
    dirs_.unwatchFile(pendingWd_);
    pendingWd_ = -1;
    pendingVersion_ = dirs_.versionNow(std::string_view(hostPath).substr(0, dir_length(hostPath)));
    if (pendingVersion_ != 0) pendingWd_ = dirs_.watchFile(fd);
    return true;
}

void TextCache::offer(const std::string& hostPath, const struct stat& st, const struct timespec& readAt,
                      std::string_view bytes) {
    int wd = pendingWd_;
    pendingWd_ = -1;
    if (!S_ISREG(st.st_mode) || bytes.empty() || bytes.size() > MAX_BYTES ||
        static_cast<off_t>(bytes.size()) != st.st_size) {
        dirs_.unwatchFile(wd);
        return;
    }
    if (bytes_.empty()) bytes_.resize(PLACES * MAX_BYTES);
    size_t at = 0;
    for (size_t i = 0; i < PLACES; ++i) {
        const Place& p = places_[i];
        if (!p.path.empty() && p.path == hostPath) {
            at = i;  // a newer copy of the same file
            break;
        }
        if (p.path.empty() || (!places_[at].path.empty() && p.used < places_[at].used)) at = i;
    }
    Place& p = places_[at];
    clear(p);
    if (p.path.capacity() < PATH_MAX) p.path.reserve(PATH_MAX);  // room once, for any path
    p.path.assign(hostPath);
    p.key = tail_key(hostPath);
    p.dirLen = dir_length(hostPath);
    p.wd = wd;
    p.version = wd >= 0 ? pendingVersion_ : 0;
    p.dev = st.st_dev;
    p.ino = st.st_ino;
    p.size = st.st_size;
    p.mtime = st.st_mtim;
    p.ctime = st.st_ctim;
    p.readAt = readAt;
    p.used = ++clock_;
    hint_[hint_slot(p.key)] = static_cast<uint8_t>(at);
    std::memcpy(bytes_.data() + at * MAX_BYTES, bytes.data(), bytes.size());
}
