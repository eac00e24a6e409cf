// EQVIP statements against fixture trees: prototypes present and missing in
// the TYPMEX directory, the list of prototypes found, and the stale command
// files of an instance.
#include "tests/driver/driver_fixture.h"

#include "common/cp866.h"
#include "compiler/parser/parser.h"

namespace {

class EqvipFiles : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        c->set.EQVIP = true;
        c->job.outputDir = "C:\\LINE1";
        WriteFile(root / "TYPMEX" / "P1.usm", "  HALT\r\n");
        fs::create_directory(root / "LINE1");
    }
    bool Read(std::initializer_list<const char*> lines) {
        c->text.N = 0;
        for (const char* l : lines) c->text.L[++c->text.N] = l;
        c->job.eqvip.N = 1;
        return READSTMTS(*c);
    }
};

TEST_F(EqvipFiles, APresentPrototypeIsLookedForOnceAndListed) {
    EXPECT_TRUE(Read({"EQVIP P1,I1,1,\"T\""}));
    ASSERT_EQ(c->job.protoKnown.N, 1);
    EXPECT_EQ(c->job.protoKnown.FL[1].view(), "P1");
    // Known from now on: even once the file is gone nothing is looked for.
    fs::remove(root / "TYPMEX" / "P1.usm");
    EXPECT_TRUE(Read({"EQVIP P1,I2,1,\"T\""}));
    EXPECT_EQ(c->job.protoKnown.N, 1);
    EXPECT_EQ(c->st.notFound.N, 0);
}

TEST_F(EqvipFiles, AMissingPrototypeIsError59AndItsPathIsNotFound) {
    EXPECT_FALSE(Read({"NOP", "EQVIP P2,I2,1,\"T\"", "NOP"}));
    EXPECT_EQ(c->usr.N, 2);
    EXPECT_EQ(c->usr.SR[2].ERR, 59);
    ASSERT_EQ(c->st.notFound.N, 1);
    EXPECT_EQ(c->st.notFound.FL[1].view(), "C:\\TYPMEX\\P2.USM");
    EXPECT_EQ(c->job.protoKnown.N, 0);
}

TEST_F(EqvipFiles, WithThirtyPrototypesListedTheFileIsCheckedEachTime) {
    TFL& t = c->job.protoKnown;
    for (int k = 1; k <= MXZFL; ++k) t.FL[k] = "Q" + std::to_string(k);
    t.N = MXZFL;
    EXPECT_TRUE(Read({"EQVIP P1,I1,1,\"T\""}));
    EXPECT_EQ(t.N, MXZFL);  // found, but the list is full
    EXPECT_TRUE(Read({"EQVIP Q30,I1,1,\"T\""}));
    EXPECT_FALSE(Read({"EQVIP P2,I1,1,\"T\""}));
    EXPECT_EQ(c->usr.SR[1].ERR, 59);
}

TEST_F(EqvipFiles, ReadingMarksTheInstanceWhoseCommandFilesAreStale) {
    // The reader only marks the entries: the compile sequence removes their
    // command files once the statements are read (tests/driver/compile_test.cpp).
    WriteFile(root / "LINE1" / "I1.CMM", "old");
    EXPECT_FALSE(Read({"EQVIP P1,I1,1,\"T\"", "EQVIP P1,I2,1,\"T\"", "EQVIP P3,I3,1,\"T\""}));
    EXPECT_EQ(c->usr.SR[3].ERR, 59);
    EXPECT_TRUE(fs::exists(root / "LINE1" / "I1.CMM"));
    // Entry 1 with the new prototype P1 and entry 3 with the missing P3
    // (looked for twice, marked once); entry 2's P1 was known by then.
    ASSERT_EQ(c->job.staleCount, 2);
    EXPECT_EQ(c->job.stale[0], 1);
    EXPECT_EQ(c->job.stale[1], 3);
    EXPECT_FALSE(c->job.instanceMode);
    EXPECT_EQ(c->job.instance, 0);
}

TEST_F(EqvipFiles, AStatementWithoutInstanceNameRemovesNothing) {
    // Entry 1 was filled by an earlier file with instance OLD.
    c->job.eqvip.ZE[1].FN = "P1";
    c->job.eqvip.ZE[1].IMF = "OLD";
    WriteFile(root / "LINE1" / "OLD.CMM", "old");
    WriteFile(root / "LINE1" / "OLD.CMN", "old");
    WriteFile(root / "LINE1" / ".CMM", "odd");
    EXPECT_FALSE(Read({"EQVIP P1"}));
    EXPECT_EQ(c->usr.SR[1].ERR, 28);
    EXPECT_EQ(c->job.eqvip.ZE[1].IMF.view(), "");
    EXPECT_TRUE(fs::exists(root / "LINE1" / "OLD.CMM"));
    EXPECT_TRUE(fs::exists(root / "LINE1" / "OLD.CMN"));
    EXPECT_TRUE(fs::exists(root / "LINE1" / ".CMM"));
    EXPECT_EQ(c->job.protoKnown.N, 1);  // the prototype itself was found
    // Marked, but an entry without an instance name has no command files.
    EXPECT_EQ(c->job.staleCount, 1);
}

TEST_F(EqvipFiles, TheTypmexDirectoryIsUnderTheSourceBase) {
    c->set.sourceBase = "C:\\SRC\\";
    WriteFile(root / "SRC" / "TYPMEX" / "P3.USM", "  HALT\r\n");
    EXPECT_TRUE(Read({"EQVIP P3,I3,1,\"T\""}));
    EXPECT_FALSE(Read({"EQVIP P1,I1,1,\"T\""}));  // C:\TYPMEX is not looked at
    ASSERT_EQ(c->st.notFound.N, 1);
    EXPECT_EQ(c->st.notFound.FL[1].view(), "C:\\SRC\\TYPMEX\\P1.USM");
}

}  // namespace
