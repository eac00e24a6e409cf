// The real DOS world on Linux.
//
// Built once at start from the environment:
//   USMC_DRIVE_A .. USMC_DRIVE_Z   host directory of each drive
//   USMC_CONSOLE=cp866             send the screen bytes raw (else UTF-8)
//   USMC_TICKS=N                   the tick counter stays at N
//   SOURCE_DATE_EPOCH=S            now() is that moment, in UTC
//   USMC_FREE_BYTES=N              diskFree() reports N
// and the host working directory (the start directory).
//
// Everything runs on the program's one thread. Directory listings and
// copies of macro files are kept for the run (dircache.h, textcache.h):
// the run sees its own changes at once and every directory and file as it
// last read it. A file written as a Whole (platform/dos.h) goes to a
// temporary name beside its own and is renamed into place when it is
// closed complete.
//
// The fatal report of the main programs (report_fatal) is here too: it
// sends the screen of the LinuxDos that lives now before its line.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dircache.h"
#include "platform/dos.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "platform/textcache.h"
#include "platform/writer.h"

class LinuxDos : public Dos {
public:
    // outFd: the screen (standard output); inFd: the keyboard (standard
    // input). Tests hand in other descriptors; they are not closed here.
    explicit LinuxDos(int outFd = 1, int inFd = 0);
    ~LinuxDos() override;
    LinuxDos(const LinuxDos&) = delete;
    LinuxDos& operator=(const LinuxDos&) = delete;

    bool hostPath(std::string_view dosPath, std::string& out) override;
    Text getDir() override { return dirs_.text(); }
    bool chDir(std::string_view dosPath) override;
    bool mkDir(std::string_view dosPath) override;
    EntryKind entryOf(std::string_view dosPath) override;
    int eraseRegular(std::string_view dosPath, std::string_view action) override;

    int fileOpen(std::string_view dosPath, int& file) override;
    int fileRead(int file, void* dst, size_t count, size_t& got) override;
    int fileSize(int file, int64_t& size) override;
    int fileCreate(std::string_view dosPath, Publish how, std::string_view action, int& file) override;
    int fileWrite(int file, const void* src, size_t count) override;
    int fileFlush(int file) override;
    int fileClose(int file, IoStep& step) override;
    void fileDiscard(int file) override;
    std::string_view fileHost(int file) override;

    bool findAll(std::string_view pattern, uint8_t attrMask, std::vector<SearchRec>& out) override;
    int64_t diskFree() override;

    void write(std::string_view text) override;
    void writeln(std::string_view text = {}) override;
    int whereX() override { return screen_.whereX(); }
    void gotoX(int col) override { screen_.gotoX(col); }
    void clrScr() override;
    void out(std::string_view text) override;
    void sendTo(int fd, std::string_view bytes) override;

    bool keyPressed() override;
    uint8_t readKey() override;
    void readLine() override;

    uint32_t ticks() override;
    DateTime now() override;

    // Sends everything written so far, the open row included (without a line
    // end), to the output descriptor. Done by itself at the end, before a
    // fatal error report and before waiting for input. With the writer
    // running, waits until it has carried out everything queued.
    void flush();

    // From now on the Whole files, the deletions, the run log, the screen
    // and sendTo go through a thread of their own (platform/writer.h), so
    // that a run that writes many files goes on compiling meanwhile.
    // Nothing changes when no thread can be had.
    void writeBehind();
    // The end of a run: everything queued is carried out and the screen
    // sent; a failure of either is thrown (FatalIo).
    void finish();
    // A fatal error e met by the program: what was queued before is carried
    // out first, and a failure of that came earlier: it is the one to
    // report.
    FatalIo settle(const FatalIo& e);

    // Files given from their kept copies so far, directory reads so far
    // (for tests).
    long keptCopiesGiven() const { return texts_.given(); }
    long dirReads() const { return listings_.reads(); }

    // Host directory of a drive ('A'..'Z'), empty when it is not mapped.
    std::string driveRoot(char drive) const;

    // A signal that ends the run came: every file being written is given
    // up (the run log keeps what it holds), the terminal is put right and
    // the signal ends the program. Called at the next call of the layer
    // after the signal handler has recorded it.
    void endBySignal(int sig);

private:
    // What resolution found out about the last component of a path.
    enum class Known : uint8_t { Found, Missing, NoDir, Unknown };
    bool resolveHost(std::string_view dosPath, std::string& out, Known& known);
    Known toHost(const Resolved& r, std::string& out);
    bool hostToDos(std::string_view hostAbs, Resolved& r);
    bool hostComps(std::string_view rest, Resolved& r);
    int noEntry(const std::string& host, Known known) const;
    void checkWriter();
    void checkScreen();
    void settlePath(const std::string& host);

