// Text and untyped files of the DOS world.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/hostio.h"
#include "platform/writer.h"

namespace {

// Opens the host file of a DOS path; -1 when it cannot be opened or when it
// is a directory, with errno saying why (ENOENT for a path that does not
// resolve). host receives the host path. Nothing is opened with a wait (a
// FIFO would block until the other side comes): a FIFO to write without a
// reader is refused, and a file to read must be a regular file, checked
// before any byte is read.
int open_resolved(Dos& dos, int flags, const std::string& host, bool& regular, struct stat* status = nullptr);

int open_host(Dos& dos, std::string_view dosPath, int flags, std::string& host, bool& regular) {
    regular = false;
    if (dosPath.empty() || !dos.hostPath(dosPath, host) || host.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (!(flags & O_CREAT)) return open_resolved(dos, flags, host, regular);
    if (Writer* w = dos.writer()) w->drain();  // a change made here comes after the queued ones
    // A name known to be free is made exclusively: what opens is then a new
    // regular file, and needs no status.
    bool made = false;
    int fd = host_create(host.c_str(), dos.knownMissing(host), regular, &made);
    if (fd >= 0) dos.noteCreated(host, made);
    return fd;
}

// The same for reading a path already resolved to host; status receives
// the file's.
int open_resolved(Dos& dos, int flags, const std::string& host, bool& regular, struct stat* status) {
    regular = false;
    // What is opened is what the queued changes leave.
    if (Writer* w = dos.writer()) w->waitFor(host);
    int fd;
    do {
        fd = ::open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        struct stat st;
        if (errno == ENXIO && ::stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) errno = errNotRegular;
        return -1;
    }
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0) err = errno;
    else if (S_ISDIR(st.st_mode)) err = EISDIR;
    else if (!S_ISREG(st.st_mode)) err = errNotRegular;
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    // A regular file never waits: its flags are left as they are.
    regular = true;
    if (status) *status = st;
    return fd;
}

// Files being written, for the signal handler; a fixed table, so that
// nothing is allocated on the way.
constexpr int MAX_WRITING = 16;
TextOut* g_text[MAX_WRITING];
BinFile* g_bin[MAX_WRITING];

template <typename F>
void enter(F* (&table)[MAX_WRITING], F* f) {
    for (F*& slot : table)
        if (slot == nullptr || slot == f) {
            slot = f;
            return;
        }
}

template <typename F>
void leave(F* (&table)[MAX_WRITING], F* f) {
    for (F*& slot : table)
        if (slot == f) slot = nullptr;
}

// True while a file this program writes itself is open. The writer is then
// not given new files: a failure it met would end the run without what
// that file still holds in its buffer (the program's own end writes it).
bool writing_itself() {
    for (TextOut* f : g_text)
        if (f) return true;
    for (BinFile* f : g_bin)
        if (f) return true;
    return false;
}

}  // namespace

// --- TextIn ----------------------------------------------------------------

TextIn::~TextIn() { close(); }

bool TextIn::open(Dos& dos, std::string_view dosPath) {
    close();
    if (dosPath.empty() || !dos.hostPath(dosPath, hostPath_) || hostPath_.empty()) {
        errno = ENOENT;
        return false;
    }
    dosPath_ = dosPath;
    ended_ = lastBlock_ = regular_ = false;
    pos_ = fill_ = 0;
    if (dos.knownMissing(hostPath_)) {  // the kept listing of its directory has no such name
        errno = ENOENT;
        return false;
    }
    // A macro file read before comes from its kept copy.
    std::string_view kept = dos.keptText(hostPath_);
    if (!kept.empty() && kept.size() <= sizeof buf_) {
        std::memcpy(buf_, kept.data(), kept.size());
        fill_ = kept.size();
        ended_ = true;
        fd_ = FROM_COPY;
        cutAtCtrlZ();
        return true;
    }
    bool regular;
    struct stat st;
    fd_ = open_resolved(dos, O_RDONLY, hostPath_, regular, &st);
    if (fd_ < 0) return false;
    regular_ = regular;
    // A small file is read whole at once and, read before, kept.
    if (regular && st.st_size > 0 && static_cast<size_t>(st.st_size) <= sizeof buf_ &&
        dos.willKeep(hostPath_, fd_, st)) {
        struct timespec readAt;
        // A clock that cannot be read counts as the epoch: the copy is then
        // never trusted by its age.
        if (clock_gettime(CLOCK_REALTIME_COARSE, &readAt) != 0) readAt = {0, 0};
        bool whole = fillBlock() && got_ == static_cast<size_t>(st.st_size);
        dos.keepText(hostPath_, st, readAt,
                     whole ? std::string_view(reinterpret_cast<const char*>(buf_), got_) : std::string_view());
    }
    return true;
}

