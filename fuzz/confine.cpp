// The confined world of the fuzz targets.
#include "fuzz/confine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "compiler/driver/context.h"
#include "compiler/driver/run.h"

namespace fs = std::filesystem;

namespace {

std::string g_root;  // ROOT, made once per process
int g_null = -1;     // /dev/null: the screen and the keyboard of every run

bool host_absolute(std::string_view p) { return !p.empty() && p[0] == '/'; }

// The fixed tree. The configuration turns on every setting that makes the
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
    "; fixed source of the fuzz tree\r\n"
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

}  // namespace

FuzzDos::FuzzDos() : LinuxDos(g_null, g_null) {}
FuzzDos::~FuzzDos() = default;

bool FuzzDos::hostPath(std::string_view dosPath, std::string& out) {
    if (host_absolute(dosPath)) {
        out.clear();
        return false;
    }
    return LinuxDos::hostPath(dosPath, out);
}

bool FuzzDos::chDir(std::string_view dosPath) { return !host_absolute(dosPath) && LinuxDos::chDir(dosPath); }
bool FuzzDos::mkDir(std::string_view dosPath) { return !host_absolute(dosPath) && LinuxDos::mkDir(dosPath); }

bool FuzzDos::findAll(std::string_view pattern, uint8_t attrMask, std::vector<SearchRec>& out) {
    if (host_absolute(pattern)) {
        out.clear();
        return true;
    }
    return LinuxDos::findAll(pattern, attrMask, out);
}

namespace confine {

const std::string& init() {
    if (!g_root.empty()) return g_root;
    // A memory file system where there is one: every input builds a tree.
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
    clearenv();
    setenv("USMC_DRIVE_C", host("c").c_str(), 1);
    setenv("USMC_DRIVE_D", host("d").c_str(), 1);
    setenv("USMC_TICKS", "0", 1);
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    setenv("USMC_FREE_BYTES", "100000000", 1);
    g_null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (g_null < 0) std::abort();
    // The sorters' main programs write to the standard output and read
    // their waits from the standard input.
    dup2(g_null, 0);
    dup2(g_null, 1);
    reset();
    return g_root;
}

std::string host(std::string_view rel) { return g_root + "/" + std::string(rel); }

void put(std::string_view rel, std::string_view bytes) {
    fs::path p = host(rel);
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void reset() {
    if (chdir(g_root.c_str()) != 0) std::abort();
    std::error_code ec;
    fs::remove_all(host("c"), ec);
    fs::remove_all(host("d"), ec);
    put("c/config.trm", CONFIG);
    put("d/USM/JOB.TRM", JOB);
    put("d/BASE/BASA.TRM", BASE);
    put("d/BASE/BASA.MNM", MNEM);
    put("d/USM/LINE1usm/FUZZ.USM", SOURCE);
    put("d/USM/LINE1usm/LOCAL.USM", LOCAL);
    put("d/USM/TYPMEX/MAC.USM", MACROS);
    put("d/USM/TYPMEX/PROTO.USM", PROTO);
    put("d/USM/MEXUSM/MAC2.USM", MACROS2);
    fs::create_directories(host("d/OUT"));
    if (chdir(host("c").c_str()) != 0) std::abort();
}

void run_usmc(int paramCount, const char* p1, const char* p2) {
    FuzzDos dos;
    auto c = std::make_unique<Ctx>(dos);
    c->job.paramCount = paramCount;
    if (p1) c->job.param[1] = from_host(p1);
    if (p2) c->job.param[2] = from_host(p2);
    try {
        RUN(*c);
    } catch (const FatalIo&) {
        try {
            c->log.close();
        } catch (const FatalIo&) {
        }
    }
}

}  // namespace confine
