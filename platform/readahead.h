// Sources read ahead: while the compiler works on one source, a thread of
// the layer's own opens and reads the next one, so that opening it later
// costs the program no system call.
//
// Only a small regular file is read ahead (one that fits the reader's
// buffer), and only whole; anything else (a file too large, missing, not
// readable, not a regular file, a read that fails) is left for the program
// to open itself, with its usual errors. A file is read at most one source
// earlier than the program asks for it. Two places: one the program takes
// from, one the thread fills.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class ReadAhead {
public:
    static constexpr size_t CAP = 8192;  // the text reader's buffer

    ReadAhead() = default;
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    bool start();  // false: nothing is read ahead
    bool running() const { return thread_.joinable(); }

    // The file at host will be read soon. Ignored while both places are
    // taken.
    void want(std::string_view host);
    // The bytes of the file at host when it was read ahead whole: copied to
    // dst (CAP bytes), their count in n. Waits while the thread is reading
    // it. False when it was not (the place is given up either way).
    bool take(std::string_view host, unsigned char* dst, size_t& n);

private:
    enum State : int { Free, Wanted, Reading, Read, Failed };
    struct Place {
        std::atomic<int> state{Free};
        std::string host;
        size_t n = 0;
        unsigned char bytes[CAP];
    };
    void run();
    void readInto(Place& p);

    Place places_[2];
    std::mutex mu_;
    std::condition_variable wake_, done_;
    bool stop_ = false;
    std::thread thread_;
};
