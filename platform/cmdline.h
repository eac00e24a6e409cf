// The command line as every program of the tool chain reads it.
//
// An argument that begins with "-" is an option wherever it stands; "--"
// ends the options; "-" alone is an operand (a file name). An option that
// takes a value takes the next argument, whatever it begins with. "--help",
// "-h" and "--version" are known to every program and stand alone. Anything
// else is a usage error: one line on standard error, exit status 64, and
// nothing created or changed. Operands and option values are converted to
// code page 866 and must fit the 255 characters of a string; the length is
// checked only once the options are in order.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/str.h"

// The exit status of a usage error.
constexpr int EXIT_USAGE = 64;

// An option a program knows besides --help, -h and --version.
struct CmdOption {
    std::string_view name;   // "-E"
    std::string_view value;  // what its value is called ("FILE"), empty for a flag
};

struct CmdLine {
    enum What { Run, Help, Version, Usage } what = Run;
    std::vector<Text> operands;  // in order, code page 866
    // For each known option, in the order given to read_cmdline: how often
    // it was given and its value (an option with a value is taken once).
    std::vector<int> given;
    std::vector<Text> value;
    std::string error;  // Usage: the whole line to show
};

// Reads argv[1..argc-1] against the known options; program names the
// program in the error line.
CmdLine read_cmdline(const char* program, int argc, char** argv, std::initializer_list<CmdOption> known);

// The usual usage error line: "PROGRAM: what (PROGRAM --help lists the options)".
std::string usage_line(const char* program, std::string_view what);

// Writes line and a line end on standard error, a control character shown
// as "?"; returns EXIT_USAGE.
int usage_error(std::string_view line);
