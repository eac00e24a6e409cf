// Listings of host directories, kept for the case-insensitive name match.
//
// Opening, creating or deleting a DOS name looks its host spelling up in the
// directory; so does every component of the path on the way. The names come
// from a listing read once and kept while it can be trusted.
//
// Watched directories (watch.h). Before a listing is read the directory is
// watched; what the kernel reports after that goes into the listing (a name
// created or moved in is added, one deleted or moved out dropped), so the
// listing stays exact without asking the kernel anything. The directory
// going away, being moved, or a lost report drops the listing. A directory
// whose path comes to name another directory without a report (one of its
// parents renamed or replaced) is caught by a status check of the path at
// most every RECHECK_NS.
//
// Directories that cannot be watched (a network or user-space file system,
// the watch limit reached) are checked by time: a listing is trusted while
// the directory (same device and inode) keeps the modification time it had
// when the listing was read, and the listing was read at least one timestamp
// step after that time: a change made later, by anyone, then gives the
// directory another time. Otherwise the next lookup reads the directory
// again. The program's own creates, deletes, renames and mkdirs go into the
// listing at once, and the directory's time after them is taken as the
// listing's. A change another process makes within the same timestamp step
// as one of ours cannot be told apart by the time: the listing with our
// changes (or one read right after them) is used for 50 ms (at least one
// step) from the first of them, and the first lookup after that reads the
// directory again.
//
// Only a few directories are kept (those of the files in use: source and
// output directories, the macro directories and their parents); the least
// recently used one gives its storage to the next. Storage is cleared, never
// freed, so memory grows with the largest directory, not with the run.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/watch.h"
#include "platform/writer.h"

class DirCache {
public:
    struct Entry {
        uint32_t at, len;  // the name in Slot::names
    };
    struct Slot {
        std::string dir;           // host directory; empty: the slot is free
        std::string names;         // entry names, one after another
        std::string lowered;       // the same with Latin letters lowered
        std::vector<Entry> index;  // by name ignoring case, then by bytes
        size_t garbage = 0;        // bytes of names no longer indexed
        dev_t dev = 0;
        ino_t ino = 0;
        int wd = -1;               // its watch; -1: checked by time
        uint64_t version = 0;      // changes with every change of the listing
        int64_t checkedAt = 0;     // watched: when its path was last checked (monotonic)
        struct timespec mtime {};   // the directory's time the listing stands for
        struct timespec readAt {};  // when the listing was read
        bool ownStep = false;       // own changes since the read...
        struct timespec ownFrom {}; // ...the first of them at this time
        struct timespec ownMtime {};  // the directory's time after our last change
        uint64_t used = 0;
        std::string_view name(Entry e) const { return std::string_view(names).substr(e.at, e.len); }
        std::string_view folded(Entry e) const { return std::string_view(lowered).substr(e.at, e.len); }
    };

    // How long the listing of a directory this program writes in is used
    // with its own changes before it is read again (at least one step).
    static constexpr int64_t OWN_WINDOW_NS = 50000000;
    // How long the path of a watched directory is trusted to name it.
    static constexpr int64_t RECHECK_NS = 50000000;

    // watch false: no directory is watched (every listing is checked by time).
    explicit DirCache(bool watch = true);

    // path holds a host directory, '/' and a name from nameAt on. The name is
    // put in the spelling of the entry that equals it ignoring the case of
    // Latin letters: the exact spelling wins, else the smallest in byte order.
    // False (the name unchanged) when there is none. A directory that cannot
    // be listed is asked for the exact spelling alone.
    bool match(std::string& path, size_t nameAt);

    // The same for the last name of a path whose directories are spelled as
    // they are on the host: a kept, watched listing of the directory answers
    // at once, else the whole path is tried first. False when that directory
    // cannot be listed as spelled (then each name has to be matched on the
    // way); else found tells whether the name was matched.
    bool matchLast(std::string& path, size_t nameAt, bool& found);

    // The last path match or matchLast answered is known to name nothing
    // (from a watched listing).
    bool knownMissing(const std::string& path) const { return missingOk_ && missingPath_ == path; }
    // The version of the watched listing that answered the last matchLast
    // alone (0: none did), and whether the name was missing there.
    uint64_t answeredBy() const { return answered_; }
    bool answeredMissing() const { return missingOk_; }
    // path was looked up again, with the answer kept from before (missing
    // or not) while that listing kept its version.
    void recall(const std::string& path, bool missing) {
        lastOk_ = false;
        missingOk_ = missing;
        if (missing) missingPath_.assign(path);
    }

