// Word readers for configuration, job and source lines. Positions are
// 1-based; a word stops at a character with a code below 33 or at the
// delimiter.
#pragma once

#include <string_view>

#include "common/str.h"

int SKIP_BLANKS(std::string_view s, int p);
void READ_WORD(std::string_view s, char d, Text& w, int& p);
void FIRST_WORD(std::string_view s, Text& w, int& c);
void READ_UNTIL(std::string_view s, char d, Text& w, int& p);
