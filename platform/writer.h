// Files written behind the compiler's back: a thread of the program's own
// carries out, in the order the program made them, the creations, writes,
// closes and deletions of the files a run writes, and sends the screen and
// the diagnostics; the program goes on compiling as soon as a change is
// queued.
//
// What anyone can see stays what it would be if the program did each change
// itself at the moment it asked for it:
// - The program asks the file system nothing that a queued change could
//   answer differently: before it opens, tests or deletes a path that a
//   queued change names, or reads a directory where one is queued, it waits
//   until the queue has been carried out (waitFor, waitForDir); so does
//   every change it still makes itself (drain).
// - The screen and the diagnostics go through the queue too, so they show
//   exactly what was done before.
// - When a queued change fails, the thread ends the program as the program
//   itself would have ended there: the partial file is removed, every other
//   file being written keeps what was written to it up to then, the screen
//   shows what it showed at that moment, the fatal line follows on standard
//   error, and the exit status is the one of that failure. What the program
//   did after it (queued or not) is never seen. While the program writes a
//   file of its own, the failure is thrown to it instead (ownFiles).
// - A signal that ends the run lets the thread carry out what was queued
//   before it; then the files still being written are removed, except the
//   ones kept on a signal (the run log), which keep all they were given.
//
// The queue is a ring of fixed size made once: nothing is allocated per
// file. Records are laid out one after another in it; only the program's
// thread adds records and only the writer's thread takes them.
#pragma once

#include <sys/types.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/dos.h"
#include "platform/watch.h"

