// Writes a benchmark project: a configuration, a job file, a raw parameter
// base, prototype and macro sources, and ITEMS source directories of FILES
// sources with about LINES lines each.
//   bench_gen DIR ITEMS FILES LINES
// The tree under DIR:
//   config.trm  JOB.TRM  base.raw (to be sorted into d/BASE/BASA.TRM)
//   d/USM/TYPMEX/*.usm  d/USM/MEXUSM/*.usm  d/USM/LINEnnusm/*.USM
// Everything is code page 866 text with CR LF; the same arguments always
// give the same bytes.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A small generator of its own, so that every platform makes the same tree.
struct Rand {
    uint64_t s;
    explicit Rand(uint64_t seed) : s(seed * 2654435761u + 1) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 11);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

constexpr int OBJECTS = 493;  // x 7 attributes = 3451; the base keeps 3449
const char* const ATTRS[] = {"ON", "OFF", "OPEN", "SPEED", "TIME", "POS", "CNT"};
constexpr int MACROS = 12;  // macro files in TYPMEX and in MEXUSM each
constexpr int PROTOS = 6;   // prototype programs in TYPMEX

void die(const std::string& what) {
    std::fprintf(stderr, "bench_gen: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

void make_dir(const std::string& p) {
    if (mkdir(p.c_str(), 0777) != 0 && errno != EEXIST) die(p);
}

void write_file(const std::string& p, const std::string& text) {
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) die(p);
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) die(p);
}

void line(std::string& out, const std::string& s) {
    out += s;
    out += "\r\n";
}

std::string num4(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04d", v % 10000);
    return b;
}

// A base name as a source writes it: object and attribute.
std::string param(int obj, int attr) {
    char b[32];
    std::snprintf(b, sizeof b, "{O%04d_%s}", obj, ATTRS[attr]);
    return b;
}

// The raw base: 3449 lines of a 12-character key, a digit and a 4-digit
// value, in scrambled order.
std::string raw_base() {
    std::string out;
    int n = 0;
    for (int k = 0; k < OBJECTS * 7 && n < 3449; ++k) {
        int j = static_cast<int>((static_cast<int64_t>(k) * 1201) % (OBJECTS * 7));  // scrambled
        int obj = j / 7, attr = j % 7;
        // Object in positions 1-6 and attribute in 7-11, both filled with
        // '_'; position 12 is a blank (no attribute here has 6 letters).
        char key[16];
        std::snprintf(key, sizeof key, "O%04d_%-5s ", obj, ATTRS[attr]);
        for (int c = 0; c < 11; ++c)
            if (key[c] == ' ') key[c] = '_';
        char b[40];
        std::snprintf(b, sizeof b, "%.12s%d%04d", key, j % 10, 1 + (j * 37) % 250);  // an output number
        line(out, b);
        ++n;
    }
    return out;
}

// Macro file: sections A, B and C of three to five lines each.
std::string macro_file(Rand& r, int m) {
    std::string out;
    line(out, "; macros of group " + std::to_string(m));
    for (const char* sec : {"A", "B", "C"}) {
        int n = 3 + r.below(3);
        for (int i = 0; i < n; ++i) {
            int obj = r.below(OBJECTS);
            std::string pre = std::string("MACRO") + sec + "  ";
            switch (r.below(4)) {
            case 0: line(out, pre + "ICON " + param(obj, 0)); break;
            case 1: line(out, pre + "ICOFF " + param(obj, 0)); break;
            case 2: line(out, pre + "WAIT " + num4(5 + r.below(90))); break;
            default: line(out, pre + "NOP"); break;
            }
        }
    }
    return out;
}

// Prototype program of a mechanism type, compiled for each EQVIP instance.
std::string proto_file(Rand& r, int p) {
    std::string out;
    line(out, "; mechanism type " + std::to_string(p));
    line(out, "        MAIN");
    line(out, "PSTART:");
    for (int i = 0; i < 12; ++i) {
        int obj = r.below(OBJECTS);
        line(out, "        ICON " + param(obj, 0));
        line(out, "        WAIT " + num4(10 + r.below(50)));
        line(out, "        ICOFF " + param(obj, 0));
    }
    line(out, "        JMP PSTART");
    line(out, "        HALT");
    return out;
}

