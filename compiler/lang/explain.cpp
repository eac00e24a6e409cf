// The explanations of the error numbers, one per number, in the order of the
// message table. usm(7) carries the same texts (tests/monitor/manpage_test.cpp
// checks it), so a change here is a change of the page too.
#include "compiler/lang/explain.h"

#include "compiler/lang/errors.h"

namespace {

// The one entry shared by the numbers that no stage records. In the table below it also holds a
// place: an entry's position is its error number, so a NEVER left out moves all later texts down
// by one. Without the one at 3, for example, error 3 would answer with the text about MOVE M[1],5
// that belongs to 4. The compiler would not object, since the array has a fixed size and its last
// element would just be left with two empty texts; one entry too many does not compile. When a
// stage begins to record such a number, replace its NEVER in place.
constexpr ErrExplain NEVER{NEVER_RECORDED, ""};

// clang-format off
constexpr ErrExplain why[NERRTEXT + 1] = {
    {"", ""},
    {"A label begins with a digit.", "1ST: NOP"},  // 1
    {"The same label stands before two statements; the second one gets the error.",
     "L1: NOP on one line and L1: HALT on a later one"},  // 2
    NEVER,  // 3
    {"The command word is not in the command table and the line is not a data definition written without a "
     "colon; or a line with a label names an unknown command.",
     "MOVE M[1],5"},  // 4
    NEVER,  // 5
    NEVER,  // 6
    NEVER,  // 7
    {"The operands do not fit the command: fewer or more of them than the command's pattern wants, or a number "
     "or a label where a data line or a cell is wanted.",
     "INC 5"},  // 8
    {"An operand that begins with a digit is not a number from 0 to 32032, a named value or base value is not "
     "a number, or a text command names no write text.",
     "MOV M[1],32033"},  // 9
    NEVER,  // 10
    {"A cell M[ or G[ has no closing bracket.", "MOV M[12,5"},  // 11
    {"An operand holds a closing bracket but is no cell.", "MOV X],5"},  // 12
    {"A name after & (or after @ in an EQVIP instance) is not in the parameter base.",
     "MOV M[1],&NO_SUCH_NAME"},  // 13
    {"A cell index is neither a number nor a name with a value (no EQU defines it), or a number of an EQVIP "
     "statement is not an integer from 1 to 21.",
     "EQVIP PUMP,PUMP1,22,\"Pump 1\""},  // 14
    NEVER,  // 15
    {"Two EQU (or #) definitions give names equal in their first 8 characters (a named value keeps 8); the "
     "second one gets the error. A name defined twice in full is a double label first (error 2).",
     "RATE_MAX1 EQU 5 on one line and RATE_MAX2 EQU 6 on a later one"},  // 16
    NEVER,  // 17
    {"A jump or line operand names no label of the file, or a reference *n is shorter than three characters "
     "or not a number.",
     "JMP NOWHERE"},  // 18
    {"The title of an EQVIP statement is not enclosed in double quotes.", "EQVIP PUMP,PUMP1,1,Pump"},  // 19
    {"A name of a SETPROC statement is longer than 8 characters.", "SETPROC 1,VALVENAME*OPEN"},  // 20
    {"An operand text does not read as a number when the command is converted. Operand analysis turns every "
     "operand into a number before (a value that is not a number is error 9), so no source line is known to "
     "give it.",
     ""},  // 21
    {"A file holds more than 27 quoted texts of WRITE and DS statements; the 28th gets the error.",
     "a 28th WRITE 1,1,\"TEXT\" in one file"},  // 22
    {"A file holds more than 16 SETPROC statements; the 17th gets the error.",
     "a 17th SETPROC 1,A*B in one file"},  // 23
    {"The file commands of a file name more than 30 different files; the 31st and every file command after "
     "it get the error.",
     "a 31st CALLF with a name not used before"},  // 24
    {"The number of a SETPROC statement is 0 or greater than 16.", "SETPROC 17,VALVE*OPEN"},  // 25
    {"An EQVIP statement has no prototype name.", "EQVIP"},  // 26
    NEVER,  // 27
    {"An EQVIP statement has no instance name, no first number or no title.", "EQVIP PUMP"},  // 28
    NEVER,  // 29
    NEVER,  // 30
    {"Two DW or DR statements give the same name. The name is a label too, so the second statement shows "
     "error 2 (double label), which is recorded first.",
     "X DW 1 on one line and X DW 2 on a later one (shown as error 2)"},  // 31
    NEVER,  // 32
    NEVER,  // 33
    NEVER,  // 34
    {"REPLN names a line that is neither a WRITE nor a DS statement.",
     "REPLN M[1],L1,0 where L1 labels a NOP"},  // 35
    {"The first operand is out of bounds: a cell index outside 1..250, a data line outside 1..225, a number "
     "outside what the command takes (1..21 for a text command, 1..1152 or for SCREEN 0..1152 for a single "
     "signal operand).",
     "WAIT 1153"},  // 36
    {"The second operand is out of bounds: a cell index outside 1..250, a data line outside 1..225, or the "
     "second number of a text command outside 1..55.",
     "WRITE 1,56,\"TEXT\""},  // 37
    {"The third operand of LOAD is outside 0..3.", "LOAD M[1],L1,4"},  // 38
    NEVER,  // 39
    {"The first operand is a quoted text.", "INC \"A\""},  // 40
    {"The numbers of SETPROC statements are not taken in the order 1, 2, 3 (an earlier number may come "
     "again).",
     "SETPROC 3,VALVE*OPEN as the first SETPROC of a file"},  // 41
    {"An EQVIP statement stands in a prototype that is being compiled for an EQVIP instance.",
     "EQVIP PUMP,PUMP1,1,\"Pump 1\" in a prototype"},  // 42
    {"The first operand is of no known kind: no number, base name, named value, data line, label or cell.",
     "MOV NOTHING,1"},  // 43
    {"The second operand is of no known kind.", "MOV M[1],NOTHING"},  // 44
    {"The third operand is of no known kind.", "PUT 1,2,NOTHING"},  // 45
    {"An operand is of a kind the command does not take here: a label, a data line or a G cell where a "
     "number or an M cell is wanted.",
     "WAIT G[1]"},  // 46
    {"A file holds more statements than the statement table keeps (223 pass; the 224th gets the error) or "
     "gives more than 225 lines of the monitor program.",
     "a source of 230 statements"},  // 47
    {"A base name holds 0000 or 9999, the marks of a value never given.",
     "MOV M[1],&PUMP_RATE where the base holds 9999 for PUMP_RATE"},  // 48
    {"Of the first two operands of CHKPSK, CHKCNT, SETDAT or SETMENU one is a number and the other a cell.",
     "SETDAT 5,M[1],7"},  // 49
    {"A one-operand command is repeated with more than four operands.",
     "INC M[1],M[2],M[3],M[4],M[5]"},  // 50
    {"A statement has more operands than its command takes, or a comment that does not begin with a semicolon.",
     "HALT NOW"},  // 51
    {"A command of one operand has none.", "JMP"},  // 52
    {"A command of two operands has no second one.", "MOV M[1]"},  // 53
    {"A command of three operands has no third one.", "LOAD M[1],L1"},  // 54
    NEVER,  // 55
    NEVER,  // 56
    {"A quoted third operand of WRITE, DS or SETPROC has no closing double quote, or is longer than 80 "
     "characters.",
     "WRITE 1,1,\"NO END"},  // 57
    NEVER,  // 58
    {"The prototype named by an EQVIP statement has no source file in the TYPMEX directory.",
     "EQVIP NOPROTO,P1,1,\"Pump 1\" with no NOPROTO.USM"},  // 59
    NEVER,  // 60
};
// clang-format on

}  // namespace

// Looks the number up in the constant table and returns the pair by value. Only the two views are
// copied; the characters are string literals, so a caller may keep the result for the whole run
// and has nothing to free. All entries from 1 on have a cause, so an empty cause marks a number
// out of range. An empty example does not: it also comes with the NEVER entries and with error 21,
// which has a cause of its own.
ErrExplain ERREXPLAIN(int n) {
    // Must stand before the table is read: n is signed, and -1 or NERRTEXT + 1 would index outside
    // the array. NERRTEXT itself passes, because the table has one element more than that. 0 is
    // refused here although element 0 exists; both ways give empty texts. The braces make a pair
    // of default views with length 0 and a null data pointer, whereas the empty example of NEVER
    // points to a literal, so test the result with empty() and not by its pointer.
    if (n < 1 || n > NERRTEXT) return {};
    // No 1 is subtracted, because the empty element 0 fills the place before error 1. So n = 36
    // gives the entry with WAIT 1153, one above the 1152 its cause allows, and n = 1 the label
    // that begins with a digit. The comments with numbers beside the entries are not checked by
    // anything here; the position alone decides.
    return why[n];
}
