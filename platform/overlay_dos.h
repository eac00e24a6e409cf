// A DOS world that reads the disk but never writes it: the world of the
// language server (lsp/). Paths held in memory (an editor's open buffers)
// take precedence over the disk; every other read falls through to the
// disk's Dos (a LinuxDos); every change a run makes (a file created, a
// file deleted, a directory made) goes to a memory layer (a MemDos) and is
// seen by the rest of the run, as on disk. The screen, the keyboard and the
// clock are those of the memory layer: the screen is collected, no key is
// waiting, and a key read is `key` (Enter unless set).
//
// Every path is made absolute against the overlay's own current directory
// before it reaches either layer, so the two never need to agree on one.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/mem_dos.h"
#include "platform/paths.h"

class OverlayDos : public Dos {
public:
    OverlayDos();

    // A new run over disk: drives lists the mapped drive letters ("CD"),
    // the current directory is the disk's; what the last run changed is
    // forgotten, the held buffers are laid into the memory layer again and
    // the heap model starts empty.
    void begin(Dos& disk, std::string_view drives);

    // Buffers that take precedence over the disk: dosPath names the file
    // (absolute, or against the current directory of the last begin), bytes
    // are its contents (code page 866). They stay from run to run.
    void hold(std::string_view dosPath, std::string_view bytes);
    void release(std::string_view dosPath);
    void releaseAll() { held_.clear(); }

    // The absolute DOS path of dosPath ("D:\USM\A.USM", or "/HOST/PATH"
    // for a host path on no drive); false when its drive is not mapped.
    bool absolute(std::string_view dosPath, std::string& out);

    // What the run sent to the screen and to sendTo (code page 866).
    const std::string& screen() {
        mem_.flush();
        return mem_.screen;
    }
    const std::string& sent() const { return mem_.err; }
    // The memory layer, for tests: what the run made.
    MemDos& memory() { return mem_; }

    uint8_t key = 13;

    bool hostPath(std::string_view dosPath, std::string& out) override;
    Text getDir() override { return dirs_.text(); }
    bool chDir(std::string_view dosPath) override;
    bool mkDir(std::string_view dosPath) override;
    EntryKind entryOf(std::string_view dosPath) override;
    int eraseRegular(std::string_view dosPath, std::string_view action) override;

    int fileOpen(std::string_view dosPath, int& file) override;
    int fileRead(int file, void* dst, size_t count, size_t& got) override;
    int fileSize(int file, int64_t& size) override;
    int fileCreate(std::string_view dosPath, Publish how, std::string_view action, int& file) override;
    int fileWrite(int file, const void* src, size_t count) override;
    int fileFlush(int file) override;
    int fileClose(int file, IoStep& step) override;
    void fileDiscard(int file) override;
    std::string_view fileHost(int file) override;

    bool findAll(std::string_view pattern, uint8_t attrMask, std::vector<SearchRec>& out) override;
    int64_t diskFree() override { return mem_.freeBytes; }

    void write(std::string_view text) override { mem_.write(text); }
    void writeln(std::string_view text = {}) override { mem_.writeln(text); }
    int whereX() override { return mem_.whereX(); }
    void gotoX(int col) override { mem_.gotoX(col); }
    void clrScr() override { mem_.clrScr(); }
    void out(std::string_view text) override { mem_.out(text); }
    void sendTo(int fd, std::string_view bytes) override { mem_.sendTo(fd, bytes); }

    bool keyPressed() override { return false; }
    uint8_t readKey() override { return key; }
    void readLine() override {}

    uint32_t ticks() override { return mem_.ticks(); }
    DateTime now() override { return mem_.now(); }

private:
    // The absolute path of dosPath in abs_ and its upper-cased key in key_.
    bool locate(std::string_view dosPath);
    // The kind of the entry under an absolute path, memory first.
    EntryKind kindOf(const std::string& abs, const std::string& key);
    static std::string parentOf(const std::string& abs);
    static std::string keyOf(std::string_view abs);
    // Handles: the memory layer's are even, the disk's odd.
    static int memHandle(int h) { return h * 2; }
    static int diskHandle(int h) { return h * 2 + 1; }
    static bool onDisk(int file) { return file >= 0 && (file & 1) != 0; }
    static int inner(int file) { return file < 0 ? file : file / 2; }

    Dos* disk_ = nullptr;
    MemDos mem_;
    DosDirs dirs_;
    std::set<std::string> gone_;                                       // keys of disk files the run deleted
    std::map<std::string, std::pair<std::string, std::string>> held_;  // key -> (absolute path, bytes)
    Resolved res_;
    std::string abs_, key_;
    std::vector<SearchRec> fromDisk_, fromMem_;
};
