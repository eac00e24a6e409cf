// Copies of small text files that a run reads again and again: the macro
// files that every INCLUDE line opens anew.
//
// A copy is made the second time a file is read whole (a source read once
// never takes a place) and given out while the file can be trusted to hold
// the same bytes: same device and inode, same size, modification and status
// change times as when it was read, and read at least one timestamp step
// after those times (a later write, by anyone, then changes a time). The
// status comes from the lookup of the file's name where that asked for it,
// so a kept file costs one system call at most, not five. A fixed number of
// places of a fixed size is taken once; the least recently used place is
// given to the next file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

class TextCache {
public:
    static constexpr size_t MAX_BYTES = 8192;  // larger files are not kept
    static constexpr size_t PLACES = 32;

    // The bytes kept for the file at hostPath whose status is st; empty when
    // there is no copy that still holds.
    std::string_view find(const std::string& hostPath, const struct stat& st);
    // A copy of the file at hostPath is kept (it may no longer hold).
    bool has(const std::string& hostPath) const {
        for (const Place& p : places_)
            if (!p.path.empty() && p.path == hostPath) return true;
        return false;
    }

    // The whole file at hostPath, with the status st when it was opened, was
    // read as bytes starting at readAt (the file system's clock).
    void offer(const std::string& hostPath, const struct stat& st, const struct timespec& readAt, std::string_view bytes);

private:
    struct Place {
        std::string path;  // empty: free
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        struct timespec mtime {}, ctime {}, readAt {};
        uint64_t used = 0;
    };
    bool holds(const Place& p, const struct stat& st) const;

    std::array<Place, PLACES> places_;
    std::vector<char> bytes_;  // PLACES x MAX_BYTES, taken at the first copy
    // Files read whole once, by device and inode: the next read makes a copy.
    struct Seen {
        dev_t dev = 0;
        ino_t ino = 0;
    };
    std::array<Seen, 64> seen_{};
    size_t seenNext_ = 0;
    uint64_t clock_ = 0;
};
