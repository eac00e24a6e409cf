// Diagnostics an editor can jump to: with usmc --diagnostics, every error
// the listings report is also written on standard error as
//   HOSTPATH:LINE: error N: TEXT
// where HOSTPATH:LINE is the place in the source file where the statement
// was written (the INCLUDE line for a statement from a macro, followed by a
// note line naming the macro line). The listings themselves do not change.
#pragma once

#include <string>

struct Ctx;

struct Diagnostics {
    bool on = false;      // --diagnostics was given
    int fd = 2;           // where the lines go
    bool raw = false;     // texts as code page 866 bytes (USMC_CONSOLE=cp866)
    std::string cwd;      // host working directory with a trailing '/'
    std::string host;     // host path being formed
    std::string hostOf;   // the DOS path host was formed from
    bool hostKnown = false;  // host holds the path of hostOf
    std::string line;     // diagnostic being formed
    bool braceSaid[351] = {};  // text lines whose name left in braces was reported
};

// Turns the diagnostics on, writing to fd: reads the working directory and
// the console form once and reserves the work strings.
void DIAGNOSTICS_ON(Ctx& c, int fd = 2);

// The errors the error listing of the file reports, in its order, and the
// limits of the statement reader that failed the file.
void DIAG_ERRORS(Ctx& c);
// The errors the monitor-program listing of the file reports, in its order.
void DIAG_MONITOR(Ctx& c);
// The line that made the preprocessing of the file fail (the last line of
// the text, where the preprocessor left its message).
void DIAG_PREPROCESS(Ctx& c);
// The warnings the preprocessor recorded for the text just read
// (compiler/preprocessor/warnings.h), as
//   HOSTPATH:LINE: warning: TEXT
// (with the note line of a macro line, as for errors). A name left in braces
// is reported beside the error of its statement, or by DIAG_BRACES.
void DIAG_WARNINGS(Ctx& c);
// The names left in braces of the text that no error line reported.
void DIAG_BRACES(Ctx& c);