void TextIn::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ended_ = lastBlock_ = false;
    pos_ = fill_ = 0;
}

// Reads the next block of the file; false at its end. A Ctrl-Z ends the
// file: the block is cut there.
bool TextIn::fillBlock() {
    ssize_t n;
    do {
        n = ::read(fd_, buf_, sizeof buf_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        int err = errno;
        ended_ = true;
        pos_ = fill_ = got_ = 0;
        fatal_sys(dosPath_, hostPath_, "cannot read", err, IoStep::Read);
    }
    pos_ = 0;
    fill_ = got_ = static_cast<size_t>(n);
    // A regular file gives fewer bytes than asked only at its end.
    lastBlock_ = regular_ && fill_ < sizeof buf_;
    cutAtCtrlZ();
    return n > 0;
}

void TextIn::cutAtCtrlZ() {
    if (const void* z = std::memchr(buf_ + pos_, 0x1A, fill_ - pos_)) {
        fill_ = static_cast<size_t>(static_cast<const unsigned char*>(z) - buf_);
        lastBlock_ = true;
    }
}

int TextIn::peek() {
    if (fd_ == -1) return -1;
    if (pos_ >= fill_ && (ended_ || lastBlock_ || !fillBlock() || pos_ >= fill_)) {
        ended_ = true;
        pos_ = fill_ = 0;
        return -1;
    }
    return buf_[pos_];
}

bool TextIn::eof() { return peek() < 0; }

bool TextIn::bufferedRest(std::string_view& rest) {
    if (peek() >= 0 && !ended_ && !lastBlock_) return false;
    rest = std::string_view(reinterpret_cast<const char*>(buf_ + pos_), fill_ - pos_);
    return true;
}

int TextIn::readLineInto(char* dst, int cap) {
    int n = 0;
    while (peek() >= 0) {  // the buffer holds the next bytes of the line
        const unsigned char* b = buf_ + pos_;
        size_t avail = fill_ - pos_;
        const auto* lf = static_cast<const unsigned char*>(std::memchr(b, '\n', avail));
        size_t k = lf ? static_cast<size_t>(lf - b) : avail;
        bool cr = k > 0 && b[k - 1] == '\r';  // before the LF, or the block's last byte
        size_t len = cr ? k - 1 : k;
        size_t take = std::min(len, static_cast<size_t>(cap - n));
        std::memcpy(dst + n, b, take);
        n += static_cast<int>(take);
        pos_ += k;
        if (lf) {  // LF or CR LF ends the line
            ++pos_;
            break;
        }
        if (!cr) continue;  // the line goes on in the next block
        if (peek() == '\n') {  // CR LF across two blocks
            ++pos_;
            break;
        }
        if (n < cap) dst[n++] = '\r';  // a CR alone is a character of the line
    }
    return n;
}

// --- TextOut ---------------------------------------------------------------

TextOut::~TextOut() {
    if (isOpen()) {
        try {
            close();
        } catch (const FatalIo&) {
            // the partial file is already removed
        }
    }
}

bool TextOut::create(Dos& dos, std::string_view dosPath) {
    if (isOpen()) close();
    fd_ = open_host(dos, dosPath, O_WRONLY | O_CREAT | O_TRUNC, hostPath_, regular_);
    if (fd_ < 0) return false;
    dosPath_ = dosPath;
    fill_ = 0;
    enter(g_text, this);
    counted_ = dos.writer();
    if (counted_) counted_->ownFiles(1);
    return true;
}

// Queues the creation of the file of dosPath with the writer: the host path
// is resolved now, and the listing of its directory shows the file from now
// on. -1 when the path does not resolve.
static int queue_create(Dos& dos, Writer& w, std::string_view dosPath, std::string_view action, bool text,
                        bool keep, std::string& host) {
    if (writing_itself()) return -1;
    if (dosPath.empty() || !dos.hostPath(dosPath, host) || host.empty() || !dos.writesBehind(host)) return -1;
    bool isNew = dos.knownMissing(host);
    int wd = dos.noteCreatedLater(host, isNew);
    return w.open(host, dosPath, action, isNew, text, keep, wd);
}

void TextOut::create(Dos& dos, std::string_view dosPath, std::string_view action) {
    if (isOpen()) close();
    Writer* w = dos.writer();
    if (w) {
        file_ = queue_create(dos, *w, dosPath, action, true, keep_, hostPath_);
        if (file_ >= 0) {
            writer_ = w;
            dosPath_ = dosPath;
            return;
        }
    }
    if (!create(dos, dosPath)) fatal_sys(dos, dosPath, action, errno, IoStep::Create);
}

void TextOut::write(std::string_view text) {
    if (file_ >= 0) {
        writer_->data(file_, text.data(), text.size());
        return;
    }
    if (fd_ < 0) return;
    while (!text.empty()) {
        size_t room = sizeof buf_ - fill_;
        size_t n = text.size() < room ? text.size() : room;
        std::memcpy(buf_ + fill_, text.data(), n);
        fill_ += n;
        text.remove_prefix(n);
        if (fill_ == sizeof buf_) flush();
    }
}

void TextOut::writeln(std::string_view text) {
    write(text);
    write("\r\n");
}

void TextOut::flush() {
    if (file_ >= 0) writer_->flush(file_);
    if (fd_ < 0 || fill_ == 0) return;
    if (!host_write_all(fd_, buf_, fill_)) fail(errno);
    fill_ = 0;
}

void TextOut::uncount() {
    if (counted_) counted_->ownFiles(-1);
    counted_ = nullptr;
}

void TextOut::fail(int err) {
    leave(g_text, this);
    uncount();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    fill_ = 0;
    if (regular_) ::unlink(hostPath_.c_str());
    fatal_sys(dosPath_, hostPath_, "cannot write", err, IoStep::Write);
}

void TextOut::close() {
    if (file_ >= 0) {
        int file = file_;
        file_ = -1;
        writer_->close(file);
        return;
    }
    if (fd_ < 0) return;
    flush();
    leave(g_text, this);
    uncount();
    if (::close(fd_) != 0 && errno != EINTR) {
        int err = errno;
        fd_ = -1;
        if (regular_) ::unlink(hostPath_.c_str());
        fatal_sys(dosPath_, hostPath_, "cannot write", err, IoStep::Write);
    }
    fd_ = -1;
}

// --- BinFile ---------------------------------------------------------------

BinFile::~BinFile() {
    if (isOpen()) {
        try {
            close();
        } catch (const FatalIo&) {
        }
    }
}

bool BinFile::openRead(Dos& dos, std::string_view dosPath) {
    if (isOpen()) close();
    fd_ = open_host(dos, dosPath, O_RDONLY, hostPath_, regular_);
    if (fd_ < 0) return false;
    writing_ = false;
    dosPath_ = dosPath;
    return true;
}

bool BinFile::create(Dos& dos, std::string_view dosPath) {
    if (isOpen()) close();
    fd_ = open_host(dos, dosPath, O_WRONLY | O_CREAT | O_TRUNC, hostPath_, regular_);
    if (fd_ < 0) return false;
    writing_ = true;
    dosPath_ = dosPath;
    enter(g_bin, this);
    counted_ = dos.writer();
    if (counted_) counted_->ownFiles(1);
    return true;
}

void BinFile::create(Dos& dos, std::string_view dosPath, std::string_view action) {
    if (isOpen()) close();
    Writer* w = dos.writer();
    if (w) {
        file_ = queue_create(dos, *w, dosPath, action, false, false, hostPath_);
        if (file_ >= 0) {
            writer_ = w;
            dosPath_ = dosPath;
            written_ = 0;
            return;
        }
    }
    if (!create(dos, dosPath)) fatal_sys(dos, dosPath, action, errno, IoStep::Create);
}

int64_t BinFile::size() {
    if (file_ >= 0) return written_;
    if (fd_ < 0) return 0;
    struct stat st;
    if (fstat(fd_, &st) != 0) fail(errno, writing_);
    return static_cast<int64_t>(st.st_size);
}

size_t BinFile::read(void* dst, size_t count) {
    if (fd_ < 0) return 0;
    unsigned char* p = static_cast<unsigned char*>(dst);
    size_t got = 0;
    while (got < count) {
        ssize_t n = ::read(fd_, p + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno, false);
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

void BinFile::write(const void* src, size_t count) {
    if (file_ >= 0) {
        writer_->data(file_, src, count);
        written_ += static_cast<int64_t>(count);
        return;
    }
    if (fd_ < 0) return;
    if (!host_write_all(fd_, static_cast<const unsigned char*>(src), count)) fail(errno, true);
}

void BinFile::uncount() {
    if (counted_) counted_->ownFiles(-1);
    counted_ = nullptr;
}

void BinFile::fail(int err, bool writing) {
    leave(g_bin, this);
    uncount();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (writing_ && regular_) ::unlink(hostPath_.c_str());
    writing_ = false;
    if (writing) fatal_sys(dosPath_, hostPath_, "cannot write", err, IoStep::Write);
    fatal_sys(dosPath_, hostPath_, "cannot read", err, IoStep::Read);
}

void BinFile::close() {
    if (file_ >= 0) {
        int file = file_;
        file_ = -1;
        writer_->close(file);
        return;
    }
    if (fd_ < 0) return;
    leave(g_bin, this);
    uncount();
    int r = ::close(fd_);
    int err = errno;
    fd_ = -1;
    if (r != 0 && err != EINTR && writing_) {
        if (regular_) ::unlink(hostPath_.c_str());
        writing_ = false;
        fatal_sys(dosPath_, hostPath_, "cannot write", err, IoStep::Write);
    }
    writing_ = false;
}

bool dos_exists(Dos& dos, std::string_view dosPath) {
    if (dosPath.empty()) return false;
    thread_local std::string host;  // kept between calls: its capacity is reused
    if (!dos.hostPath(dosPath, host) || host.empty() || dos.knownMissing(host)) return false;
    if (Writer* w = dos.writer()) w->waitFor(host);
    struct stat st;
    return ::stat(host.c_str(), &st) == 0;
}

bool dos_entry_exists(Dos& dos, std::string_view dosPath) {
    if (dosPath.empty()) return false;
    std::string host;
    if (!dos.hostPath(dosPath, host) || host.empty() || dos.knownMissing(host)) return false;
    if (Writer* w = dos.writer()) w->waitFor(host);
    struct stat st;
    return ::lstat(host.c_str(), &st) == 0;
}

bool dos_regular_file(Dos& dos, std::string_view dosPath) {
    if (dosPath.empty()) return false;
    thread_local std::string host;  // kept between calls: its capacity is reused
    if (!dos.hostPath(dosPath, host) || host.empty() || dos.knownMissing(host)) return false;
    if (Writer* w = dos.writer()) w->waitFor(host);
    struct stat st;
    return ::lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dos_erase_regular(Dos& dos, std::string_view dosPath) {
    if (dosPath.empty()) return true;
    thread_local std::string host;  // kept between calls: its capacity is reused
    if (!dos.hostPath(dosPath, host) || host.empty() || dos.knownMissing(host)) return true;
    if (Writer* w = dos.writer()) w->drain();  // a deletion made here comes after the queued changes
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    if (::unlink(host.c_str()) != 0) return false;
    dos.noteRemoved(host);
    return true;
}

void dos_erase_regular(Dos& dos, std::string_view dosPath, std::string_view action) {
    Writer* w = dos.writer();
    if (!w) {
        if (!dos_erase_regular(dos, dosPath)) fatal_sys(dos, dosPath, action, errno, IoStep::Create);
        return;
    }
    if (dosPath.empty()) return;
    thread_local std::string host;  // kept between calls: its capacity is reused
    if (!dos.hostPath(dosPath, host) || host.empty() || dos.knownMissing(host)) return;
    if (writing_itself() || !dos.writesBehind(host)) {
        if (!dos_erase_regular(dos, dosPath)) fatal_sys(dos, dosPath, action, errno, IoStep::Create);
        return;
    }
    w->waitFor(host);
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    int wd = dos.noteRemovedLater(host);
    w->unlink(host, dosPath, action, wd);
}

void files_on_signal() {
    for (TextOut*& f : g_text) {
        if (f == nullptr || f->fd_ < 0) continue;
        if (f->keep_) host_write_all(f->fd_, f->buf_, f->fill_);
        else if (f->regular_) ::unlink(f->hostPath_.c_str());
        ::close(f->fd_);
        f = nullptr;
    }
    for (BinFile*& f : g_bin) {
        if (f == nullptr || f->fd_ < 0) continue;
        if (f->writing_ && f->regular_) ::unlink(f->hostPath_.c_str());
        ::close(f->fd_);
        f = nullptr;
    }
}
