// Files of the DOS world: text files read and written line by line (code
// page 866, CR LF) and untyped files read and written as byte blocks.
//
// Every byte goes through the Dos they were opened with (its file calls);
// the objects keep no descriptor and make no system call. A TextIn keeps a
// buffer of its own and the Dos path of its file; once a file object has
// opened a path of some length, opening and closing allocate nothing, so
// the run-wide file objects can be reused per file.
// Failures that the run cannot survive throw FatalIo; a file being written
// that fails is given up first (nothing of an output stays, the run log
// keeps what it holds). A file still open when its object goes (the stack
// unwound by a fatal error) is given up too: only a file closed by the
// program is complete.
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

    // Opens an existing file for reading; false (errno set) when it cannot
    // be opened (missing, a directory, no permission, unmapped drive).
    bool open(Dos& dos, std::string_view dosPath);
    bool isOpen() const { return dos_ != nullptr; }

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
    // Ctrl-Z) when they all lie in the buffer (a file no larger than the
    // buffer). False when more is still to be read. Reads at most the first
    // block (as eof() does); the position does not move.
    bool bufferedRest(std::string_view& rest);

    void close();

private:
    int readLineInto(char* dst, int cap);
    int peek();  // next byte or -1 at end (Ctrl-Z counts as end)
    bool fillBlock();
    void cutAtCtrlZ();
    Dos* dos_ = nullptr;
    int file_ = -1;
    bool ended_ = false;
    bool lastBlock_ = false;  // the buffer holds the file's last bytes
    Text dosPath_;
    size_t pos_ = 0, fill_ = 0;
    unsigned char buf_[8192];
};

class TextOut {
public:
    TextOut() = default;
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;
    ~TextOut();

    // Creates (replaces) the file; false (errno set) when it cannot be
    // created. how: see Publish.
    bool create(Dos& dos, std::string_view dosPath, Publish how = Publish::Whole) {
        return create(dos, dosPath, how, "cannot create");
    }
    // The same, where a file that cannot be created ends the run with the
    // fatal input/output error action.
    void create(Dos& dos, std::string_view dosPath, std::string_view action, Publish how = Publish::Whole);
    bool isOpen() const { return dos_ != nullptr; }

    void write(std::string_view text);
    void writeln(std::string_view text = {});  // text, then CR LF
    // Sends what is written so far to the disk (a record of the run that
    // a kill must not lose); a failed write is fatal.
    void flush();
    // Completes and closes the file; a failed write is the fatal
    // input/output error.
    void close();

private:
    bool create(Dos& dos, std::string_view dosPath, Publish how, std::string_view action);
    [[noreturn]] void fail(int err);
    Dos* dos_ = nullptr;
    int file_ = -1;
    Text dosPath_;
    std::string_view action_;  // what a failure to create it is called
};

class BinFile {
public:
    BinFile() = default;
    BinFile(const BinFile&) = delete;
    BinFile& operator=(const BinFile&) = delete;
    ~BinFile();

    bool openRead(Dos& dos, std::string_view dosPath);  // false (errno set) when it cannot be opened
    bool create(Dos& dos, std::string_view dosPath) {   // false (errno set) when it cannot be created
        return create(dos, dosPath, "cannot create", false);
    }
    // Created, or the run ends with the fatal error action.
    void create(Dos& dos, std::string_view dosPath, std::string_view action);
    bool isOpen() const { return dos_ != nullptr; }

    int64_t size();                             // size of the open file in bytes
    size_t read(void* dst, size_t count);       // bytes actually read; read error is fatal
    void write(const void* src, size_t count);  // all or the fatal error (nothing of the file stays)
    void close();

private:
    bool create(Dos& dos, std::string_view dosPath, std::string_view action, bool);
    [[noreturn]] void fail(int err, bool writing);
    Dos* dos_ = nullptr;
    int file_ = -1;
    bool writing_ = false;
    Text dosPath_;
    std::string_view action_;  // what a failure to create it is called
};

// True when the directory holds an entry of that name, whatever it is (a
// dangling link, a FIFO, a file that cannot be read).
bool dos_entry_exists(Dos& dos, std::string_view dosPath);
// Deletes the regular file found under that DOS path (any case), without
// opening it; a directory, a link, a device or no entry is left alone. A
// deletion that fails ends the run with the fatal error action.
void dos_erase_regular(Dos& dos, std::string_view dosPath, std::string_view action);
