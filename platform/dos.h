// The DOS world the programs see, on Linux.
//
// Inside the programs every path is a DOS path string ("D:\_USM\JOB.TRM",
// "LINE1usm\A.USM", "/srv/bases/basa.trm"), every text is code page 866, and
// the screen is an 80-column text screen. Dos is the interface the stages
// are handed; LinuxDos (linux_dos.h) is the real one. Files are opened
// through the concrete classes of files.h, which ask the Dos for the host
// path of a DOS path.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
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
    Str<12> Name;       // 8.3 name, Latin letters upper-cased, code page 866
    uint8_t Attr = 0;   // faDirectory for a directory, faArchive for a file
    uint32_t Time = 0;  // packed DOS date and time
    int32_t Size = 0;
};

class Dos;

struct DateTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The fatal input/output error: thrown where a file the run cannot do without
// cannot be opened, read or written; the main programs catch it, write one
// line on standard error and end with code.
struct FatalIo {
    std::string path;    // the DOS path, code page 866
    int code = 0;        // exit status: the DOS error number
    std::string reason;  // why: the host's text, "not a regular file", ...
    std::string host;    // the host path, empty when the path did not resolve
    std::string action;  // what failed: "cannot open", "cannot write", ...
};

// A failure that was not found by a system call: reason is the whole text.
[[noreturn]] void fatal_io(std::string_view dosPath, int code, std::string_view reason);

// The step whose system call failed: it decides the exit status together
// with the error number.
enum class IoStep : uint8_t {
    Open,    // opening an existing file, changing to a directory
    Create,  // creating or replacing a file, making or deleting an entry
    Read,    // reading an open file: always 100
    Write,   // writing or closing a file written: always 101
};

// Error numbers of failures that no system call reports.
constexpr int errNotRegular = 0x10001;  // a device, FIFO or socket where a file is wanted
constexpr int errNoDir = 0x10002;       // no such file, and no directory to hold it either

// The one way a failed system call ends a program: err is its errno (or
// errNotRegular). The exit status is the DOS error number that fits:
//   2 the last component of the path is missing;
//   3 an earlier component is missing or not a directory, the drive is not
//     mapped, a link loop, a name too long;
//   5 access denied, a read-only file system, a directory or anything that
//     is not a regular file where a file is wanted, the name already taken;
//   100 / 101 a read / a write (or a creation) that failed.
// The first form resolves the DOS path itself (an unmapped drive is its own
// reason); the second is for a file whose host path is known.
[[noreturn]] void fatal_sys(Dos& dos, std::string_view dosPath, std::string_view action, int err, IoStep step);
[[noreturn]] void fatal_sys(std::string_view dosPath, std::string_view hostPath, std::string_view action, int err,
                            IoStep step);

// The exit status for err at step (see fatal_sys).
int dos_status(int err, IoStep step);
// The reason text for err: the C library's text, or "not a regular file".
std::string io_reason(int err);

// The one line of a fatal input/output error, without its line end,
//   PROGRAM: DOSPATH (HOSTPATH): ACTION: REASON
// (the paths in UTF-8; "(HOSTPATH)" left out when the path did not resolve or
// reads the same, "ACTION: " when there is none); nothing is sent.
// report_fatal (linux_dos.h) writes it on standard error.
std::string fatal_line(const char* program, const FatalIo& e);

// Writes line and a line feed on standard error in one piece, after what
// stdio still holds, with every control character shown as "?".
void write_error_line(std::string line);

// What a program printed with stdio reached standard output: rc, or after a
// failed write (a full disk, an input/output error; a closed pipe is left
// as the system ends it) its fatal line and the write error's status.
int stdout_checked(const char* program, int rc);

// Code page 866 <-> host (UTF-8) conversion, through iconv opened once.
// from_host: command-line parameters; a character without a code page 866
// spelling becomes '?'; the result is cut to 255 bytes.
Text from_host(std::string_view utf8);
// The same without the cut: false when the text has more than 255 code page
// 866 characters (a parameter that no string of the programs can hold).
bool from_host_fits(std::string_view utf8, std::string& cp866);
// Strict form for host file names: false when some character has no code
// page 866 spelling (or the text is not valid UTF-8).
bool from_host_exact(std::string_view utf8, std::string& cp866);
// to_host: code page 866 bytes to UTF-8 (every byte has a spelling).
std::string to_host(std::string_view cp866);
// The same, appended to out: nothing is allocated while out has the room.
void append_host(std::string& out, std::string_view cp866);
// to_console: code page 866 bytes as the screen sends them: UTF-8, or the
// bytes unchanged when USMC_CONSOLE=cp866. For text written to standard
// output past the screen (usmc -E).
std::string to_console(std::string_view cp866);

