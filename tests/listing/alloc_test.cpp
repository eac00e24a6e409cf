// What a listing costs: nothing allocated per line or per listing once the
// listing file has been opened once (a global operator new of this test
// program counts), and the free space asked of the drive once per 8 KB of
// listing, not before every line.
#include <cstdlib>
#include <memory>
#include <new>

#include "tests/common/count_new.h"
#include "tests/listing/listing_fixture.h"

namespace {

class CountingDos : public TestDos {
public:
    using TestDos::TestDos;
    int freeAsked = 0;
    int64_t diskFree() override {
        ++freeAsked;
        return TestDos::diskFree();
    }
};

class ListingCost : public ListingTest {
protected:
    CountingDos* counting = nullptr;

    void SetUp() override {
        ListingTest::SetUp();
        c.reset();
        auto d = std::make_unique<CountingDos>(nullFd, nullFd);
        counting = d.get();
        dos = std::move(d);
        c = std::make_unique<Ctx>(*dos);
        c->job.sourceDir = "C:\\SRC";
        c->job.currentBaseName = "PROG";
        c->job.wrongName = "LINE1USM\\PROG.USM";
        c->set.source2 = true;
        dos->screen.reserve(4096);
        // 224 statements on lines of 80 characters, each with an error and
        // a monitor line of its own.
        c->text.N = 224;
        for (int i = 1; i <= 224; ++i) {
            c->text.L[i] = std::string(80, static_cast<char>('A' + i % 26));
            Stmt(i, 4);
            Line(i, 'q', " 001", "002", "003", "nnn");
        }
    }
};

TEST_F(ListingCost, NothingIsAllocatedOnceTheListingFileHasBeenOpened) {
    LIST_ERRORS(*c);
    LIST_MONITOR(*c);
    LIST_PREPROCESS(*c, "PROG");
    g_allocations = 0;
    g_counting = true;
    bool errorsOk = LIST_ERRORS(*c);
    bool monitorOk = LIST_MONITOR(*c);
    LIST_PREPROCESS(*c, "PROG");
    g_counting = false;
    EXPECT_TRUE(errorsOk);
    EXPECT_TRUE(monitorOk);
    EXPECT_EQ(g_allocations, 0);
    EXPECT_EQ(Listing().size(), 224u * (9 + 80 + 2));  // the last one written
}

TEST_F(ListingCost, FreeSpaceIsAskedOncePer8KilobytesWritten) {
    counting->freeAsked = 0;
    EXPECT_TRUE(LIST_ERRORS(*c));
    const size_t size = Listing().size();
    ASSERT_GT(size, 3u * 8192);
    // Once at the start, once per 8 KB, once by the check at the end.
    EXPECT_LE(counting->freeAsked, static_cast<int>(2 + size / 8192));
    EXPECT_GE(counting->freeAsked, static_cast<int>(1 + size / 8192));
}

}  // namespace
