// A DOS world held in memory.
#include "platform/mem_dos.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/search.h"

// Entries live in one map, nodes_, under an upper-cased key, while each node's path keeps the
// spelling it was given. Characters other than letters in drives are skipped. Each root gets a key
// without a backslash, "C" for "C:\" and "/" for the host root; other methods tell roots apart by
// that.
MemDos::MemDos(std::string_view drives) : screen_(screen) {
    for (char d : drives) {
        d = upcase(d);
        if (d < 'A' || d > 'Z') continue;
        dirs_.mapped[static_cast<size_t>(d - 'A')] = true;
        Node root;
        root.dir = true;
        root.path = std::string(1, d) + ":\\";
        nodes_[std::string(1, d)] = root;
    }
    Node host;
    host.dir = true;
    host.path = "/";
    nodes_["/"] = host;
    // Drive 2 is C, counted from A = 0; with no components set, the start directory is its root.
    res_.drive = 2;
    dirs_.setCurrent(res_);
}

// Builds the map key: the drive letter, or "/" for a path on no drive, then a backslash and the
// upper-cased name for each component. "c:\Src\a.txt" gives "C\SRC\A.TXT", so spellings that
// differ in case reach the same node.
void MemDos::keyOf(const Resolved& r, std::string& key) {
    key.clear();
    key += r.drive >= 0 ? static_cast<char>('A' + r.drive) : '/';
    for (size_t i = 0; i < r.comps.size(); ++i) {
        key += '\\';
        for (char c : r.comps[i]) key += upcase(c);
    }
}

// Leaves the resolved path in res_ as well, which callers pass on to spelled() or setCurrent(). An
// empty path is refused here.
bool MemDos::resolveKey(std::string_view dosPath, std::string& key) {
    if (dosPath.empty() || !dirs_.resolve(dosPath, res_)) return false;
    keyOf(res_, key);
    return true;
}

MemDos::Node* MemDos::node(std::string_view key) {
    auto it = nodes_.find(key);
    return it == nodes_.end() ? nullptr : &it->second;
}

// Cuts the key at its last backslash and looks up what is left: "C\SRC\A.TXT" asks for "C\SRC". A
// root has no parent and gives false.
bool MemDos::parentIsDir(std::string_view key) {
    size_t cut = key.rfind('\\');
    if (cut == std::string_view::npos) return false;
    Node* p = node(key.substr(0, cut));
    return p && p->dir;
}

// Joins the parent's stored spelling and the last component as given, so a new entry below
// "C:\Src" keeps that "Src" even when reached as "C:\SRC". A root's path already ends in a
// separator, so none is added.
std::string MemDos::spelled(const std::string& key, const Resolved& r) {
    size_t cut = key.rfind('\\');
    Node* p = cut == std::string::npos ? nullptr : node(key.substr(0, cut));
    std::string s = p ? p->path : std::string();
    if (!s.empty() && s.back() != '\\' && s.back() != '/') s += '\\';
    if (!r.comps.empty()) s.append(r.comps[r.comps.size() - 1]);
    return s;
}

void MemDos::makeDirs(std::string_view dosPath) {
    if (!dirs_.resolve(dosPath, res_)) return;
    Resolved part;
    part.drive = res_.drive;
    for (size_t i = 0; i < res_.comps.size(); ++i) {
        part.comps.push(res_.comps[i]);
        keyOf(part, key_);
        Node* n = node(key_);
        // An existing directory keeps its spelling; a file standing in the way is replaced by a
        // directory.
        if (n && n->dir) continue;
        Node d;
        d.dir = true;
        d.path = spelled(key_, part);
        nodes_[key_] = d;
    }
}

void MemDos::put(std::string_view dosPath, std::string_view bytes) {
    std::string_view dir =
        dosPath.substr(0, dosPath.find_last_of("\\/") == std::string_view::npos ? 0 : dosPath.find_last_of("\\/") + 1);
    // Comes before the path itself is resolved, because makeDirs overwrites both res_ and key_.
    if (!dir.empty()) makeDirs(dir);
    if (!dirs_.resolve(dosPath, res_) || res_.comps.empty()) return;
    keyOf(res_, key_);
    Node f;
    f.path = spelled(key_, res_);
    f.bytes.assign(bytes);
    nodes_[key_] = f;
}

