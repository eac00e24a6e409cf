// The compile sequence around its stages: old command files, the announce
// lines, and EQVIP instances made from their prototypes.
#include "tests/driver/driver_fixture.h"

#include "common/cp866.h"
#include "compiler/driver/compile.h"

namespace {

using Compile = DriverTest;

std::string S(std::string_view v) { return std::string(v); }

TEST_F(Compile, PrepareOutputsRemovesTheOldCommandFilesOfTheSource) {
    for (const char* f : {"a.cmn", "A.CMM", "A.LST", "AB.CMM"}) WriteFile(root / "OUT" / f, "old");
    c->job.outputDir = "C:\\OUT";
    c->job.entryName = "A.USM";
    EXPECT_TRUE(PREPARE_OUTPUTS(*c));
    EXPECT_EQ(c->job.currentName.view(), "A");
    EXPECT_FALSE(fs::exists(root / "OUT" / "a.cmn"));
    EXPECT_FALSE(fs::exists(root / "OUT" / "A.CMM"));
    EXPECT_TRUE(fs::exists(root / "OUT" / "A.LST"));
    EXPECT_TRUE(fs::exists(root / "OUT" / "AB.CMM"));
    EXPECT_TRUE(PREPARE_OUTPUTS(*c));  // nothing left to delete: silent
    EXPECT_EQ(dos->shown(), "");
}

TEST_F(Compile, PrepareOutputsInInstanceModeChecksThePrototype) {
    WriteFile(root / "TYPMEX" / "P1.USM", "  HALT\r\n");
    WriteFile(root / "OUT" / "I1.cmm", "old");
    WriteFile(root / "OUT" / "I1.cmn", "old");
    c->job.outputDir = "C:\\OUT";
    c->job.typmexDir = "C:\\TYPMEX\\";
    c->job.instanceMode = true;
    c->job.eqvip.ZE[1].IMF = "I1";
    c->job.instance = 1;
    c->job.protoName = "P1";
    EXPECT_TRUE(PREPARE_OUTPUTS(*c));
    EXPECT_EQ(c->job.currentName.view(), "P1");
    EXPECT_FALSE(fs::exists(root / "OUT" / "I1.cmm"));
    EXPECT_FALSE(fs::exists(root / "OUT" / "I1.cmn"));
    EXPECT_EQ(c->st.notFound.N, 0);

    WriteFile(root / "OUT" / "I1.CMM", "old");
    c->job.protoName = "p2";
    EXPECT_FALSE(PREPARE_OUTPUTS(*c));
    EXPECT_FALSE(fs::exists(root / "OUT" / "I1.CMM"));  // deleted in either case
    ASSERT_EQ(c->st.notFound.N, 1);
    EXPECT_EQ(c->st.notFound.FL[1].view(), "C:\\TYPMEX\\P2.USM");
}

TEST_F(Compile, DeleteIfExistsLeavesWhatCannotBeOpened) {
    fs::create_directory(root / "D.CMM");
    DELETE_IF_EXISTS(*c, "D.CMM");
    DELETE_IF_EXISTS(*c, "NONE.CMM");
    DELETE_IF_EXISTS(*c, "Q:\\NONE.CMM");
    EXPECT_TRUE(fs::is_directory(root / "D.CMM"));
}

TEST_F(Compile, AnnounceLines) {
    ANNOUNCE_FILE(*c, "LINE1USM", "A.USM");
    EXPECT_EQ(c->st.filesProcessed, 1);
    EXPECT_EQ(c->job.currentBaseName.view(), "A");
    ANNOUNCE_EQVIP(*c, "C:\\LINE1", "I1");
    EXPECT_EQ(c->st.filesProcessed, 2);
    EXPECT_EQ(c->job.currentBaseName.view(), "I1");
    std::string expected = S("Обрабатывается файл -"_cp) + "A.USM" + S(" в директории - "_cp) + "LINE1USM\n" +
                           "C" + S("оздается EQVIP файл - "_cp) + "I1" + S(" в директории - "_cp) + "C:\\LINE1\n";
    EXPECT_EQ(dos->shown(), expected);
    EXPECT_EQ(dos->screen[dos->screen.find('\n') + 1], 67);  // the Latin C
}

// The stages that follow the preprocessor report success until they exist;
// what the sequence does around them is checked here.
TEST_F(Compile, PlainFileEndsWithTheFlagsCleared) {
    c->job.instanceMode = true;
    c->job.eqvip.N = 7;
    EXPECT_TRUE(COMPILE_FILE(*c));
    EXPECT_FALSE(c->job.instanceMode);
    EXPECT_FALSE(c->job.eqvipPresent);
    EXPECT_EQ(c->job.eqvip.N, 1);
    EXPECT_EQ(dos->shown(), " =fm= ");
}

class Instances : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        WriteFile(root / "TYPMEX" / "P1.usm", "  HALT\r\n");
        fs::create_directory(root / "LINE1");
        c->job.outputDir = "C:\\LINE1";
        c->job.eqvip.ZE[1].FN = "P1";
        c->job.eqvip.ZE[1].IMF = "I1";
    }
    // COMPILE_FILE starts the table at N = 1; its parser would fill it. The
    // entry is prepared here and marked present as the generation would.
    bool Compile() {
        c->job.eqvipPresent = true;
        return COMPILE_FILE(*c);
    }
};

TEST_F(Instances, AnInstanceIsAnnouncedAndCounted) {
    EXPECT_TRUE(Compile());
    EXPECT_EQ(dos->shown(), " =fm= C" + S("оздается EQVIP файл - "_cp) + "I1" + S(" в директории - "_cp) + "C:\\LINE1\n =fm= ");
    EXPECT_EQ(c->st.filesProcessed, 1);
    EXPECT_EQ(c->job.typmexDir.view(), "C:\\TYPMEX\\");
    EXPECT_FALSE(c->job.instanceMode);
    EXPECT_FALSE(c->job.eqvipPresent);
}

TEST_F(Instances, AMissingPrototypeIsSkippedAndRecorded) {
    c->job.eqvip.ZE[1].FN = "NOPE";
    EXPECT_TRUE(Compile());
    EXPECT_EQ(dos->shown(), " =fm= ");
    EXPECT_EQ(c->st.filesProcessed, 0);
    ASSERT_EQ(c->st.notFound.N, 1);
    EXPECT_EQ(c->st.notFound.FL[1].view(), "C:\\TYPMEX\\NOPE.USM");
}

TEST_F(Instances, EscAfterAnInstanceSetsTheStopFlag) {
    dos->keys = "\033";
    EXPECT_TRUE(Compile());
    EXPECT_TRUE(c->st.stop);  // the job loop's own poll sees no key, but the flag
    EXPECT_EQ(dos->keysRead, 1u);
}

TEST_F(Instances, NoInstancesWithoutEqvipStatements) {
    EXPECT_TRUE(COMPILE_FILE(*c));
    EXPECT_EQ(dos->shown(), " =fm= ");
    EXPECT_EQ(dos->keysRead, 0u);
}

}  // namespace
