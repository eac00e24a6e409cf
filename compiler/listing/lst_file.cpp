// The file of a listing and the free space the listings test before each
// line.
#include "compiler/listing/lst_file.h"

#include <cerrno>

namespace {

// The text writer hands its buffer to the disk in blocks of this size, so the
// free space can only have changed through the listing once that much has
// been written: the drive is asked again then, not before every line.
constexpr int64_t FREE_RECHECK = 8192;

}  // namespace

void OPEN_LISTING(ListCtx& c, std::string_view name) {
    Text path = cat(c.job.sourceDir, "\\", name, ".LST");
    c.lst.file.create(c.dos, path, "cannot create the listing");
    c.lst.free = c.dos.diskFree();
    c.lst.written = 0;
}

int64_t FREE_SPACE(ListCtx& c) {
    ListingState& l = c.lst;
    if (l.written >= FREE_RECHECK) {
        l.free = c.dos.diskFree();
        l.written = 0;
    }
    return l.free;
}

void LISTING_LINE(ListCtx& c, std::string_view text) {
    c.lst.file.writeln(text);
    c.lst.written += static_cast<int64_t>(text.size()) + 2;
}

void LISTING_LINE(ListCtx& c, ListingLine& line) {
    line.b_[line.n_] = '\r';
    line.b_[line.n_ + 1] = '\n';
    c.lst.file.write(std::string_view(line.b_, static_cast<size_t>(line.n_) + 2));
    c.lst.written += static_cast<int64_t>(line.n_) + 2;
}

void CLOSE_LISTING(ListCtx& c) { c.lst.file.close(); }
