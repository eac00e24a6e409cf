// Warnings: what compiles but is most likely not what the author meant. They
// never change the text, a listing, a command file, the screen or the exit
// status; usmc --diagnostics writes them (compiler/listing/diagnostics.h),
// and any other front end may read them here.
//
// The preprocessor records, for the text of one source (or prototype), the
// section keywords met outside a conditional section, the section still open
// at the end, and whether the source's non-ASCII bytes read as UTF-8. A name
// left in braces is found in the finished text (BRACE_LEFT).
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/preprocessor/prep_state.h"

enum class WarningKind : uint8_t {
    strayEndif,   // ENDIF outside a conditional section
    strayElseif,  // ELSEIF outside a conditional section
    openSection,  // a section still open at the end of the source (at the line that opened it)
    utf8,         // the source's non-ASCII bytes read as UTF-8 (at the first such line)
};

// The text of a warning (ASCII).
std::string_view WARNING_TEXT(WarningKind k);

// A new source: no warnings yet.
void WARN_START(PrepCtx& c);
// Line s reaches the section keywords of CONDLINE, before they act.
void WARN_KEYWORD(PrepCtx& c, const Text& s);
// A line read from the source file itself, as read.
void WARN_BYTES(PrepCtx& c, std::string_view line);
// The preprocessing of the source has ended: the open section and the UTF-8
// look are added to the warnings.
void WARN_FINISH(PrepCtx& c);

// The first name in braces that stands before the comment of a line of the
// finished text (the braces a failed lookup leaves): true with name set to
// the text between them.
bool BRACE_LEFT(std::string_view line, std::string_view& name);
