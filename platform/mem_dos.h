// A DOS world held in memory, for stage tests, fuzzing and an editor's
// unsaved buffers: drives, directories and files in one table, a screen
// that collects its bytes, a keyboard that reads from a string, a fixed
// clock. It follows the same rules as LinuxDos (names matched ignoring the
// case of Latin letters and kept as created, the 8.3 search in byte order,
// Whole files appearing only when closed complete) and asks the host
// nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/paths.h"
#include "platform/screen.h"

class MemDos : public Dos {
public:
    // Drives mapped at start ("CD": C: and D:); C: is current, at its root.
    explicit MemDos(std::string_view drives = "CD");

    // --- the world, for the one who builds it ---
    // Puts a file (its directories made as needed); dosPath is absolute.
    void put(std::string_view dosPath, std::string_view bytes);
    void makeDirs(std::string_view dosPath);
    // The bytes of a file, or nothing when there is none.
    std::optional<std::string> get(std::string_view dosPath);
    // Every file and directory, by its full path as spelled (directories end
    // in '\'), in byte order of the upper-cased paths.
    std::vector<std::string> paths() const;
    void removeAll();  // every file and directory goes; the drives stay

    std::string screen;  // what the screen and the plain stream sent (code page 866)
    std::string err;     // what went to sendTo
    std::string input;   // the keys still to come; at its end every key is Enter
    int linesRead = 0;
    uint32_t tickValue = 0;
    DateTime clock{};
    int64_t freeBytes = int64_t{1} << 30;
    uint32_t fileTime = (1u << 5 | 1u) << 16;  // every file's time: 1980-01-01 00:00
    // Bytes the disk still takes (-1: no end); a write beyond fails with
    // ENOSPC, as on a full disk.
    int64_t room = -1;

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
    int64_t diskFree() override { return freeBytes; }

    void write(std::string_view text) override { screen_.write(text); }
    void writeln(std::string_view text = {}) override { screen_.writeln(text); }
    int whereX() override { return screen_.whereX(); }
    void gotoX(int col) override { screen_.gotoX(col); }
    void clrScr() override { screen_.clrScr(); }
    void out(std::string_view text) override { screen_.out(text); }
    void sendTo(int fd, std::string_view bytes) override;
    void flush() { screen_.flush(); }

    bool keyPressed() override;
    uint8_t readKey() override;
    void readLine() override;

    uint32_t ticks() override { return tickValue; }
    DateTime now() override { return clock; }

private:
    struct Node {
        bool dir = false;
        std::string path;   // as spelled: "D:\USM\Mac.usm"
        std::string bytes;  // a file's
    };
    // The key of a resolved path: its components upper-cased, each behind
    // a '\', after the drive letter (or '/' for a host path).
    static void keyOf(const Resolved& r, std::string& key);
    bool resolveKey(std::string_view dosPath, std::string& key);
    Node* node(std::string_view key);
    bool parentIsDir(std::string_view key);
    // The spelled path of a key whose parent exists: the parent's spelling
    // and the last name as given.
    std::string spelled(const std::string& key, const Resolved& r);

    struct File {
        bool open = false, writing = false;
        Publish how = Publish::Whole;
        std::string key, host;
        std::string bytes;  // the bytes being read, or those of a Whole file being written
        size_t at = 0;
    };
    File* fileOf(int file);
    int takeFile();

    class Collect : public Screen {
    public:
        explicit Collect(std::string& to) : Screen(false, true), to_(to) {}

    protected:
        void sink(std::string_view bytes) override { to_.append(bytes); }

    private:
        std::string& to_;
    };

    DosDirs dirs_;
    std::map<std::string, Node, std::less<>> nodes_;
    std::vector<File> files_;
    Resolved res_, part_;
    std::string key_;
    Collect screen_;
    size_t inputAt_ = 0;
};
