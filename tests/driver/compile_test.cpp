// The compile sequence around its stages: old command files, the announce
// lines, and EQVIP instances made from their prototypes.
#include "tests/driver/driver_fixture.h"

#include "common/cp866.h"
#include "compiler/driver/compile.h"

namespace {

using Compile = DriverTest;

std::string Done(int n);

std::string S(std::string_view v) { return std::string(v); }

TEST_F(Compile, PrepareOutputsRemovesTheOldCommandFilesOfTheSource) {
    for (const char* f : {"a.cmn", "A.CMM", "A.LST", "AB.CMM"}) WriteFile(root / "OUT" / f, "old");
    c->job.outputDir = "C:\\OUT";
    c->loop.entryName = "A.USM";
    EXPECT_TRUE(PREPARE_OUTPUTS(*c));
    EXPECT_EQ(c->loop.currentName.view(), "A");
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
    c->loop.typmexDir = "C:\\TYPMEX\\";
    c->job.instanceMode = true;
    c->job.eqvip.ZE[1].IMF = "I1";
    c->job.instance = 1;
    c->loop.protoName = "P1";
    EXPECT_TRUE(PREPARE_OUTPUTS(*c));
    EXPECT_EQ(c->loop.currentName.view(), "P1");
    EXPECT_FALSE(fs::exists(root / "OUT" / "I1.cmm"));
    EXPECT_FALSE(fs::exists(root / "OUT" / "I1.cmn"));
    EXPECT_EQ(c->st.notFound.N, 0);

    // Made again by the run itself, so the listing it read has it.
    TextOut again;
    ASSERT_TRUE(again.create(*dos, "C:\\OUT\\I1.CMM"));
    again.write("old");
    again.close();
    ASSERT_TRUE(fs::exists(root / "OUT" / "I1.CMM"));
    c->loop.protoName = "p2";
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

// Only a regular file is deleted, whatever the case of its name; a pipe, a
// link and a directory are left alone without being opened (a pipe opened
// for reading would wait for a writer).
TEST_F(Compile, DeleteIfExistsDeletesOnlyARegularFile) {
    WriteFile(root / "OUT" / "old.Cmm", "old");
    WriteFile(root / "OUT" / "KEEP.LST", "keep");
    ASSERT_EQ(mkfifo((root / "OUT" / "PIPE.CMM").c_str(), 0666), 0);
    fs::create_symlink("KEEP.LST", root / "OUT" / "LINK.CMM");
    DELETE_IF_EXISTS(*c, "C:\\OUT\\OLD.CMM");
    DELETE_IF_EXISTS(*c, "C:\\OUT\\pipe.cmm");
    DELETE_IF_EXISTS(*c, "C:\\OUT\\LINK.CMM");
    EXPECT_FALSE(fs::exists(root / "OUT" / "old.Cmm"));
    EXPECT_EQ(fs::status(root / "OUT" / "PIPE.CMM").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(root / "OUT" / "LINK.CMM"));
    EXPECT_EQ(ReadFile(root / "OUT" / "KEEP.LST"), "keep");
}

TEST_F(Compile, AnnounceLines) {
    ANNOUNCE_FILE(*c, "LINE1USM", "A.USM");
    EXPECT_EQ(c->st.filesProcessed, 1);
    EXPECT_EQ(c->job.currentBaseName.view(), "A");
    ANNOUNCE_EQVIP(*c, "C:\\LINE1", "I1");
    EXPECT_EQ(c->st.filesProcessed, 2);
    EXPECT_EQ(c->job.currentBaseName.view(), "I1");
    std::string expected = S("Обрабатывается файл -"_cp) + "A.USM" + S(" в директории - "_cp) + "LINE1USM\n" + "C" +
                           S("оздается EQVIP файл - "_cp) + "I1" + S(" в директории - "_cp) + "C:\\LINE1\n";
    EXPECT_EQ(dos->shown(), expected);
    EXPECT_EQ(dos->screen[dos->screen.find('\n') + 1], 67);  // the Latin C
}

// The statement reader runs; the stages after it report success until they
// exist. What the sequence does around them is checked here.
TEST_F(Compile, PlainFileEndsWithTheFlagsCleared) {
    c->job.instanceMode = true;
    c->job.eqvip.N = 7;
    c->text.N = 1;
    c->text.L[1] = "  HALT";
    EXPECT_TRUE(COMPILE_FILE(*c));
    EXPECT_FALSE(c->job.instanceMode);
    EXPECT_FALSE(c->job.eqvipPresent);
    EXPECT_EQ(c->job.eqvip.N, 0);  // the reader leaves the number of entries made
    EXPECT_EQ(c->usr.N, 1);
    EXPECT_EQ(dos->shown(), Done(1));
}

// A Dos that notes, at every announce line, which old command files of the
// two instances are still on disk.
class ProbeDos : public TestDos {
public:
    ProbeDos(int outFd, int inFd, fs::path out) : TestDos(outFd, inFd), out_(std::move(out)) {}
    std::vector<std::string> seen;
    void writeln(std::string_view text = {}) override {
        if (text.find("EQVIP") != std::string_view::npos) {
            std::string left;
            for (const char* f : {"I1.CMM", "I1.CMN", "I2.CMM", "I2.CMN"})
                if (fs::exists(out_ / f)) left += std::string(f) + " ";
            seen.push_back(left);
        }
        TestDos::writeln(text);
    }

private:
    fs::path out_;
};

std::string Announce(const char* inst) {
    return "C" + S("оздается EQVIP файл - "_cp) + inst + S(" в директории - "_cp) + "C:\\LINE1\n";
}

// A text that went through every stage: the marks of the statement reader,
// the monitor generation and the conversion, then the counts line for n
// commands of the program (none, HALT, or NOP and HALT): each count in 4
// columns, the sizes 8 + 9n bytes of the .cmm file and 4 + 7n of the .cmn
// file in 5, and no files, so no sizes, for a program without commands.
std::string Done(int n) {
    const char* counts[] = {"     0     (   0)  ", "     1     (   1)  ", "     2     (   2)  "};
    const char* sizes[] = {"        (      )", "    17  (   11 )", "    26  (   18 )"};
    return " =fu=  =fm=  =cn= \n" + S("Число команд"_cp) + counts[n] + S("Размер файла -"_cp) + sizes[n] + "\n";
}
std::string Wrong(const char* name, int k) {
    return " =fu= " + S("Некорректный файл "_cp) + name + " [   " + std::to_string(k) + " ] \n";
}

// A job source with EQVIP statements in the text buffer, prototypes in
// C:\TYPMEX and the output directory C:\LINE1.
class Instances : public DriverTest {
protected:
    ProbeDos* probe = nullptr;
    void SetUp() override {
        DriverTest::SetUp();
        c.reset();
        auto d = std::make_unique<ProbeDos>(nullFd, nullFd, root / "LINE1");
        probe = d.get();
        dos = std::move(d);
        c = std::make_unique<Ctx>(*dos);
        FILL_TPAT(*c);
        SETCONVERTERS(*c);
        c->set.outputBase = "C:";
        c->set.sourceBase = "C:";
        c->set.EQVIP = true;
        WriteFile(root / "TYPMEX" / "P1.usm", "  HALT\r\n");
        WriteFile(root / "TYPMEX" / "P2.usm", "  NOP\r\n  HALT\r\n");
        fs::create_directory(root / "LINE1");
        c->job.outputDir = "C:\\LINE1";
    }
    void Source(std::initializer_list<const char*> lines) {
        c->text.N = 0;
        for (const char* l : lines) c->text.L[++c->text.N] = l;
    }
    // The monitor generation marks a file that holds EQVIP statements; here
    // the test does.
    bool Compile() {
        c->job.eqvipPresent = true;
        return COMPILE_FILE(*c);
    }
};

TEST_F(Instances, EachEntryIsMadeInOrderAfterItsOldCommandFilesWentAway) {
    // Both prototypes known from an earlier file: the reader does not touch
    // the disk, so what is removed is removed by the instantiation.
    c->job.protoKnown.FL[1] = "P1";
    c->job.protoKnown.FL[2] = "P2";
    c->job.protoKnown.N = 2;
    for (const char* f : {"I1.CMM", "I1.CMN", "I2.CMM", "I2.CMN"}) WriteFile(root / "LINE1" / f, "old");
    Source({"  NOP", "  EQVIP P1,I1,1,\"First\"", "  EQVIP P2,I2,2,\"Second\"", "  HALT"});
    EXPECT_TRUE(Compile());
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"I2.CMM I2.CMN ", ""}));
    EXPECT_EQ(dos->shown(), Done(2) + Announce("I1") + Done(1) + Announce("I2") + Done(2));
    EXPECT_EQ(c->st.filesProcessed, 2);
    EXPECT_EQ(c->job.currentBaseName.view(), "I2");
    EXPECT_EQ(c->loop.typmexDir.view(), "C:\\TYPMEX\\");
    // The last text read is the second prototype.
    EXPECT_EQ(c->usr.N, 2);
    EXPECT_EQ(c->job.eqvip.N, 2);
    EXPECT_FALSE(c->job.instanceMode);
    EXPECT_FALSE(c->job.eqvipPresent);
    EXPECT_FALSE(c->job.ferr);
    EXPECT_EQ(c->st.notFound.N, 0);
}

