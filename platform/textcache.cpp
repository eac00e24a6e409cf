// Copies of the macro files, kept for the run.
#include "platform/textcache.h"

#include <climits>
#include <cstring>

namespace {

// FNV-1a over the path: places and the seen table are chosen by it.
uint64_t path_key(std::string_view p) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : p) h = (h ^ c) * 1099511628211ull;
    return h | 1;  // never 0: 0 marks a free entry of the seen table
}

}  // namespace

TextCache::Place* TextCache::placeOf(std::string_view hostPath, uint64_t key) {
    for (Place& p : places_)
        if (p.key == key && !p.path.empty() && p.path == hostPath) return &p;
    return nullptr;
}

bool TextCache::find(std::string_view hostPath, std::string_view& bytes) {
    Place* p = placeOf(hostPath, path_key(hostPath));
    if (!p) return false;
    p->used = ++clock_;
    ++given_;
    size_t at = static_cast<size_t>(p - places_.data()) * MAX_BYTES;
    bytes = std::string_view(bytes_.data() + at, p->size);
    return true;
}

bool TextCache::wanted(std::string_view hostPath) {
    uint64_t key = path_key(hostPath);
    uint64_t& seen = seen_[key % seen_.size()];
    if (seen == key) return true;
    seen = key;
    return false;
}

void TextCache::keep(std::string_view hostPath, std::string_view bytes) {
    if (bytes.size() > MAX_BYTES) return;
    uint64_t key = path_key(hostPath);
    Place* p = placeOf(hostPath, key);
    if (!p) {
        p = &places_[0];  // a free place, else the least recently used
        for (Place& x : places_) {
            if (x.path.empty()) {
                p = &x;
                break;
            }
            if (x.used < p->used) p = &x;
        }
    }
    if (bytes_.empty()) bytes_.resize(PLACES * MAX_BYTES);
    if (p->path.capacity() < PATH_MAX) p->path.reserve(PATH_MAX);
    p->path.assign(hostPath);
    p->key = key;
    p->size = bytes.size();
    p->used = ++clock_;
    std::memcpy(bytes_.data() + static_cast<size_t>(p - places_.data()) * MAX_BYTES, bytes.data(), bytes.size());
}

void TextCache::drop(std::string_view hostPath) {
    if (Place* p = placeOf(hostPath, path_key(hostPath))) {
        p->path.clear();
        p->key = 0;
        p->used = 0;
    }
}
