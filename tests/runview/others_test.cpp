// Other processes change the tree while a large run goes on (a thread of
// the test stands for them). What the run sees of their changes is not
// settled, but it must end by itself with a truthful status and touch
// nothing outside its tree; and old command files deleted by another
// process under its feet are no fault: the run compiles every item and
// leaves what an undisturbed run leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <thread>

#include "common/cp866.h"
#include "tests/common/param_names.h"
#include "tests/runview/runview.h"

namespace {

using namespace runview;

// A small generator of the test's own, so that every row makes the same
// sequence of changes.
struct Rand {
    uint64_t s;
    explicit Rand(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t below(uint32_t n) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 11) % n;
    }
};

std::string Item(uint32_t i) {
    char b[16];
    std::snprintf(b, sizeof b, "LINE%02u", i + 1);
    return b;
}
std::string Number(char letter, uint32_t f) {
    char b[16];
    std::snprintf(b, sizeof b, "%c%03u", letter, f + 1);
    return b;
}

// Renames a to b, or b back to a when a is not there.
void Swap(const fs::path& a, const fs::path& b) {
    if (std::rename(a.c_str(), b.c_str()) != 0) std::rename(b.c_str(), a.c_str());
}

// The kinds of change another process makes.
enum Change : unsigned {
    SOURCES = 1,      // sources deleted, created, renamed, rewritten
    MACROS = 2,       // macro files and prototypes deleted, rewritten, renamed
    OUTPUTS = 4,      // command files deleted, renamed, created
    DIRECTORIES = 8,  // source and output directories renamed away and at once back
};

// One change of the kinds asked for, at a place the generator picks.
void ChangeOnce(const fs::path& d, unsigned kinds, Rand& r) {
    std::vector<unsigned> on;
    for (unsigned k : {SOURCES, MACROS, OUTPUTS, DIRECTORIES})
        if (kinds & k) on.push_back(k);
    unsigned kind = on[r.below(static_cast<uint32_t>(on.size()))];
    std::string item = Item(r.below(LARGE_ITEMS));
    fs::path src = d / "USM" / (item + "usm"), out = d / "CMM" / item;
    uint32_t f = r.below(150), how = r.below(4);
    std::error_code ec;
    switch (kind) {
    case SOURCES:
        if (how == 0) fs::remove(src / (Number('P', f) + ".USM"), ec);
        if (how == 1)
            WriteFile(src / (Number('Q', f) + ".USM"),
                      Crlf({"        WAIT    5", "        INCLUDE MAC1,A", "        HALT"}));
        if (how == 2) Swap(src / (Number('P', f) + ".USM"), src / (Number('R', f) + ".USM"));
        if (how == 3) WriteFile(src / (Number('P', f) + ".USM"), Crlf({"        NOP", "        HALT"}));
        break;
    case MACROS: {
        fs::path typmex = d / "USM" / "TYPMEX";
        std::string mac = "MAC" + std::to_string(r.below(12)) + ".usm";
        if (how == 0) fs::remove(typmex / mac, ec);
        if (how == 1) WriteFile(typmex / mac, Crlf({"MACROA  NOP", "MACROB  PAUSE", "MACROC  WAIT    7"}));
        if (how == 2) Swap(typmex / mac, typmex / (mac + ".old"));
        if (how == 3) Swap(typmex / ("PROTO" + std::to_string(r.below(6)) + ".usm"), d / "USM" / "PROTO.away");
        break;
    }
    case OUTPUTS:
        if (how == 0) fs::remove(out / (Number('P', f) + ".cmm"), ec);
        if (how == 1) fs::remove(out / (Number('P', f) + ".cmn"), ec);
        if (how == 2) Swap(out / (Number('P', f) + ".cmm"), out / (Number('P', f) + ".old"));
        if (how == 3) WriteFile(out / (Number('P', f) + ".cmn"), "not a command file");
        break;
    case DIRECTORIES: {
        // Away and at once back: the directory is missing for a moment.
        fs::path dir = how < 2 ? src : out;
        fs::path elsewhere = how < 2 ? d / "USM" / (item + "old") : d / "CMM" / ("OLD" + item.substr(4));
        if (std::rename(dir.c_str(), elsewhere.c_str()) == 0) std::rename(elsewhere.c_str(), dir.c_str());
        break;
    }
    }
}

struct Disturbance {
    const char* what;
    unsigned kinds;
    uint64_t seed;
};

void PrintTo(const Disturbance& k, std::ostream* os) { *os << k.what; }

class ChangedByOthers : public ::testing::TestWithParam<Disturbance> {};

