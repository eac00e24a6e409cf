// A base sorted by namesort is what usmc loads: every line 19 bytes, the
// names in the order the halving search needs.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "compiler/driver/context.h"
#include "compiler/driver/jobbase.h"
#include "compiler/preprocessor/baselookup.h"
#include "platform/linux_dos.h"
#include "sandbox.h"

namespace {

struct Entry {
    std::string name;   // 12 characters
    std::string value;  // 4 digits
};

// 3449 distinct names with values 0001..3449, in a shuffled order, and the
// base text namesort reads.
std::vector<Entry> make_entries() {
    std::vector<Entry> v;
    for (int i = 1; i <= MAXBASE; ++i) {
        char name[16], value[8];
        std::snprintf(name, sizeof name, "V%04d_OP%c__ ", i, 'A' + i % 26);
        std::snprintf(value, sizeof value, "%04d", i);
        v.push_back({std::string(name, 12), value});
    }
    std::mt19937 rng(1234);
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

std::string base_text(const std::vector<Entry>& v) {
    std::string t;
    for (const Entry& e : v) t += e.name + "0" + e.value + "\r\n";
    return t;
}

TEST(RoundTrip, NamesortBaseLoadsFullAndEveryNameIsFound) {
    Sandbox box;
    std::vector<Entry> entries = make_entries();
    box.put("raw.trm", base_text(entries));

    RunResult r = box.run(NAMESORT_EXE, {"raw.trm", "basa.trm"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(box.get("basa.trm").size(), 65531u);
    EXPECT_FALSE(box.has("sortbas.ptk"));

    int devnull = open("/dev/null", O_WRONLY);
    ASSERT_GE(devnull, 0);
    {
        LinuxDos dos(devnull, devnull);
        auto c = std::make_unique<Ctx>(dos);
        LOAD_BASE(*c, (box.dir() / "basa.trm").string());
        ASSERT_TRUE(c->base.loaded);
        ASSERT_EQ(c->base.count, MAXBASE);
        for (const Entry& e : entries) {
            EXPECT_EQ(std::string(LOOKBASE(*c, e.name, 2).view()), e.value) << e.name;
            EXPECT_EQ(std::string(LOOKBASE(*c, e.name, 1).view()), "0") << e.name;
        }
        EXPECT_TRUE(LOOKBASE(*c, "V0000_OPA__ ", 2).empty());
        EXPECT_TRUE(LOOKBASE(*c, "ZZZZZZZZZZZZ", 2).empty());
    }
    close(devnull);
}

TEST(RoundTrip, UsmcReportsTheFullVolume) {
    Sandbox box;
    box.put("raw.trm", base_text(make_entries()));
    ASSERT_EQ(box.run(NAMESORT_EXE, {"raw.trm", "basa.trm"}).code, 0);
    // A configuration that loads the base and asks nothing; no job file.
    box.put("config.trm", "BASE=basa.trm\r\nSORT\r\nEQVIP\r\n");
    RunResult r = box.run(USMC_EXE, {});
    ASSERT_EQ(r.code, 1) << r.err;  // no job file: nothing is compiled
    // "Используется база  Д/П BASA.TRM     ОБЬЕМ 3449:65531" in code page 866.
    std::string line =
        "\x88\xe1\xaf\xae\xab\xec\xa7\xe3\xa5\xe2\xe1\xef \xa1\xa0\xa7\xa0  \x84/\x8f BASA.TRM     "
        "\x8e\x81\x9c\x85\x8c 3449:65531";
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
}

}  // namespace
