// Listings of host directories, kept for the run: matching a DOS name
// against the entries of its directory ignoring case, and the search.
//
// A directory is read once (getdents) and its listing serves every lookup
// after that with no system call; the run's own changes (a file created,
// deleted or renamed into place, a directory made) go into it at once.
// What other processes change afterwards is not looked for: the run sees
// the directory as it read it, plus its own changes. Twelve directories
// are kept (those of the files in use); the least recently used gives its
// storage to the next, and one read again later shows the directory as it
// is then. Storage is cleared, never freed, so memory grows with the
// largest directory, not with the run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DirCache {
public:
    DirCache();

    struct Entry {
        uint32_t at, len;  // the name in Slot::names
    };
    struct Slot {
        std::string dir;           // host directory; empty: the slot is free
        std::string names;         // entry names, one after another
        std::string lowered;       // the same with Latin letters lowered
        std::vector<Entry> index;  // by name ignoring case, then by bytes
        size_t garbage = 0;        // bytes of names no longer indexed
        int access = -1;           // whether the run may make entries (0, or why not); -1: not asked
        uint64_t used = 0;
        std::string_view name(Entry e) const { return std::string_view(names).substr(e.at, e.len); }
        std::string_view folded(Entry e) const { return std::string_view(lowered).substr(e.at, e.len); }
    };

    // What a lookup found out about a name.
    enum class Look : uint8_t {
        Found,    // the listing has it (in the spelling now in the path)
        Missing,  // the listing has no such name
        Unknown,  // the directory cannot be listed: the name as given
    };

    // path holds a host directory, '/' and a name from nameAt on. The name is
    // put in the spelling of the entry that equals it ignoring the case of
    // Latin letters: the exact spelling wins, else the smallest in byte order.
    Look match(std::string& path, size_t nameAt);

    // The entries of a host directory ("." and ".." left out), valid until
    // the next call of the cache; read() is false when it cannot be listed
    // (errno tells why).
    class Names {
    public:
        bool read() const { return slot_ != nullptr; }
        size_t count() const { return slot_ ? slot_->index.size() : 0; }
        std::string_view operator[](size_t i) const { return slot_->name(slot_->index[i]); }

    private:
        friend class DirCache;
        const Slot* slot_ = nullptr;
    };
    Names list(std::string_view dir);

    // The run made hostPath exist (a file created or renamed into place, a
    // directory made) or stop existing (deleted).
    void created(std::string_view hostPath);
    void removed(std::string_view hostPath);
    // The run made the directory hostPath: its listing is known to be empty.
    void madeDir(std::string_view hostPath);

    // The names of the kept listing of dir that begin with prefix (exactly,
    // case and all), appended to out; none when dir is not kept.
    void withPrefix(std::string_view dir, std::string_view prefix, std::vector<std::string>& out);

    // Whether the run may make and delete entries in the directory of
    // hostPath: 0, or the error number why not; asked once per kept listing.
    int dirAccess(std::string_view hostPath);

    // Directory reads so far (for tests).
    long reads() const { return reads_; }

private:
    static constexpr size_t SLOTS = 12;
    Slot* find(std::string_view dir);
    Slot* take(std::string_view dir);
    Slot* use(std::string_view dir);
    bool read(Slot& s);
    bool lookup(const Slot& s, std::string& path, size_t nameAt);
    void add(Slot& s, std::string_view name);
    void drop(Slot& s, std::string_view name);
    void compact(Slot& s);
    static bool before(const Slot& s, Entry a, Entry b);
    size_t lowerBound(const Slot& s, std::string_view folded, std::string_view name) const;

    std::array<Slot, SLOTS> slots_;
    uint64_t clock_ = 0;
    long reads_ = 0;
    std::vector<char> buf_;            // getdents64 buffer
    std::string name_;                 // scratch
    std::string spare_, spareFolded_;  // trade places with a slot's names
};
