// The DOS directory search: which names it shows and which a pattern
// matches. Shared by every Dos; it asks the host nothing.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

// The 8.3 shape (1-8 characters, optionally a dot and 1-3 more, no second
// dot, no blank or wildcard), counted in code page 866 characters: only
// such names are visible to a search.
bool shape_83(std::string_view name);

// A search pattern split into its directory part (with its separator or
// drive, passed to the resolution) and its name and extension patterns, cut
// to 8 and 3 characters as DOS parses them. empty: the last component names
// nothing that can match ("", ".", "..").
struct SearchPattern {
    std::string_view dir, base, ext;
    bool empty = false;
    explicit SearchPattern(std::string_view pattern);
    // Whether the name (8.3 shape) matches, ignoring the case of Latin
    // letters: '?' matches one character or the end of the part, '*' the
    // rest of the part.
    bool matches(std::string_view name) const;
};

// A host time as a packed DOS date and time; before 1980 it is 1980-01-01
// 00:00, after 2107 the last moment DOS can hold.
uint32_t pack_time(time_t t);
