// A DOS world that reads the disk and writes only memory.
#include "platform/overlay_dos.h"

#include <algorithm>
#include <cerrno>

#include "platform/search.h"

// Joins a read-only disk and a memory layer into one DOS world, so that a run sees its own changes
// while the disk keeps its files. A path is first made absolute and upper-cased into a key by
// locate; the key is then looked up in gone_, the memory layer and the disk, in that order. File
// handles carry their layer in the lowest bit, so later calls go straight to it. begin must come
// before a run, as it sets the disk, the drives and the current directory. The memory layer maps
// all 26 letters, which leaves dirs_ to decide what is mapped.
OverlayDos::OverlayDos() : mem_("ABCDEFGHIJKLMNOPQRSTUVWXYZ") {}

void OverlayDos::begin(Dos& disk, std::string_view drives) {
    disk_ = &disk;
    dirs_ = DosDirs{};
    for (char d : drives) {
        d = upcase(d);
        if (d >= 'A' && d <= 'Z') dirs_.mapped[static_cast<size_t>(d - 'A')] = true;
    }
    Text cur = disk.getDir();
    // The drives must be mapped before this resolve, or it would fail; when the disk's directory
    // is on an unmapped drive, the root of C: stays current.
    if (dirs_.resolve(cur.view(), res_)) dirs_.setCurrent(res_);
    mem_.removeAll();
    mem_.screen.clear();
    mem_.err.clear();
    gone_.clear();
    heapUsed = 0;
    // Laid in after removeAll, which would otherwise wipe them; a buffer that the last run deleted
    // or overwrote comes back with its held bytes.
    for (const auto& [k, v] : held_) mem_.put(v.first, v.second);
}

std::string OverlayDos::keyOf(std::string_view abs) {
    std::string k(abs);
    for (char& ch : k) {
        ch = upcase(ch);
        if (ch == '/') ch = '\\';
    }
    return k;
}

// Rebuilds the path from its resolved components, so dots, doubled and trailing separators are
// gone: with D:\USM current, "..\X\" gives "D:\X". A root keeps its separator ("D:\" or "/"). An
// empty path is refused.
bool OverlayDos::absolute(std::string_view dosPath, std::string& out) {
    out.clear();
    if (dosPath.empty() || !dirs_.resolve(dosPath, res_)) return false;
    if (res_.drive >= 0) {
        out += static_cast<char>('A' + res_.drive);
        out += ":\\";
        for (size_t i = 0; i < res_.comps.size(); ++i) {
            if (i > 0) out += '\\';
            out.append(res_.comps[i]);
        }
    } else {
        for (size_t i = 0; i < res_.comps.size(); ++i) {
            out += '/';
            out.append(res_.comps[i]);
        }
        if (out.empty()) out = "/";
    }
    return true;
}

// abs_ and key_ are shared by the methods here and overwritten by the next successful call, so
// several callers copy them before going on.
bool OverlayDos::locate(std::string_view dosPath) {
    if (!absolute(dosPath, abs_)) return false;
    key_ = keyOf(abs_);
    return true;
}

// A root is its own parent: "D:\" gives "D:\". The separator is kept for a child of the root,
// since "D:" alone would mean the current directory of D:, not its root.
std::string OverlayDos::parentOf(const std::string& abs) {
    size_t cut = abs.find_last_of("\\/");
    if (cut == std::string::npos) return abs;
    if (cut == 0) return abs.substr(0, 1);                                     // "/NAME"
    if (cut == 2 && abs.size() > 1 && abs[1] == ':') return abs.substr(0, 3);  // "D:\NAME"
    return abs.substr(0, cut);
}

EntryKind OverlayDos::kindOf(const std::string& abs, const std::string& key) {
    // Tested first, because the disk still has the file and would report it.
    if (gone_.count(key)) return EntryKind::None;
    EntryKind k = mem_.entryOf(abs);
    if (k != EntryKind::None) return k;
    return disk_ ? disk_->entryOf(abs) : EntryKind::None;
}

void OverlayDos::hold(std::string_view dosPath, std::string_view bytes) {
    if (!locate(dosPath)) return;
    held_[key_] = {abs_, std::string(bytes)};
    mem_.put(abs_, bytes);
}

