// What namesort and numsort share: the column tables, the command line and
// its checks, the value conversion, the console counters and the pass that
// lists the group codes.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/number.h"
#include "common/values.h"
#include "platform/dos.h"
#include "platform/files.h"

// The tables of one run, taken once at start-up.
struct BaseSort {
    T_STR12 STR12;              // names, characters 1-12 (pass 2: group-code keys)
    T_STR1 STR1;                // character 13
    T_STR4 STR4;                // characters 14-17, the value field
    T_STR18 STR18;              // the whole accepted line (namesort)
    int16_t NOMS[MAXBASE + 1];  // the permutation of the sort
    int16_t ZN[MAXBASE + 1];    // numeric keys (numsort)
    int16_t K_KOM = 0;          // accepted lines
    Str<255> STRW;              // the current input line
    bool ASSIGNFLP = false;     // "sortbas.ptk" was opened
    bool incomplete = false;    // a line rejected or left out: exit status 1
    TextIn FLV;                 // input
    TextOut FLW;                // output (pass 2: the groups file)
    TextOut FLP;                // duplicate report
};

// The command-line parameters, code page 866.
struct SortArgs {
    int count = 0;
    Text input, output, groups;
};

// The start-up checks; false after writing the message that stops the run
// (the run then ends with the usage status).
bool START_CHECKS(Dos& dos, const SortArgs& args);

// True when a and b name the same file: the same name ignoring the case of
// Latin letters, or the same host file once resolved.
bool same_file(Dos& dos, std::string_view a, std::string_view b);

// The progress dot: "." when n is a multiple of 100.
void dot_each_100(Dos& dos, int n);

// Counts one more accepted line. Past MAXBASE the console gets "3449!!!",
// the program waits for Enter and false is returned: the run ends, not
// complete.
bool COUNT_LINE(Dos& dos, BaseSort& b);

// The count line after pass 1: an empty line, then "COUNT=" K " FREE " rest.
void PUT_COUNT(Dos& dos, const BaseSort& b);

// Opens the input / creates an output file; a file that cannot be opened is
// the fatal input/output error.
void open_input(Dos& dos, TextIn& f, std::string_view path);
void create_output(Dos& dos, TextOut& f, std::string_view path);

// Upper-cases characters 1-12 of the current line.
void upcase_name(BaseSort& b);

// Pass 2: the distinct group codes (characters 7-12) of every input line,
// in order, one line each, into the groups file.
void GROUPS_PASS(Dos& dos, BaseSort& b, const SortArgs& args);

// The main program of a sorter: the options (--help, -h, --version), the
// parameters from the host, the run, and the fatal input/output error. run
// returns the exit status: 0, 1 when a line was rejected, a duplicate
// reported or the limit reached, EXIT_USAGE after the start-up checks.
using SortRun = int (*)(Dos& dos, BaseSort& b, const SortArgs& args);
int sorter_main(const char* program, std::string_view purpose, SortRun run, int argc, char** argv);
