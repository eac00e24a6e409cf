// Writing behind: one thread that carries out a run's changes to files, in
// the order the program made them, while the compiler goes on.
//
// It is a plain background-job queue: the program hands over whole changes
// (a complete output file to put in place, an old file to delete, bytes for
// the screen, the run log or standard error), one mutex and one condition
// variable guard the queue, and the thread takes them in order. The program
// asks the thread nothing about the world; it waits for it only where its
// next step needs the changes done (see LinuxDos).
//
// A change that fails ends the run as it would have ended at that point
// without the thread: everything queued before it is done, nothing queued
// after it is ever carried out, the screen and the run log show what they
// held then (the screen's open row of that moment included), and the
// program reports that failure at its next call of the layer.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dos.h"

class Writer {
public:
    enum class Kind : uint8_t {
        Whole,   // bytes into temp (created), then renamed to host
        Remove,  // host deleted when it is a regular file (gone already: done)
        Send,    // bytes to fd; hold: kept until a block is full or a Flush
        Flush,   // what is held for fd written out
    };
    struct Job {
        Kind kind = Kind::Send;
        int fd = -1;
        bool hold = false;
        bool afterScreen = false;  // Send: the screen's held bytes go first (standard error)
        bool unnamed = false;      // may be made without a name and linked (O_TMPFILE)
        bool replacing = false;    // a regular file stands under host: the new one takes its mode
        mode_t mode = 0;
        uint64_t key = 0;  // of host, for waitFor (Whole and Remove)
        std::string host, temp, bytes;
        std::string row;  // the screen's open row when it was queued, as sent
        Text dosPath;     // for the fatal report
        std::string_view createAction, action;
    };

    // screenFd: where held screen bytes and the open row go on a failure.
    explicit Writer(int screenFd) : screenFd_(screenFd) {}
    ~Writer() { stop(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Starts the thread; false when none can be had (nothing is queued then).
    bool start();
    bool running() const { return thread_.joinable(); }
    // Carries out what is queued, then ends the thread.
    void stop();

    // A free job to fill (waits while every job is queued); push hands it
    // over. Only the program's thread calls them.
    Job& take();
    void push(Job& j);
    // Until the queue is carried out; until no queued Whole or Remove has
    // that key.
    void drain();
    void waitFor(uint64_t key);
    // Whether a Whole or Remove of that key may still be queued.
    bool pending(uint64_t key);
    // Bytes of Whole files still queued (for the free-space figure).
    int64_t pendingBytes();

    // The failure that stopped the thread, once there is one.
    bool failed();
    const FatalIo& failure() const { return failure_; }

    // Carries out a Whole or a Remove now: 0, or the error number with
    // step set (Create when the file or the deletion could not be made).
    static int carryOut(Job& j, IoStep& step);
    static uint64_t keyOf(std::string_view host);

    enum class Need : uint8_t { Nothing, Room, Drain, Key };
    void run();
    bool ready() const;
    void await(std::unique_lock<std::mutex>& hold, Need need, uint64_t key);
    bool doJob(Job& j);
    void fail(Job& j, int err, IoStep step);
    int writeHeld(int fd);
    std::string& held(int fd);

    // The room of a file's bytes taken at the start (larger files grow it).
    static constexpr size_t FILE_ROOM = 16384;

private:
    static constexpr size_t JOBS = 64;
    static constexpr size_t WAKE_AT = 8;  // queued changes that wake a sleeping thread
    static constexpr size_t BLOCK = 8192;
    int screenFd_;
    std::thread thread_;
    std::mutex mu_;
    std::condition_variable wake_;  // the thread: work came, or stop
    std::condition_variable done_;  // the program: a job was done or freed
    std::array<Job, JOBS> jobs_;
    std::array<uint16_t, JOBS> ring_{};  // queued job numbers, in order
    size_t head_ = 0, count_ = 0;        // the ring's first and how many
    std::vector<uint16_t> free_;
    size_t busy_ = 0;  // taken by the thread, not yet done
    bool stop_ = false;
    // Read by the program without the lock (every call of the layer looks
    // at them); written under it.
    std::atomic<bool> failed_{false};
    bool sleeping_ = false;      // the thread waits for work
    Need need_ = Need::Nothing;  // what the program waits for
    uint64_t needKey_ = 0;
    Job* spare_ = nullptr;  // the program's next job, taken ahead
    int64_t pendingBytes_ = 0;
    std::array<std::atomic<uint16_t>, 4096> keys_{};  // queued Whole and Remove jobs by key
    FatalIo failure_;
    // Bytes held for a descriptor (the screen, the run log), the thread's own.
    struct Held {
        int fd = -1;
        std::string bytes;
    };
    std::array<Held, 4> held_;
};
