// Name lookups in the tables of the monitor generation: the first entry of
// a table whose name equals a given text, found through an index of the
// names instead of a comparison with every entry in turn.
#pragma once

#include <string_view>

#include "compiler/monitor/monitor_state.h"

// The first entry among 1..count of the table whose name equals name, 0 when
// none does: what a comparison with entries 1, 2, ..., count in turn finds.
// The index takes in the entries up to count as they stand in the table, so
// it follows entries added since the last lookup.
int FINDNAME(NameIndex& x, const VMET& t, int count, std::string_view name);
int FINDNAME(NameIndex& x, const VDAT& t, int count, std::string_view name);

// Empties the index, for a table that is filled again from entry 1.
void CLEARNAMES(NameIndex& x);
