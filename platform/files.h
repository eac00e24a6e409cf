// Files of the DOS world: text files read and written line by line (code
// page 866, CR LF) and untyped files read and written as byte blocks.
//
// Each object owns a fixed buffer, a host descriptor and the host path of its
// file; the path keeps its capacity, so once a file object has opened a path
// of some length, opening and closing allocate nothing and the run-wide file
// objects can be reused per file.
// Failures that the run cannot survive throw FatalIo; a write that fails or
// stops short removes the partial file before it does.
//
// A file created with an action (the failure it is) is written by the Dos's
// writer when it has one (platform/writer.h): the creation, the writes and
// the close are queued, and a failure of any of them ends the run there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/str.h"
#include "platform/dos.h"

class TextIn {
public:
    TextIn() = default;
    TextIn(const TextIn&) = delete;
    TextIn& operator=(const TextIn&) = delete;
    ~TextIn();

    // Opens an existing file for reading; false when it cannot be opened
    // (missing, a directory, no permission, unmapped drive).
    bool open(Dos& dos, std::string_view dosPath);
    bool isOpen() const { return fd_ != -1; }

    // True at the end of the file: no byte left, or the next byte is Ctrl-Z.
    bool eof();

    // Reads the next line (ended by LF or CR LF, or by the end of the file)
    // into line, keeping at most N characters; the rest of the physical line
    // is skipped. At the end of the file line becomes empty. A read error is
    // the fatal input/output error.
    template <int N>
    void readLine(Str<N>& line) {
        int n = readLineInto(line.s, N);
        line.len = static_cast<uint8_t>(n);
    }

    // The bytes from the reading position to the end of the file (before a
    // Ctrl-Z) when they all lie in the buffer: a kept copy, or a file no
    // larger than the buffer. False when more is still to be read. Reads at
    // most the first block (as eof() does); the position does not move.
    bool bufferedRest(std::string_view& rest);

    void close();

private:
    int readLineInto(char* dst, int cap);
    int peek();  // next byte or -1 at end (Ctrl-Z counts as end)
    bool fillBlock();
    void cutAtCtrlZ();
    static constexpr int FROM_COPY = -2;  // fd_ of a file read from its kept copy
    int fd_ = -1;
    bool ended_ = false;
    bool regular_ = false;    // a regular file: a short read is its end
    bool lastBlock_ = false;  // the buffer holds the file's last bytes
    Text dosPath_;
    std::string hostPath_;
    size_t pos_ = 0, fill_ = 0;
    size_t got_ = 0;  // bytes the last read gave (fill_ ends at a Ctrl-Z)
    unsigned char buf_[8192];
};

class TextOut {
public:
    TextOut() = default;
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;
    ~TextOut();

    // Creates (replaces) the file; false when it cannot be created.
    bool create(Dos& dos, std::string_view dosPath);
    // The same, where a file that cannot be created ends the run with the
    // fatal input/output error action (now, or when the writer gets there).
    void create(Dos& dos, std::string_view dosPath, std::string_view action);
    bool isOpen() const { return fd_ >= 0 || file_ >= 0; }

    void write(std::string_view text);
    void writeln(std::string_view text = {});  // text, then CR LF
    // Sends what the buffer holds to the file; a failed write is fatal.
    void flush();
    // Flushes and closes; a failed write is the fatal input/output error.
    void close();
    // Kept when the program is killed (the run log): its buffer is written
    // out. Every other file being written is removed then. Given before
    // the file is created.
    void keepOnSignal() { keep_ = true; }

private:
    friend void files_on_signal();
    [[noreturn]] void fail(int err);
    void uncount();
    Writer* writer_ = nullptr;
    Writer* counted_ = nullptr;  // written here while that Dos has a writer (Writer::ownFiles)
    int file_ = -1;  // the writer's number of the file, or -1
    int fd_ = -1;
    bool regular_ = false;  // a regular file: removed when a write fails
    bool keep_ = false;
    Text dosPath_;
    std::string hostPath_;
    size_t fill_ = 0;
    unsigned char buf_[8192];
};

class BinFile {
public:
    BinFile() = default;
    BinFile(const BinFile&) = delete;
    BinFile& operator=(const BinFile&) = delete;
    ~BinFile();

    bool openRead(Dos& dos, std::string_view dosPath);  // false when it cannot be opened
    bool create(Dos& dos, std::string_view dosPath);    // false when it cannot be created
    // Created, or the run ends with the fatal error action (see TextOut).
    void create(Dos& dos, std::string_view dosPath, std::string_view action);
    bool isOpen() const { return fd_ >= 0 || file_ >= 0; }

    int64_t size();                           // size of the open file in bytes
    size_t read(void* dst, size_t count);     // bytes actually read; read error is fatal
    void write(const void* src, size_t count);  // all or the fatal error (partial file removed)
    void close();

private:
    friend void files_on_signal();
    [[noreturn]] void fail(int err, bool writing);
    void uncount();
    Writer* writer_ = nullptr;
    Writer* counted_ = nullptr;  // written here while that Dos has a writer (Writer::ownFiles)
    int file_ = -1;        // the writer's number of the file, or -1
    int64_t written_ = 0;  // bytes given to the writer
    int fd_ = -1;
    bool writing_ = false;
    bool regular_ = false;  // a regular file: removed when a write fails
    Text dosPath_;
    std::string hostPath_;
};

// True when a file or directory exists under that DOS path.
bool dos_exists(Dos& dos, std::string_view dosPath);
// True when the directory holds an entry of that name, whatever it is (a
// dangling link, a FIFO, a file that cannot be read).
bool dos_entry_exists(Dos& dos, std::string_view dosPath);
// True when a regular file (not a directory, link or device) is found under
// that DOS path; it is not opened.
bool dos_regular_file(Dos& dos, std::string_view dosPath);
// Deletes the regular file found under that DOS path (any case), without
// opening it; a directory, a link, a device or no entry is left alone.
// False, with errno set, only when the deletion fails.
bool dos_erase_regular(Dos& dos, std::string_view dosPath);
// The same, where a failed deletion ends the run with the fatal error action
// (now, or when the Dos's writer gets there).
void dos_erase_regular(Dos& dos, std::string_view dosPath, std::string_view action);

// Files are opened for reading only when they are regular files (never
// waiting on a FIFO or a device); a refused opening leaves errNotRegular in
// errno.

// Called by the handler of SIGINT, SIGTERM and SIGHUP: every file being
// written is removed, except the ones kept on a signal, which are written
// out and closed. Only calls that are safe in a signal handler.
void files_on_signal();