std::optional<std::string> MemDos::get(std::string_view dosPath) {
    if (!resolveKey(dosPath, key_)) return std::nullopt;
    Node* n = node(key_);
    if (!n || n->dir) return std::nullopt;
    return n->bytes;
}

// Lists in key order, with a trailing backslash marking a directory.
std::vector<std::string> MemDos::paths() const {
    std::vector<std::string> v;
    for (const auto& [key, n] : nodes_) {
        if (key.find('\\') == std::string::npos) continue;  // a root
        v.push_back(n.dir ? n.path + "\\" : n.path);
    }
    return v;
}

// Empties the tree down to its roots and closes every open file; a Whole file still being written
// is dropped without being put in place.
void MemDos::removeAll() {
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        if (it->first.find('\\') != std::string::npos) it = nodes_.erase(it);
        else ++it;
    }
    for (File& f : files_) f.open = false;
}

bool MemDos::hostPath(std::string_view dosPath, std::string& out) {
    out.clear();
    if (!dirs_.resolve(dosPath, res_)) return false;
    // Existing components as spelled, the rest as given.
    Resolved& part = part_;
    part.drive = res_.drive;
    part.comps.clear();
    keyOf(part, key_);
    out = node(key_)->path;
    bool existing = true;
    for (size_t i = 0; i < res_.comps.size(); ++i) {
        part.comps.push(res_.comps[i]);
        if (existing) {
            keyOf(part, key_);
            if (Node* n = node(key_)) {
                out = n->path;
                continue;
            }
            // Below a missing component nothing can be looked up usefully, so the rest is appended
            // as given. With only C:\Src present, "c:\src\New\x" becomes "C:\Src\New\x".
            existing = false;
        }
        if (out.back() != '\\' && out.back() != '/') out += '\\';
        out.append(res_.comps[i]);
    }
    return true;
}

bool MemDos::chDir(std::string_view dosPath) {
    // Set beforehand to cover a path that is empty or cannot be resolved.
    errno = ENOENT;
    if (!resolveKey(dosPath, key_)) return false;
    Node* n = node(key_);
    if (!n) {
        // Tells a missing last component (ENOENT) from a missing directory above it (errNoDir).
        errno = parentIsDir(key_) ? ENOENT : errNoDir;
        return false;
    }
    if (!n->dir) {
        errno = ENOTDIR;
        return false;
    }
    dirs_.setCurrent(res_);
    return true;
}

bool MemDos::mkDir(std::string_view dosPath) {
    errno = ENOENT;
    if (!resolveKey(dosPath, key_)) return false;
    // A file of that name counts as well as a directory. Unlike makeDirs, missing parents are not
    // created.
    if (node(key_)) {
        errno = EEXIST;
        return false;
    }
    if (!parentIsDir(key_)) {
        errno = errNoDir;
        return false;
    }
    Node d;
    d.dir = true;
    d.path = spelled(key_, res_);
    nodes_[key_] = d;
    return true;
}

EntryKind MemDos::entryOf(std::string_view dosPath) {
    if (!resolveKey(dosPath, key_)) return EntryKind::None;
    Node* n = node(key_);
    return !n ? EntryKind::None : n->dir ? EntryKind::Dir : EntryKind::File;
}

// Reports 0 in every case; a missing entry or a directory is left alone. A file already open for
// reading goes on from its own copy.
int MemDos::eraseRegular(std::string_view dosPath, std::string_view) {
    if (!resolveKey(dosPath, key_)) return 0;
    Node* n = node(key_);
    if (n && !n->dir) nodes_.erase(key_);
    return 0;
}

MemDos::File* MemDos::fileOf(int file) {
    if (file < 0 || static_cast<size_t>(file) >= files_.size() || !files_[static_cast<size_t>(file)].open)
        return nullptr;
    return &files_[static_cast<size_t>(file)];
}