class Writer {
public:
    // outFd: the screen. program: the name the fatal line begins with.
    Writer(int outFd, const char* program);
    ~Writer();  // stop()
    // Carries out what is queued, then ends the thread; nothing is queued
    // after it.
    void stop();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Starts the thread; false when it cannot be had (the caller then writes
    // its files itself).
    bool start();
    bool running() const { return thread_.joinable(); }

    // Called before a file change is queued: the screen layer hands over
    // what it holds (held(), row()) so that a failure shows it.
    void setScreenHook(void (*hook)(void*), void* ctx) {
        hook_ = hook;
        hookCtx_ = ctx;
    }
    // The directory watcher: the thread reads its reports and hands them on
    // (Watcher::relayOn); where it cannot, it announces each change the
    // kernel reports just before it makes it.
    void setWatcher(Watcher* w) { watcher_ = w; }
    // Called on the writer's thread before the program ends after a failed
    // change (the terminal is put right).
    void setEndHook(void (*hook)()) { endHook_ = hook; }

    // --- the changes: the program's thread only ---
    // A file to be created (replaced) at host; exclusive: under a name known
    // to be free. Text files are written in blocks of TEXT_BLOCK bytes (as
    // the program's own text writer does), binary files as each write comes.
    // When it cannot be created the run ends with action as the failure.
    // keep: kept when a signal ends the run. wd: the watch that reports the
    // creation to the watcher, or -1. Returns the file's number.
    int open(std::string_view host, std::string_view dosPath, std::string_view action, bool exclusive, bool text,
             bool keep, int wd);
    void data(int file, const void* bytes, size_t count);
    void flush(int file);  // a text file's block so far goes to the disk
    void close(int file);
    // Deletes the file at host; wd as for open.
    void unlink(std::string_view host, std::string_view dosPath, std::string_view action, int wd);
    // Bytes to a descriptor (the screen, standard error), in their order.
    void send(int fd, std::string_view bytes);
    // What the screen holds but has not sent (held) and what of its open
    // row it would still send (row): shown when a change fails.
    void held(std::string_view bytes);
    void row(std::string_view bytes);

    // Waits until everything queued has been carried out.
    void drain();
    // The program opens (1) or closes (-1) a file it writes itself. While
    // it has any open, it waits for each change it queues and a failed
    // change is thrown (FatalIo) by the call that queued it, so that the
    // program ends the run itself and its own files keep what it wrote.
    void ownFiles(int delta);
    // The same, but only when a file still being written (or whose close is
    // not carried out yet) or a queued deletion is host, or lies in the
    // directory dir.
    void waitFor(std::string_view host);
    void waitForDir(std::string_view dir);
    // Bytes queued for files and not yet written.
    int64_t pendingBytes() const { return queuedBytes_ - writtenBytes_.load(std::memory_order_acquire); }

    // From the handler of a signal that ends the run (see above).
    void onSignal();

    static constexpr size_t TEXT_BLOCK = 8192;

private:
    enum Kind : uint8_t { Open, Data, Flush, Close, Unlink, Send, Held, Row, Wrap };
    struct Rec {
        uint8_t kind;
        uint8_t file;
        uint8_t flags;
        uint8_t fd;
        uint32_t len;  // bytes after the header
    };
    enum : uint8_t { fExclusive = 1, fText = 2, fKeep = 4 };
    struct File {
        int fd = -1;
        bool text = false, keep = false, regular = false;
        std::string host, dosPath, action;
        size_t fill = 0;
        unsigned char buf[TEXT_BLOCK];
    };
    // Paths the queue names (a file being written, a deletion), for
    // waitFor, by a hash of the path or of its directory: how many files
    // there are open, and the last record that names one.
    struct Place {
        uint32_t open = 0;
        uint64_t until = 0;
    };

    static constexpr size_t RING = 512 * 1024;
    static constexpr int FILES = 16;
    // Each side also looks by itself this often while it waits for the
    // other (a signal handler cannot wake anyone).
    static constexpr std::chrono::milliseconds LOOK_EVERY{20};
    static constexpr size_t PLACES = 1024;

    // the program's side
    char* reserve(Kind kind, uint8_t file, uint8_t flags, uint8_t fd, size_t len);
    void seal();
    void publish();
    void wake();
    void waitRoom(size_t need);
    void waitDone(uint64_t seq);
    void beforeChange();
    void settle();
    void endOf(Kind kind, int file);
    void forget(int file);
    static uint64_t fnv1a(std::string_view s);
    static void placesOf(std::string_view host, uint32_t& path, uint32_t& dir);
    void name(std::string_view host, uint64_t until, bool open, uint32_t& path, uint32_t& dir);
    bool named(const Place& p) const;
    static void putField(char*& p, std::string_view s);
    static void putWatch(char*& p, int wd);
    void reported();
    void rouse();

    // the writer's side
    void run();
    void carryUpTo(uint64_t& tail, uint64_t head);
    void carry(const Rec& r, const char* p);
    bool writeBlock(File& f);
    void fail(File* f, std::string_view dosPath, std::string_view host, std::string_view action, int err,
                           IoStep step);
    static std::string_view field(const char*& p);

    int outFd_;
    const char* program_;
    char* ring_ = nullptr;
    // head_: the end of what is published; tail_: the end of what the thread
    // has carried out. Both grow without bound; ring positions are taken
    // modulo RING.
    // (Each on a line of its own: the two threads write them.)
    alignas(64) std::atomic<uint64_t> head_{0};
    alignas(64) std::atomic<uint64_t> tail_{0};
    alignas(64) uint64_t tailSeen_ = 0;  // tail_ as the program's side saw it last
    uint64_t pos_ = 0;           // the end of what is laid out (>= head_)
    uint64_t stage_ = 0;         // the open data record, or ~0 when none
    int stageFile_ = -1;
    uint64_t seq_ = 0;           // records laid out
    alignas(64) std::atomic<uint64_t> done_{0};  // records carried out
    int64_t queuedBytes_ = 0;
    std::atomic<int64_t> writtenBytes_{0};
    bool used_[FILES] = {};
    uint32_t pathAt_[FILES] = {}, dirAt_[FILES] = {};  // each file's places
    // Set while a record is being laid out: a signal then publishes nothing
    // more.
    volatile sig_atomic_t busy_ = 0;
    struct Busy {
        volatile sig_atomic_t& b;
        explicit Busy(volatile sig_atomic_t& flag) : b(flag) { b = b + 1; }
        ~Busy() { b = b - 1; }
    };
    Place paths_[PLACES], dirs_[PLACES];

    alignas(64) std::atomic<bool> sleeping_{false}, stop_{false}, waiting_{false};
    std::atomic<uint64_t> wantDone_{0}, wantTail_{0};  // what the waiting side waits for
    std::atomic<bool> signalled_{false}, parked_{false};
    std::mutex mu_;
    std::condition_variable done_cv_;
    int wakeFd_ = -1;        // eventfd: wakes the thread from its wait
    bool relaying_ = false;  // the thread reads the kernel's reports (the thread's)
    std::thread thread_;

    void (*hook_)(void*) = nullptr;
    void* hookCtx_ = nullptr;
    void (*endHook_)() = nullptr;
    int ownOpen_ = 0;                      // files the program writes itself
    std::atomic<bool> handOver_{false};    // ownOpen_ > 0, for the thread
    std::atomic<bool> failed_{false};      // failure_ waits to be thrown
    FatalIo failure_;
    Watcher* watcher_ = nullptr;

    // the writer's thread only
    File files_[FILES];
    std::string held_, row_;
};