void OverlayDos::release(std::string_view dosPath) {
    if (!locate(dosPath)) return;
    // The copy in the memory layer stays for the current run; the disk's file shows again after
    // the next begin.
    held_.erase(key_);
}

bool OverlayDos::hostPath(std::string_view dosPath, std::string& out) {
    out.clear();
    if (!locate(dosPath)) return false;
    if (disk_ && disk_->hostPath(abs_, out)) return true;
    return mem_.hostPath(abs_, out);
}

bool OverlayDos::chDir(std::string_view dosPath) {
    // The answer for a path that cannot be resolved; later branches set errno after their lookups,
    // which may change it.
    errno = ENOENT;
    if (!locate(dosPath)) return false;
    EntryKind k = kindOf(abs_, key_);
    if (k == EntryKind::Dir) {
        std::string abs = abs_;
        dirs_.resolve(abs, res_);
        dirs_.setCurrent(res_);
        return true;
    }
    if (k == EntryKind::None) {
        // Tells a missing last name (ENOENT) from a missing directory on the way (errNoDir).
        std::string parent = parentOf(abs_);
        errno = kindOf(parent, keyOf(parent)) == EntryKind::Dir ? ENOENT : errNoDir;
    } else {
        errno = ENOTDIR;
    }
    return false;
}

bool OverlayDos::mkDir(std::string_view dosPath) {
    errno = ENOENT;
    if (!locate(dosPath)) return false;
    std::string abs = abs_, key = key_;
    if (kindOf(abs, key) != EntryKind::None) {
        errno = EEXIST;
        return false;
    }
    std::string parent = parentOf(abs);
    // makeDirs makes missing parents too, so this test is what keeps one call from creating a
    // whole chain.
    if (kindOf(parent, keyOf(parent)) != EntryKind::Dir) {
        errno = errNoDir;
        return false;
    }
    mem_.makeDirs(abs);
    return true;
}

EntryKind OverlayDos::entryOf(std::string_view dosPath) {
    if (!locate(dosPath)) return EntryKind::None;
    std::string abs = abs_, key = key_;
    return kindOf(abs, key);
}

int OverlayDos::eraseRegular(std::string_view dosPath, std::string_view action) {
    if (!locate(dosPath)) return 0;
    std::string abs = abs_, key = key_;
    if (gone_.count(key)) return 0;
    EntryKind inMem = mem_.entryOf(abs);
    if (inMem == EntryKind::Dir) return 0;
    if (inMem == EntryKind::File) mem_.eraseRegular(abs, action);
    // A file can be in both layers, a held buffer over its disk original for one. Removing only
    // the memory copy would uncover the disk's, so the key is also marked gone.
    if (disk_ && disk_->entryOf(abs) == EntryKind::File) gone_.insert(key);
    return 0;
}

int OverlayDos::fileOpen(std::string_view dosPath, int& file) {
    if (!locate(dosPath)) {
        int h = -1;
        int rc = mem_.fileOpen(dosPath, h);  // fails as an unmapped drive fails
        file = memHandle(h);
        return rc ? rc : ENOENT;
    }
    std::string abs = abs_, key = key_;
    int h = -1;
    // A deleted file is sent to the memory layer as well, whose failure to find it becomes the
    // error returned.
    if (gone_.count(key) || mem_.entryOf(abs) != EntryKind::None || !disk_) {
        int rc = mem_.fileOpen(abs, h);
        file = memHandle(h);
        return rc;
    }
    int rc = disk_->fileOpen(abs, h);
    // Inner handle 3 becomes 7 here and 6 in the memory layer; halving either gives 3 again. A
    // failed -1 stays negative in both, and onDisk takes no negative handle for the disk's.
    file = diskHandle(h);
    return rc;
}

int OverlayDos::fileRead(int file, void* dst, size_t count, size_t& got) {
    if (onDisk(file)) return disk_->fileRead(inner(file), dst, count, got);
    return mem_.fileRead(inner(file), dst, count, got);
}

