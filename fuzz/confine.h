// The worlds the fuzz targets run in.
//
// The targets that compile (compile, config, job, base, macro) run usmc's
// job loop on a MemDos: a DOS world held in memory that touches no disk.
// Every input starts from the same fixed world:
//
//   C:\               the start directory: config.trm
//   D:\USM\LINE1usm   the sources: FUZZ.USM, LOCAL.USM
//   D:\USM\TYPMEX     MAC.USM (macro file), PROTO.USM (prototype)
//   D:\USM\MEXUSM     MAC2.USM (macro file)
//   D:\USM\JOB.TRM    the job file
//   D:\BASE           BASA.TRM, BASA.MNM (the bases)
//   D:\OUT            the output base, empty
//
// Only C: and D: are mapped. A host path ("/tmp/x", "/etc/passwd",
// "/dev/zero") names nothing unless a run made it: the MemDos keeps such
// paths in its own table too, and that table is emptied for every input.
// The keyboard is empty (every key reads as Enter), the clock and the tick
// counter stand still, the disk has 100000000 bytes free.
//
// The targets that run another program's own main (namesort, numsort,
// cmmdump) need the host: they run in a directory of their own on disk
// (confine::disk below).
#pragma once

#include <string>
#include <string_view>

#include "platform/mem_dos.h"

namespace confine {

// The world of this process; reset() makes it the fixed one.
MemDos& world();

// Empties the world and builds the fixed one: C: current, at its root; the
// screen, the heap model and the disk room as at the start.
void reset();

// Puts bytes into a file of the world under its DOS path, e.g.
// put("D:\\USM\\TYPMEX\\MAC.USM", bytes), in place of a fixed one.
void put(std::string_view dosPath, std::string_view bytes);

// One run of usmc in the world, the way its main program runs it: with
// params (0, 1 or 2 of them). A fatal input/output error ends the run as
// it ends the program (the run log is closed).
void run_usmc(int paramCount = 0, const char* p1 = nullptr, const char* p2 = nullptr);

// The host directory of the targets that run a program's own main:
//   ROOT/c   drive C:, the working directory
// under /dev/shm (or the temporary directory), made once per process. The
// environment is cleared but for drive C: and the fixed clock, ticks and
// free space; the standard input and output become /dev/null.
namespace disk {

// Once per process: makes ROOT, sets the environment, changes to ROOT/c.
// Returns ROOT.
const std::string& init();

// Empties ROOT/c.
void reset();

// Writes bytes into the file rel of ROOT/c, e.g. put("IN.TRM", bytes).
void put(std::string_view rel, std::string_view bytes);

}  // namespace disk

}  // namespace confine
