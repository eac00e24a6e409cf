// The 80-column text screen: a current row and a cursor in it. Text is
// written at the cursor, overwriting what the row holds there; a row is
// sent when it ends. On a terminal it is also shown as it is written, and a
// row overwritten in a part already shown is drawn again after a CR. Off a
// terminal the open row is sent only by flush() (at the end, before a fatal
// report, before waiting for a key or a line). The bytes go to sink() in
// blocks, converted from code page 866 to UTF-8 unless raw.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class Screen {
public:
    Screen(bool tty, bool raw);
    virtual ~Screen() = default;

    void write(std::string_view text);
    void writeln(std::string_view text);
    int whereX() const { return cur_ >= 80 ? 1 : cur_ + 1; }
    void gotoX(int col);
    void clrScr();
    // The plain stream of the sorters: no row model.
    void out(std::string_view text);
    // Sends everything written so far, the open row included (without a
    // line end).
    void flush();
    // Sends the bytes waiting for a block now; the open row stays as it is.
    void sendBlock() { sendOut(); }
    // What flush() would send of the open row, as it would send it.
    void rowAsSent(std::string& out) const;
    // Drops everything not yet sent (the run ended at an earlier moment).
    void discard();
    bool tty() const { return tty_; }

protected:
    // Takes a block of bytes for the screen.
    virtual void sink(std::string_view bytes) = 0;

private:
    void putChar(char c);
    void endRow();
    void sendRowPart();
    void emit(std::string_view cp866);
    void emitTo(std::string& out, std::string_view cp866) const;
    void sendOut();
    void afterOutput();

    static constexpr size_t BLOCK = 8192;
    bool tty_, raw_;
    char row_[80];
    int rowLen_ = 0, cur_ = 0, sent_ = 0;
    bool dirty_ = false;  // a sent column was overwritten
    std::string buf_;
};
