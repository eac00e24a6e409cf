// One failing file, one entry in the wrong-file list: the preprocessor, the
// job loop and the listings all enter a job source under the job loop's
// name (directory + "USM\" + file name) and an EQVIP instance under its IMF.
#include "compiler/preprocessor/preprocessor.h"
#include "compiler/run/stats.h"
#include "tests/listing/listing_fixture.h"

namespace {

class WrongFile : public ListingTest {
protected:
    static std::string Lines(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "  HALT\r\n";
        return s;
    }
    static std::string Entry(const std::string& name, int n) {
        return S("Некорректный файл "_cp) + name + " [   " + std::to_string(n) + " ] \n";
    }
};

// A source of 351 lines: the reader reports it, then the job loop and a
// listing would enter it again; it stays one file.
TEST_F(WrongFile, JobSourceIsEnteredOnceUnderTheJobLoopsName) {
    WriteFile(root / "SRC" / "A.USM", Lines(351));
    c->job.wrongName = "line1USM\\A.USM";
    SearchRec e;
    e.Name = "A.USM";
    OPENUSM(*c, "C:\\SRC", e);
    ASSERT_TRUE(c->job.ferr);
    ADD_WRONG_FILE(*c, c->job.wrongName);  // the job loop's entry
    c->job.currentBaseName = "A";
    LIST_ERRORS(*c);
    ASSERT_EQ(c->st.wrong.N, 1);
    EXPECT_EQ(c->st.wrong.FL[1].view(), "line1USM\\A.USM");
    EXPECT_EQ(dos->shown(), "A : " + S(";**** Превышено число строк (350) при чтении файла ****"_cp) + "\n" +
                                Entry("line1USM\\A.USM", 1));
}

// A prototype whose INCLUDE names a missing macro file: the instance I1 is
// entered, not the name the prototype is read under.
TEST_F(WrongFile, InstanceIsEnteredUnderItsImf) {
    WriteFile(root / "TYPMEX" / "P1.usm", "  NOP\r\n  INCLUDE MISSING,A\r\n");
    c->job.wrongName = "I1";
    OPENPROTO(*c, "C:\\TYPMEX\\P1.usm", "I1");
    ASSERT_TRUE(c->job.ferr);
    c->job.ferr = false;
    c->job.wrongName = "I2";
    OPENPROTO(*c, "C:\\TYPMEX\\P1.usm", "I2");
    ASSERT_EQ(c->st.wrong.N, 2);
    EXPECT_EQ(c->st.wrong.FL[1].view(), "I1");
    EXPECT_EQ(c->st.wrong.FL[2].view(), "I2");
    const std::string msg = S(";***** Отсутствует МАКРО-файл "_cp) + "MISSING*****\n";
    EXPECT_EQ(dos->shown(), msg + Entry("I1", 1) + msg + Entry("I2", 2));
}

// The monitor-program listing of a failed conversion enters the program as
// the error listing does; one made for the LIST flag enters nothing.
TEST_F(WrongFile, MonitorListingEntersOnlyAFailedConversion) {
    Source({"  HALT"});
    Stmt(1);
    Line(1, 'H', "000");
    LIST_MONITOR(*c);
    EXPECT_EQ(c->st.wrong.N, 0);
    c->job.ferr = true;
    LIST_MONITOR(*c);
    LIST_ERRORS(*c);
    ASSERT_EQ(c->st.wrong.N, 1);
    EXPECT_EQ(c->st.wrong.FL[1].view(), "LINE1USM\\PROG.USM");
}

}  // namespace