    // An open file.
    static constexpr size_t BLOCK = 8192;
    // Free space at or above this is answered without waiting for the bytes
    // still queued.
    static constexpr int64_t FREE_EXACT_BELOW = int64_t{64} << 20;  // files and the screen are written in blocks of it
    struct File {
        bool open = false, writing = false;
        Publish how = Publish::Whole;
        bool regular = false;    // a regular file is written (removed when given up)
        bool renamed = false;    // written under temp, renamed to host when complete
        bool replacing = false;  // a regular file stands under host
        mode_t mode = 0;         // its permissions, which the new file takes
        Text dosPath;
        std::string_view action;  // what a failure to create it is called
        int fd = -1;
        bool fromCopy = false;  // read from memory: bytes[at, size)
        size_t at = 0;
        int64_t written = 0;  // bytes given to a file being written
        std::string host, temp;
        std::string bytes;  // a kept copy being read, or the bytes not yet written
    };
    File* fileOf(int file);
    File& takeFile(int& file);
    int sendBuffered(File& f, bool hold);
    Writer::Job& changeJob();
    void wholeJob(File& f, Writer::Job& j);
    void sendScreen(std::string_view bytes);
    int createWhole(File& f, Known known);
    void sweepTemps(const std::string& host);
    void giveUp(File& f);

    class Out : public Screen {
    public:
        Out(LinuxDos& dos, bool tty, bool raw) : Screen(tty, raw), dos_(dos) {}

    protected:
        void sink(std::string_view bytes) override { dos_.sendScreen(bytes); }

    private:
        LinuxDos& dos_;
    };

    // keyboard
    int readByte(int timeoutMs);  // -1: none in time (timeoutMs < 0 waits) or end of input
    void rawOn();

    std::array<std::string, 26> drives_;     // host dir per drive, "" = unmapped
    std::array<std::string, 26> driveReal_;  // realpath of it, for containment
    DosDirs dirs_;
    std::string hostCur_;  // host path of a current directory on no drive

    // Scratch of the path operations, kept between calls so that their
    // capacity is reused.
    Resolved res_;
    std::string host_;                // host path of chDir, mkDir, erase and findAll
    std::string c866_;                // a host name in code page 866
    std::string entry_;               // host path of a search entry
    std::vector<std::string> stale_;  // temporaries left by ended runs
    std::string pid_;                 // this process's number, for the temporaries
    bool unnamed_ = false;            // Whole files may be made without a name (O_TMPFILE)
    Writer writer_;
    bool behind_ = false;  // the writer runs
    Writer::Job direct_;   // a Whole file put in place without the writer
    int screenErr_ = 0;    // the first failed write to the screen (EPIPE left out)
    DirCache listings_;
    TextCache texts_;
    std::vector<File> files_;
    struct Found {               // a search result before sorting
        SearchRec rec;           // Name: the DOS name, code page 866, upper-cased
        bool exact;              // the host spelling is the upper-cased one
        size_t hostAt, hostLen;  // the host spelling, in foundHosts_
    };
    std::vector<Found> found_;
    std::string foundHosts_;

    int outFd_, inFd_;
    bool inTty_ = false;
    Out screen_;
    int pushback_ = -1;
    bool inEnd_ = false;

    uint32_t ticksAt(const struct timespec& ts);
    bool ticksFixed_ = false;
    uint32_t ticksValue_ = 0;
    struct timespec tickAt_ {};  // the clock's moment of tickValue_
    uint32_t tickValue_ = 0;
    int64_t tickMinute_ = -1;     // the minute (of the epoch) tickMinuteSecs_ is for:
    int64_t tickMinuteSecs_ = 0;  // local seconds of the day at its start
    bool epochSet_ = false;
    int64_t epoch_ = 0;
    bool freeSet_ = false;
    int64_t freeBytes_ = 0;
};

// Sends the screen of the LinuxDos that lives now (if any): report_fatal
// calls it before writing on standard error.
void linux_dos_flush_active();

// Writes the one line of a fatal input/output error (fatal_line,
// platform/dos.h) on standard error, a control character shown as "?",
// after sending what the screen of the LinuxDos that lives now still holds;
// returns the exit code: e.code, or 1 when it is 0.
int report_fatal(const char* program, const FatalIo& e);

// Checks every setting above before a program creates anything: empty
// means unset; a number must lie in its range, USMC_CONSOLE be cp866 and a
// drive an existing directory. False with problem set to the one line that
// names the first wrong setting.
bool check_settings(std::string& problem);
