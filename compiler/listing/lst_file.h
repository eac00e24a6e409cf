// The file of a listing: created in the source directory of the job item,
// written line by line through the buffered text writer, and the free space
// that decides which lines still go in.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "compiler/listing/listing_state.h"

// Creates (replaces) source directory + "\" + name + ".LST". A listing that
// cannot be created ends the run with the fatal input/output error.
void OPEN_LISTING(ListCtx& c, std::string_view name);

// Free bytes on the current drive, as they stand before the next line.
int64_t FREE_SPACE(ListCtx& c);

// Writes one line of the listing (CR LF added).
void LISTING_LINE(ListCtx& c, std::string_view text);

// A line of a listing made in place, cut at 255 characters as a Text is, with
// room for its line end: the lines written for every source line are put
// together here instead of through Text values. The buffer has a spare
// string's worth of room behind the 255 characters, so a fixed-capacity
// string is copied whole, by a copy of constant size, and only its length
// counted.
class ListingLine {
public:
    static constexpr int CAP = 255;

    void put(std::string_view v) {
        size_t n = v.size() < static_cast<size_t>(CAP - n_) ? v.size() : static_cast<size_t>(CAP - n_);
        std::memcpy(b_ + n_, v.data(), n);
        n_ += static_cast<int>(n);
    }
    template <int N>
    void put(const Str<N>& v) {
        std::memcpy(b_ + n_, v.s, N);
        n_ += v.len < CAP - n_ ? v.len : CAP - n_;
    }
    // A literal, copied at once like a fixed-capacity string.
    template <size_t M>
    void put(const char (&lit)[M]) {
        static_assert(M - 1 <= SPARE, "the spare room takes the literal");
        std::memcpy(b_ + n_, lit, M - 1);
        n_ += static_cast<int>(M - 1) < CAP - n_ ? static_cast<int>(M - 1) : CAP - n_;
    }
    void put(char ch) {
        if (n_ < CAP) b_[n_++] = ch;
    }
    // N columns from the current end, to be filled in place; those past the
    // 255th are not kept.
    template <int N>
    char* columns() {
        static_assert(N <= SPARE, "the spare room takes the columns");
        char* p = b_ + n_;
        n_ = n_ + N < CAP ? n_ + N : CAP;
        return p;
    }
    int length() const { return n_; }

private:
    static constexpr int SPARE = 255;
    friend void LISTING_LINE(ListCtx& c, ListingLine& line);
    char b_[CAP + SPARE];
    int n_ = 0;
};

// Writes a line made in place (CR LF added), as LISTING_LINE of its text.
void LISTING_LINE(ListCtx& c, ListingLine& line);

// Sends what is left and closes; a failed write is fatal and removes the
// partial listing.
void CLOSE_LISTING(ListCtx& c);
