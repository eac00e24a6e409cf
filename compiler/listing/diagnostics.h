// Diagnostics an editor can jump to: with usmc --diagnostics, every error
// the listings report is also written on standard error as
//   HOSTPATH:LINE: error N: TEXT
// where HOSTPATH:LINE is the place in the source file where the statement
// was written (the INCLUDE line for a statement from a macro, followed by a
// note line naming the macro line). The listings themselves do not change.
#pragma once

#include "compiler/listing/listing_state.h"

// Turns the diagnostics on, writing to fd: reads the working directory and
// the console form once and reserves the work strings.
void DIAGNOSTICS_ON(ListCtx& c, int fd = 2);

// The errors the error listing of the file reports, in its order, and the
// limits of the statement reader that failed the file.
void DIAG_ERRORS(ListCtx& c);
// The errors the monitor-program listing of the file reports, in its order.
void DIAG_MONITOR(ListCtx& c);
// The line that made the preprocessing of the file fail (the last line of
// the text, where the preprocessor left its message).
void DIAG_PREPROCESS(ListCtx& c);
// The warnings the preprocessor recorded for the text just read
// (compiler/preprocessor/warnings.h), as
//   HOSTPATH:LINE: warning: TEXT
// (with the note line of a macro line, as for errors). A name left in braces
// is reported beside the error of its statement, or by DIAG_BRACES.
void DIAG_WARNINGS(ListCtx& c);
// The names left in braces of the text that no error line reported.
void DIAG_BRACES(ListCtx& c);