TEST_F(Instances, TheReaderLooksForANewPrototypeAndRemovesTheStaleFiles) {
    WriteFile(root / "LINE1" / "I1.CMM", "old");
    Source({"  EQVIP P1,I1,1,\"First\""});
    EXPECT_TRUE(Compile());
    EXPECT_EQ(probe->seen, (std::vector<std::string>{""}));
    EXPECT_EQ(c->job.protoKnown.N, 1);
    EXPECT_EQ(dos->shown(), Done(0) + Announce("I1") + Done(1));
}

TEST_F(Instances, AMissingPrototypeFailsTheFileAndNoInstanceIsMade) {
    Source({"  EQVIP P1,I1,1,\"First\"", "  EQVIP NOPE,I2,1,\"T\"", "  HALT"});
    c->job.wrongName = "LINE1USM\\MAIN.USM";
    EXPECT_TRUE(Compile());
    // The error listing enters the file in the wrong-file list.
    EXPECT_EQ(dos->shown(), Wrong("LINE1USM\\MAIN.USM", 1));
    EXPECT_EQ(c->st.filesProcessed, 0);
    EXPECT_EQ(c->usr.N, 2);
    EXPECT_EQ(c->usr.SR[2].ERR, 59);
    ASSERT_EQ(c->st.notFound.N, 1);
    EXPECT_EQ(c->st.notFound.FL[1].view(), "C:\\TYPMEX\\NOPE.USM");
}

