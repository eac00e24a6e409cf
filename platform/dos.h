// The DOS world the programs see, on Linux.
//
// Inside the programs every path is a DOS path string ("D:\_USM\JOB.TRM",
// "LINE1usm\A.USM", "/srv/bases/basa.trm"), every text is code page 866, and
// the screen is an 80-column text screen. Dos is the interface the stages
// are handed; LinuxDos (linux_dos.h) is the real one. Files are opened
// through the concrete classes of files.h, which ask the Dos for the host
// path of a DOS path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/str.h"

// DOS file attributes as the directory search reports them.
enum : uint8_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};

// DOS error numbers used as exit codes of the fatal input/output error.
enum : int {
    dosFileNotFound = 2,
    dosPathNotFound = 3,
    dosAccessDenied = 5,
    dosReadError = 100,
    dosWriteError = 101,
};

// One directory entry as find first / find next return it.
struct SearchRec {
    Str<12> Name;      // 8.3 name, Latin letters upper-cased, code page 866
    uint8_t Attr = 0;  // faDirectory for a directory, faArchive for a file
    uint32_t Time = 0; // packed DOS date and time
    int32_t Size = 0;
};

struct DateTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The fatal input/output error: thrown where a file the run cannot do without
// cannot be opened, read or written; the main programs catch it, write one
// line on standard error and end with code.
struct FatalIo {
    std::string path;    // the DOS path, code page 866
    int code = 0;        // DOS error number
    std::string reason;  // host reason text
};

[[noreturn]] void fatal_io(std::string_view dosPath, int code, std::string_view reason);

// Writes the one line of a fatal input/output error on standard error
// ("program: path: reason", the path converted to UTF-8), after sending what
// the screen still holds; returns the exit code: e.code, or 1 when it is 0.
int report_fatal(const char* program, const FatalIo& e);

// Code page 866 <-> host (UTF-8) conversion, through iconv opened once.
// from_host: command-line parameters; a character without a code page 866
// spelling becomes '?'; the result is cut to 255 bytes.
Text from_host(std::string_view utf8);
// Strict form for host file names: false when some character has no code
// page 866 spelling (or the text is not valid UTF-8).
bool from_host_exact(std::string_view utf8, std::string& cp866);
// to_host: code page 866 bytes to UTF-8 (every byte has a spelling).
std::string to_host(std::string_view cp866);
// The same for a text repeated in a line on standard error: every control
// byte (below 0x20, and 0x7F) becomes "?", so that an input cannot send
// terminal sequences.
std::string shown_host(std::string_view cp866);
// The same, appended to out: nothing is allocated while out has the room.
void append_host(std::string& out, std::string_view cp866);
// to_console: code page 866 bytes as the screen sends them: UTF-8, or the
// bytes unchanged when USMC_CONSOLE=cp866. For text written to standard
// output past the screen (usmc -E).
std::string to_console(std::string_view cp866);

// The heap arena: tables are charged their DOS size so that MaxAvail is the
// figure a DOS run would report.
constexpr long HEAP_ARENA = 589824;

class Dos {
public:
    virtual ~Dos() = default;

    // --- paths and directories ---
    // Host path of a DOS path, resolved against the current directory with
    // case-insensitive matching of existing components. Components that do
    // not exist are appended in the spelling given. Empty when the drive is
    // not mapped.
    virtual bool hostPath(std::string_view dosPath, std::string& out) = 0;
    virtual Text getDir() = 0;                      // current directory, e.g. "C:\" or "D:\_USM"
    virtual bool chDir(std::string_view dosPath) = 0;
    virtual bool mkDir(std::string_view dosPath) = 0;
    virtual bool erase(std::string_view dosPath) = 0;  // a file

    // Directory search: every visible entry matching the pattern (DOS
    // wildcards in the last component) and the attribute mask, in ascending
    // order of name. out is cleared first; no entries means "not found".
    virtual void findAll(std::string_view pattern, uint8_t attrMask, std::vector<SearchRec>& out) = 0;

    // Free bytes of the current drive.
    virtual int64_t diskFree() = 0;

    // --- screen (80 columns, code page 866 text) ---
    virtual void write(std::string_view text) = 0;   // at the cursor
    virtual void writeln(std::string_view text = {}) = 0;  // write, then end the row
    virtual int whereX() = 0;                         // cursor column, 1-based
    virtual void gotoX(int col) = 0;                  // move the cursor on the current row
    virtual void clrScr() = 0;
    // Plain stream for the sorters: no 80-column model.
    virtual void out(std::string_view text) = 0;
    // out(text), then a line end ("\n" on the host).
    virtual void outln(std::string_view text = {}) { out(text); out("\n"); }

    // --- keyboard ---
    virtual bool keyPressed() = 0;
    virtual uint8_t readKey() = 0;
    virtual void readLine() = 0;  // read and drop one input line

    // --- clock ---
    virtual uint32_t ticks() = 0;  // BIOS tick counter
    virtual DateTime now() = 0;

    // --- heap model ---
    long heapUsed = 0;
    void charge(long bytes) { heapUsed += bytes; }
    void release(long bytes) { heapUsed -= bytes; }
    long maxAvail() const { return HEAP_ARENA - heapUsed; }
};
