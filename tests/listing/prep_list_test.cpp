// The preprocessing-error listing, and what every listing does when its file
// cannot be made.
#include "compiler/run/stats.h"
#include "tests/listing/listing_fixture.h"

namespace {

class PrepList : public ListingTest {
protected:
    void SetUp() override {
        ListingTest::SetUp();
        Source({"NOP", ";--->INCLUDE MISSING,A", S(";***** Отсутствует МАКРО-файл "_cp) + "MISSING*****"});
    }
};

TEST_F(PrepList, NothingWithoutTheSourceTrace) {
    WriteFile(Lst("A.LST"), "old");
    LIST_PREPROCESS(*c, "A.USM");
    EXPECT_EQ(Listing("A.LST"), "old");
    EXPECT_EQ(dos->shown(), "");
}

// Named after the name it is given, not the current base name (still the
// previous file's); no header, no error lines.
TEST_F(PrepList, TheBufferAsTheLinesOfTheListing) {
    c->set.source2 = true;
    WriteFile(Lst("A.LST"), std::string(300, 'x'));
    LIST_PREPROCESS(*c, "A.USM");
    EXPECT_EQ(Listing("A.LST"), Crlf({"(P) 001  NOP", "(P) 002  ;--->INCLUDE MISSING,A",
                                      "(P) 003  " + S(";***** Отсутствует МАКРО-файл "_cp) + "MISSING*****"}));
    LIST_PREPROCESS(*c, "I1");  // an instance: its IMF
    EXPECT_EQ(Listing("I1.LST"), Listing("A.LST"));
    EXPECT_FALSE(fs::exists(Lst("PROG.LST")));
    EXPECT_EQ(c->st.wrong.N, 0);
    EXPECT_EQ(dos->shown(), "");  // no disk check either
}

TEST_F(PrepList, LinesNeedMoreThanFourHundredBytesFree) {
    c->set.source2 = true;
    dos->freeBytes = 400;
    LIST_PREPROCESS(*c, "A");
    EXPECT_TRUE(fs::exists(Lst("A.LST")));
    EXPECT_EQ(Listing("A.LST"), "");
    dos->freeBytes = 401;
    LIST_PREPROCESS(*c, "A");
    EXPECT_EQ(Listing("A.LST").substr(0, 14), "(P) 001  NOP\r\n");
    EXPECT_FALSE(c->st.stop);
}

// A listing that cannot be created is the fatal input/output error, with the
// DOS path of the listing.
TEST_F(PrepList, EveryListingThatCannotBeCreatedIsFatal) {
    c->set.source2 = true;
    c->job.sourceDir = "C:\\NOPE";
    Stmt(1, 4);
    try {
        LIST_PREPROCESS(*c, "A");
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalIo& e) {
        EXPECT_EQ(e.path, "C:\\NOPE\\A.LST");
        EXPECT_EQ(e.code, dosPathNotFound);
    }
    EXPECT_THROW(LIST_ERRORS(*c), FatalIo);
    c->mnt.N = 1;
    c->mnt.TR[1].STRK = 1;
    EXPECT_THROW(LIST_MONITOR(*c), FatalIo);
    // A directory in the way of the file.
    c->job.sourceDir = "C:\\SRC";
    fs::create_directories(Lst());
    EXPECT_THROW(LIST_ERRORS(*c), FatalIo);
    EXPECT_TRUE(fs::is_directory(Lst()));
}

}  // namespace
