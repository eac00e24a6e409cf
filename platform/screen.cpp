// The 80-column text screen.
#include "platform/screen.h"

#include <cstring>

#include "platform/dos.h"

Screen::Screen(bool tty, bool raw) : tty_(tty), raw_(raw) {
    std::memset(row_, ' ', sizeof row_);
    // What one call adds on top of a block (a text of up to 255
    // characters, four rows, up to three UTF-8 bytes a character) fits in
    // the room reserved here.
    buf_.reserve(BLOCK + 4 * (3 * 80 + 1));
}

void Screen::emitTo(std::string& out, std::string_view cp866) const {
    if (cp866.empty()) return;
    if (raw_) out.append(cp866);
    else append_host(out, cp866);
}

void Screen::emit(std::string_view cp866) { emitTo(buf_, cp866); }

void Screen::rowAsSent(std::string& out) const {
    out.clear();
    if (dirty_ && tty_) {
        emitTo(out, "\r");
        emitTo(out, std::string_view(row_, static_cast<size_t>(rowLen_)));
    } else if (rowLen_ > sent_) {
        emitTo(out, std::string_view(row_ + sent_, static_cast<size_t>(rowLen_ - sent_)));
    }
}

void Screen::discard() {
    buf_.clear();
    std::memset(row_, ' ', sizeof row_);
    rowLen_ = cur_ = sent_ = 0;
    dirty_ = false;
}

void Screen::sendOut() {
    if (buf_.empty()) return;
    sink(buf_);
    buf_.clear();
}

void Screen::sendRowPart() {
    if (dirty_ && tty_) {
        emit("\r");
        emit(std::string_view(row_, static_cast<size_t>(rowLen_)));
    } else if (rowLen_ > sent_) {
        emit(std::string_view(row_ + sent_, static_cast<size_t>(rowLen_ - sent_)));
    }
    sent_ = rowLen_;
    dirty_ = false;
}

void Screen::endRow() {
    sendRowPart();
    emit("\n");
    std::memset(row_, ' ', sizeof row_);
    rowLen_ = cur_ = sent_ = 0;
    dirty_ = false;
}

void Screen::putChar(char c) {
    switch (c) {
    case '\r': cur_ = 0; return;
    case '\n': endRow(); return;
    case '\b':
        if (cur_ > 0) --cur_;
        return;
    case '\a':
        if (tty_) {  // the bell rings; it takes no column
            sendRowPart();
            emit("\a");
        }
        return;
    default:
        // Any other control byte (ESC above all) is shown, never sent: a
        // text from an input file cannot act on the terminal.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        break;
    }
    if (cur_ >= 80) endRow();  // the row wraps
    if (cur_ < sent_) dirty_ = true;
    row_[cur_++] = c;
    if (cur_ > rowLen_) rowLen_ = cur_;
}

void Screen::afterOutput() {
    if (tty_) {
        sendRowPart();
        sendOut();
    } else if (buf_.size() >= BLOCK) {
        sendOut();
    }
}

void Screen::write(std::string_view text) {
    for (char c : text) putChar(c);
    afterOutput();
}

void Screen::writeln(std::string_view text) {
    for (char c : text) putChar(c);
    endRow();
    afterOutput();
}

void Screen::gotoX(int col) {
    if (cur_ >= 80) endRow();  // the cursor already stands on the next row
    if (col < 1) col = 1;
    if (col > 80) col = 80;
    cur_ = col - 1;
}

void Screen::clrScr() {
    if (tty_) {
        emit("\033[2J\033[H");
        std::memset(row_, ' ', sizeof row_);
        rowLen_ = cur_ = sent_ = 0;
        dirty_ = false;
        sendOut();
    } else if (rowLen_ > 0) {
        endRow();  // nothing is cleared; the open row is kept as a row
    } else {
        cur_ = 0;
    }
}

void Screen::out(std::string_view text) {
    emit(text);
    afterOutput();
}

void Screen::flush() {
    sendRowPart();
    sendOut();
}
