// The real DOS world on Linux.
//
// Built once at start from the environment:
//   USMC_DRIVE_A .. USMC_DRIVE_Z   host directory of each drive
//   USMC_CONSOLE=cp866             send the screen bytes raw (else UTF-8)
//   USMC_TICKS=N                   the tick counter stays at N
//   SOURCE_DATE_EPOCH=S            now() is that moment, in UTC
//   USMC_FREE_BYTES=N              diskFree() reports N
// and the host working directory (the start directory).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dircache.h"
#include "platform/textcache.h"
#include "platform/writer.h"
#include "platform/dos.h"

class LinuxDos : public Dos {
public:
    // outFd: the screen (standard output); inFd: the keyboard (standard
    // input). Tests hand in other descriptors; they are not closed here.
    // watch false: directories and files are checked by their times only
    // (as where the kernel cannot report changes), for tests.
    explicit LinuxDos(int outFd = 1, int inFd = 0, bool watch = true);
    ~LinuxDos() override;
    LinuxDos(const LinuxDos&) = delete;
    LinuxDos& operator=(const LinuxDos&) = delete;

    bool hostPath(std::string_view dosPath, std::string& out) override;
    Text getDir() override;
    bool chDir(std::string_view dosPath) override;
    bool mkDir(std::string_view dosPath) override;
    bool erase(std::string_view dosPath) override;
    void noteCreated(std::string_view hostPath, bool isNew = false) override;
    void noteRemoved(std::string_view hostPath) override;
    int noteCreatedLater(std::string_view hostPath, bool isNew) override;
    int noteRemovedLater(std::string_view hostPath) override;
    Writer* writer() override { return behind_ ? &writer_ : nullptr; }
    bool writesBehind(std::string_view hostPath) override { return behind_ && dirs_.watchedDirOf(hostPath); }
    bool knownMissing(const std::string& hostPath) override;
    std::string_view keptText(const std::string& hostPath) override;
    bool willKeep(const std::string& hostPath, int fd, const struct stat& st) override;
    void keepText(const std::string& hostPath, const struct stat& st, const struct timespec& readAt,
                  std::string_view bytes) override;
    bool findAll(std::string_view pattern, uint8_t attrMask, std::vector<SearchRec>& out) override;
    int64_t diskFree() override;

    void write(std::string_view text) override;
    void writeln(std::string_view text = {}) override;
    int whereX() override;
    void gotoX(int col) override;
    void clrScr() override;
    void out(std::string_view text) override;
    void sendTo(int fd, std::string_view bytes) override;

    bool keyPressed() override;
    uint8_t readKey() override;
    void readLine() override;

    uint32_t ticks() override {
        return ticksByClock_ ? ticksNow() : ticks_.load(std::memory_order_relaxed);
    }
    DateTime now() override;

    // Sends everything written so far, the open row included (without a line
    // end), to the output descriptor. Done by itself at the end, before a
    // fatal error report and before waiting for input. With the writer
    // running, waits until it has carried out everything queued.
    void flush();

    // From now on the files created with an action, the deletions with an
    // action, the screen and sendTo go through a writer thread (see
    // platform/writer.h); a run that writes many files goes on compiling
    // meanwhile. Nothing changes when the thread cannot be had.
    void writeBehind();
    void writer_onSignal();  // from the signal handler

    // Files given from their kept copies so far (for tests).
    long keptCopiesGiven() const { return texts_.given(); }

    // Host directory of a drive ('A'..'Z'), empty when it is not mapped.
    std::string driveRoot(char drive) const;

private:
    // The components of a DOS path (code page 866) in one buffer, each an
    // end offset into it. Cleared, not freed: once its capacity has grown,
    // building a path allocates nothing, and neither does copying one into a
    // value of the same or a greater capacity.
    class Comps {
    public:
        void clear() {
            text_.clear();
            ends_.clear();
        }
        bool empty() const { return ends_.empty(); }
        size_t size() const { return ends_.size(); }
        std::string_view operator[](size_t i) const {
            size_t from = i == 0 ? 0 : ends_[i - 1];
            return std::string_view(text_).substr(from, ends_[i] - from);
        }
        void push(std::string_view c) {
            text_.append(c);
            ends_.push_back(text_.size());
        }
        void pop() {
            ends_.pop_back();
            text_.resize(ends_.empty() ? 0 : ends_.back());
        }
        void upperLatin();  // Latin letters of every component upper-cased

    private:
        std::string text_;
        std::vector<size_t> ends_;
    };

