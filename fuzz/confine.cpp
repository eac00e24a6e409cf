// The worlds of the fuzz targets.
#include "fuzz/confine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "compiler/driver/context.h"
#include "compiler/driver/run.h"

namespace fs = std::filesystem;

namespace {

// The fixed world. The configuration turns on every setting that makes the
// stages do more (source trace, sorted bases, EQVIP, listings; LIST reads
// Enter from the empty keyboard).
const char CONFIG[] =
    "PATHCMM=D:\\OUT\r\n"
    "PATHUSM=D:\\USM\r\n"
    "BASE=D:\\BASE\\BASA.TRM\r\n"
    "MNEM=D:\\BASE\\BASA.MNM\r\n"
    "JOB=D:\\USM\\JOB.TRM\r\n"
    "SORT\r\n"
    "S2\r\n"
    "EQVIP\r\n"
    "LIST\r\n";

const char JOB[] = "LINE1 *\r\n";

// Sorted by name, 17 characters a line.
const char BASE[] =
    "MOTOR_ON     0012\r\n"
    "PUMP_ON      0000\r\n"
    "SPEED       50040\r\n"
    "VALVE_OPEN   0007\r\n";

const char MNEM[] =
    "LAMP         0003\r\n"
    "SIREN        0009\r\n";

// The source every target but the compile target runs: base lookups,
// conditional sections, the three INCLUDE forms and an EQVIP statement.
const char SOURCE[] =
    "; fixed source of the fuzz world\r\n"
    "        MAIN\r\n"
    "        INCLUDE MAC,AB,{SPEED},X\r\n"
    "        INCLUDE2 MAC2,A,1\r\n"
    "        INCLUDE0 LOCAL,A\r\n"
    "IFDEF {MOTOR_ON}\r\n"
    "        NOP\r\n"
    "ELSEIF <PUMP_ON>\r\n"
    "        NOSOUND\r\n"
    "ENDIF\r\n"
    "        EQVIP PROTO,INST1,3,\"Motor one\"\r\n"
    "LOOP:\r\n"
    "        ICON <LAMP>\r\n"
    "        WAIT 0010\r\n"
    "        JMP LOOP\r\n"
    "        HALT\r\n";

const char MACROS[] =
    "; macro file: A switches on, B waits\r\n"
    "MACROA  ICON {MOTOR_ON}\r\n"
    "MACROA  WAIT %\r\n"
    "MACROB  JMP L$\r\n"
    "MACROB L$: NOP %%.1\r\n";

const char MACROS2[] = "MACROA  WAIT 000%\r\n";
const char LOCAL[] = "MACROA  NOSOUND\r\n";

const char PROTO[] =
    "; prototype of a mechanism\r\n"
    "        MAIN\r\n"
    "        ICON {@}\r\n"
    "        HALT\r\n";

// The fixed files, by DOS path (spelled as the world keeps them).
struct Fixed {
    const char* path;
    std::string_view bytes;
};
const Fixed FIXED[] = {
    {"C:\\config.trm", CONFIG},
    {"D:\\USM\\JOB.TRM", JOB},
    {"D:\\BASE\\BASA.TRM", BASE},
    {"D:\\BASE\\BASA.MNM", MNEM},
    {"D:\\USM\\LINE1usm\\FUZZ.USM", SOURCE},
    {"D:\\USM\\LINE1usm\\LOCAL.USM", LOCAL},
    {"D:\\USM\\TYPMEX\\MAC.USM", MACROS},
    {"D:\\USM\\TYPMEX\\PROTO.USM", PROTO},
    {"D:\\USM\\MEXUSM\\MAC2.USM", MACROS2},
};

// The clock of every run: 2023-11-14 22:13:20, and every file's time the
// same, packed as a directory entry holds it.
constexpr DateTime CLOCK{2023, 11, 14, 22, 13, 20};
constexpr uint32_t FILE_TIME = static_cast<uint32_t>((CLOCK.year - 1980) << 9 | CLOCK.month << 5 | CLOCK.day) << 16 |
                               static_cast<uint32_t>(CLOCK.hour << 11 | CLOCK.minute << 5 | CLOCK.second / 2);
constexpr int64_t FREE_BYTES = 100000000;

std::string g_root;  // ROOT of the disk targets, made once per process

}  // namespace