int OverlayDos::fileSize(int file, int64_t& size) {
    if (onDisk(file)) return disk_->fileSize(inner(file), size);
    return mem_.fileSize(inner(file), size);
}

int OverlayDos::fileCreate(std::string_view dosPath, Publish how, std::string_view action, int& file) {
    int h = -1;
    if (!locate(dosPath)) {
        int rc = mem_.fileCreate(dosPath, how, action, h);
        file = memHandle(h);
        return rc ? rc : ENOENT;
    }
    std::string abs = abs_, key = key_;
    // The memory layer takes the file: it gets the directories the disk
    // has on the way, and a directory where the file would stand.
    std::string parent = parentOf(abs);
    if (kindOf(parent, keyOf(parent)) == EntryKind::Dir) mem_.makeDirs(parent);
    if (kindOf(abs, key) == EntryKind::Dir) mem_.makeDirs(abs);
    int rc = mem_.fileCreate(abs, how, action, h);
    file = memHandle(h);
    // Only after success: kindOf asks gone_ first, so a file created anew under a deleted name
    // would stay hidden.
    if (rc == 0) gone_.erase(key);
    return rc;
}

int OverlayDos::fileWrite(int file, const void* src, size_t count) {
    if (onDisk(file)) return EBADF;  // nothing is ever written to disk
    return mem_.fileWrite(inner(file), src, count);
}

int OverlayDos::fileFlush(int file) {
    if (onDisk(file)) return disk_->fileFlush(inner(file));
    return mem_.fileFlush(inner(file));
}

int OverlayDos::fileClose(int file, IoStep& step) {
    if (onDisk(file)) return disk_->fileClose(inner(file), step);
    return mem_.fileClose(inner(file), step);
}

void OverlayDos::fileDiscard(int file) {
    if (onDisk(file)) disk_->fileDiscard(inner(file));
    else mem_.fileDiscard(inner(file));
}

std::string_view OverlayDos::fileHost(int file) {
    if (onDisk(file)) return disk_->fileHost(inner(file));
    return mem_.fileHost(inner(file));
}

bool OverlayDos::findAll(std::string_view pattern, uint8_t attrMask, std::vector<SearchRec>& out) {
    out.clear();
    SearchPattern pat(pattern);
    if (pat.empty) return true;
    std::string dir;
    if (!absolute(pat.dir.empty() ? std::string_view(".") : pat.dir, dir)) {
        errno = ENOENT;
        return false;
    }
    std::string last(pattern.substr(pat.dir.size()));
    std::string absPattern = dir;
    // "D:\USM" needs a separator before the name, while a root such as "D:\" already ends in one.
    if (absPattern.back() != '\\' && absPattern.back() != '/') absPattern += dir[0] == '/' ? '/' : '\\';
    absPattern += last;
    std::string dirKey = keyOf(absPattern.substr(0, absPattern.size() - last.size()));

    bool diskOk = disk_ && disk_->findAll(absPattern, attrMask, fromDisk_);
    // Saved before the memory layer is asked, whose calls may change errno.
    int diskErr = errno;
    if (!diskOk) fromDisk_.clear();
    // The directory may exist in one layer only, so the search fails only when both do.
    bool memOk = mem_.entryOf(dir) == EntryKind::Dir && mem_.findAll(absPattern, attrMask, fromMem_);
    if (!memOk) fromMem_.clear();
    if (!diskOk && !memOk) {
        errno = diskErr;
        return false;
    }
    out = fromMem_;
    for (const SearchRec& r : fromDisk_) {
        // The directory part ends in a separator, so with the found name it forms the same key
        // that eraseRegular stored.
        if (gone_.count(dirKey + keyOf(r.Name.view()))) continue;
        bool shadowed = false;
        for (const SearchRec& m : fromMem_)
            if (m.Name == r.Name) shadowed = true;
        if (!shadowed) out.push_back(r);
    }
    // Each layer's list was appended whole, so the merged one must be put back into byte order.
    std::sort(out.begin(), out.end(),
              [](const SearchRec& a, const SearchRec& b) { return compare_bytes(a.Name, b.Name) < 0; });
    return true;
}
