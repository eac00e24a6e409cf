// A listing line made in place: cut at 255 characters whatever is put into
// it (texts, fixed-capacity strings, literals, characters), and written with
// its line end.
#include "compiler/listing/lst_file.h"
#include "tests/listing/listing_fixture.h"

namespace {

class ListingLineFile : public ListingTest {};

// Four full source lines (320 characters) after a literal and a number: the
// line keeps the first 255 and every later put is dropped.
TEST_F(ListingLineFile, LineIsCutAt255CharactersAndEndsInCrLf) {
    Str<80> src(std::string(80, 'a'));
    ListingLine line;
    line.put("(P)");
    line.put(NUM4(7));
    for (int i = 0; i < 4; ++i) line.put(src);
    line.put("  ");
    line.put('x');
    line.put(std::string_view("tail"));
    EXPECT_EQ(line.length(), 255);

    OPEN_LISTING(*c, "PROG");
    LISTING_LINE(*c, line);
    ListingLine second;
    second.put("  ");
    second.put(Str<3>("ab"));
    LISTING_LINE(*c, second);
    CLOSE_LISTING(*c);
    EXPECT_EQ(Listing(), "(P) 007" + std::string(248, 'a') + "\r\n  ab\r\n");
}

}  // namespace