    // A path resolved to a drive (0..25) and its components, or to a host
    // absolute path (drive -1).
    struct Resolved {
        int drive = -1;
        Comps comps;
        bool trailingSep = false;
    };
    bool resolve(std::string_view dosPath, Resolved& r) const;
    bool hostComps(std::string_view rest, Resolved& r);
    bool toHost(const Resolved& r, std::string& out);
    bool matchEntry(std::string& path, size_t nameAt);
    bool hostToDos(std::string_view hostAbs, Resolved& r);

    // screen
    void putChar(char c);
    void endRow();
    void sendRowPart();
    void emit(std::string_view cp866);
    void sendOut();
    void afterOutput();
    static void handOver(void* self);  // the writer's screen hook
    // Free space at or above this is answered without waiting for the bytes
    // still queued (no threshold of the listings comes near it).
    static constexpr int64_t FREE_EXACT_BELOW = int64_t{64} << 20;

    // clock
    [[gnu::noinline]] uint32_t ticksNow();  // keeps a reading to its load
    uint32_t ticksAt(const struct timespec& ts, int64_t& toNextUs);
    void advanceTicks();

    // keyboard
    int readByte(int timeoutMs);  // -1: none in time (timeoutMs < 0 waits) or end of input
    void rawOn();

    std::array<std::string, 26> drives_;      // host dir per drive, "" = unmapped
    std::array<std::string, 26> driveReal_;   // realpath of it, for containment
    std::array<Comps, 26> curDir_;            // per drive, upper-cased
    int curDrive_ = 2;                        // -1: a host directory on no drive
    Comps hostDir_;                           // that directory, upper-cased
    std::string hostCur_;                     // and its host path

    // Scratch of the path operations, kept between calls so that their
    // capacity is reused.
    Resolved res_;
    std::string host_;      // host path of chDir, mkDir, erase and findAll
    std::string c866_;      // a host name in code page 866
    std::string entry_;     // host path of a search entry
    // Paths resolved lately whose last directory a watched listing answered:
    // the same DOS path gives the same host path while that listing keeps
    // its version and the current directories stay. In fixed storage, the
    // place given by the tail of the DOS path (a later path takes it).
    struct Recent {
        uint64_t key = 0;        // tail_key(dos)
        uint64_t version = 0;    // 0: free
        uint64_t dirsGen = 0;
        uint16_t dosLen = 0, hostLen = 0, dirLen = 0;
        bool missing = false;
        char dos[256];
        char host[512];
    };
    bool recalled(std::string_view dosPath, std::string& out);
    void remember(std::string_view dosPath, const std::string& host);
    static constexpr int RECENT_BITS = 6;
    std::array<Recent, size_t{1} << RECENT_BITS> recent_;
    uint64_t dirsGen_ = 1;   // changes with every change of a current directory
    Writer writer_;
    bool behind_ = false;        // the writer runs
    uint64_t screenGen_ = 1;     // changes with every change of the screen
    uint64_t handedGen_ = 0;     // the screen as last handed to the writer
    size_t handed_ = 0;          // bytes handed over and not yet sent
    std::string rowPart_;        // scratch of handOver
    DirCache dirs_;         // listings for the case-insensitive match and the search
    TextCache texts_;       // copies of the macro files
    struct Found {          // a search result before sorting
        SearchRec rec;      // Name: the DOS name, code page 866, upper-cased
        bool exact;         // the host spelling is the upper-cased one
        size_t hostAt, hostLen;  // the host spelling, in foundHosts_
    };
    std::vector<Found> found_;
    std::string foundHosts_;

    int outFd_, inFd_;
    bool outTty_ = false, inTty_ = false, rawConsole_ = false;
    char row_[80];
    int rowLen_ = 0, cur_ = 0, sent_ = 0;
    bool dirty_ = false;   // a sent column was overwritten
    static constexpr size_t SCREEN_BLOCK = 8192;
    std::string outBuf_;

    int pushback_ = -1;
    bool inEnd_ = false;

    // The tick counter is a word in memory that a thread of its own sets at
    // every tick from the clock, as the timer interrupt advances it under
    // DOS: a reading is one load. Frozen, it is set once and no thread runs;
    // where no thread can be started, every reading asks the clock.
    std::atomic<uint32_t> ticks_{0};
    bool ticksByClock_ = false;
    std::thread ticker_;
    std::mutex tickerMu_;
    std::condition_variable tickerWake_;
    bool tickerStop_ = false;
    // Owned by the ticker (by the reader where none runs):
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

// Checks every setting above before a program creates anything: empty
// means unset; a number must lie in its range, USMC_CONSOLE be cp866 and a
// drive an existing directory. False with problem set to the one line that
// names the first wrong setting.
bool check_settings(std::string& problem);
