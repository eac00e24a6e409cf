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
    Str<12> Name;      // 8.3 name, Latin letters upper-cased, code page 866
    uint8_t Attr = 0;  // faDirectory for a directory, faArchive for a file
    uint32_t Time = 0; // packed DOS date and time
    int32_t Size = 0;
};

class Dos;
class Writer;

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

// The exit status for err at step on hostPath (see fatal_sys).
int dos_status(int err, IoStep step, std::string_view hostPath);
// The reason text for err: the C library's text, or "not a regular file".
std::string io_reason(int err);

// Writes the one line of a fatal input/output error on standard error,
//   PROGRAM: DOSPATH (HOSTPATH): ACTION: REASON
// (the paths in UTF-8; "(HOSTPATH)" left out when the path did not resolve or
// reads the same, "ACTION: " when there is none; a control character shows
// as "?"), after sending what the screen still holds; returns the exit code:
// e.code, or 1 when it is 0.
int report_fatal(const char* program, const FatalIo& e);
// That line without its line end, nothing sent.
std::string fatal_line(const char* program, const FatalIo& e);

// Writes line and a line feed on standard error in one piece, after what
// stdio still holds, with every control character shown as "?".
void write_error_line(std::string line);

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
    // The file at hostPath (what hostPath() gave) was just created (isNew:
    // under a name that was free, made exclusively), or this program deleted
    // it: a layer that keeps directory listings updates them.
    virtual void noteCreated(std::string_view /*hostPath*/, bool /*isNew*/ = false) {}
    virtual void noteRemoved(std::string_view /*hostPath*/) {}
    // The same for a change the writer (writer()) makes later: the watch
    // that will report it to the layer's watcher (the writer tells the
    // watcher of it), or -1.
    virtual int noteCreatedLater(std::string_view hostPath, bool isNew) {
        noteCreated(hostPath, isNew);
        return -1;
    }
    virtual int noteRemovedLater(std::string_view hostPath) {
        noteRemoved(hostPath);
        return -1;
    }
    // The thread that makes the changes of the files a run writes, in their
    // order, while the run goes on (platform/writer.h); null when the
    // program makes them itself.
    virtual Writer* writer() { return nullptr; }
    // Whether a change of the file at hostPath (what hostPath() just gave)
    // is left to the writer; else the program makes it itself.
    virtual bool writesBehind(std::string_view /*hostPath*/) { return false; }
    // True when the last name of hostPath (what hostPath() just gave) is
    // known to name nothing, without asking the host; false when unknown.
    virtual bool knownMissing(const std::string& /*hostPath*/) { return false; }
    // Kept copies of small text files read again and again (macro files).
    // keptText: the bytes of the file at hostPath (what hostPath() just gave)
    // while a kept copy still holds, else empty. willKeep: the file at
    // hostPath, open at fd with the status st, is about to be read whole;
    // true when a copy is to be kept, and then keepText must follow with
    // the whole file as read from the time readAt (the file system's clock)
    // on, or empty bytes when it could not be read whole.
    virtual std::string_view keptText(const std::string& /*hostPath*/) { return {}; }
    virtual bool willKeep(const std::string& /*hostPath*/, int /*fd*/, const struct stat& /*st*/) { return false; }
    virtual void keepText(const std::string& /*hostPath*/, const struct stat& /*st*/,
                          const struct timespec& /*readAt*/, std::string_view /*bytes*/) {}

    // Directory search: every visible entry matching the pattern (DOS
    // wildcards in the last component) and the attribute mask, in ascending
    // order of name. out is cleared first; no entries means "not found".
    // False (errno tells why) when the directory could not be read at all:
    // the entries it holds are unknown, which is not the same as none.
    virtual bool findAll(std::string_view pattern, uint8_t attrMask, std::vector<SearchRec>& out) = 0;

    // Free bytes of the current drive.
    virtual int64_t diskFree() = 0;

    // --- screen (80 columns, code page 866 text) ---
    virtual void write(std::string_view text) = 0;   // at the cursor
    virtual void writeln(std::string_view text = {}) = 0;  // write, then end the row
    virtual int whereX() = 0;                         // cursor column, 1-based
    virtual void gotoX(int col) = 0;                  // move the cursor on the current row
    virtual void clrScr() = 0;
    // Bytes to another descriptor (standard error), in their order with
    // the screen.
    virtual void sendTo(int fd, std::string_view bytes);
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
