// Text and untyped files of the DOS world, over the file calls of a Dos.
#include "platform/files.h"

#include <cerrno>
#include <cstring>

namespace {

// The host path of an open file, kept before the file is given up.
std::string host_of(Dos& dos, int file) { return std::string(dos.fileHost(file)); }

}  // namespace

// --- TextIn ----------------------------------------------------------------

TextIn::~TextIn() { close(); }

bool TextIn::open(Dos& dos, std::string_view dosPath) {
    // The previous file is closed before the new one is tried, so a failed open leaves the object
    // closed, not on its old file.
    close();
    if (dosPath.empty()) {
        errno = ENOENT;
        return false;
    }
    int err = dos.fileOpen(dosPath, file_);
    if (err != 0) {
        file_ = -1;
        errno = err;
        return false;
    }
    dos_ = &dos;
    dosPath_ = dosPath;
    ended_ = lastBlock_ = false;
    pos_ = fill_ = 0;
    return true;
}

// Can be called repeatedly, since dos_ is null after the first time. The result of fileClose is
// dropped: nothing was written that could be lost.
void TextIn::close() {
    IoStep step;
    if (dos_) dos_->fileClose(file_, step);
    dos_ = nullptr;
    file_ = -1;
    ended_ = lastBlock_ = false;
    pos_ = fill_ = 0;
}

// Reads the next block of the file; false at its end. A Ctrl-Z ends the
// file: the block is cut there.
bool TextIn::fillBlock() {
    size_t got = 0;
    if (int err = dos_->fileRead(file_, buf_, sizeof buf_, got); err != 0) {
        std::string host = host_of(*dos_, file_);
        // Marks the end before throwing, so a later peek() returns -1 and does not read again.
        // dos_ stays set, which lets close() or the destructor still release the file.
        ended_ = true;
        pos_ = fill_ = 0;
        fatal_sys(dosPath_, host, "cannot read", err, IoStep::Read);
    }
    pos_ = 0;
    fill_ = got;
    // Has to come before cutAtCtrlZ(), which may set lastBlock_ itself; assigned afterwards, a
    // full block holding a Ctrl-Z would lose that mark and reading would go on past it.
    lastBlock_ = got < sizeof buf_;  // fewer bytes than asked only at the end
    cutAtCtrlZ();
    // Tells whether bytes were read, not whether some are left: a block that starts with Ctrl-Z
    // returns true with fill_ at 0, so peek() compares pos_ with fill_ again.
    return got > 0;
}

void TextIn::cutAtCtrlZ() {
    if (const void* z = std::memchr(buf_ + pos_, 0x1A, fill_ - pos_)) {
        fill_ = static_cast<size_t>(static_cast<const unsigned char*>(z) - buf_);
        lastBlock_ = true;
    }
}

int TextIn::peek() {
    if (!dos_) return -1;
    // Refills only when the buffer is used up and more may follow. For 10000 bytes the first block
    // holds 8192 and the second 1808; the short second read sets lastBlock_, so the end is
    // reported without a third read.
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
    // Points into buf_, so the view holds only until the next block is read. At the end of the
    // file it is empty.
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
        // For "AB\r\n" the LF is at 3, so k is 3 and len 2, which leaves the CR out of the copy.
        bool cr = k > 0 && b[k - 1] == '\r';  // before the LF, or the block's last byte
        size_t len = cr ? k - 1 : k;
        // Drops to 0 once dst is full, while pos_ still moves by k; this is how the rest of a long
        // line is skipped.
        size_t take = std::min(len, static_cast<size_t>(cap - n));
        std::memcpy(dst + n, b, take);
        n += static_cast<int>(take);
        pos_ += k;
        if (lf) {  // LF or CR LF ends the line
            ++pos_;
            break;
        }
        if (!cr) continue;     // the line goes on in the next block
        // The CR has been passed but not copied. This peek() may load the next block over the old
        // one, and only then is it known whether the CR belongs to the line end.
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
    if (dos_) dos_->fileDiscard(file_);
}

bool TextOut::create(Dos& dos, std::string_view dosPath, Publish how, std::string_view action) {
    if (isOpen()) close();
    if (dosPath.empty()) {
        errno = ENOENT;
        return false;
    }
    if (int err = dos.fileCreate(dosPath, how, action, file_); err != 0) {
        file_ = -1;
        errno = err;
        return false;
    }
    dos_ = &dos;
    dosPath_ = dosPath;
    // Kept as a view, so the caller's text has to live until close(), which may still report it.
    action_ = action;
    return true;
}

void TextOut::create(Dos& dos, std::string_view dosPath, std::string_view action, Publish how) {
    if (!create(dos, dosPath, how, action)) fatal_sys(dos, dosPath, action, errno, IoStep::Create);
}

