// A Dos for unit tests: records what the programs send to the screen and the
// plain stream apart, counts the input lines waited for, and reports DOS
// paths as host paths unchanged; its files are those of an empty world in
// memory (MemDos).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mem_dos.h"

class FakeDos : public MemDos {
public:
    std::string screen;  // write / writeln, rows ended with "\n"
    std::string stream;  // out / outln
    int linesRead = 0;
    // Death tests: copy the plain stream and every wait to standard error,
    // which is all that survives the end of the process.
    bool echoToStderr = false;

    bool hostPath(std::string_view dosPath, std::string& out) override {
        out.assign(dosPath);
        return true;
    }
    Text getDir() override { return Text("C:\\"); }
    bool chDir(std::string_view) override { return false; }
    bool mkDir(std::string_view) override { return false; }
    bool findAll(std::string_view, uint8_t, std::vector<SearchRec>& out) override {
        out.clear();
        return true;
    }
    int64_t diskFree() override { return 1 << 30; }

    void write(std::string_view text) override { screen.append(text); }
    void writeln(std::string_view text = {}) override {
        screen.append(text);
        screen += '\n';
    }
    int whereX() override { return 1; }
    void gotoX(int) override {}
    void clrScr() override {}
    void out(std::string_view text) override {
        stream.append(text);
        if (echoToStderr) std::fprintf(stderr, "%.*s", static_cast<int>(text.size()), text.data());
    }

    // Diagnostics go to the descriptor they name, as on the real screen.
    void sendTo(int fd, std::string_view bytes) override {
        for (size_t done = 0; done < bytes.size();) {
            ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
    }

    bool keyPressed() override { return false; }
    uint8_t readKey() override { return 13; }
    void readLine() override {
        ++linesRead;
        if (echoToStderr) std::fprintf(stderr, "<Enter>");
    }

    uint32_t ticks() override { return 0; }
    DateTime now() override { return {}; }
};