namespace confine {

MemDos& world() {
    static MemDos dos("CD");
    return dos;
}

void reset() {
    MemDos& dos = world();
    dos.removeAll();
    for (const Fixed& f : FIXED) dos.put(f.path, f.bytes);
    dos.makeDirs("D:\\OUT");
    // What a run left: the current directory of each drive, a row of the
    // screen still open (twice: the first ends the row, the second brings
    // the cursor home), charges of tables that a fatal error did not give
    // back.
    dos.chDir("D:\\");
    dos.chDir("C:\\");
    dos.clrScr();
    dos.clrScr();
    dos.flush();
    dos.screen.clear();
    dos.err.clear();
    dos.input.clear();
    dos.linesRead = 0;
    dos.tickValue = 0;
    dos.clock = CLOCK;
    dos.fileTime = FILE_TIME;
    dos.freeBytes = FREE_BYTES;
    dos.room = -1;
    dos.heapUsed = 0;
}

void put(std::string_view dosPath, std::string_view bytes) { world().put(dosPath, bytes); }

namespace {

// The room of the run's Ctx: half a megabyte, taken from the heap once.
// A Ctx allocated per run costs more than the run: the allocator maps and
// unmaps that much for every input, and every page faults anew.
struct CtxRoom {
    alignas(Ctx) unsigned char bytes[sizeof(Ctx)];
};

// A fresh Ctx in the room for one run, gone with the run. The room is
// cleared first, as the fresh pages of the program's own allocation are:
// what a member leaves unset reads the same in every run.
class RunCtx {
public:
    RunCtx() : c_(new (cleared()) Ctx(world())) {}
    ~RunCtx() { c_->~Ctx(); }
    RunCtx(const RunCtx&) = delete;
    RunCtx& operator=(const RunCtx&) = delete;
    Ctx* operator->() { return c_; }
    Ctx& operator*() { return *c_; }

private:
    static void* cleared() {
        static CtxRoom* room = new CtxRoom;
        std::memset(room->bytes, 0, sizeof room->bytes);
        return room->bytes;
    }
    Ctx* c_;
};

}  // namespace

void run_usmc(int paramCount, const char* p1, const char* p2) {
    RunCtx c;
    c->loop.paramCount = paramCount;
    if (p1) c->loop.param[1] = from_host(p1);
    if (p2) c->loop.param[2] = from_host(p2);
    try {
        RUN(*c);
    } catch (const FatalIo&) {
        // Keep what the run log holds so far.
        try {
            c->log.close();
        } catch (const FatalIo&) {
        }
    }
}

namespace disk {

const std::string& init() {
    if (!g_root.empty()) return g_root;
    // A memory file system where there is one: every input empties C:.
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                      : fs::temp_directory_path();
    std::string t = (base / "usmc-fuzz-XXXXXX").string();
    if (!mkdtemp(t.data())) std::abort();
    g_root = t;
    std::atexit([] {
        std::error_code e;
        fs::remove_all(g_root, e);
    });
    std::string c = g_root + "/c";
    fs::create_directories(c);
    clearenv();
    setenv("USMC_DRIVE_C", c.c_str(), 1);
    setenv("USMC_TICKS", "0", 1);
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    setenv("USMC_FREE_BYTES", "100000000", 1);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) std::abort();
    // The programs write to the standard output and read their waits from
    // the standard input.
    dup2(null, 0);
    dup2(null, 1);
    close(null);
    if (chdir(c.c_str()) != 0) std::abort();
    return g_root;
}

void reset() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(g_root + "/c", ec)) fs::remove_all(e.path(), ec);
}

void put(std::string_view rel, std::string_view bytes) {
    fs::path p = g_root + "/c/" + std::string(rel);
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace disk

}  // namespace confine
