// A large run stopped from outside at many moments: by kill -9, which no
// program can handle, and by SIGINT, SIGTERM and SIGHUP, which it handles.
// The moment is "after the run has shown its Nth screen line" (the screen
// comes through a small pipe, so the run is never far ahead of what the
// test has read); the assertions hold whatever the run was doing then.
//   - kill -9: every command file and listing on disk is the one an
//     uninterrupted run writes, or is absent; a temporary it leaves (a name
//     that is not 8.3) is not seen by the next run, which gives the
//     uninterrupted run's screen, status and files, and leaves nothing else.
//   - a signal: the run ends by that signal; every command file and
//     listing is whole or absent and nothing else was left; the screen and
//     the run log are beginnings of an uninterrupted run's, the log short by
//     at most the line being written.
// (tests/hostile covers the run killed while it waits for a key.)
#include <gtest/gtest.h>

#include "common/cp866.h"
#include "tests/common/param_names.h"
#include "tests/runview/runview.h"

namespace {

using namespace runview;

// The project (a few thousand sources, every listing, both command file
// forms) and what an uninterrupted run over a fresh copy of it gives.
struct Reference {
    Root root;
    fs::path model;
    Ended run;
    Files files;
    size_t lines = 0;
    Reference() {
        model = root.root / "model";
        if (!Generate(model, LARGE_ITEMS, 150, LARGE_LINES, "LIST\r\n")) std::abort();
        fs::path tree = root.root / "reference";
        CopyTree(model, tree);
        run = Usmc(tree);
        files = Snapshot(tree);
        lines = Lines(run.out).size();
    }
};

// Made once per test program, removed when it ends.
const Reference& Ref() {
    static const Reference r;
    return r;
}

// The reference run itself compiled everything: the comparisons below are
// against a complete run.
TEST(Interrupted, ReferenceRunCompilesEverySource) {
    const Reference& ref = Ref();
    EXPECT_EQ(ref.run.status, 0) << ref.run.err;
    EXPECT_TRUE(ref.run.err.empty()) << ref.run.err;
    size_t cmm = 0, lst = 0;
    for (const auto& [rel, bytes] : ref.files) {
        std::string u = Upper(rel);
        if (u.ends_with(".CMM")) ++cmm;
        if (u.ends_with(".LST")) ++lst;
    }
    EXPECT_GE(cmm, static_cast<size_t>(LARGE_ITEMS) * 150);
    EXPECT_GE(lst, static_cast<size_t>(LARGE_ITEMS) * 150);
}

// Files of an interrupted run against the reference: every 8.3 name other
// than the run log holds the reference's bytes; outputs may be missing;
// a name that is not 8.3 (a temporary) is passed over when
// temporariesAllowed, else it is a file that should not have been left.
void CheckFiles(const Files& after, const Files& ref, bool temporariesAllowed) {
    for (const auto& [rel, bytes] : after) {
        if (rel == "trmp.itg" || rel.ends_with("/")) continue;
        std::string name = fs::path(rel).filename().string();
        if (!Is83(name)) {
            EXPECT_TRUE(temporariesAllowed) << rel << " was left";
            continue;
        }
        auto it = ref.find(rel);
        // clang-format off
        if (it == ref.end()) ADD_FAILURE() << rel << " is not a file of the uninterrupted run";
        else EXPECT_TRUE(it->second == bytes) << rel << " differs from the uninterrupted run's (" << bytes.size()
                                              << " bytes, " << it->second.size() << " expected)";
        // clang-format on
    }
    for (const auto& [rel, bytes] : ref) {
        if (rel != "trmp.itg" && !IsOutput(rel) && !rel.ends_with("/")) {
            EXPECT_TRUE(after.count(rel)) << rel << " is missing";
        }
    }
}

// --- kill -9 ------------------------------------------------------------------

struct Moment {
    const char* what;
    int twelfths;  // the screen line at which the run is killed, in twelfths of the whole screen
};

void PrintTo(const Moment& k, std::ostream* os) { *os << k.what; }

size_t LineOf(int part, int whole) {
    return std::max<size_t>(1, Ref().lines * static_cast<size_t>(part) / static_cast<size_t>(whole));
}

class KilledHard : public ::testing::TestWithParam<Moment> {};

TEST_P(KilledHard, LeavesOnlyWholeOutputsAndTheNextRunIsUndisturbed) {
    const Reference& ref = Ref();
    Root root;
    fs::path tree = root.root / "killed";
    CopyTree(ref.model, tree);
    Ended r = Usmc(tree, LineOf(GetParam().twelfths, 12), SIGKILL);
    ASSERT_FALSE(r.hung);
    {
        SCOPED_TRACE("after kill -9 at screen line " + std::to_string(r.linesAtSignal));
        CheckFiles(Snapshot(tree), ref.files, true);
    }
    Ended next = Usmc(tree);
    ASSERT_FALSE(next.hung);
    EXPECT_EQ(next.status, ref.run.status) << next.err;
    EXPECT_EQ(next.err, ref.run.err);
    EXPECT_TRUE(next.out == ref.run.out) << "the next run's screen differs";
    std::string d = Differences(ref.files, Snapshot(tree));
    EXPECT_TRUE(d.empty()) << "after the next run:\n" << d;
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledHard,
                         ::testing::Values(Moment{"FirstLine", 0}, Moment{"Twelfth1", 1}, Moment{"Twelfth2", 2},
                                           Moment{"Twelfth3", 3}, Moment{"Twelfth4", 4}, Moment{"Twelfth5", 5},
                                           Moment{"Twelfth6", 6}, Moment{"Twelfth7", 7}, Moment{"Twelfth8", 8},
                                           Moment{"Twelfth9", 9}, Moment{"Twelfth10", 10}, Moment{"Twelfth11", 11}),
                         ByWhat());

// --- SIGINT, SIGTERM, SIGHUP ----------------------------------------------------

struct SignalMoment {
    const char* what;
    int sig;
    int twentieths;  // the screen line of the signal, in twentieths of the whole screen (the run is still going)
};

void PrintTo(const SignalMoment& k, std::ostream* os) { *os << k.what; }

class Signalled : public ::testing::TestWithParam<SignalMoment> {};

// How many lines of the text begin with the item line of the screen and log.
size_t ItemLines(const std::vector<std::string>& lines) {
    const std::string item = S("+++ В директории  "_cp);
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(item); }));
}

