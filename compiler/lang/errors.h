// Error numbers 1..60 and their messages.
#pragma once

#include <string_view>

constexpr int NERRTEXT = 60;

// The numbers the stages record, named (the messages are ERRTEXT's).
constexpr int ERR_LABEL_STARTS_WITH_DIGIT = 1;       // a label begins with a digit
constexpr int ERR_DUPLICATE_LABEL = 2;               // a label stands before two statements
constexpr int ERR_UNKNOWN_COMMAND = 4;               // no such command
constexpr int ERR_OPERANDS_DO_NOT_FIT = 8;           // the operands do not fit the command's pattern
constexpr int ERR_NOT_A_NUMBER = 9;                  // an operand is no number from 0 to 32032 (or no value)
constexpr int ERR_CELL_NOT_CLOSED = 11;              // a cell M[ or G[ without its closing bracket
constexpr int ERR_BRACKET_OUTSIDE_CELL = 12;         // a closing bracket in an operand that is no cell
constexpr int ERR_NOT_IN_BASE = 13;                  // a name after & that the parameter base does not hold
constexpr int ERR_BAD_CELL_INDEX = 14;               // a cell index that is no number or named value
constexpr int ERR_DUPLICATE_VALUE_NAME = 16;         // two named values equal in their first 8 characters
constexpr int ERR_NO_SUCH_LABEL = 18;                // a jump or line operand that names no label
constexpr int ERR_TITLE_NOT_QUOTED = 19;             // an EQVIP title not in double quotes
constexpr int ERR_SETPROC_NAME_TOO_LONG = 20;        // a SETPROC name longer than 8 characters
constexpr int ERR_NOT_A_NUMBER_WHEN_CONVERTED = 21;  // an operand text that does not read as a number when converted
constexpr int ERR_TOO_MANY_WRITE_TEXTS = 22;         // more than 27 quoted texts in a file
constexpr int ERR_TOO_MANY_SETPROC = 23;             // more than 16 SETPROC statements
constexpr int ERR_TOO_MANY_FILE_NAMES = 24;          // more than 30 files named by file commands
constexpr int ERR_SETPROC_NUMBER_RANGE = 25;         // a SETPROC number of 0 or over 16
constexpr int ERR_NO_PROTOTYPE_NAME = 26;            // an EQVIP statement without its prototype
constexpr int ERR_EQVIP_INCOMPLETE = 28;             // an EQVIP statement without instance, number or title
constexpr int ERR_DUPLICATE_DATA_NAME = 31;          // two DW or DR statements of one name
constexpr int ERR_REPLN_NOT_A_TEXT_LINE = 35;        // REPLN of a line that is no WRITE or DS
constexpr int ERR_OPERAND1_OUT_OF_BOUNDS = 36;       // the first operand out of bounds
constexpr int ERR_OPERAND2_OUT_OF_BOUNDS = 37;       // the second operand out of bounds
constexpr int ERR_LOAD_MODE_RANGE = 38;              // the third operand of LOAD outside 0..3
constexpr int ERR_FIRST_OPERAND_QUOTED = 40;         // the first operand a quoted text
constexpr int ERR_SETPROC_ORDER = 41;                // SETPROC numbers out of order
constexpr int ERR_EQVIP_IN_PROTOTYPE = 42;           // an EQVIP statement inside a prototype being instantiated
constexpr int ERR_OPERAND1_UNKNOWN = 43;             // operand 1 of no known kind (44, 45: operands 2, 3)
constexpr int ERR_OPERAND_KIND_NOT_TAKEN = 46;       // an operand of a kind the command does not take
constexpr int ERR_TOO_MANY_COMMANDS = 47;            // more statements or lines than the tables keep
constexpr int ERR_VALUE_NEVER_GIVEN = 48;            // a base value 0000 or 9999 (never given)
constexpr int ERR_NUMBER_AND_CELL_MIXED = 49;        // a number and a cell mixed in the first two operands
constexpr int ERR_REPEAT_OVER_FOUR = 50;             // a repeat of more than four operands
constexpr int ERR_TOO_MANY_OPERANDS = 51;            // more operands than the command takes
constexpr int ERR_NO_OPERAND1 = 52;                  // the first operand missing (53, 54: the second, the third)
constexpr int ERR_NO_CLOSING_QUOTE = 57;             // a quoted text without its closing quote or too long
constexpr int ERR_NO_PROTOTYPE_FILE = 59;            // an EQVIP prototype with no source in TYPMEX

// The code page 866 text of message n (1..NERRTEXT), as the listings print
// it; empty for any other number.
std::string_view ERRTEXT(int n);
