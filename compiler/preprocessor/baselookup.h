// Parameter-base lookup: names as written into the 12-character keys of the
// bases, and the two searches over a loaded base.
#pragma once

#include <string_view>

#include "compiler/preprocessor/prep_state.h"

// The key of a composite name "OBJECT_ATTR" (or "OBJECT ATTR"): the object
// part from position 1, the attribute part from position 7, over
// "___________ ". Built in c.pp.key, which every call overwrites: the
// result is that string.
const Str<12>& BASEKEY(PrepCtx& c, std::string_view name);

// The key of attr for the EQVIP instance being made: its IMF from position
// 1, attr (unchanged) from position 7. Built in c.pp.key as well.
const Str<12>& INSTKEY(PrepCtx& c, std::string_view attr);

// Halving search in a sorted base. A key whose seventh character is 'I' is
// searched in the mnemonic base when that is loaded. mode 2 gives the value
// (VAL1 with a leading blank made '0'); other modes the column-13 digit.
// Empty when nothing is found; "0001" when the parameter base is not loaded.
// A key of 12 characters that the search found before in the same filling
// of the base is found again through c.pp.baseCache, without the search.
Str<4> LOOKBASE(PrepCtx& c, std::string_view key, int mode);

// Scan of the parameter base from its start. mode 2 gives the value as it
// stands; other modes the column-13 digit. Empty when nothing is found;
// "0001" when the parameter base is not loaded.
Str<4> SCANBASE(PrepCtx& c, std::string_view key, int mode);

// v with a leading blank turned into '0'.
Str<4> ZEROLEAD(std::string_view v);