TEST_P(Signalled, EndsByTheSignalWithWholeOutputsAndItsLogSoFar) {
    const Reference& ref = Ref();
    const SignalMoment& k = GetParam();
    Root root;
    fs::path tree = root.root / "signalled";
    CopyTree(ref.model, tree);
    Ended r = Usmc(tree, LineOf(k.twentieths, 20), k.sig);
    ASSERT_FALSE(r.hung);
    SCOPED_TRACE("signal at screen line " + std::to_string(r.linesAtSignal));
    EXPECT_EQ(r.signal, k.sig) << "exit status " << r.status << ": " << r.err;
    EXPECT_TRUE(ref.run.out.starts_with(r.out)) << "the screen is not a beginning of the uninterrupted run's";

    Files after = Snapshot(tree);
    CheckFiles(after, ref.files, false);

    // The log: a beginning of the uninterrupted run's log, in whole lines,
    // holding at least every item line but the last that the screen showed
    // before the signal.
    ASSERT_TRUE(after.count("trmp.itg"));
    const std::string& log = after.at("trmp.itg");
    const std::string& full = ref.files.at("trmp.itg");
    EXPECT_TRUE(full.starts_with(log)) << log;
    EXPECT_TRUE(log.ends_with("\r\n")) << log;
    std::vector<std::string> shown = Lines(r.out);
    shown.resize(std::min(shown.size(), r.linesAtSignal));
    size_t items = ItemLines(shown);
    EXPECT_GE(ItemLines(Lines(log)) + 1, items) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Moments, Signalled,
    ::testing::Values(SignalMoment{"InterruptEarly", SIGINT, 1}, SignalMoment{"InterruptMiddle", SIGINT, 9},
                      SignalMoment{"InterruptLate", SIGINT, 17}, SignalMoment{"TerminateEarly", SIGTERM, 2},
                      SignalMoment{"TerminateMiddle", SIGTERM, 10}, SignalMoment{"TerminateLate", SIGTERM, 16},
                      SignalMoment{"HangUpEarly", SIGHUP, 3}, SignalMoment{"HangUpMiddle", SIGHUP, 11},
                      SignalMoment{"HangUpLate", SIGHUP, 15}),
    ByWhat());

}  // namespace
