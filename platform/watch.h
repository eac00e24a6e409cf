// The kernel's reports of changes in the directories and files whose
// listings and copies a run keeps (inotify).
//
// One descriptor, read without waiting. The kernel raises a real-time
// signal on the thread for every report it queues, and the handler only
// counts; so asking whether anything happened costs no system call, and the
// queue is read only after the kernel said it holds something. The
// program's own changes are reported too: each one whose report is certain
// is announced (expect()), and as long as the count of signals is exactly
// that of the reports announced, nobody else changed anything and the queue
// need not be read yet (it is read once a thousand of them wait, or with
// the next report of another's change; applying them again changes
// nothing). Where the real-time signal cannot be had, SIGIO counts (it does
// not queue, so every signal means a read); where neither can (blocked or
// handled by someone else at start), every question reads the queue once
// (an empty queue answers at once).
//
// While the writer's thread (writer.h) runs, it reads the queue itself
// instead and hands the reports on (relayOn): no signal is raised for the
// files a run writes.
//
// Only file systems whose every change passes through this kernel report
// all changes: on network and user-space file systems another host or the
// server changes files without an event, so nothing there is watched.
#pragma once

#include <signal.h>
#include <sys/inotify.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

class Watcher {
public:
    struct Event {
        int wd = -1;            // -1 with IN_Q_OVERFLOW: events were lost
        uint32_t mask = 0;
        std::string_view name;  // the entry of a watched directory, else empty
    };

    // What a directory watch reports: names coming and going, and the
    // directory itself going away or changing.
    static constexpr uint32_t DIR_EVENTS = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                           IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;
    // What a file watch reports: any write, any change of its status (links,
    // times, mode), the file going away.
    static constexpr uint32_t FILE_EVENTS =
        IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

    // enabled false: nothing is watched (the checks by time are used).
    explicit Watcher(bool enabled);
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    bool on() const { return fd_ >= 0; }

    // A watch on what the descriptor fd has open (its inode: two paths of one
    // directory give the same watch); -1 when it cannot be watched.
    int watch(int fd, uint32_t events);
    void unwatch(int wd);

    // One report of a change of this program's own is certain to come.
    void expect() { ++expected_; }
    // The same from another thread (the writer's): it adds one here just
    // before it makes the change.
    std::atomic<uint32_t>* announced() { return &announced_; }
    // The signals of the reports go to the calling thread from now on
    // (another thread of the program, whose handling of them is only the
    // counting): taken receives them, for the thread to let them in.
    // signalsBack() sends them to the thread that made the watcher again.
    void signalsHere(sigset_t& taken);
    void signalsBack();
    // An announced report that will not come after all (the name was taken
    // meanwhile): the queue is read at the next question.
    void resync() { resync_.store(true, std::memory_order_release); }
    // True when events may be waiting; next() then gives them in order.
    bool pending();
    bool next(Event& e);

    // --- reports read by another thread (the writer's) ---
    // From relayOn() on, the kernel raises no signal: the thread that makes
    // the program's changes reads the queue itself (handOn(), after each of
    // its own changes and whenever the queue wakes it) and hands every
    // report on to pending() and next(), which then ask the kernel nothing.
    // relayOff() (on that thread, at its end): signals as before.
    bool relayOn();
    void relayOff();
    int fd() const { return fd_; }
    void handOn();

    // Whether every change of the file system that holds what fd has open
    // is reported (a local file system).
    static bool reportsChanges(int fd);

private:
    static constexpr uint32_t UNREAD_MAX = 1024;
    int fd_ = -1;
    pid_t owner_ = 0;         // the thread the signals go to at first
    bool signalled_ = false;  // the kernel raises a signal for this descriptor
    bool exact_ = false;      // one signal for every report (a real-time signal)
    uint32_t seen_ = 0;       // signals counted when the queue was last asked
    uint32_t seenPlain_ = 0;  // plain SIGIO signals then
    uint32_t expected_ = 0;   // reports of our own changes announced since
    std::atomic<uint32_t> announced_{0};  // announced by the writer, not yet counted
    std::atomic<bool> resync_{false};
    uint32_t unread_ = 0;     // reports of our own changes left in the queue
    bool more_ = false;       // the queue may hold more than was read
    size_t pos_ = 0, len_ = 0;
    alignas(struct inotify_event) char buf_[16384];

    // The reports handed on: whole events one after another in a ring of
    // bytes; the thread adds, the program takes. Lost: the ring was full
    // (taken as a lost report of the kernel's).
    static constexpr size_t RELAY = 256 * 1024;
    size_t relayTake(char* dst, size_t cap);
    void relayPut(const char* ev, size_t n);
    std::atomic<bool> relay_{false};
    alignas(64) std::atomic<uint64_t> relayIn_{0};
    alignas(64) std::atomic<uint64_t> relayOut_{0};
    std::atomic<bool> relayLost_{false};
    char relayRing_[RELAY];
    alignas(struct inotify_event) char readBuf_[16384];
};
