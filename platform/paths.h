// DOS paths: drives, a current directory per drive, and the resolution of a
// path string ("D:\_USM\LINE1", "NAME.USM", "..\X", "/srv/base") into a
// drive and its components. Shared by every Dos; it asks the host nothing.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/str.h"

inline bool is_sep(char c) { return c == '\\' || c == '/'; }
inline bool is_latin(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char lowcase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
// Equal ignoring the case of Latin letters.
bool ieq_latin(std::string_view a, std::string_view b);

// The components of a path (code page 866) in one buffer, each an end offset
// into it. Cleared, not freed: once its capacity has grown, building a path
// allocates nothing, and neither does copying one into a value of the same
// or a greater capacity.
class Comps {
public:
    void clear() {
        text_.clear();
        ends_.clear();
    }
    bool empty() const { return ends_.empty(); }
    size_t size() const { return ends_.size(); }
    std::string_view operator[](size_t i) const {
        size_t from = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(from, ends_[i] - from);
    }
    void push(std::string_view c) {
        text_.append(c);
        ends_.push_back(text_.size());
    }
    void pop() {
        ends_.pop_back();
        text_.resize(ends_.empty() ? 0 : ends_.back());
    }
    void upperLatin();  // Latin letters of every component upper-cased

private:
    std::string text_;
    std::vector<size_t> ends_;
};

// A path resolved to a drive (0..25) and its components, or to a host
// absolute path (drive -1, components from the host root).
struct Resolved {
    int drive = -1;
    Comps comps;
    bool trailingSep = false;
};

// The current directory of each drive, the current drive, and resolution
// against them. A drive is usable only when it is mapped.
class DosDirs {
public:
    std::array<bool, 26> mapped{};

    // False when the path names a drive that is not mapped. "." is dropped,
    // ".." never climbs above a root, "NAME." is NAME, separators may be
    // doubled or trailing.
    bool resolve(std::string_view dosPath, Resolved& r) const;

    // The current directory, e.g. "C:\" or "D:\_USM"; one on no drive is
    // shown as its host path ("/SRV/OUT").
    Text text() const;
    int drive() const { return drive_; }
    // Makes r (upper-cased) the current directory of its drive and that
    // drive current; drive -1: a host directory on no drive.
    void setCurrent(const Resolved& r);

private:
    std::array<Comps, 26> cur_;  // per drive, upper-cased
    int drive_ = 2;              // -1: a host directory on no drive
    Comps host_;                 // that directory, upper-cased
};