void TextOut::fail(int err) {
    // Copied before the file is given up; dos_ is then cleared so that the destructor does not
    // discard the file a second time.
    std::string host = host_of(*dos_, file_);
    dos_->fileDiscard(file_);
    dos_ = nullptr;
    file_ = -1;
    fatal_sys(dosPath_, host, "cannot write", err, IoStep::Write);
}

void TextOut::write(std::string_view text) {
    if (!dos_) return;
    if (int err = dos_->fileWrite(file_, text.data(), text.size()); err != 0) fail(err);
}

void TextOut::writeln(std::string_view text) {
    write(text);
    write("\r\n");
}

void TextOut::flush() {
    if (!dos_) return;
    if (int err = dos_->fileFlush(file_); err != 0) fail(err);
}

void TextOut::close() {
    if (!dos_) return;
    Dos& dos = *dos_;
    int file = file_;
    // Cleared before fileClose, because the throw below may unwind this object and its destructor
    // must find nothing to discard.
    dos_ = nullptr;
    file_ = -1;
    IoStep step = IoStep::Write;
    if (int err = dos.fileClose(file, step); err != 0) {
        // The Dos has given the file up; its host path is still known to it.
        fatal_sys(dosPath_, dos.fileHost(file), step == IoStep::Create ? action_ : "cannot write", err, step);
    }
}

// --- BinFile ---------------------------------------------------------------

BinFile::~BinFile() {
    if (dos_) dos_->fileDiscard(file_);
}

bool BinFile::openRead(Dos& dos, std::string_view dosPath) {
    if (isOpen()) close();
    if (dosPath.empty()) {
        errno = ENOENT;
        return false;
    }
    if (int err = dos.fileOpen(dosPath, file_); err != 0) {
        file_ = -1;
        errno = err;
        return false;
    }
    dos_ = &dos;
    writing_ = false;
    dosPath_ = dosPath;
    return true;
}

// The unnamed bool carries no value; it only sets this overload apart from the void create with
// the same other parameters.
bool BinFile::create(Dos& dos, std::string_view dosPath, std::string_view action, bool) {
    if (isOpen()) close();
    if (dosPath.empty()) {
        errno = ENOENT;
        return false;
    }
    action_ = action;
    if (int err = dos.fileCreate(dosPath, Publish::Whole, action, file_); err != 0) {
        file_ = -1;
        errno = err;
        return false;
    }
    dos_ = &dos;
    writing_ = true;
    dosPath_ = dosPath;
    return true;
}

void BinFile::create(Dos& dos, std::string_view dosPath, std::string_view action) {
    if (!create(dos, dosPath, action, false)) fatal_sys(dos, dosPath, action, errno, IoStep::Create);
}

void BinFile::fail(int err, bool writing) {
    std::string host = host_of(*dos_, file_);
    dos_->fileDiscard(file_);
    dos_ = nullptr;
    file_ = -1;
    writing_ = false;
    if (writing) fatal_sys(dosPath_, host, "cannot write", err, IoStep::Write);
    fatal_sys(dosPath_, host, "cannot read", err, IoStep::Read);
}

int64_t BinFile::size() {
    if (!dos_) return 0;
    int64_t n = 0;
    // Either kind of open file can be asked for its size, so writing_ chooses between the write
    // and the read report.
    if (int err = dos_->fileSize(file_, n); err != 0) fail(err, writing_);
    return n;
}

size_t BinFile::read(void* dst, size_t count) {
    if (!dos_) return 0;
    size_t got = 0;
    if (int err = dos_->fileRead(file_, dst, count, got); err != 0) fail(err, false);
    return got;
}

void BinFile::write(const void* src, size_t count) {
    if (!dos_) return;
    if (int err = dos_->fileWrite(file_, src, count); err != 0) fail(err, true);
}

void BinFile::close() {
    if (!dos_) return;
    Dos& dos = *dos_;
    int file = file_;
    bool writing = writing_;
    dos_ = nullptr;
    file_ = -1;
    writing_ = false;
    IoStep step = IoStep::Write;
    // A failed close matters only for a file being written. If step comes back as Create, the file
    // could not be made, and the action given to create() is reported.
    if (int err = dos.fileClose(file, step); err != 0 && writing)
        fatal_sys(dosPath_, dos.fileHost(file), step == IoStep::Create ? action_ : "cannot write", err, step);
}

bool dos_entry_exists(Dos& dos, std::string_view dosPath) {
    return !dosPath.empty() && dos.entryOf(dosPath) != EntryKind::None;
}

void dos_erase_regular(Dos& dos, std::string_view dosPath, std::string_view action) {
    if (dosPath.empty()) return;
    // The Create step makes a refused deletion end with 5 and an unlisted error such as EIO with
    // 101.
    if (int err = dos.eraseRegular(dosPath, action); err != 0) fatal_sys(dos, dosPath, action, err, IoStep::Create);
}
