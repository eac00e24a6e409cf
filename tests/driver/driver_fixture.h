// Unit-test ground for the run control: a temporary start directory, a Dos
// that keeps the screen as rows of text and takes its keys, ticks, clock and
// free space from the test, and a fresh run context around it. Files are the
// real ones of the temporary directory (drive C: unless a test maps others).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "compiler/convert/convert.h"
#include "compiler/driver/context.h"
#include "compiler/monitor/monitor.h"
#include "platform/linux_dos.h"
#include "tests/common/tree_and_env.h"

class TestDos : public LinuxDos {
public:
    TestDos(int outFd, int inFd) : LinuxDos(outFd, inFd) {}

    // The 80-column screen: ended rows in screen, the open one in row.
    std::string screen, row;
    int cur = 0;
    std::string keys;  // keys still waiting; reading past them gives Enter
    size_t keysRead = 0;
    uint32_t tickValue = 0;
    DateTime clock;
    int64_t freeBytes = 1 << 30;

    std::string shown() const { return screen + row; }

    void write(std::string_view text) override {
        for (char ch : text) {
            if (cur >= 80) {
                screen += row + "\n";
                row.clear();
                cur = 0;
            }
            if (static_cast<size_t>(cur) < row.size()) row[cur] = ch;
            else row += ch;
            ++cur;
        }
    }
    void writeln(std::string_view text = {}) override {
        write(text);
        screen += row + "\n";
        row.clear();
        cur = 0;
    }
    int whereX() override { return cur + 1; }
    void gotoX(int col) override {
        cur = col - 1;
        if (row.size() < static_cast<size_t>(cur)) row.resize(cur, ' ');
    }
    void clrScr() override {}
    bool keyPressed() override { return keysRead < keys.size(); }
    uint8_t readKey() override { return keysRead < keys.size() ? static_cast<uint8_t>(keys[keysRead++]) : 13; }
    uint32_t ticks() override { return tickValue; }
    DateTime now() override { return clock; }
    int64_t diskFree() override { return freeBytes; }
};

class DriverTest : public TreeAndEnv {
protected:
    fs::path root = tree.root();
    int nullFd = -1;
    std::unique_ptr<TestDos> dos;
    std::unique_ptr<Ctx> c;

    // Extra drives are mapped before the Dos is made; MakeDos() starts over.
    void SetUp() override {
        TreeAndEnv::SetUp();
        fs::current_path(root);
        nullFd = ::open("/dev/null", O_RDWR);
        MakeDos();
    }
    void TearDown() override {
        c.reset();
        dos.reset();
        if (nullFd >= 0) ::close(nullFd);
        TreeAndEnv::TearDown();
    }
    void MakeDos() {
        c.reset();
        dos = std::make_unique<TestDos>(nullFd, nullFd);
        c = std::make_unique<Ctx>(*dos);
        FILL_TPAT(*c);  // the tables a run fills once at start-up
        SETCONVERTERS(*c);
        c->loop.startDir = dos->getDir();
        c->set.outputBase = "C:";
        c->set.sourceBase = "C:";
    }
    void MapDrive(char d, const fs::path& dir) {
        fs::create_directories(dir);
        setenv((std::string("USMC_DRIVE_") + d).c_str(), dir.c_str(), 1);
        MakeDos();
    }
    // The run log as written so far (it is closed first).
    std::string Log() {
        c->log.close();
        return ReadFile(root / "trmp.itg");
    }
    void OpenLog() { ASSERT_TRUE(c->log.create(*dos, "trmp.itg")); }
};
