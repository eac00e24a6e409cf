// Copies of small text files that a run reads again and again: the macro
// files that every INCLUDE line opens anew.
//
// A copy is made the second time a file is read whole (a source read once
// never takes a place) and serves the rest of the run: the run sees the
// file as it read it. A write or deletion of that path by the run drops
// the copy. A fixed number of places of a fixed size is taken once; the
// least recently used place is given to the next file, and a file whose
// copy was dropped is read again (and may then show others' changes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TextCache {
public:
    static constexpr size_t MAX_BYTES = 8192;  // larger files are not kept
    static constexpr size_t PLACES = 32;

    // The bytes kept for the file at hostPath; false when there is no copy.
    bool find(std::string_view hostPath, std::string_view& bytes);
    // The file at hostPath (of at most MAX_BYTES) is about to be read
    // whole: true when a copy of it is to be kept (it was read before).
    bool wanted(std::string_view hostPath);
    // Keeps bytes as the copy of the file at hostPath.
    void keep(std::string_view hostPath, std::string_view bytes);
    // The run wrote or deleted the file at hostPath.
    void drop(std::string_view hostPath);

    // Copies given out so far (for tests).
    long given() const { return given_; }

private:
    struct Place {
        std::string path;  // empty: free
        uint64_t key = 0;  // hash of path
        size_t size = 0;
        uint64_t used = 0;
    };
    Place* placeOf(std::string_view hostPath, uint64_t key);

    std::array<Place, PLACES> places_;
    std::vector<char> bytes_;  // PLACES x MAX_BYTES, taken at the first copy
    // Files read whole once, by a hash of their path, in the place the hash
    // gives (a later one takes it): the next read makes a copy.
    std::array<uint64_t, 1024> seen_{};
    uint64_t clock_ = 0;
    long given_ = 0;
};
