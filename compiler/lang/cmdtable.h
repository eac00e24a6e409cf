// The command table tc: the vocabulary of the source language, one constant
// entry per command, and the lookup of a statement's mnemonic in it.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/str.h"

struct ZTC {
    Str<10> idtf;   // mnemonic, upper case
    uint8_t code;   // command code
    uint8_t opcnt;  // operands the command takes, 0..4
    char cls;       // class character
    Str<3> pat;     // operand pattern for the converter (trailing blanks count)
};

constexpr int NTC = 104;

// Entries 1..NTC in table order; element 0 is unused.
extern const ZTC tc[NTC + 1];

// The first entry, in the order tc[1].idtf, tc[2].idtf, ..., that equals the
// mnemonic; index is that entry (1..NTC). False when none is. (The mnemonics
// are all different: the search goes through an index made when the
// program is compiled.)
bool FINDCMD(std::string_view mnemonic, int& index);
// The same for the command field of a statement (Str<10>), read eight bytes
// at once.
template <int N>
bool FINDCMD(const Str<N>& mnemonic, int& index);
