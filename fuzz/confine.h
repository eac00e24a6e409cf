// The confined world the fuzz targets run in: a directory tree of their own
// under a per-process temporary directory, a platform layer that never
// leaves it, an empty keyboard and a cleared environment.
//
//   ROOT/c            drive C:, the start directory: config.trm, trmp.itg
//   ROOT/d            drive D:: USM\LINE1usm (sources), USM\TYPMEX and
//                     USM\MEXUSM (macro files, prototypes), BASE (bases),
//                     USM\JOB.TRM, OUT (the output base)
//
// Every input starts from the same tree: reset() builds it anew, with the
// files a target asks to replace put in place of the fixed ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/linux_dos.h"

// The platform layer of a fuzz target: the real one, but a host absolute
// path ("/tmp/x", "/dev/zero") is refused as if its drive were not mapped,
// so what a fuzzed configuration names never lies outside the tree.
class FuzzDos : public LinuxDos {
public:
    FuzzDos();
    ~FuzzDos() override;

    bool hostPath(std::string_view dosPath, std::string& out) override;
    bool chDir(std::string_view dosPath) override;
    bool mkDir(std::string_view dosPath) override;
    bool findAll(std::string_view pattern, uint8_t attrMask, std::vector<SearchRec>& out) override;
};

namespace confine {

// Once per process: makes ROOT, clears the environment and sets only the
// drive mappings and the fixed clock, ticks and free space; the standard
// input and output become /dev/null. Returns ROOT.
const std::string& init();

// The host path of a file of the tree, e.g. host("d/USM/TYPMEX/MAC.USM").
std::string host(std::string_view rel);

// Writes bytes into the file rel of the tree (directories made as needed).
void put(std::string_view rel, std::string_view bytes);

// Removes the whole tree and builds the fixed one: configuration, job file,
// bases, a source, macro files and a prototype. The working directory is
// ROOT/c afterwards.
void reset();

// One run of usmc in the tree, the way its main program runs it: with
// params (0, 1 or 2 of them). A fatal input/output error ends the run as
// it ends the program (the run log is closed); nothing leaves the process.
void run_usmc(int paramCount = 0, const char* p1 = nullptr, const char* p2 = nullptr);

}  // namespace confine