    // The status (lstat) of the last path that matchLast found in the
    // spelling given, when it is path; else nullptr.
    const struct stat* lastStat(const std::string& path) const {
        return lastOk_ && lastPath_ == path ? &last_ : nullptr;
    }

    // The entries of a host directory ("." and ".." left out), valid until
    // the next call of the cache; count() is 0 when it cannot be listed.
    class Names {
    public:
        bool read() const { return slot_ != nullptr; }  // false: errno tells why
        size_t count() const { return slot_ ? slot_->index.size() : 0; }
        std::string_view operator[](size_t i) const { return slot_->name(slot_->index[i]); }

    private:
        friend class DirCache;
        const Slot* slot_ = nullptr;
    };
    Names list(std::string_view dir);

    // This program made hostPath exist (a file created, a directory made, the
    // target of a rename) or stop existing (deleted, the source of a rename).
    // isNew: the name was free before (made exclusively, a directory made):
    // the kernel reports it for certain.
    void created(std::string_view hostPath, bool isNew = false) { changed(hostPath, true, isNew); }
    void removed(std::string_view hostPath) { changed(hostPath, false, true); }
    // The same for a change the writer makes later (platform/writer.h): the
    // watch of the directory when the kernel will report it (the writer
    // tells the watcher of it, watcher()), else -1.
    int changedLater(std::string_view hostPath, bool exists, bool reported);
    // Whether the directory of hostPath is kept and watched: only there is a
    // change worth leaving to the writer (elsewhere the listing is checked
    // by its time, and each change would have it read again).
    bool watchedDirOf(std::string_view hostPath);
    Watcher& watcher() { return watch_; }
    // A directory is read only once the writer has carried out the changes
    // queued in it.
    void setWriter(Writer* w) { writer_ = w; }

    // For the copies of files (textcache.h). The version of the kept,
    // watched listing of dir, after applying what the kernel reported and
    // checking the path when that is due; 0 when there is none. versionNow:
    // the same as it stands, without asking anything.
    uint64_t watchedVersion(std::string_view dir);
    uint64_t versionNow(std::string_view dir) const;
    // A watch on the file open at fd; -1 when there is none. fileIntact:
    // nothing has been reported of it since. unwatchFile: a copy no longer
    // needs it.
    int watchFile(int fd);
    bool fileIntact(int wd) const;
    void unwatchFile(int wd);

    // Directory reads so far (for tests).
    long reads() const { return reads_; }
    // Whether the kept listing of dir is watched (for tests).
    bool watched(std::string_view dir) const {
        for (const Slot& x : slots_)
            if (!x.dir.empty() && x.dir == dir) return x.wd >= 0;
        return false;
    }

private:
    static constexpr size_t SLOTS = 12;
    Slot* use(std::string_view dir);
    Slot* find(std::string_view dir);
    static std::string_view dirOf(const std::string& path, size_t nameAt);
    bool lookup(const Slot& s, std::string& path, size_t nameAt);
    bool trusted(const Slot& s, const struct stat& st) const;
    bool pathHolds(Slot& s);
    bool read(Slot& s);
    void watchDir(Slot& s, int fd, const struct stat& st);
    bool reportsChanges(int fd, dev_t dev);
    void release(Slot& s);
    void free(Slot& s);
    void sync();
    void apply(const Watcher::Event& e);
    void forgetAll();
    void add(Slot& s, std::string_view name);
    void drop(Slot& s, std::string_view name);
    void compact(Slot& s);
    int changed(std::string_view hostPath, bool exists, bool reported, bool later = false);
    static bool before(const Slot& s, Entry a, Entry b);
    size_t lowerBound(const Slot& s, std::string_view folded, std::string_view name) const;

    Watcher watch_;
    Writer* writer_ = nullptr;
    std::array<Slot, SLOTS> slots_;
    uint64_t clock_ = 0;
    uint64_t versions_ = 0;
    long reads_ = 0;
    struct timespec step_ {};   // the file system's timestamp step
    std::vector<char> buf_;     // getdents64 buffer
    bool lastOk_ = false;
    std::string lastPath_;
    struct stat last_ {};
    bool missingOk_ = false;
    std::string missingPath_;
    uint64_t answered_ = 0;
    std::string name_;                  // scratch
    std::string spare_, spareFolded_;   // trade places with a slot's names
    // Watches of files whose copies are kept: a report marks one changed.
    struct FileWatch {
        int wd = -1;  // -1: free
        int refs = 0;
        bool intact = false;
    };
    std::array<FileWatch, 64> files_{};
    // File systems by device: whether they report every change.
    struct Device {
        dev_t dev = 0;
        bool known = false, reports = false;
    };
    std::array<Device, 8> devices_{};
    size_t nextDevice_ = 0;
};