// A handle is an index into files_, and the lowest closed slot is used again. The slot stays free
// until the caller sets open, so a failed open or create uses up no handle.
int MemDos::takeFile() {
    for (size_t i = 0; i < files_.size(); ++i)
        if (!files_[i].open) return static_cast<int>(i);
    files_.emplace_back();
    return static_cast<int>(files_.size() - 1);
}

// Does not ask whether the slot is open, so the name can still be had after a failed open or after
// closing.
std::string_view MemDos::fileHost(int file) {
    if (file < 0 || static_cast<size_t>(file) >= files_.size()) return {};
    return files_[static_cast<size_t>(file)].host;
}

int MemDos::fileOpen(std::string_view dosPath, int& file) {
    file = takeFile();
    File& f = files_[static_cast<size_t>(file)];
    if (!resolveKey(dosPath, f.key)) return ENOENT;
    Node* n = node(f.key);
    if (n) f.host = n->path;  // an entry's host path is its spelling
    else hostPath(dosPath, f.host);
    if (!n) return parentIsDir(f.key) ? ENOENT : errNoDir;
    if (n->dir) return EISDIR;
    // The reader gets a copy, so later writes, replacement or deletion of the entry do not change
    // what it reads.
    f.bytes = n->bytes;
    f.at = 0;
    f.writing = false;
    f.open = true;
    return 0;
}

int MemDos::fileRead(int file, void* dst, size_t count, size_t& got) {
    got = 0;
    File* f = fileOf(file);
    if (!f || f->writing) return EBADF;
    // at never passes the size, so the subtraction cannot wrap. Ten bytes read in fours give 4, 4,
    // 2 and then 0, the end of the file, still with result 0.
    got = std::min(count, f->bytes.size() - f->at);
    std::memcpy(dst, f->bytes.data() + f->at, got);
    f->at += got;
    return 0;
}

int MemDos::fileSize(int file, int64_t& size) {
    File* f = fileOf(file);
    if (!f) return EBADF;
    // An InPlace file keeps its bytes in the node, not in the File; a Whole file or a reader has
    // them in its own buffer.
    if (f->writing && f->how == Publish::InPlace) {
        Node* n = node(f->key);
        size = n ? static_cast<int64_t>(n->bytes.size()) : 0;
    } else {
        size = static_cast<int64_t>(f->bytes.size());
    }
    return 0;
}

int MemDos::fileCreate(std::string_view dosPath, Publish how, std::string_view, int& file) {
    file = takeFile();
    File& f = files_[static_cast<size_t>(file)];
    if (!resolveKey(dosPath, f.key)) return ENOENT;
    // hostPath resolves the same path again, so res_ still fits the call of spelled() below. It
    // overwrites key_, which is why the file holds a key of its own.
    hostPath(dosPath, f.host);
    Node* n = node(f.key);
    if (n && n->dir) return EISDIR;
    if (!n && !parentIsDir(f.key)) return errNoDir;
    f.how = how;
    f.bytes.clear();
    f.writing = true;
    f.open = true;
    // InPlace creates or empties the entry at once, keeping an existing spelling. A Whole file
    // leaves the old contents visible until fileClose.
    if (how == Publish::InPlace) {
        Node& to = nodes_[f.key];
        if (to.path.empty()) to.path = spelled(f.key, res_);
        to.bytes.clear();
    }
    return 0;
}

int MemDos::fileWrite(int file, const void* src, size_t count) {
    File* f = fileOf(file);
    if (!f || !f->writing) return EBADF;
    // A negative room means no limit. A write that does not fit stores nothing and uses up the
    // rest: with room 10, writing 6 leaves 4, then writing 5 fails and even 1 byte fails
    // afterwards.
    if (room >= 0 && static_cast<int64_t>(count) > room) {
        room = 0;
        return ENOSPC;
    }
    if (room >= 0) room -= static_cast<int64_t>(count);
    const char* p = static_cast<const char*>(src);
    if (f->how == Publish::InPlace) {
        Node* n = node(f->key);
        if (!n) return ENOENT;  // removed meanwhile
        n->bytes.append(p, count);
    } else {
        f->bytes.append(p, count);
    }
    return 0;
}

