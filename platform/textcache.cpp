// Copies of small text files that a run reads again and again.
#include "platform/textcache.h"

#include <algorithm>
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

}  // namespace

bool TextCache::holds(const Place& p, const struct stat& st) const {
    if (p.dev != st.st_dev || p.ino != st.st_ino || p.size != st.st_size) return false;
    if (!same_time(p.mtime, st.st_mtim) || !same_time(p.ctime, st.st_ctim)) return false;
    int64_t last = std::max(nanos(p.mtime), nanos(p.ctime));
    return nanos(p.readAt) - last >= std::max(step_after(p.mtime), step_after(p.ctime));
}

std::string_view TextCache::find(const std::string& hostPath, const struct stat& st) {
    if (!S_ISREG(st.st_mode) || st.st_size <= 0 || static_cast<size_t>(st.st_size) > MAX_BYTES) return {};
    for (size_t i = 0; i < PLACES; ++i) {
        Place& p = places_[i];
        if (p.path.empty() || p.path != hostPath) continue;
        if (!holds(p, st)) {
            p.path.clear();
            return {};
        }
        p.used = ++clock_;
        return std::string_view(bytes_.data() + i * MAX_BYTES, static_cast<size_t>(p.size));
    }
    return {};
}

void TextCache::offer(const std::string& hostPath, const struct stat& st, const struct timespec& readAt,
                      std::string_view bytes) {
    if (!S_ISREG(st.st_mode) || bytes.empty() || bytes.size() > MAX_BYTES ||
        static_cast<off_t>(bytes.size()) != st.st_size)
        return;
    bool again = false;
    for (const Seen& s : seen_)
        if (s.dev == st.st_dev && s.ino == st.st_ino && s.ino != 0) again = true;
    if (!again) {
        seen_[seenNext_] = Seen{st.st_dev, st.st_ino};
        seenNext_ = (seenNext_ + 1) % seen_.size();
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
    p.path.assign(hostPath);
    p.dev = st.st_dev;
    p.ino = st.st_ino;
    p.size = st.st_size;
    p.mtime = st.st_mtim;
    p.ctime = st.st_ctim;
    p.readAt = readAt;
    p.used = ++clock_;
    std::memcpy(bytes_.data() + at * MAX_BYTES, bytes.data(), bytes.size());
}
