// Copies of small text files that a run reads again and again: the macro
// files that every INCLUDE line opens anew.
//
// A copy is made the second time a file is read whole (a source read once
// never takes a place) and given out while the file can be trusted to hold
// the same bytes. A watched copy (its directory's listing watched before the
// file was opened, the file itself watched before it was read) holds until
// the kernel reports a write or a change of status of the file, or a name
// coming or going in its directory: it costs no system call at all. Any
// other copy is checked against the file's status at every use: same device
// and inode, same size, modification and status change times as when it was
// read, and read at least one timestamp step after those times (a later
// write, by anyone, then changes a time); the status comes from the lookup
// of the file's name where that asked for it. A fixed number of places of a
// fixed size is taken once; the least recently used place is given to the
// next file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dircache.h"

class TextCache {
public:
    static constexpr size_t MAX_BYTES = 8192;  // larger files are not kept
    static constexpr size_t PLACES = 32;

    explicit TextCache(DirCache& dirs) : dirs_(dirs) {}
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The bytes kept for the file at hostPath (what the lookup of its name
    // just gave); empty when there is no copy that still holds.
    std::string_view find(const std::string& hostPath);

    // The file at hostPath, open at fd with the status st, is about to be
    // read whole: true when a copy of it is to be kept (it was read before).
    // Then offer() must follow, with the bytes read from the time readAt on
    // (the file system's clock), or empty bytes when the read fell short.
    bool wanted(const std::string& hostPath, int fd, const struct stat& st);
    void offer(const std::string& hostPath, const struct stat& st, const struct timespec& readAt, std::string_view bytes);

    // Copies given out so far (for tests).
    long given() const { return given_; }

private:
    struct Place {
        std::string path;  // empty: free
        uint64_t key = 0;        // tail_key(path)
        size_t dirLen = 0;       // the directory part of path
        int wd = -1;             // the file's watch; -1: checked by status
        uint64_t version = 0;    // of the directory's watched listing
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        struct timespec mtime {}, ctime {}, readAt {};
        uint64_t used = 0;
    };
    size_t placeOf(const std::string& hostPath, uint64_t key) const;
    bool holds(const Place& p, const struct stat& st) const;
    bool watchedHolds(const Place& p);
    void clear(Place& p);

    DirCache& dirs_;
    std::array<Place, PLACES> places_;
    std::vector<char> bytes_;  // PLACES x MAX_BYTES, taken at the first copy
    // Files read whole once, by device and inode, in the place their inode
    // number gives (a later one takes it): the next read makes a copy.
    struct Seen {
        dev_t dev = 0;
        ino_t ino = 0;
    };
    std::array<Seen, 1024> seen_{};
    // The place last given to a path, by a hash of its key: looked at
    // first, so that a copy found is mostly found at once.
    std::array<uint8_t, 64> hint_{};
    uint64_t clock_ = 0;
    long given_ = 0;
    // The watch of the file wanted() said yes to, until offer().
    int pendingWd_ = -1;
    uint64_t pendingVersion_ = 0;
};
