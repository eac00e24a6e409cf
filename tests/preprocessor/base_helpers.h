// Hand-filled bases for the lookup tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "compiler/driver/context.h"

// Appends an entry (name padded with blanks to 12, value cut to 4).
inline void add_entry(LoadedBase& b, std::string_view name, std::string_view val, char rav = ' ') {
    ++b.loads;
    ZZZ& z = b.block[++b.count];
    std::memset(z.NAME, ' ', sizeof z.NAME);
    std::memcpy(z.NAME, name.data(), std::min(name.size(), sizeof z.NAME));
    z.RAV = rav;
    std::memset(z.VAL1, ' ', sizeof z.VAL1);
    std::memcpy(z.VAL1, val.data(), std::min(val.size(), sizeof z.VAL1));
    z.ESTR[0] = 13;
    z.ESTR[1] = 10;
    b.loaded = true;
}
