// Conditional sections, name construction in angle brackets, value
// substitution from the parameter base in braces and the "?" mark.
#pragma once

#include <string_view>

#include "compiler/preprocessor/prep_state.h"

// Applies the compile-time features to the line s (changed in place); at is
// the text "@" stands for.
void CONDLINE(PrepCtx& c, Text& s, std::string_view at);

// Replaces the first occurrence of old in s by neu (the result is cut to 255
// characters); nothing happens when old does not occur (or is empty).
void REPFIRST(Text& s, std::string_view old, std::string_view neu);
// The same, telling whether a replacement took place.
bool REPFIRSTF(Text& s, std::string_view old, std::string_view neu);