// The heap arena: tables are charged their DOS size so that MaxAvail is the
// figure a DOS run would report.
constexpr long HEAP_ARENA = 589824;

// How a file created for writing comes to stand under its name.
enum class Publish : uint8_t {
    // An output (command file, listing, sorted base): it appears under its
    // name only once it is closed complete; one given up leaves nothing.
    Whole,
    // A record of the run (the run log): written in place as it goes; one
    // given up keeps every byte written before.
    InPlace,
};

// What a directory entry is, without following a link at its end.
enum class EntryKind : uint8_t { None, File, Dir, Other };

// The DOS world a program is handed: paths, files, the directory search,
// the screen, the keyboard, the clock and the heap model. It is the one way
// to the file system; LinuxDos (linux_dos.h) is the real world, MemDos
// (mem_dos.h) one held in memory for tests and fuzzing.
//
// The file calls take and give small numbers (file); they return 0 or an
// error number (errno, errNotRegular, errNoDir) and never throw: the file
// objects of files.h turn a failure into the fatal report.
class Dos {
public:
    virtual ~Dos() = default;

    // --- paths and directories ---
    // Host path of a DOS path, for reports and for telling two paths apart:
    // resolved against the current directory, existing components in their
    // spelling on disk, the others as given. False when the drive is not
    // mapped.
    virtual bool hostPath(std::string_view dosPath, std::string& out) = 0;
    virtual Text getDir() = 0;  // current directory, e.g. "C:\" or "D:\_USM"
    // False with errno set (ENOENT for a drive that is not mapped).
    virtual bool chDir(std::string_view dosPath) = 0;
    virtual bool mkDir(std::string_view dosPath) = 0;
    // The entry under a DOS path (a link is Other).
    virtual EntryKind entryOf(std::string_view dosPath) = 0;
    // Deletes the regular file under a DOS path; a directory, a link, a
    // device or no entry at all is left alone (a file already gone has been
    // deleted). 0 or the error number of the failed deletion; action names
    // a failure found later (platform/writer.h) in the fatal report.
    virtual int eraseRegular(std::string_view dosPath, std::string_view action) = 0;

    // --- files ---
    // Opens a regular file for reading (never waiting on a FIFO or device).
    virtual int fileOpen(std::string_view dosPath, int& file) = 0;
    // Reads up to count bytes; got < count only at the end of the file.
    virtual int fileRead(int file, void* dst, size_t count, size_t& got) = 0;
    virtual int fileSize(int file, int64_t& size) = 0;
    // Creates (replaces) a file for writing; action names a failure to
    // create it that is found only when it is closed.
    virtual int fileCreate(std::string_view dosPath, Publish how, std::string_view action, int& file) = 0;
    virtual int fileWrite(int file, const void* src, size_t count) = 0;
    // Sends what was written so far to the disk (an InPlace file).
    virtual int fileFlush(int file) = 0;
    // Ends the use of a file; a file written is completed (a Whole file
    // appears under its name now). On failure the file is given up and step
    // tells what failed (Create: the file could not be made).
    virtual int fileClose(int file, IoStep& step) = 0;
    // Gives up a file being written (see Publish); closes one being read.
    virtual void fileDiscard(int file) = 0;
    // The host path of an open file, for its fatal report; still known
    // right after the file was closed or given up.
    virtual std::string_view fileHost(int file) = 0;

    // Directory search: every visible entry matching the pattern (DOS
    // wildcards in the last component) and the attribute mask, in ascending
    // order of name. out is cleared first; no entries means "not found".
    // False (errno tells why) when the directory could not be read at all:
    // the entries it holds are unknown, which is not the same as none.
    virtual bool findAll(std::string_view pattern, uint8_t attrMask, std::vector<SearchRec>& out) = 0;

    // Free bytes of the current drive.
    virtual int64_t diskFree() = 0;

    // --- screen (80 columns, code page 866 text) ---
    virtual void write(std::string_view text) = 0;         // at the cursor
    virtual void writeln(std::string_view text = {}) = 0;  // write, then end the row
    virtual int whereX() = 0;                              // cursor column, 1-based
    virtual void gotoX(int col) = 0;                       // move the cursor on the current row
    virtual void clrScr() = 0;
    // Bytes to another descriptor (standard error), after what the screen
    // holds.
    virtual void sendTo(int fd, std::string_view bytes) = 0;
    // Plain stream for the sorters: no 80-column model.
    virtual void out(std::string_view text) = 0;
    // out(text), then a line end ("\n" on the host).
    virtual void outln(std::string_view text = {}) {
        out(text);
        out("\n");
    }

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