// One source of about `lines` lines: comments, labels and jumps, switching
// and waiting commands on base parameters, data words, macros from TYPMEX
// and MEXUSM, conditional sections (some names missing from the base), and
// now and then an EQVIP statement.
std::string source_file(Rand& r, int item, int file, int lines) {
    std::string out;
    int n = 0;
    auto put = [&](const std::string& s) {
        line(out, s);
        ++n;
    };
    put("; line " + std::to_string(item) + ", program " + std::to_string(file));
    put("        MAIN");
    int label = 0;
    bool eqvip = r.below(10) == 0;
    while (n < lines - 2) {
        int obj = r.below(OBJECTS);
        switch (r.below(16)) {
        case 0: put("; step " + std::to_string(n)); break;
        case 1:
            put("L" + std::to_string(++label) + ":");
            put("        ICON " + param(obj, 0));
            break;
        case 2: put("        INCLUDE MAC" + std::to_string(r.below(MACROS)) + ",A"); break;
        case 3: put("        INCLUDE2 MEX" + std::to_string(r.below(MACROS)) + ",B"); break;
        case 4:
            // A name that is in the base, or one that is not.
            put(std::string("IFDEF ") + (r.below(3) ? param(obj, 1) : "{NOSUCH_ON}"));
            put("        ICON " + param(obj, 1));
            put("ELSEIF");
            put("        ICOFF " + param(obj, 1));
            put("ENDIF");
            break;
        case 5:
            put("IFNDEF " + param(obj, 2));
            put("        NOSOUND");
            put("ENDIF");
            break;
        case 6:
            if (label > 0) put("        JMP L" + std::to_string(1 + r.below(label)));
            break;
        case 7: put("D" + std::to_string(n) + "     DW " + num4(r.below(1000))); break;
        case 8:
            if (eqvip) {
                char b[80];
                std::snprintf(b, sizeof b, "        EQVIP PROTO%d,Q%02d%03d%d,%d,\"TYPE %d\"", r.below(PROTOS),
                              item % 100, file % 1000, n % 10, 1 + r.below(21), file);
                put(b);
                eqvip = r.below(2) == 0;
            }
            break;
        case 9: put("        WAIT " + num4(5 + r.below(200))); break;
        case 10: put("        ICOFF " + param(obj, 0)); break;
        case 11: put("        PAUSE"); break;
        default:
            put("        ICON " + param(obj, r.below(2)));
            put("        WAIT " + num4(1 + r.below(99)));
            break;
        }
    }
    put("        HALT");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_gen DIR ITEMS FILES LINES\n");
        return 64;
    }
    std::string dir = argv[1];
    int items = std::atoi(argv[2]), files = std::atoi(argv[3]), lines = std::atoi(argv[4]);
    if (items < 1 || items > 99 || files < 1 || files > 999 || lines < 10 || lines > 340) {
        std::fprintf(stderr, "bench_gen: ITEMS 1..99, FILES 1..999, LINES 10..340\n");
        return 64;
    }
    make_dir(dir);
    make_dir(dir + "/d");
    make_dir(dir + "/d/BASE");
    make_dir(dir + "/d/USM");
    make_dir(dir + "/d/USM/TYPMEX");
    make_dir(dir + "/d/USM/MEXUSM");

    std::string cfg;
    line(cfg, "; benchmark installation on drive D");
    line(cfg, "PATHCMM=D:\\CMM");
    line(cfg, "PATHUSM=D:\\USM");
    line(cfg, "BASE=D:\\BASE\\BASA.TRM");
    line(cfg, "SORT");
    line(cfg, "JOB=JOB.TRM");
    line(cfg, "EQVIP");
    write_file(dir + "/config.trm", cfg);
    write_file(dir + "/base.raw", raw_base());

    Rand r(7);
    for (int m = 0; m < MACROS; ++m) {
        write_file(dir + "/d/USM/TYPMEX/MAC" + std::to_string(m) + ".usm", macro_file(r, m));
        write_file(dir + "/d/USM/MEXUSM/MEX" + std::to_string(m) + ".usm", macro_file(r, m));
    }
    for (int p = 0; p < PROTOS; ++p)
        write_file(dir + "/d/USM/TYPMEX/PROTO" + std::to_string(p) + ".usm", proto_file(r, p));

    std::string job;
    line(job, "; every program of every line");
    for (int i = 1; i <= items; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "LINE%02d", i);
        line(job, std::string(name) + " *");
        std::string sd = dir + "/d/USM/" + name + "usm";
        make_dir(sd);
        for (int f = 1; f <= files; ++f) {
            char fn[16];
            std::snprintf(fn, sizeof fn, "P%03d.USM", f);
            Rand rf(static_cast<uint64_t>(i) * 1000 + static_cast<uint64_t>(f));
            write_file(sd + "/" + fn, source_file(rf, i, f, lines));
        }
    }
    write_file(dir + "/JOB.TRM", job);
    return 0;
}
