// DOS paths resolved against the current directories.
#include "platform/paths.h"

// Turns path strings into a drive and components, and keeps a current directory for each drive.
// resolve reads that state without changing it, setCurrent stores a resolved path in it, and text
// spells the current directory out. Whether a directory exists is not tested here, so callers
// check that before setCurrent.
bool ieq_latin(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowcase(a[i]) != lowcase(b[i])) return false;
    return true;
}

void Comps::upperLatin() {
    // Changed in place, byte for byte, so the end offsets stay valid.
    for (char& c : text_) c = upcase(c);
}

bool DosDirs::resolve(std::string_view p, Resolved& r) const {
    r.drive = -1;
    r.comps.clear();
    r.trailingSep = false;
    bool absolute = false;
    if (p.size() >= 2 && p[1] == ':' && is_latin(p[0])) {
        r.drive = upcase(p[0]) - 'A';
        p.remove_prefix(2);
        // "D:\X" starts at the root of D:, "D:X" at the current directory of D:, even when another
        // drive is current.
        absolute = !p.empty() && is_sep(p[0]);
    } else if (!p.empty() && p[0] == '/') {
        // A leading '/' leaves the drive at -1, a host path, while a leading '\' means the root of
        // the current drive.
        absolute = true;
    } else {
        r.drive = drive_;
        absolute = !p.empty() && is_sep(p[0]);
    }
    if (r.drive >= 0) {
        if (!mapped[static_cast<size_t>(r.drive)]) return false;
        // With USM, A current, "..\X" pops A and pushes X, giving USM, X.
        if (!absolute) r.comps = cur_[static_cast<size_t>(r.drive)];
    } else if (!absolute) {
        r.comps = host_;  // the current directory lies on no drive
    }
    size_t i = 0;
    while (i < p.size()) {
        while (i < p.size() && is_sep(p[i])) ++i;
        size_t j = i;
        while (j < p.size() && !is_sep(p[j])) ++j;
        if (j == i) break;
        std::string_view c = p.substr(i, j - i);
        i = j;
        if (c == ".") continue;
        if (c == "..") {
            if (!r.comps.empty()) r.comps.pop();
            continue;
        }
        while (!c.empty() && c.back() == '.') c.remove_suffix(1);  // "NAME." is NAME
        if (c.empty()) continue;                                   // "...": never above the root
        r.comps.push(c);
    }
    // A bare root has no components and so never counts as having a trailing separator.
    r.trailingSep = !p.empty() && is_sep(p.back()) && !r.comps.empty();
    return true;
}

Text DosDirs::text() const {
    Text t;
    if (drive_ < 0) {
        for (size_t i = 0; i < host_.size(); ++i) {
            t.append('/');
            t.append(host_[i]);
        }
        if (t.empty()) t.append('/');
        return t;
    }
    t.append(static_cast<char>('A' + drive_));
    t.append(":\\");
    const Comps& dir = cur_[static_cast<size_t>(drive_)];
    for (size_t i = 0; i < dir.size(); ++i) {
        if (i > 0) t.append('\\');
        t.append(dir[i]);
    }
    return t;
}

void DosDirs::setCurrent(const Resolved& r) {
    drive_ = r.drive;
    Comps& to = r.drive < 0 ? host_ : cur_[static_cast<size_t>(r.drive)];
    to = r.comps;
    to.upperLatin();
}
