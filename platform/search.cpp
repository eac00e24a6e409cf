// Names a search shows and the DOS matching of patterns.
#include "platform/search.h"

#include "platform/paths.h"

namespace {

// One part (name or extension) against its pattern part.
bool match_part(std::string_view pat, std::string_view s) {
    size_t j = 0;
    for (char p : pat) {
        // The rest of the pattern part is not looked at, so "A*B" matches whatever "A*" does.
        if (p == '*') return true;
        if (p == '?') {
            if (j < s.size()) ++j;
            continue;
        }
        if (j >= s.size() || lowcase(p) != lowcase(s[j])) return false;
        ++j;
    }
    // Characters left over mean no match: "AB" does not match "ABC".
    return j == s.size();
}

// Without a dot ext is empty, so "*.*" also matches a name without an extension, while "*" matches
// only such names.
void split_name(std::string_view n, std::string_view& base, std::string_view& ext) {
    size_t dot = n.find('.');
    base = dot == std::string_view::npos ? n : n.substr(0, dot);
    ext = dot == std::string_view::npos ? std::string_view() : n.substr(dot + 1);
}

}  // namespace

bool shape_83(std::string_view n) {
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < n.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(n[i]);
        if (c <= 0x20 || c == '*' || c == '?' || c == '\\' || c == '/' || c == ':') return false;
        if (c == '.') {
            if (dot != std::string_view::npos) return false;
            dot = i;
        }
    }
    if (dot == std::string_view::npos) return n.size() >= 1 && n.size() <= 8;
    // An empty side of the dot is refused: neither ".ABC" nor "A." passes.
    size_t ext = n.size() - dot - 1;
    return dot >= 1 && dot <= 8 && ext >= 1 && ext <= 3;
}

// dir, base and ext are views into pattern, whose characters must outlive this object.
// "C:\SRC\*.PAS" gives "C:\SRC\", "*" and "PAS"; "A:X.PAS" has no separator, so dir is "A:".
SearchPattern::SearchPattern(std::string_view pattern) {
    size_t cut = std::string_view::npos;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (is_sep(pattern[i])) cut = i;
    std::string_view last = pattern;
    if (cut != std::string_view::npos) {
        dir = pattern.substr(0, cut + 1);
        last = pattern.substr(cut + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':' && is_latin(pattern[0])) {
        dir = pattern.substr(0, 2);
        last = pattern.substr(2);
    }
    // Tested before the split, which would turn ".." into an empty base and the extension ".".
    // matches() does not consult empty; that is left to the caller.
    empty = last.empty() || last == "." || last == "..";
    split_name(last, base, ext);
    if (base.size() > 8) base = base.substr(0, 8);
    if (ext.size() > 3) ext = ext.substr(0, 3);
}

bool SearchPattern::matches(std::string_view name) const {
    std::string_view b, x;
    split_name(name, b, x);
    return match_part(base, b) && match_part(ext, x);
}

uint32_t pack_time(time_t t) {
    struct tm tm;
    // 0 cannot be mistaken for a converted time, whose month and day are at least 1.
    if (!localtime_r(&t, &tm)) return 0;
    int year = tm.tm_year + 1900;
    if (year < 1980) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
    if (year > 2107) {
        uint32_t date = (127u << 9) | (12u << 5) | 31u;
        uint32_t tim = (23u << 11) | (59u << 5) | 29u;
        return date << 16 | tim;
    }
    // Year from 1980 in bits 9-15, month in 5-8, day in 0-4: 1990-03-15 gives 0x146F.
    uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) | (static_cast<uint32_t>(tm.tm_mon + 1) << 5) |
                    static_cast<uint32_t>(tm.tm_mday);
    // Seconds are halved to fit five bits: 13:45:31 gives 0x6DAF, which reads back as 13:45:30.
    uint32_t tim = (static_cast<uint32_t>(tm.tm_hour) << 11) | (static_cast<uint32_t>(tm.tm_min) << 5) |
                   static_cast<uint32_t>(tm.tm_sec / 2);
    // With the date in the high half, packed values compare in time order.
    return date << 16 | tim;
}