TEST_F(Instances, AFileThatFailsToReadStillLosesTheStaleFilesOfItsInstances) {
    // Both entries looked for their prototype (the second in vain): the old
    // command files of both go although the reading failed.
    for (const char* f : {"I1.CMM", "I1.CMN", "I2.CMM", "i2.cmn", "I3.CMM"}) WriteFile(root / "LINE1" / f, "old");
    Source({"  EQVIP P1,I1,1,\"First\"", "  EQVIP NOPE,I2,1,\"T\"", "  HALT"});
    EXPECT_TRUE(Compile());
    EXPECT_EQ(probe->seen, std::vector<std::string>{});  // no instance was made
    for (const char* f : {"I1.CMM", "I1.CMN", "I2.CMM", "i2.cmn"}) EXPECT_FALSE(fs::exists(root / "LINE1" / f)) << f;
    EXPECT_TRUE(fs::exists(root / "LINE1" / "I3.CMM"));
    EXPECT_EQ(c->job.staleCount, 0);
}

TEST_F(Instances, APrototypeGoneSinceItWasFoundIsSkippedAndRecorded) {
    c->job.protoKnown.FL[1] = "P3";  // found for an earlier file
    c->job.protoKnown.N = 1;
    Source({"  EQVIP P3,I1,1,\"First\"", "  EQVIP P2,I2,1,\"T\""});
    EXPECT_TRUE(Compile());
    EXPECT_EQ(dos->shown(), Done(0) + Announce("I2") + Done(2));
    ASSERT_EQ(c->st.notFound.N, 1);
    EXPECT_EQ(c->st.notFound.FL[1].view(), "C:\\TYPMEX\\P3.USM");
}

TEST_F(Instances, EqvipInsideAPrototypeFailsThatInstanceOnly) {
    WriteFile(root / "TYPMEX" / "P1.usm", "  EQVIP P2,I9,1,\"T\"\r\n  HALT\r\n");
    Source({"  EQVIP P1,I1,1,\"First\"", "  EQVIP P2,I2,2,\"Second\""});
    EXPECT_TRUE(Compile());
    EXPECT_EQ(dos->shown(), Done(0) + Announce("I1") + Wrong("I1", 1) + Announce("I2") + Done(2));
    EXPECT_EQ(c->job.eqvip.N, 2);
    EXPECT_FALSE(c->job.ferr);
}

TEST_F(Instances, EscAfterAnInstanceEndsTheInstantiation) {
    dos->keys = "\033";
    Source({"  EQVIP P1,I1,1,\"First\"", "  EQVIP P2,I2,2,\"Second\""});
    EXPECT_TRUE(Compile());
    EXPECT_EQ(dos->shown(), Done(0) + Announce("I1") + Done(1));
    EXPECT_TRUE(c->st.stop);
    EXPECT_EQ(dos->keysRead, 1u);
    EXPECT_FALSE(c->job.instanceMode);
}

// The monitor generation marks a file that holds EQVIP statements, so its
// instances are made without the test marking it.
TEST_F(Instances, TheMonitorGenerationMarksTheFile) {
    Source({"  EQVIP P1,I1,1,\"First\""});
    EXPECT_TRUE(COMPILE_FILE(*c));
    EXPECT_EQ(dos->shown(), Done(0) + Announce("I1") + Done(1));
    EXPECT_EQ(dos->keysRead, 0u);
    EXPECT_EQ(c->job.eqvip.N, 1);
}

}  // namespace
