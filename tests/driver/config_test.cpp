// The configuration file: default file, key rules, the log copy.
#include "tests/driver/driver_fixture.h"

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "common/cp866.h"
#include "compiler/driver/config.h"
#include "platform/mem_dos.h"

namespace {

using Config = DriverTest;

// The exact bytes, CR LF included, expected both in the new config.trm and in its log copy. The
// end-to-end tests keep their own list of the same ten lines, so a change of the defaults has to
// be made in both.
const char DEFAULT_CONFIG[] =
    "JOB=d:\\_usm\\job.trm\r\n"
    "BASE=d:\\_qz\\formbasa\\basa.trm\r\n"
    "MNEM=d:\\_qz\\indicate\\basa.mnm\r\n"
    "LIST\r\n"
    "SORT\r\n"
    "EQVIP\r\n"
    "pathcmm=d:\\_m\r\n"
    "pathusm=d:\\_usm\r\n"
    "noSOURCE2\r\n"
    "CMND=CMN\r\n";

TEST_F(Config, MissingFileIsCreatedWithTheTenDefaultLinesAndApplied) {
    MapDrive('D', root / "d");
    OpenLog();
    ASSERT_TRUE(READ_CONFIG(*c));
    EXPECT_EQ(ReadFile(root / "config.trm"), DEFAULT_CONFIG);
    EXPECT_EQ(Log(), std::string(DEFAULT_CONFIG) + "\r\n");
    EXPECT_EQ(dos->shown(), std::string("ПОДТВЕРДИТЕ ЛИСТИНГ"_cp) + "\n");
    EXPECT_TRUE(c->set.LIST);  // no key waiting reads as Enter
    EXPECT_TRUE(c->set.SORT);
    EXPECT_TRUE(c->set.EQVIP);
    EXPECT_FALSE(c->set.source2);
    EXPECT_EQ(c->set.outputForm, 2);
    EXPECT_EQ(c->set.outputBase.view(), "D:\\_M");
    EXPECT_EQ(c->set.sourceBase.view(), "D:\\_USM");
    EXPECT_TRUE(fs::is_directory(root / "d" / "_M"));
    EXPECT_EQ(dos->getDir().view(), "C:\\");
    EXPECT_FALSE(c->base.loaded);
    EXPECT_FALSE(c->loop.jobFileRead);
}

// A config.trm that is there but is no file is never replaced by the
// defaults: the fatal input/output error, access denied, the entry kept.
TEST_F(Config, ConfigurationThatIsADirectoryIsTheFatalError) {
    fs::create_directory(root / "config.trm");
    OpenLog();
    try {
        READ_CONFIG(*c);
        // ADD_FAILURE, unlike FAIL, does not return, so the check that the directory survived
        // still runs.
        ADD_FAILURE() << "READ_CONFIG went on";
    } catch (const FatalIo& e) {
        EXPECT_EQ(e.path, "config.trm");
        EXPECT_EQ(e.code, dosAccessDenied);
        EXPECT_EQ(e.reason, "Is a directory");
    }
    EXPECT_TRUE(fs::is_directory(root / "config.trm"));
}

// A world in which config.trm can be created but never read back.
class WriteOnlyConfigDos : public MemDos {
public:
    int configOpens = 0, configCreates = 0;
    int fileOpen(std::string_view p, int& file) override {
        if (p != "config.trm") return MemDos::fileOpen(p, file);
        if (++configOpens > 9) throw std::runtime_error("config.trm is written over and over");
        file = -1;
        return EACCES;
    }
    int fileCreate(std::string_view p, Publish how, std::string_view action, int& file) override {
        if (p == "config.trm") ++configCreates;
        return MemDos::fileCreate(p, how, action, file);
    }
};

TEST_F(Config, DefaultFileIsWrittenAtMostOnce) {
    auto d = std::make_unique<WriteOnlyConfigDos>();
    auto cc = std::make_unique<Ctx>(*d);
    ASSERT_TRUE(cc->log.create(*d, "trmp.itg"));
    EXPECT_FALSE(READ_CONFIG(*cc));
    EXPECT_EQ(d->configOpens, 2);  // before and after the one creation
    EXPECT_EQ(d->configCreates, 1);
    EXPECT_EQ(d->get("C:\\config.trm"), std::optional<std::string>(DEFAULT_CONFIG));
    cc->log.close();
    EXPECT_EQ(d->get("C:\\trmp.itg"), std::optional<std::string>("\r\n"));
}

// One configuration line and the settings expected after it. A sourceBase of "C:" is the fixture's
// starting value and means the line left it alone; form is 0 for unset, 1 for CMM and 2 for CMN.
struct KeyCase {
    const char* line;
    int form;
    bool sort, source2, eqvip;
    const char* sourceBase;
};

TEST_F(Config, KeyRules) {
    KeyCase cases[] = {
        {"pathusm=d:\\x\\y", 0, false, false, false, "D:\\X\\Y"},  // upper-cased, not tried
        {"PATHUSM", 0, false, false, false, ""},                   // empty value
        {"A=B=C", 0, false, false, false, "C:"},
        {"=SORT", 0, false, false, false, "C:"},  // the key is "=SORT"
        {"sort=yes", 0, true, false, false, "C:"},
        {"S2 and more text", 0, false, true, false, "C:"},
        {"  source2", 0, false, true, false, "C:"},
        {"noSOURCE2", 0, false, false, false, "C:"},
        {"SOURCE2x", 0, false, false, false, "C:"},
        {"CMND=CMM", 1, false, false, false, "C:"},
        {"cmnd=cmn", 2, false, false, false, "C:"},
        {"CMND=XYZ", 0, false, false, false, "C:"},
        {"CMND:CMM", 1, false, false, false, "C:"},  // five characters go, whatever they are
        {"XCMND=CMM", 0, false, false, false, "C:"},
        {"CMND=CMM;comment", 0, false, false, false, "C:"},
        {"eqvip", 0, false, false, true, "C:"},
        {"EQVIP=NO", 0, false, false, true, "C:"},
        {"EQVIPS", 0, false, false, false, "C:"},
        {"BASE = basa.trk", 0, false, false, false, "C:"},  // key BASE, empty value
    };
    for (const KeyCase& k : cases) {
        MakeDos();
        WriteFile(root / "config.trm", std::string(k.line) + "\r\n");
        WriteFile(root / "BASA.TRK", std::string(19, 'x'));
        ASSERT_TRUE(READ_CONFIG(*c)) << k.line;
        EXPECT_EQ(c->set.outputForm, k.form) << k.line;
        EXPECT_EQ(c->set.SORT, k.sort) << k.line;
        EXPECT_EQ(c->set.source2, k.source2) << k.line;
        EXPECT_EQ(c->set.EQVIP, k.eqvip) << k.line;
        EXPECT_EQ(c->set.sourceBase.view(), k.sourceBase) << k.line;
        EXPECT_FALSE(c->set.LIST) << k.line;
        EXPECT_FALSE(c->base.loaded) << k.line;
        EXPECT_EQ(dos->shown(), "") << k.line;
    }
}

TEST_F(Config, ListAsksForConfirmation) {
    WriteFile(root / "config.trm", "list\r\n");
    dos->keys = "\r";
    ASSERT_TRUE(READ_CONFIG(*c));
    EXPECT_TRUE(c->set.LIST);
    EXPECT_EQ(dos->keysRead, 1u);

    // Only the context is new; the same config.trm is read again with another answer. Enter kept
    // the listing on, y turns it off.
    MakeDos();
    dos->keys = "y";
    ASSERT_TRUE(READ_CONFIG(*c));
    EXPECT_FALSE(c->set.LIST);
    EXPECT_EQ(dos->shown(), std::string("ПОДТВЕРДИТЕ ЛИСТИНГ"_cp) + "\n");
}

TEST_F(Config, JobLineOnlyWithoutParameters) {
    WriteFile(root / "config.trm", "JOB=job.trm\r\n");
    WriteFile(root / "job.trm", "LINE1 A*\r\n");
    c->loop.paramCount = 1;
    ASSERT_TRUE(READ_CONFIG(*c));
    EXPECT_FALSE(c->loop.jobFileRead);
    EXPECT_EQ(dos->shown(), "");

    MakeDos();
    c->loop.paramCount = 0;
    ASSERT_TRUE(READ_CONFIG(*c));
    EXPECT_TRUE(c->loop.jobFileRead);
    EXPECT_EQ(c->loop.jobs.N, 1);
    EXPECT_EQ(c->loop.jobs.ZJ[1].DIR.view(), "LINE1");
}

TEST_F(Config, BaseAndMnemonicKeysLoadAndRepeatedKeysActAgain) {
    WriteFile(root / "B1.TRK", std::string(38, 'a'));
    WriteFile(root / "B2.TRK", std::string(57, 'b'));
    WriteFile(root / "config.trm", "base=b1.trk\r\nMNEM=B2.TRK\r\nBASE=B2.TRK\r\npathusm=one\r\nPATHUSM=TWO\r\n");
    ASSERT_TRUE(READ_CONFIG(*c));
    EXPECT_TRUE(c->base.loaded);
    // Records are 19 bytes long: B2.TRK gives 57 / 19 = 3, where B1.TRK would give 38 / 19 = 2, so
    // the count shows that the later BASE line replaced the earlier one.
    EXPECT_EQ(c->base.count, 3);
    EXPECT_TRUE(c->mnem.loaded);
    EXPECT_EQ(c->set.sourceBase.view(), "TWO");

    MakeDos();
    WriteFile(root / "config.trm", "BASE=B1.TRK\r\nBASE=MISSING.TRK\r\n");
    ASSERT_TRUE(READ_CONFIG(*c));
    EXPECT_FALSE(c->base.loaded);  // the second load failed: no base in use
}

TEST_F(Config, PathcmmIsCreatedWhenMissing) {
    fs::create_directory(root / "KEEP");
    // The first line names a directory that exists, the second one that has to be made; the last
    // value stays in force.
    WriteFile(root / "config.trm", "PATHCMM=keep\r\npathcmm=c:\\out\r\n");
    ASSERT_TRUE(READ_CONFIG(*c));
    EXPECT_EQ(c->set.outputBase.view(), "C:\\OUT");
    EXPECT_TRUE(fs::is_directory(root / "OUT"));
    EXPECT_EQ(dos->getDir().view(), "C:\\");
}

TEST_F(Config, PathcmmThatCannotBeCreatedIsFatal) {
    // SetUp clears every USMC_DRIVE_ variable, so Q is unmapped whatever the environment of the
    // test run.
    WriteFile(root / "config.trm", "SORT\r\nPATHCMM=Q:\\_M\r\nEQVIP\r\n");
    OpenLog();
    try {
        READ_CONFIG(*c);
        FAIL() << "no fatal error";
    } catch (const FatalIo& e) {
        EXPECT_EQ(e.path, "Q:\\_M");
        EXPECT_EQ(e.code, dosPathNotFound);
        EXPECT_EQ(e.action, "cannot create the output directory");
        EXPECT_EQ(e.reason, "drive Q: is not mapped (set USMC_DRIVE_Q=/some/dir)");
    }
    EXPECT_FALSE(c->set.EQVIP);  // nothing after the fatal line
    // A line is logged before it is acted on, so the fatal one is the last in the log, and the
    // closing blank line is never reached.
    EXPECT_EQ(Log(), "SORT\r\nPATHCMM=Q:\\_M\r\n");
}

TEST_F(Config, EveryLineIsCopiedToTheLogAsRead) {
    std::string longLine = "PATHUSM=" + std::string(992, 'q');  // 1000 characters
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    std::string binary("\x01\x02\xff\xfe\x80 BASE\x00=x", 12);
    // The last line has no CR LF in the file; the log copy must add it.
    std::string bytes = "  Sort  \r\n" + longLine + "\r\n" + binary + "\r\n" + "\t\r\n" + "\r\n" + "EQVIP";
    WriteFile(root / "config.trm", bytes);
    OpenLog();
    ASSERT_TRUE(READ_CONFIG(*c));
    std::string expected = "  Sort  \r\n" + longLine.substr(0, 255) + "\r\n" + binary + "\r\n\t\r\n\r\nEQVIP\r\n\r\n";
    EXPECT_EQ(Log(), expected);
    EXPECT_TRUE(c->set.SORT);
    EXPECT_TRUE(c->set.EQVIP);
    // The line is cut to 255 characters before its key is parsed: less the 8 of "PATHUSM=", 247
    // remain for the value. The value is upper-cased, while the log keeps the small q.
    EXPECT_EQ(c->set.sourceBase.length(), 255 - 8);
    EXPECT_EQ(c->set.sourceBase.at(1), 'Q');
}

}  // namespace