int MemDos::fileFlush(int file) { return fileOf(file) ? 0 : EBADF; }

int MemDos::fileClose(int file, IoStep& step) {
    File* f = fileOf(file);
    step = IoStep::Write;
    if (!f) return EBADF;
    // The handle is given back first, so it is closed even when putting the file in place fails
    // below.
    f->open = false;
    if (!f->writing || f->how == Publish::InPlace) return 0;
    // A Whole file appears now, complete; its directory may have gone.
    step = IoStep::Create;
    if (!parentIsDir(f->key)) return errNoDir;
    Node* n = node(f->key);
    if (n && n->dir) return EISDIR;
    Node& to = nodes_[f->key];
    if (to.path.empty()) to.path = f->host;
    // The swap hands over the new contents without copying; the old ones land in the buffer and
    // are cleared.
    to.bytes.swap(f->bytes);
    f->bytes.clear();
    return 0;
}

// A Whole file vanishes without touching the tree; an InPlace file keeps what was already written.
void MemDos::fileDiscard(int file) {
    if (File* f = fileOf(file)) {
        f->open = false;
        f->bytes.clear();
    }
}

bool MemDos::findAll(std::string_view pattern, uint8_t attrMask, std::vector<SearchRec>& out) {
    out.clear();
    SearchPattern pat(pattern);
    if (pat.empty) return true;
    if (!dirs_.resolve(pat.dir, res_)) {
        errno = ENOENT;
        return false;
    }
    keyOf(res_, key_);
    Node* d = node(key_);
    if (!d || !d->dir) {
        errno = d ? ENOTDIR : ENOENT;
        return false;
    }
    std::string& prefix = key_;
    prefix += '\\';
    // Keys are sorted, so everything below the directory stands together from the prefix on, and
    // the first key without it ends the scan. key_ must stay untouched meanwhile, since prefix is
    // a reference to it.
    for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
        const std::string& k = it->first;
        if (k.compare(0, prefix.size(), prefix) != 0) break;
        if (k.find('\\', prefix.size()) != std::string::npos) continue;  // deeper down
        const Node& n = it->second;
        std::string_view name = std::string_view(n.path).substr(n.path.find_last_of("\\/") + 1);
        // Names that do not fit the 8.3 shape are left out of the listing, though they can be
        // opened by path.
        if (!shape_83(name) || !pat.matches(name)) continue;
        if (n.dir && !(attrMask & faDirectory)) continue;
        SearchRec r;
        r.Name = upcased(name);
        r.Attr = n.dir ? faDirectory : faArchive;
        r.Time = fileTime;
        // Size has 32 bits, so a larger file is reported as INT32_MAX instead of wrapping.
        r.Size = n.dir ? 0 : static_cast<int32_t>(std::min<size_t>(n.bytes.size(), INT32_MAX));
        out.push_back(r);
    }
    std::sort(out.begin(), out.end(),
              [](const SearchRec& a, const SearchRec& b) { return compare_bytes(a.Name, b.Name) < 0; });
    return true;
}

void MemDos::sendTo(int, std::string_view bytes) {
    // Screen text written earlier goes out first, which keeps the order of the two outputs.
    flush();
    err.append(bytes);
}

bool MemDos::keyPressed() { return inputAt_ < input.size(); }

uint8_t MemDos::readKey() {
    flush();
    // Used-up input answers as Enter, so a program waiting for a key goes on; keyPressed reports
    // false by then.
    if (inputAt_ >= input.size()) return 13;
    unsigned char b = static_cast<unsigned char>(input[inputAt_++]);
    return b == '\n' ? 13 : b;
}

void MemDos::readLine() {
    flush();
    ++linesRead;
    // The condition itself consumes the characters, the line end included; the loop also stops at
    // the end of input. The call counts in linesRead even when nothing was left.
    while (inputAt_ < input.size() && input[inputAt_++] != '\n') {
    }
}
