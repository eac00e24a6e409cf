// Shared fixture of the preprocessor tests: a fresh temporary directory
// mapped as drive D, a LinuxDos whose screen goes to a file (raw code page
// 866), and a run context on the heap with the source base D:\SRC.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base_helpers.h"
#include "common/cp866.h"
#include "compiler/driver/context.h"
#include "compiler/preprocessor/preprocessor.h"
#include "platform/files.h"
#include "platform/linux_dos.h"
#include "tests/common/tree_and_env.h"

using namespace std::string_literals;

// Drive D is d/ of the tree: the screen file and the files a test keeps
// beside the drive (tmp + ".out") lie in the tree too and go with it.
class PrepTest : public TreeAndEnv {
protected:
    std::string tmp = tree.at("d").string();  // host directory of drive D
    std::unique_ptr<LinuxDos> dos;
    std::unique_ptr<Ctx> c;

    void SetUp() override {
        TreeAndEnv::SetUp();
        tree.mkdir("d/SRC/TYPMEX");
        tree.mkdir("d/SRC/MEXUSM");
        tree.mkdir("d/SRC/LINE1usm");
        screenPath_ = tmp + ".screen";
        screenFd_ = open(screenPath_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        nullFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
        setenv("USMC_DRIVE_D", tmp.c_str(), 1);
        setenv("USMC_CONSOLE", "cp866", 1);
        setenv("USMC_TICKS", "0", 1);
        dos = std::make_unique<LinuxDos>(screenFd_, nullFd_);
        c = std::make_unique<Ctx>(*dos);
        c->set.sourceBase = "D:\\SRC";
    }

    void TearDown() override {
        c.reset();
        dos.reset();
        if (screenFd_ >= 0) close(screenFd_);
        if (nullFd_ >= 0) close(nullFd_);
        TreeAndEnv::TearDown();
    }

    // Writes a file under drive D from lines, each ended by CR LF.
    void put(const std::string& rel, std::initializer_list<std::string_view> lines) const {
        std::string bytes;
        for (std::string_view l : lines) {
            bytes.append(l);
            bytes += "\r\n";
        }
        putBytes(rel, bytes);
    }
    // The same through the Dos: a file the run makes itself, seen by it at
    // once whatever it has read of the directory before.
    void putByTheRun(std::string_view dosPath, std::initializer_list<std::string_view> lines) {
        TextOut f;
        ASSERT_TRUE(f.create(*dos, dosPath)) << dosPath;
        for (std::string_view l : lines) f.writeln(l);
        f.close();
    }
    void putBytes(const std::string& rel, const std::string& bytes) const { tree.put("d/" + rel, bytes); }

    // Everything written on the screen so far (code page 866, LF row ends).
    std::string screen() {
        dos->flush();
        return tree.read(screenPath_);
    }

    // The source text buffer as the preprocessor left it.
    std::vector<std::string> text() const {
        std::vector<std::string> v;
        for (int i = 1; i <= c->text.N; ++i) v.emplace_back(c->text.L[i].view());
        return v;
    }

    // Preprocesses a job source of D:\SRC\LINE1usm as the job loop does.
    void openusm(std::string_view fileName, std::string_view dir = "D:\\SRC\\LINE1usm") {
        SearchRec e;
        e.Name = fileName;
        c->job.ferr = false;
        OPENUSM(*c, dir, e);
    }

    // Adds an entry to the parameter base (entries must be added in order).
    void baseEntry(std::string_view name, std::string_view val, char rav = ' ', LoadedBase* b = nullptr) {
        add_entry(b ? *b : c->base, name, val, rav);
    }

private:
    std::string screenPath_;
    int screenFd_ = -1, nullFd_ = -1;
};