TEST_P(ChangedByOthers, RunEndsByItselfTruthfullyAndTouchesNothingOutside) {
    constexpr int MAX_CHANGES = 40000;
    Root root;
    ASSERT_TRUE(Generate(root.tree, LARGE_ITEMS, 150, LARGE_LINES));
    // Beside the tree: a directory that looks like one, which no change
    // and no run may touch.
    fs::path outside = root.root / "outside";
    CopyTree(root.tree / "d" / "USM" / "LINE01usm", outside / "USM" / "LINE01usm");
    CopyTree(root.tree / "d" / "USM" / "TYPMEX", outside / "USM" / "TYPMEX");
    WriteFile(outside / "CMM" / "LINE01" / "P001.cmm", "an old command file");
    const Files before = Snapshot(outside);

    std::atomic<bool> ended = false;
    std::thread other([&] {
        Rand r(GetParam().seed);
        for (int i = 0; i < MAX_CHANGES && !ended; ++i) {
            try {
                ChangeOnce(root.tree / "d", GetParam().kinds, r);
            } catch (const fs::filesystem_error&) {
                // A change that met another one (or the run's) half-way: the next goes on.
            }
        }
    });
    Ended run = Usmc(root.tree);
    ended = true;
    other.join();

    ASSERT_FALSE(run.hung) << "the run did not end";
    EXPECT_EQ(run.signal, 0) << run.err;
    const std::set<int> truthful = {0, 1, 2, 3, 5, 100, 101};
    EXPECT_TRUE(truthful.count(run.status)) << "exit status " << run.status << ": " << run.err;
    if (run.status == 0 || run.status == 1) {
        EXPECT_EQ(run.err, "");
    } else {
        // A fatal input/output error: one line on standard error.
        EXPECT_TRUE(run.err.starts_with("usmc: ") && run.err.ends_with("\n") &&
                    std::count(run.err.begin(), run.err.end(), '\n') == 1)
            << run.err;
    }
    std::string d = Differences(before, Snapshot(outside));
    EXPECT_TRUE(d.empty()) << "outside the tree:\n" << d;
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedByOthers,
                         ::testing::Values(Disturbance{"SourcesAndMacros", SOURCES | MACROS, 1},
                                           Disturbance{"OutputsAndDirectories", OUTPUTS | DIRECTORIES, 2},
                                           Disturbance{"Everything", SOURCES | MACROS | OUTPUTS | DIRECTORIES, 3}),
                         ByWhat());

// --- old command files deleted by another process --------------------------------

// A project compiled once (its sources then grown, so that the old command
// files differ from the new ones), and a second run over its outputs. The
// other process deletes only old command files: it takes a file away under
// another name and deletes it when it is one of the old ones, else puts it
// back (the run has just written it). Hard links of the old files keep
// their inode numbers from being given to new files meanwhile.
#ifdef RUNVIEW_SMALL
constexpr useconds_t PACE_US = 200;
#else
constexpr useconds_t PACE_US = 20;
#endif

TEST(DeletedByOthers, SecondRunCompilesEveryItemAsAnUndisturbedOne) {
    Root root;
    fs::path model = root.root / "model";
    ASSERT_TRUE(Generate(model, LARGE_ITEMS, 150, LARGE_LINES / 2));
    Ended first = Usmc(model);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(Generate(model, LARGE_ITEMS, 150, LARGE_LINES));

    fs::path calm = root.root / "calm", busy = root.root / "busy";
    CopyTree(model, calm);
    CopyTree(model, busy);
    Ended want = Usmc(calm);
    ASSERT_FALSE(want.hung);
    EXPECT_EQ(want.status, 0) << want.err;
    const std::string compiled = "\n" + S("Обработано         - "_cp);
    EXPECT_NE(want.out.find(compiled), std::string::npos);

    // The old command files, in the order the run compiles them.
    std::vector<fs::path> old;
    std::set<ino_t> oldInodes;
    fs::path hold = root.root / "hold", away = root.root / "away";
    fs::create_directories(hold);
    fs::create_directories(away);
    for (const auto& [rel, bytes] : Snapshot(busy)) {
        std::string u = Upper(rel);
        if (!u.starts_with("D/CMM/") || !(u.ends_with(".CMM") || u.ends_with(".CMN"))) continue;
        fs::path p = busy / rel;
        struct stat st;
        ASSERT_EQ(lstat(p.c_str(), &st), 0);
        ASSERT_EQ(link(p.c_str(), (hold / std::to_string(old.size())).c_str()), 0);
        old.push_back(p);
        oldInodes.insert(st.st_ino);
    }
    ASSERT_FALSE(old.empty());

    std::atomic<bool> ended = false;
    std::thread other([&] {
        fs::path taken = away / "taken";
        for (int pass = 0; pass < 50 && !ended; ++pass)
            for (const fs::path& p : old) {
                // Paced to go through the files about as fast as the run
                // compiles them, so that both work on the same files.
                usleep(PACE_US);
                if (std::rename(p.c_str(), taken.c_str()) != 0) continue;
                struct stat st;
                if (lstat(taken.c_str(), &st) == 0 && oldInodes.count(st.st_ino)) {
                    unlink(taken.c_str());
                } else {
                    std::rename(taken.c_str(), p.c_str());
                }
            }
    });
    Ended got = Usmc(busy);
    ended = true;
    other.join();

    ASSERT_FALSE(got.hung) << "the run did not end";
    EXPECT_EQ(got.signal, 0);
    EXPECT_EQ(got.status, want.status) << got.err;
    EXPECT_EQ(got.err, want.err);
    EXPECT_TRUE(got.out == want.out) << "the screen differs from the undisturbed run's; its end:\n"
                                     << got.out.substr(got.out.size() > 2000 ? got.out.size() - 2000 : 0);
    std::string d = Differences(Snapshot(calm), Snapshot(busy));
    EXPECT_TRUE(d.empty()) << d;
}

}  // namespace
